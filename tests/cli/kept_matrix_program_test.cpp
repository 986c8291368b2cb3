// Kept content through every structural edit, through `run`: each workbook whose kept markup once
// lost or misplaced cells goes through a plain save; rows and columns inserted and deleted before,
// inside and at the first line of what its kept item names; a sheet renamed, copied and deleted
// (its own and another); and the undo of each. After each, every saved XML part is
// namespace-well-formed, the workbook's shape ids and id blocks are its own, a consolidation keeps
// a source, every feature of the sheets names the cells it named where they went (on a copy too),
// and an undo gives back the plain save's parts byte for byte.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "kept_matrix.h"
#include "kept_matrix_moves.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;
using namespace kept_matrix;
using Parts = std::map<std::string, std::string>;

// A workbook of the matrix: the features its sheets hold, and what every run of it must say or
// must not, and what no saved part may hold.
struct Book {
  std::string file;  // under tests/cli/fixtures/kept_matrix, or a path
  std::vector<Feature> features;
  std::vector<std::string> told = {};
  std::vector<std::string> untold = {};
  std::vector<std::string> nowhere = {};
};

// One case: the edits, a warning it must print, and the fault that keeps it off while it stands.
struct Case {
  std::string label;
  std::vector<Edit> edits;
  std::string told = "";
  std::string fault = "";
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

std::string path_of(const std::string& file) {
  return file.starts_with("/") ? file : std::string(QV_SOURCE_DIR) + "/tests/cli/fixtures/kept_matrix/" + file;
}

struct Saved {
  Parts parts;
  std::string err;
  int status = -1;
};

Saved run_edits(const std::string& in, const std::vector<std::string>& cmds, const std::string& out) {
  std::vector<std::string> args = {"run", "--in", in, "--quiet"};
  for (const std::string& c : cmds) args.insert(args.end(), {"--cmd", c});
  args.insert(args.end(), {"--out", out});
  std::filesystem::remove(out);
  const auto o = run_program(args);
  return {parts_of(test::read_file(out)), o.err, o.status};
}

// Shape ids and `o:idmap` blocks: each once in the workbook, each shape's id in a block its own
// drawing lists.
void expect_shape_ids_unique(const Parts& parts) {
  std::set<std::string> ids, blocks;
  for (const auto& [name, text] : parts) {
    if (!name.ends_with(".vml")) continue;
    const std::size_t idmap = text.find("o:idmap");
    if (idmap == std::string::npos) continue;
    const std::size_t from = text.find("data=\"", idmap) + 6;
    const std::string list = text.substr(from, text.find('"', from) - from);
    std::set<std::string> own;
    for (std::size_t at = 0; at <= list.size();) {
      const std::size_t comma = std::min(list.find(',', at), list.size());
      const std::string b = list.substr(at, comma - at);
      EXPECT_TRUE(blocks.insert(b).second) << "block " << b << " listed again in " << name;
      own.insert(b);
      at = comma + 1;
    }
    constexpr std::string_view key = " id=\"_x0000_s";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
      const std::size_t start = at + key.size();
      const std::string n = text.substr(start, text.find('"', start) - start);
      EXPECT_TRUE(ids.insert(n).second) << "shape " << n << " again in " << name;
      EXPECT_TRUE(own.contains(std::to_string(std::stoull(n) / 1024))) << n << " outside " << list << " in " << name;
    }
  }
}

// Every control of a sheet names a shape of the sheet's own VML drawing.
void expect_controls_drawn(const Parts& parts) {
  for (const std::string& sheet : sheet_names(parts)) {
    const std::string part = sheet_part(parts, sheet);
    const auto p = parts.find(part);
    if (p == parts.end()) continue;
    const std::string& t = p->second;
    const std::string vml = related(parts, part, "", "vmlDrawing");
    const auto drawing = parts.find(vml);
    for (std::size_t at = t.find("<control "); at != std::string::npos; at = t.find("<control ", at + 1)) {
      const std::string id = attr(t, at, "shapeId");
      ASSERT_NE(drawing, parts.end()) << sheet << ": control " << id << " without a drawing";
      EXPECT_NE(drawing->second.find("id=\"_x0000_s" + id + "\""), std::string::npos)
          << sheet << ": control " << id << " has no shape in " << vml;
    }
  }
}

// What every saved file of the book must be after `edits`.
void expect_saved(const Book& book, const std::vector<Edit>& edits, const Saved& s) {
  ASSERT_EQ(s.status, 0) << s.err;
  ASSERT_FALSE(s.parts.empty());
  for (const auto& [name, text] : s.parts)
    if (name.ends_with(".xml") || name.ends_with(".rels") || name.ends_with(".vml"))
      EXPECT_EQ(namespace_fault(text), "") << name;
  expect_shape_ids_unique(s.parts);
  expect_controls_drawn(s.parts);
  for (const auto& [name, text] : s.parts) {
    for (std::size_t at = text.find("<dataConsolidate"); at != std::string::npos; at = text.find("<dataConsolidate", at + 1))
      EXPECT_NE(text.substr(at, text.find("</dataConsolidate>", at) - at).find("<dataRef "), std::string::npos)
          << name << ": a consolidation without a source";
    for (const std::string& n : book.nowhere) EXPECT_EQ(text.find(n), std::string::npos) << name << " holds " << n;
  }
  for (const std::string& t : book.told) EXPECT_NE(s.err.find(t), std::string::npos) << s.err;
  for (const std::string& t : book.untold) EXPECT_EQ(s.err.find(t), std::string::npos) << s.err;
  const std::vector<std::string> sheets = sheet_names(s.parts);
  for (const Feature& f : book.features) {
    for (const Standing& want : expected(f, edits)) {
      SCOPED_TRACE(f.label + " on " + want.host);
      const std::string part = sheet_part(s.parts, want.host);
      ASSERT_FALSE(part.empty()) << "no sheet " << want.host << " among " << ::testing::PrintToString(sheets);
      EXPECT_EQ(found(s.parts, part, f), want.value);
    }
  }
}

void expect_same_parts(const Parts& got, const Parts& want) {
  ASSERT_FALSE(want.empty());
  std::set<std::string> names;
  for (const auto& [name, text] : want) names.insert(name);
  for (const auto& [name, text] : got) names.insert(name);
  for (const std::string& name : names) {
    const auto a = want.find(name), b = got.find(name);
    ASSERT_TRUE(a != want.end() && b != got.end()) << name << " only in one of the files";
    EXPECT_EQ(b->second, a->second) << name;
  }
}

// The matrix of one book: a case per parameter.
class KeptMatrix : public ::testing::TestWithParam<Case> {
 protected:
  void check(const Book& book) {
    const Case& c = GetParam();
    if (!c.fault.empty()) GTEST_SKIP() << c.fault;
    const std::string in = path_of(book.file);
    ASSERT_TRUE(std::filesystem::exists(in)) << in;
    test::TempDir dir;
    // One process a case: the plain save, the edits and their save, as many undos and their
    // save, then as many redos and the last save (a save in the middle of a run writes what a
    // run ending there writes).
    const std::string plain = dir.file("plain.xlsx"), edited = dir.file("edited.xlsx"), undone = dir.file("undone.xlsx"),
                      redone = dir.file("redone.xlsx");
    const auto save_as = [](const std::string& path) { return "file.saveAs={\"path\":\"" + path + "\"}"; };
    std::vector<std::string> cmds;
    if (!c.edits.empty()) cmds.push_back(save_as(plain));
    for (const Edit& e : c.edits) cmds.push_back(command(e));
    if (!c.edits.empty()) cmds.push_back(save_as(edited));
    for (std::size_t i = 0; i < c.edits.size(); ++i) cmds.push_back("edit.undo={}");
    if (!c.edits.empty()) cmds.push_back(save_as(undone));
    for (std::size_t i = 0; i < c.edits.size(); ++i) cmds.push_back("edit.redo={}");
    const Saved last = run_edits(in, cmds, c.edits.empty() ? edited : redone);
    const Saved s{parts_of(test::read_file(edited)), last.err, last.status};
    {
      SCOPED_TRACE("after the edits");
      expect_saved(book, c.edits, s);
      if (!c.told.empty()) EXPECT_NE(s.err.find(c.told), std::string::npos) << s.err;
    }
    if (c.edits.empty()) return;
    // Undone, the edits give back the file as the plain save writes it; redone, as they wrote it.
    {
      SCOPED_TRACE("undone");
      expect_same_parts(parts_of(test::read_file(undone)), parts_of(test::read_file(plain)));
    }
    SCOPED_TRACE("redone");
    expect_same_parts(last.parts, s.parts);
  }
};

std::string name_of(const ::testing::TestParamInfo<Case>& info) {
  std::string n;
  for (const char ch : info.param.label) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

// Edits by kind, on a sheet.
Edit ins_rows(const std::string& s, int at, int n = 1) { return {Edit::InsertRows, s, at, n}; }
Edit del_rows(const std::string& s, int at, int n = 1) { return {Edit::DeleteRows, s, at, n}; }
Edit ins_cols(const std::string& s, int at, int n = 1) { return {Edit::InsertCols, s, at, n}; }
Edit del_cols(const std::string& s, int at, int n = 1) { return {Edit::DeleteCols, s, at, n}; }
Edit rename(const std::string& s, const std::string& name) { return {Edit::Rename, s, 0, 0, name}; }
Edit copy(const std::string& s, const std::string& name, int to) { return {Edit::Copy, s, 0, 0, name, to}; }
Edit drop(const std::string& s) { return {Edit::Delete, s}; }
Edit move(const std::string& s, int to) { return {Edit::Move, s, 0, 0, "", to}; }

// ---- kept_x: Form holds a rule only the extension list keeps (A1:A3) and List Box 1 (D5:E9),
// which moves with its cells without sizing, among every other kind of kept item.

Feature ranges(std::string label, std::string host, std::string from, std::string to, std::string open,
               std::string close, std::string value, Kind kind = Kind::Ranges, int nth = 0) {
  return {std::move(label), std::move(host), "", "", std::move(from), nth, std::move(to), std::move(open),
          std::move(close), kind, std::move(value)};
}
Feature control(std::string name, std::string value) {
  return {"control " + name, "Form", "", "", "name=\"" + name + "\"><controlPr", 0, "</anchor>", "", "", Kind::XdrAnchor,
          std::move(value), false};
}
Feature vml(std::string host, std::string type, std::string value) {
  return {"VML anchor of " + type, std::move(host), "vmlDrawing", "", "ObjectType=\"" + type + "\"", 0, "</x:Anchor>",
          "<x:Anchor>", "</x:Anchor>", Kind::VmlAnchor, std::move(value), false};
}
Feature vml_links(std::string type, std::string value) {
  return {"VML links of " + type, "Form", "vmlDrawing", "", "ObjectType=\"" + type + "\"", 0, "</x:ClientData>",
          "<x:Fmla", "</x:Fmla", Kind::Formula, std::move(value)};
}
Feature control_props(std::string host, std::string name, const std::string& attr, std::string value) {
  return {attr + " of " + name, std::move(host), "", name, "<formControlPr", 0, "/>", " " + attr + "=\"", "\"",
          Kind::Formula, std::move(value)};
}
Feature text_box(int nth, std::string value) {
  return {"text box " + std::to_string(nth + 1), "Form", "drawing", "", "<xdr:twoCellAnchor>", nth, "</xdr:to>", "", "",
          Kind::XdrAnchor, std::move(value)};
}
Feature text_link(int nth, std::string value) {
  return {"text link " + std::to_string(nth + 1), "Form", "drawing", "", "<xdr:twoCellAnchor>", nth,
          "</xdr:twoCellAnchor>", " textlink=\"", "\"", Kind::Formula, std::move(value)};
}

const char* const rule_id = "id=\"{11111111-2222-3333-4444-555555555555}\"";
const char* const skipped = "extensions were skipped";

Book kept_x() {
  return {"kept_x.xlsx",
          {
              ranges("the extension rule's cells", "Form", rule_id, "</x14:conditionalFormatting>", "<xm:sqref>", "</xm:sqref>", "A1:A3"),
              ranges("the extension rule's formula", "Form", rule_id, "</x14:cfRule>", "<xm:f>", "</xm:f>", "Data!$B$1>5", Kind::Formula)
                  .gone_with("A1:A3"),
              ranges("the validation's cells", "Form", "<dataValidation type=\"list\"", "</dataValidation>", " sqref=\"", "\"", "D5"),
              ranges("the validation's list", "Form", "<dataValidation type=\"list\"", "</dataValidation>", "<formula1>", "</formula1>",
                     "Data!$A$1:$A$5", Kind::Formula)
                  .gone_with("D5"),
              ranges("the sparklines' cells", "Form", "<x14:sparklines>", "</x14:sparklines>", "<xm:sqref>", "</xm:sqref>", "C20 C21"),
              ranges("the sparklines' sources", "Form", "<x14:sparklineGroup ", "</x14:sparklineGroup>", "<xm:f>", "</xm:f>",
                     "Data!C1:C5 Data!D1:D5 Form!A1:A5", Kind::Formula),
              ranges("the protected range", "Form", "<protectedRange name=\"PR1\"", "/>", " sqref=\"", "\"", "B3:B6"),
              // A scenario whose cell goes is dropped, told: it could not set what it set.
              ranges("the scenario's cells", "Form", "<scenario name=\"Hi\"", "</scenario>", "<inputCells r=\"", "\"", "B5 B6").all_or_none(),
              ranges("the sort state", "Form", "<sortState", "</sortState>", " ref=\"", "\"", "A20:B25 B20:B25"),
              ranges("the consolidation's sources", "Form", "<dataRefs", "</dataRefs>", "", "", "Data!A1:B4 Form!A30:B33", Kind::Sources),
              // Watches stay on the cells they watched: a copy starts without them.
              ranges("the watches", "Form", "<cellWatches>", "</cellWatches>", "<cellWatch r=\"", "\"", "B7 B12").not_copied(),
              ranges("the ignored errors", "Form", "<ignoredErrors>", "</ignoredErrors>", " sqref=\"", "\"", "A30:A32 B35"),
              ranges("the published range", "Form", "<webPublishItem ", "/>", " sourceRef=\"", "\"", "A10:B15"),
              control("List Box 1", "3,4,4,8"),
              control("Drop Down 2", "5,9,6,10"),
              control("Label 3", "7,2,8,3"),
              control("Check Box 4", "9,14,10,15"),
              vml("Form", "List", "3,4,4,8"),
              vml("Form", "Drop", "5,9,6,10"),
              vml("Form", "Label", "7,2,8,3"),
              vml("Form", "Checkbox", "9,14,10,15"),
              vml_links("List", "Link>$C$3 Range>Data!$A$1:$A$5"),
              vml_links("Drop", "Link>Data!$B$2 Range>$E$1:$E$4"),
              vml_links("Label", "Txbx>$F$1"),
              vml_links("Checkbox", "Link>$H$1"),
              control_props("Form", "List Box 1", "fmlaLink", "$C$3"),
              control_props("Form", "List Box 1", "fmlaRange", "Data!$A$1:$A$5"),
              control_props("Form", "Drop Down 2", "fmlaLink", "Data!$B$2"),
              control_props("Form", "Drop Down 2", "fmlaRange", "$E$1:$E$4"),
              control_props("Form", "Label 3", "fmlaTxbx", "$F$1"),
              control_props("Form", "Check Box 4", "fmlaLink", "$H$1"),
              text_box(0, "11,2,14,5"),
              text_box(1, "11,7,14,10"),
              text_link(0, "$B$9"),
              text_link(1, "Data!$A$2"),
              // The range shown when the workbook is embedded, on the sheet it opens on (Data).
              Feature{"the embedded range", "Data", "/xl/workbook.xml", "", "<oleSize ", 0, "/>", " ref=\"", "\"",
                      Kind::Ranges, "A1:H20"}
                  .of_active_sheet(),
              ranges("a formula reading Form", "Other", "<c r=\"A1\"", "</c>", "<f>", "</f>", "Form!C3", Kind::Formula),
          },
          {},
          {skipped}};
}

class KeptX : public KeptMatrix {};
TEST_P(KeptX, EveryFeatureNamesItsCells) { check(kept_x()); }

INSTANTIATE_TEST_SUITE_P(
    Edits, KeptX,
    ::testing::Values(
        Case{"plain save", {}, "some Rediz 2010 conditional format extensions are not shown; they are kept for saving"},
        Case{"rows inserted at the rule's first row", {ins_rows("Form", 1)}},
        Case{"rows inserted inside the rule above the list box", {ins_rows("Form", 2, 2)}},
        Case{"a row inserted at the list box's first row", {ins_rows("Form", 5)}},
        Case{"rows inserted inside the list box", {ins_rows("Form", 7, 2)}},
        Case{"the rule's first row deleted", {del_rows("Form", 1)}},
        Case{"a row deleted inside the rule above the list box", {del_rows("Form", 2)}},
        Case{"the list box's first row deleted", {del_rows("Form", 5)}},
        Case{"rows deleted inside the list box", {del_rows("Form", 7, 2)}},
        Case{"the list box's rows all deleted", {del_rows("Form", 5, 5)}, "the scenario 'Hi' named cells the edit deleted and was dropped"},
        Case{"a column inserted at the rule's column", {ins_cols("Form", 1)}},
        Case{"a column inserted at the list box's first column", {ins_cols("Form", 4)}},
        Case{"a column inserted inside the list box", {ins_cols("Form", 5)}},
        Case{"the rule's column deleted", {del_cols("Form", 1)}},
        Case{"the list box's first column deleted", {del_cols("Form", 4)}},
        Case{"a column deleted inside the list box", {del_cols("Form", 5)}},
        Case{"columns deleted through the text boxes' right side", {del_cols("Form", 14, 3)}},
        Case{"rows inserted on the sheet the rule reads", {ins_rows("Data", 1, 2)}},
        Case{"the sheet renamed", {rename("Form", "Entry")}},
        Case{"the sheet it reads renamed", {rename("Data", "Src")}},
        Case{"the sheet it reads renamed to a name written quoted", {rename("Data", "R&D's <x>")}},
        Case{"the sheet renamed to a name written quoted, then copied", {rename("Form", "My Form"), copy("My Form", "My Form (2)", 3)}},
        Case{"the sheet copied", {copy("Form", "Form (2)", 3)}},
        Case{"the sheet deleted", {drop("Form")}},
        Case{"the sheet it reads deleted", {drop("Data")}},
        Case{"another sheet deleted", {drop("Other")}},
        Case{"the sheet moved first", {move("Form", 0)}},
        Case{"the first row deleted on the sheet the rule reads", {del_rows("Data", 1)}},
        Case{"a column deleted on the sheet the rule reads", {del_cols("Data", 1)}},
        Case{"the sheet copied twice", {copy("Form", "Form (2)", 3), copy("Form", "Form (3)", 4)}},
        Case{"the sheet copied, then rows inserted inside the copy's list box", {copy("Form", "Form (2)", 3), ins_rows("Form (2)", 7, 2)}},
        Case{"the sheet copied, then the copy's rule's first row deleted", {copy("Form", "Form (2)", 3), del_rows("Form (2)", 1)}},
        Case{"the sheet renamed, then copied", {rename("Form", "Entry"), copy("Entry", "Entry (2)", 3)}},
        Case{"the sheet copied, then the original deleted", {copy("Form", "Form (2)", 3), drop("Form")}},
        Case{"rows inserted, then the rule's first row deleted, then a column inserted",
             {ins_rows("Form", 2, 2), del_rows("Form", 1), ins_cols("Form", 1)}}),
    name_of);

// ---- t1x: T1 reads as a cell, so the program names the table Table1; a rule only the extension
// list holds (F1) names it, as do a sheet's own rule and validation.

const char* const rule2_id = "id=\"{11111111-2222-3333-4444-555555555556}\"";

Book t1x() {
  const auto renamed = [](Feature f, std::string on_copy) {
    f.copy_value = std::move(on_copy);
    return f;
  };
  return {"t1x.xlsx",
          {
              ranges("the extension rule's cells", "S", rule2_id, "</x14:conditionalFormatting>", "<xm:sqref>", "</xm:sqref>", "F1"),
              renamed(ranges("the extension rule's formula", "S", rule2_id, "</x14:cfRule>", "<xm:f>", "</xm:f>",
                             "COUNT(Table1[a])>1", Kind::Formula)
                          .gone_with("F1"),
                      "COUNT(Table12[a])>1"),
              ranges("the rule's cells", "S", "<conditionalFormatting ", ">", " sqref=\"", "\"", "D1"),
              renamed(ranges("the rule's formula", "S", "<conditionalFormatting ", "</conditionalFormatting>", "<formula>",
                             "</formula>", "SUM(Table1[b])>0", Kind::Formula)
                          .gone_with("D1"),
                      "SUM(Table12[b])>0"),
              ranges("the validation's cells", "S", "<dataValidation type=\"custom\"", ">", " sqref=\"", "\"", "E1"),
              renamed(ranges("the validation's formula", "S", "<dataValidation type=\"custom\"", "</dataValidation>",
                             "<formula1>", "</formula1>", "COUNT(Table1[a])>0", Kind::Formula)
                          .gone_with("E1"),
                      "COUNT(Table12[a])>0"),
              Feature{"the table's range", "S", "table", "", "<table ", 0, ">", " ref=\"", "\"", Kind::Ranges, "A1:B2"},
          },
          {},
          {skipped},
          {"T1["}};
}

class T1x : public KeptMatrix {};
TEST_P(T1x, TheRulesNameTheTableAsRenamed) { check(t1x()); }

INSTANTIATE_TEST_SUITE_P(
    Edits, T1x,
    ::testing::Values(Case{"plain save", {}, "table \"T1\" was renamed \"Table1\": its name reads as a cell reference"},
                      Case{"a row inserted at the rule's row", {ins_rows("S", 1)}},
                      Case{"rows inserted below the table", {ins_rows("S", 5, 2)}},
                      Case{"a row deleted below the table", {del_rows("S", 5)}},
                      Case{"a column inserted before the rule", {ins_cols("S", 3)}},
                      Case{"a column inserted at the rule's column", {ins_cols("S", 6)}},
                      Case{"a column deleted before the rule", {del_cols("S", 3)}},
                      Case{"the rule's column deleted",
                           {del_cols("S", 6)},
                           "the file's x14:conditionalFormatting markup named cells the edit deleted and was dropped"},
                      Case{"the sheet renamed", {rename("S", "Q")}},
                      Case{"the sheet copied", {copy("S", "S (2)", 2)}},
                      Case{"the pivot's sheet deleted", {drop("P")}},
                      Case{"the sheet deleted", {drop("S")}}),
    name_of);

// ---- ctl_note: Sheet1's check box (H9:J11) keeps shape 1025 in block 1; its note (B2) is drawn
// anew, and neither it nor a copy's drawing may take a block or an id another drawing holds.

Book ctl_note() {
  return {"ctl_note.xlsx",
          {
              Feature{"control Check Box 1", "Sheet1", "", "", "name=\"Check Box 1\"><controlPr", 0, "</anchor>", "", "",
                      Kind::XdrAnchor, "7,8,9,10", false},
              vml("Sheet1", "Checkbox", "7,8,9,10"),
              control_props("Sheet1", "Check Box 1", "fmlaLink", "$A$10"),
              Feature{"the note's shape", "Sheet1", "vmlDrawing", "", "ObjectType=\"Note\"", 0, "</x:Anchor>", "<x:Anchor>",
                      "</x:Anchor>", Kind::VmlAnchor, "2,1,4,5"},
              Feature{"the note", "Sheet1", "comments", "", "<commentList>", 0, "</commentList>", "<comment ref=\"", "\"",
                      Kind::Ranges, "B2"},
              Feature{"the thread", "Sheet1", "threadedComment", "", "<ThreadedComments", 0, "</ThreadedComments>",
                      " ref=\"", "\"", Kind::Ranges, "B2"},
          }};
}

class CtlNote : public KeptMatrix {};
TEST_P(CtlNote, ShapeIdsStayTheWorkbooksOwn) { check(ctl_note()); }

INSTANTIATE_TEST_SUITE_P(
    Edits, CtlNote,
    ::testing::Values(Case{"plain save", {}},
                      Case{"a row inserted above the note and the box", {ins_rows("Sheet1", 1)}},
                      Case{"a row inserted at the box's first row", {ins_rows("Sheet1", 9)}},
                      Case{"a row inserted inside the box", {ins_rows("Sheet1", 10)}},
                      Case{"a row deleted above the note and the box", {del_rows("Sheet1", 1)}},
                      Case{"the box's first row deleted", {del_rows("Sheet1", 9)}},
                      Case{"a row deleted inside the box", {del_rows("Sheet1", 10)}},
                      Case{"a column inserted before the note and the box", {ins_cols("Sheet1", 1)}},
                      Case{"a column inserted at the box's first column", {ins_cols("Sheet1", 8)}},
                      Case{"a column inserted inside the box", {ins_cols("Sheet1", 9)}},
                      Case{"the box's first column deleted", {del_cols("Sheet1", 8)}},
                      Case{"a column deleted inside the box", {del_cols("Sheet1", 9)}},
                      Case{"the sheet renamed", {rename("Sheet1", "Form")}},
                      Case{"the sheet copied", {copy("Sheet1", "Sheet1 (2)", 1)}},
                      Case{"the sheet copied twice", {copy("Sheet1", "Sheet1 (2)", 1), copy("Sheet1", "Sheet1 (3)", 2)}},
                      Case{"a copy copied", {copy("Sheet1", "Sheet1 (2)", 1), copy("Sheet1 (2)", "Sheet1 (2) (2)", 2)}},
                      Case{"copied, then the sheet deleted", {copy("Sheet1", "Sheet1 (2)", 1), drop("Sheet1")}},
                      Case{"copied, then the copy deleted", {copy("Sheet1", "Sheet1 (2)", 1), drop("Sheet1 (2)")}},
                      Case{"copied, then rows inserted in the copy", {copy("Sheet1", "Sheet1 (2)", 1), ins_rows("Sheet1 (2)", 1)}}),
    name_of);

// ---- consolidate_one: Sheet consolidates S2!A1:B5, its only source; it also holds a scenario
// and watches.

Book consolidate_one(std::string file = "consolidate_one.xlsx") {
  return {std::move(file),
          {
              Feature{"the consolidation's sources", "Sheet", "", "", "<dataRefs", 0, "</dataRefs>", "", "", Kind::Sources,
                      "S2!A1:B5"},
              ranges("the scenario's cells", "Sheet", "<scenario name=\"Best\"", "</scenario>", "<inputCells r=\"", "\"", "A2 B3")
                  .all_or_none(),
              ranges("the watches", "Sheet", "<cellWatches>", "</cellWatches>", "<cellWatch r=\"", "\"", "C1 A4").not_copied(),
          }};
}

constexpr const char* source_dropped = "the consolidation source S2!A1:B5 named cells the edit deleted and was dropped";

const auto consolidate_cases = ::testing::Values(
    Case{"plain save", {}},
    Case{"a row inserted at the source's first row", {ins_rows("S2", 1)}},
    Case{"rows inserted inside the source", {ins_rows("S2", 3, 2)}},
    Case{"the source's first row deleted", {del_rows("S2", 1)}},
    Case{"rows deleted inside the source", {del_rows("S2", 3, 2)}},
    Case{"the source's rows deleted", {del_rows("S2", 1, 5)}, source_dropped},
    Case{"a column inserted at the source's first column", {ins_cols("S2", 1)}},
    Case{"a column inserted inside the source", {ins_cols("S2", 2)}},
    Case{"the source's first column deleted", {del_cols("S2", 1)}},
    Case{"a column deleted inside the source", {del_cols("S2", 2)}},
    Case{"rows inserted on the consolidation's sheet", {ins_rows("Sheet", 1, 2)}},
    Case{"the source's sheet renamed", {rename("S2", "Src")}},
    Case{"the source's sheet renamed to a name written quoted", {rename("S2", "R&D's <x>")}},
    Case{"the consolidation's sheet renamed", {rename("Sheet", "Sum")}},
    Case{"the consolidation's sheet copied", {copy("Sheet", "Sheet (2)", 2)}},
    Case{"the source's sheet copied", {copy("S2", "S2 (2)", 2)}},
    Case{"the source's sheet deleted", {drop("S2")}, source_dropped},
    Case{"the consolidation's sheet deleted", {drop("Sheet")}},
    Case{"the source's sheet moved first", {move("S2", 0)}});

class ConsolidateOne : public KeptMatrix {};
TEST_P(ConsolidateOne, TheConsolidationFollowsItsSource) { check(consolidate_one()); }
INSTANTIATE_TEST_SUITE_P(Edits, ConsolidateOne, consolidate_cases, name_of);

// ---- The same book, S2 with a query table of its own (no table's): it stays with its sheet; a
// copy of the sheet goes without it, and says so.

std::string query_book() {
  static const std::string path = [] {
    const std::string bytes = test::read_file(path_of("consolidate_one.xlsx"));
    test::Parts parts;
    for (auto& [name, text] : parts_of(bytes)) {
      std::string t = text;
      if (name == "[Content_Types].xml")
        t.insert(t.find("</Types>"),
                 "<Override PartName=\"/xl/queryTables/queryTable1.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.queryTable+xml\"/>");
      parts.emplace_back(name, std::move(t));
    }
    parts.emplace_back("xl/worksheets/_rels/sheet2.xml.rels", test::rels_xml({{"rId1", "queryTable", "../queryTables/queryTable1.xml"}}));
    parts.emplace_back("xl/queryTables/queryTable1.xml", std::string("<queryTable xmlns=\"") + test::ns_main +
                                                             "\" name=\"Web_1\" connectionId=\"1\" autoFormatId=\"16\"/>");
    const std::string out = cli::testing::temp_path("kept_matrix_query.xlsx");
    test::write_file(out, test::zip_parts(parts));
    return out;
  }();
  return path;
}

Book query() {
  Book b = consolidate_one(query_book());
  b.features.push_back(
      Feature{"the query table", "S2", "queryTable", "", "<queryTable ", 0, ">", " name=\"", "\"", Kind::Formula, "Web_1"}
          .not_copied());
  return b;
}

class SheetQuery : public KeptMatrix {};
TEST_P(SheetQuery, TheQueryStaysWithItsSheetAndACopyTellsOfIt) { check(query()); }
INSTANTIATE_TEST_SUITE_P(
    Edits, SheetQuery,
    ::testing::Values(Case{"plain save", {}},
                      Case{"rows inserted on its sheet", {ins_rows("S2", 1)}},
                      Case{"its sheet renamed", {rename("S2", "Src")}},
                      Case{"its sheet copied", {copy("S2", "S2 (2)", 2)}, "sheet 'S2 (2)': the query tables of 'S2' were not copied"},
                      Case{"another sheet copied", {copy("Sheet", "Sheet (2)", 2)}},
                      Case{"its sheet deleted", {drop("S2")}, source_dropped}),
    name_of);

// ---- kept_x with a custom view of Form: its top-left cell, its frozen pane's and its selection
// follow their cells, a view's places staying on the line that took a deleted one's place.

std::string custom_view_book() {
  static const std::string path = [] {
    test::Parts parts;
    for (auto& [name, text] : parts_of(test::read_file(path_of("kept_x.xlsx")))) {
      std::string t = text;
      if (name == "xl/worksheets/sheet2.xml")
        t.insert(t.find("</dataConsolidate>") + 18,
                 "<customSheetViews><customSheetView guid=\"{11111111-2222-3333-4444-666666666666}\" scale=\"100\" "
                 "topLeftCell=\"B20\"><pane ySplit=\"2\" topLeftCell=\"B22\" activePane=\"bottomLeft\" state=\"frozen\"/>"
                 "<selection pane=\"bottomLeft\" activeCell=\"B23\" sqref=\"B23:B24\"/></customSheetView></customSheetViews>");
      if (name == "xl/workbook.xml")
        t.insert(t.find("<oleSize"),
                 "<customWorkbookViews><customWorkbookView name=\"V\" guid=\"{11111111-2222-3333-4444-666666666666}\" "
                 "windowWidth=\"1200\" windowHeight=\"800\" activeSheetId=\"2\"/></customWorkbookViews>");
      parts.emplace_back(name, std::move(t));
    }
    const std::string out = cli::testing::temp_path("kept_matrix_view.xlsx");
    test::write_file(out, test::zip_parts(parts));
    return out;
  }();
  return path;
}

Book custom_view() {
  // Each in its own tag: the view's, its pane's, its selection's (the sheet's own view holds a
  // selection too, of no pane).
  const auto view = [](std::string label, std::string tag, std::string open, std::string value) {
    return Feature{std::move(label), "Form", "", "", std::move(tag), 0, ">", std::move(open), "\"", Kind::Places,
                   std::move(value)};
  };
  return {custom_view_book(),
          {
              view("the view's top-left cell", "<customSheetView ", " topLeftCell=\"", "B20"),
              view("the view's pane", "<pane ", " topLeftCell=\"", "B22"),
              view("the view's active cell", "<selection pane=\"bottomLeft\"", " activeCell=\"", "B23"),
              view("the view's selection", "<selection pane=\"bottomLeft\"", " sqref=\"", "B23:B24"),
          },
          {},
          {skipped}};
}

class CustomView : public KeptMatrix {};
TEST_P(CustomView, TheViewsPlacesFollowTheirCells) { check(custom_view()); }
INSTANTIATE_TEST_SUITE_P(Edits, CustomView,
                         ::testing::Values(Case{"plain save", {}},
                                           Case{"a row inserted above the view", {ins_rows("Form", 2)}},
                                           Case{"a row inserted at the view's top row", {ins_rows("Form", 20)}},
                                           Case{"a row inserted inside the view's pane", {ins_rows("Form", 21)}},
                                           Case{"the view's top row deleted", {del_rows("Form", 20)}},
                                           Case{"the selection's rows deleted", {del_rows("Form", 23, 2)}},
                                           Case{"a column inserted before the view", {ins_cols("Form", 1)}},
                                           Case{"the view's column deleted", {del_cols("Form", 2)}},
                                           Case{"the sheet renamed", {rename("Form", "Entry")}},
                                           Case{"the sheet copied", {copy("Form", "Form (2)", 3)}},
                                           Case{"another sheet deleted", {drop("Data")}}),
                         name_of);

// ---- Through `mcp`: an edit on the open workbook, saved; undone, saved again.

TEST(KeptMatrixMcp, AnEditAndItsUndoSaveAsRunSavesThem) {
  test::TempDir dir;  // the server's root: every path it is given lies inside
  const std::string in = dir.file("kept_x.xlsx");
  test::write_file(in, test::read_file(path_of("kept_x.xlsx")));
  const Book book = kept_x();
  for (const Edit& e : {del_rows("Form", 1), ins_rows("Form", 7, 2), copy("Form", "Form (2)", 3)}) {
    const std::string cmd = command(e);
    SCOPED_TRACE(cmd);
    const std::string name = cmd.substr(0, cmd.find('=')), params = cmd.substr(cmd.find('=') + 1);
    const auto call = [](int id, const std::string& tool, const std::string& args) {
      return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" + tool +
             R"(","arguments":)" + args + "}}\n";
    };
    const std::string edited = dir.file("edited.xlsx"), undone = dir.file("undone.xlsx");
    std::filesystem::remove(edited);
    std::filesystem::remove(undone);
    const std::string input = dir.file("requests");
    test::write_file(input, call(1, "open_workbook", R"({"path":")" + in + "\"}") +
                                call(2, "execute_command", R"({"command":")" + name + R"(","params":)" + params + "}") +
                                call(3, "save_workbook", R"({"path":")" + edited + "\"}") + call(4, "undo", "{}") +
                                call(5, "save_workbook", R"({"path":")" + undone + "\"}"));
    const auto r = cli::testing::run_executable(
        "/bin/sh", {"-c", std::string("exec '") + QV_CLI_PATH + "' mcp --root '" + dir.path() + "' < '" + input + "'"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::size_t replies = 0;
    for (std::size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1, ++replies)
      EXPECT_NE(r.out.substr(at, nl - at).find(R"("isError":false)"), std::string::npos) << r.out.substr(at, nl - at);
    EXPECT_EQ(replies, 5u) << r.out;
    {
      SCOPED_TRACE("edited");
      expect_saved(book, {e}, Saved{parts_of(test::read_file(edited)), "", 0});
    }
    // Undone, the workbook saves as the plain save of `run` writes it.
    const Saved plain = run_edits(in, {}, dir.file("plain.xlsx"));
    expect_same_parts(parts_of(test::read_file(undone)), plain.parts);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
