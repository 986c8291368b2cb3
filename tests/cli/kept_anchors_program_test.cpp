// Anchors of form controls kept as read through `run`: the rows and columns of a control's anchor
// in the sheet and of its VML shape follow whole lines inserted and deleted as the anchor's flags
// say (moved and sized, moved only, or neither), and its links to cells follow as formulas do.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "formats/package/package.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;

std::string fixture(const std::string& name) {
  return std::string(QV_CORPUS_DIR) + "/../fixtures/keep-7/" + name;
}

std::vector<std::pair<std::string, std::string>> entries_of(const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> out;
  auto pkg = Package::open(bytes);
  if (!pkg) return out;
  for (const std::string& name : pkg->entry_names())
    if (auto text = pkg->read(name); text && *text) out.emplace_back(name, **text);
  return out;
}

// The fixture with one control's anchor flags written as `flags` (its start tag's attributes).
std::string with_flags(const std::string& in, const std::string& control, const std::string& flags,
                       const test::TempDir& dir) {
  auto parts = entries_of(test::read_file(in));
  const std::string was = "name=\"" + control + "\"><controlPr ";
  bool found = false;
  for (auto& [name, text] : parts) {
    const std::size_t at = text.find(was);
    if (at == std::string::npos) continue;
    const std::size_t anchor = text.find("<anchor moveWithCells=\"1\">", at);
    if (anchor == std::string::npos) continue;
    text.replace(anchor, 26, "<anchor" + flags + ">");
    found = true;
  }
  EXPECT_TRUE(found) << control;
  const std::string out = dir.file("flags" + std::to_string(flags.size()) + ".xlsx");
  test::write_file(out, test::zip_parts(parts));
  return out;
}

// Where one anchor stands: its top-left and bottom-right corners, zero-based.
struct Box {
  int from_col, from_row, to_col, to_row;
};

std::string sheet_anchor(const Box& b) {
  const auto n = [](int v) { return std::to_string(v); };
  return "<from><xdr:col>" + n(b.from_col) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + n(b.from_row) +
         "</xdr:row><xdr:rowOff>0</xdr:rowOff></from><to><xdr:col>" + n(b.to_col) +
         "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + n(b.to_row) + "</xdr:row>";
}

std::string vml_anchor(const Box& b) {
  const auto n = [](int v) { return std::to_string(v); };
  return "<x:Anchor>" + n(b.from_col) + ", 0, " + n(b.from_row) + ", 0, " + n(b.to_col) + ", 0, " + n(b.to_row) +
         ", 0</x:Anchor>";
}

// Runs the commands on the file and gives the saved parts.
std::map<std::string, std::string> saved(const std::string& in, const std::vector<std::string>& cmds,
                                         const test::TempDir& dir) {
  const std::string out = dir.file("out.xlsx");
  std::filesystem::remove(out);
  std::vector<std::string> args = {"run", "--in", in, "--quiet"};
  for (const std::string& c : cmds) args.insert(args.end(), {"--cmd", c});
  args.insert(args.end(), {"--out", out});
  const auto o = run_program(args);
  EXPECT_EQ(o.status, 0) << o.err;
  std::map<std::string, std::string> parts;
  for (auto& [name, text] : entries_of(test::read_file(out))) parts[name] = std::move(text);
  return parts;
}

// Whether some part whose name ends so holds the text.
bool held(const std::map<std::string, std::string>& parts, const std::string& ending, const std::string& text) {
  for (const auto& [name, body] : parts)
    if (name.ends_with(ending) && body.find(text) != std::string::npos) return true;
  return false;
}

// One edit, and where the control stands after it for each way its anchor follows.
struct AnchorCase {
  const char* label;
  std::vector<std::string> cmds;
  Box moved_and_sized;
  Box moved;
  Box stays;
};

void run_anchor_cases(const std::string& in, const std::string& sheet_part, const std::string& control,
                      const Box& was, const std::vector<AnchorCase>& cases) {
  if (!std::filesystem::exists(in)) GTEST_SKIP() << "no fixture " << in;
  test::TempDir dir;
  const struct {
    const char* flags;
    Box AnchorCase::*want;
  } ways[] = {{" moveWithCells=\"1\" sizeWithCells=\"1\"", &AnchorCase::moved_and_sized},
              {" moveWithCells=\"1\"", &AnchorCase::moved},
              {"", &AnchorCase::stays}};
  for (const auto& way : ways) {
    SCOPED_TRACE(std::string("flags:") + way.flags);
    const std::string file = with_flags(in, control, way.flags, dir);
    std::vector<AnchorCase> all = cases;
    all.push_back({"plain save", {}, was, was, was});
    for (const AnchorCase& c : all) {
      SCOPED_TRACE(c.label);
      const auto parts = saved(file, c.cmds, dir);
      const Box& want = c.*(way.want);
      const auto sheet = parts.find(sheet_part);
      ASSERT_NE(sheet, parts.end());
      const std::string in_sheet = "name=\"" + control + "\"><controlPr ";
      const std::size_t at = sheet->second.find(in_sheet);
      ASSERT_NE(at, std::string::npos);
      const std::size_t end = sheet->second.find("</anchor>", at);
      EXPECT_NE(sheet->second.substr(at, end - at).find(sheet_anchor(want)), std::string::npos)
          << sheet_anchor(want) << "\n" << sheet->second.substr(at, end - at);
      EXPECT_TRUE(held(parts, ".vml", vml_anchor(want))) << vml_anchor(want);
    }
  }
}

// List Box 1 of Form stands on D5:E9 (columns 3 to 4, rows 4 to 8, zero-based).
TEST(KeptAnchorsProgram, ControlAnchorsFollowLinesAsTheirFlagsSay) {
  const auto rows = [](const char* verb, const char* lines) {
    return std::string("home.") + verb + "Rows={\"sheet\":\"Form\",\"rows\":\"" + lines + "\"}";
  };
  const auto cols = [](const char* verb, const char* lines) {
    return std::string("home.") + verb + "Columns={\"sheet\":\"Form\",\"cols\":\"" + lines + "\"}";
  };
  const Box was{3, 4, 4, 8};
  run_anchor_cases(fixture("kept_x.xlsx"), "xl/worksheets/sheet2.xml", "List Box 1", was,
                   {
                       {"rows inserted above", {rows("insert", "2:3")}, {3, 6, 4, 10}, {3, 6, 4, 10}, was},
                       {"rows inserted inside", {rows("insert", "6:7")}, {3, 4, 4, 10}, was, was},
                       {"rows inserted below", {rows("insert", "12:13")}, was, was, was},
                       {"rows deleted above", {rows("delete", "2:2")}, {3, 3, 4, 7}, {3, 3, 4, 7}, was},
                       {"rows deleted inside", {rows("delete", "6:7")}, {3, 4, 4, 6}, was, was},
                       {"rows deleted over the whole control", {rows("delete", "4:10")}, {3, 3, 4, 3}, {3, 3, 4, 7}, was},
                       {"columns inserted before", {cols("insert", "B:B")}, {4, 4, 5, 8}, {4, 4, 5, 8}, was},
                       {"columns inserted inside", {cols("insert", "E:E")}, {3, 4, 5, 8}, was, was},
                       {"columns deleted before", {cols("delete", "A:A")}, {2, 4, 3, 8}, {2, 4, 3, 8}, was},
                       {"columns deleted over the whole control", {cols("delete", "C:F")}, {2, 4, 2, 8}, {2, 4, 3, 8}, was},
                       {"another sheet's rows inserted", {R"(home.insertRows={"sheet":"Data","rows":"1:3"})"}, was, was, was},
                       {"rows inserted inside, then undone", {rows("insert", "6:7"), "edit.undo={}"}, was, was, was},
                   });
}

// Check Box 1 of ctl_note.xlsx (H9:J11) shares its drawing with notes the save draws anew.
TEST(KeptAnchorsProgram, ControlAnchorsFollowBesideNotes) {
  const Box was{7, 8, 9, 10};
  const auto rows = [](const char* verb, const char* lines) {
    return std::string("home.") + verb + "Rows={\"sheet\":\"Sheet1\",\"rows\":\"" + lines + "\"}";
  };
  run_anchor_cases(fixture("ctl_note.xlsx"), "xl/worksheets/sheet1.xml", "Check Box 1", was,
                   {
                       {"rows inserted above", {rows("insert", "1:2")}, {7, 10, 9, 12}, {7, 10, 9, 12}, was},
                       {"rows inserted inside", {rows("insert", "10:10")}, {7, 8, 9, 11}, was, was},
                       {"rows deleted inside", {rows("delete", "10:10")}, {7, 8, 9, 9}, was, was},
                       {"columns inserted before",
                        {R"(home.insertColumns={"sheet":"Sheet1","cols":"A:B"})"}, {9, 8, 11, 10}, {9, 8, 11, 10}, was},
                   });
}

// A copy's control takes shape numbers of its own, and its anchor still follows the copy's lines
// while the source's stays.
TEST(KeptAnchorsProgram, ACopiedControlFollowsTheCopysLines) {
  const std::string in = fixture("ctl_note.xlsx");
  if (!std::filesystem::exists(in)) GTEST_SKIP() << "no fixture";
  test::TempDir dir;
  const auto parts = saved(in,
                           {R"(sheet.move={"sheet":"Sheet1","to":1,"copy":true})",
                            R"~(home.insertRows={"sheet":"Sheet1 (2)","rows":"1:2"})~"},
                           dir);
  const Box source{7, 8, 9, 10};
  const Box copy{7, 10, 9, 12};
  ASSERT_TRUE(parts.contains("xl/worksheets/sheet2.xml"));
  EXPECT_NE(parts.at("xl/worksheets/sheet1.xml").find(sheet_anchor(source)), std::string::npos);
  EXPECT_NE(parts.at("xl/worksheets/sheet2.xml").find(sheet_anchor(copy)), std::string::npos);
  EXPECT_EQ(parts.at("xl/worksheets/sheet2.xml").find("shapeId=\"1025\""), std::string::npos);
  EXPECT_TRUE(held(parts, ".vml", vml_anchor(source)));
  EXPECT_TRUE(held(parts, ".vml", vml_anchor(copy)));
}

// The cells a control shows and writes to, in its properties part and its VML shape, follow as
// formulas do; once gone they read as a reference error.
TEST(KeptAnchorsProgram, ControlLinksFollowTheirCells) {
  const std::string in = fixture("kept_x.xlsx");
  if (!std::filesystem::exists(in)) GTEST_SKIP() << "no fixture";
  test::TempDir dir;
  struct Case {
    const char* label;
    std::vector<std::string> cmds;
    std::vector<std::pair<std::string, std::string>> holds;  // a part's name ending, and its text
  };
  const Case cases[] = {
      {"plain save", {}, {{".xml", "fmlaLink=\"$C$3\" fmlaRange=\"Data!$A$1:$A$5\""}, {".vml", "<x:FmlaLink>$C$3</x:FmlaLink>"}}},
      {"a row inserted above its cell",
       {R"(home.insertRows={"sheet":"Form","rows":"1:1"})"},
       {{".xml", "fmlaLink=\"$C$4\" fmlaRange=\"Data!$A$1:$A$5\""},
        {".vml", "<x:FmlaLink>$C$4</x:FmlaLink><x:FmlaRange>Data!$A$1:$A$5</x:FmlaRange>"},
        {".vml", "<x:FmlaTxbx>$F$2</x:FmlaTxbx>"}}},
      {"rows inserted on the sheet its list comes from",
       {R"(home.insertRows={"sheet":"Data","rows":"1:1"})"},
       {{".xml", "fmlaLink=\"$C$3\" fmlaRange=\"Data!$A$2:$A$6\""}, {".vml", "<x:FmlaRange>Data!$A$2:$A$6</x:FmlaRange>"}}},
      {"its cell deleted", {R"(home.deleteRows={"sheet":"Form","rows":"3:3"})"},
       {{".xml", "fmlaLink=\"#REF!\""}, {".vml", "<x:FmlaLink>#REF!</x:FmlaLink>"}}},
      {"the sheet its list comes from renamed", {R"(sheet.rename={"sheet":"Data","name":"Source"})"},
       {{".xml", "fmlaRange=\"Source!$A$1:$A$5\""}, {".vml", "<x:FmlaRange>Source!$A$1:$A$5</x:FmlaRange>"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto parts = saved(in, c.cmds, dir);
    for (const auto& [ending, text] : c.holds) EXPECT_TRUE(held(parts, ending, text)) << ending << ": " << text;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
