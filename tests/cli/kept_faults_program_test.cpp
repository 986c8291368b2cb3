// Kept content through `run` on workbooks a user brings: a rule only the extension list holds
// follows its cells (its first cell deleted too) and names tables as the program renamed them;
// controls that move without sizing keep their size; every drawing's shape ids and id blocks stay
// its own through copies; a consolidation goes with its last source, names a copy on a copy, and
// keeps a source in another workbook with its link; a sheet's own query table left behind by a
// copy is told; the saved parts stay namespace-well-formed.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "formats/package/package.h"
#include "program_parts.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::parts_of;
using cli::testing::run_program;

std::string fixture(const std::string& dir, const std::string& name) {
  return std::string(QV_CORPUS_DIR) + "/../fixtures/" + dir + "/" + name;
}

std::string python() {
  for (const char* p : {"/usr/bin/python3", "python3"})
    if (test::run(std::string(p) + " -c 'import xml.dom.minidom' 2>/dev/null").status == 0) return p;
  return {};
}

// Every XML part of the package parsed by a namespace-aware reader: "ok", or the part that fails.
std::string well_formed(const std::string& py, const test::TempDir& dir, const std::string& xlsx) {
  if (py.empty()) return "ok";
  const std::string script = dir.file("ns.py");
  test::write_file(script,
                   "import sys, zipfile, xml.dom.minidom\n"
                   "z = zipfile.ZipFile(sys.argv[1])\n"
                   "for n in z.namelist():\n"
                   "  if n.endswith(('.xml', '.rels', '.vml')):\n"
                   "    try: xml.dom.minidom.parseString(z.read(n))\n"
                   "    except Exception as e: print(n, e); sys.exit(0)\n"
                   "print('ok')\n");
  const test::Run r = test::run(py + " " + script + " " + xlsx);
  return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
}

struct Case {
  const char* label;
  std::vector<std::string> cmds;
  // A part and what it must hold, and must not.
  std::vector<std::pair<std::string, std::string>> holds;
  std::vector<std::pair<std::string, std::string>> lacks = {};
  const char* told = "";  // a warning the run prints, or ""
  const char* untold = "";  // a warning the run must not print, or ""
};

void run_cases(const std::string& in, const std::vector<Case>& cases) {
  if (!std::filesystem::exists(in)) GTEST_SKIP() << "no fixture " << in;
  const std::string py = python();
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = dir.file("out.xlsx");
    std::filesystem::remove(out);
    std::vector<std::string> args = {"run", "--in", in, "--quiet"};
    for (const std::string& cmd : c.cmds) {
      args.push_back("--cmd");
      args.push_back(cmd);
    }
    args.push_back("--out");
    args.push_back(out);
    const auto o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    if (*c.told) EXPECT_NE(o.err.find(c.told), std::string::npos) << o.err;
    if (*c.untold) EXPECT_EQ(o.err.find(c.untold), std::string::npos) << o.err;
    const auto parts = parts_of(test::read_file(out));
    for (const auto& [part, text] : c.holds) {
      const auto p = parts.find(part);
      ASSERT_NE(p, parts.end()) << part;
      EXPECT_NE(p->second.find(text), std::string::npos) << part << ": " << text << "\n" << p->second;
    }
    for (const auto& [part, text] : c.lacks) {
      const auto p = parts.find(part);
      if (p != parts.end()) EXPECT_EQ(p->second.find(text), std::string::npos) << part << ": " << text;
    }
    EXPECT_EQ(well_formed(py, dir, out), "ok");
  }
}

constexpr const char* dropped_rule = "x14:conditionalFormatting markup named cells the edit deleted and was dropped";

// The rule on Form!A1:A3 that only the extension list holds: its first cell deleted, it stays on
// the cells left, as the sheet's own rules do.
TEST(KeptFaultsProgram, ExtensionRuleFollowsItsCellsFirstCellIncluded) {
  const std::string form = "xl/worksheets/sheet2.xml";
  const auto rule = [&](const char* sqref) {
    return std::pair<std::string, std::string>{form, std::string("<xm:sqref>") + sqref + "</xm:sqref>"};
  };
  run_cases(fixture("keep-7", "kept_x.xlsx"),
            {
                {"plain save", {}, {rule("A1:A3"), {form, "<xm:f>Data!$B$1&gt;5</xm:f>"}}},
                {"its first row deleted",
                 {R"(home.deleteRows={"sheet":"Form","rows":"1:1"})"},
                 {rule("A1:A2"), {form, "<xm:f>Data!$B$1&gt;5</xm:f>"}}, {}, "", dropped_rule},
                {"its second row deleted", {R"(home.deleteRows={"sheet":"Form","rows":"2:2"})"}, {rule("A1:A2")}, {}, "", dropped_rule},
                {"all its rows deleted",
                 {R"(home.deleteRows={"sheet":"Form","rows":"1:3"})"},
                 {},
                 {{form, "<x14:conditionalFormatting "}},
                 dropped_rule},
                {"a row inserted above", {R"(home.insertRows={"sheet":"Form","rows":"1:1"})"}, {rule("A2:A4")}},
                {"a column inserted before", {R"(home.insertColumns={"sheet":"Form","cols":"A:A"})"}, {rule("B1:B3")}},
                {"a column deleted after", {R"(home.deleteColumns={"sheet":"Form","cols":"B:B"})"}, {rule("A1:A3")}},
                {"the sheet renamed", {R"(sheet.rename={"sheet":"Form","name":"Entry"})"}, {rule("A1:A3")}},
                {"the sheet it reads deleted",
                 {R"(home.deleteSheet={"sheet":"Data"})"},
                 {{"xl/worksheets/sheet1.xml", "<xm:f>#REF!&gt;5</xm:f>"}}},
                {"the sheet copied",
                 {R"(sheet.move={"sheet":"Form","to":3,"copy":true})"},
                 {rule("A1:A3"), {"xl/worksheets/sheet4.xml", "<xm:sqref>A1:A3</xm:sqref>"}}},
                {"its first row deleted, then undone",
                 {R"(home.deleteRows={"sheet":"Form","rows":"1:1"})", "edit.undo={}"},
                 {rule("A1:A3")}},
            });
}

// The rules only the extension list holds are kept and written back; the warning says so.
TEST(KeptFaultsProgram, ExtensionRulesWarningSaysTheyAreKept) {
  run_cases(fixture("keep-7", "kept_x.xlsx"),
            {{"plain save",
              {},
              {{"xl/worksheets/sheet2.xml", "<x14:conditionalFormatting "}},
              {},
              "sheet \"Form\": some Rediz 2010 conditional format extensions are not shown; they are kept for saving",
              "extensions were skipped"}});
}

// T1 reads as a cell, so the program names the table Table1: the rule the extension list keeps
// names it so too, on the copy the copy's table.
TEST(KeptFaultsProgram, ExtensionRuleNamesTheTableAsRenamed) {
  const std::string s = "xl/worksheets/sheet1.xml";
  const std::pair<std::string, std::string> renamed{s, "<xm:f>COUNT(Table1[a])&gt;1</xm:f>"};
  const std::pair<std::string, std::string> old_name{s, "T1["};
  run_cases(fixture("keep-7", "t1x.xlsx"),
            {
                {"plain save", {}, {renamed}, {old_name}},
                {"rows inserted", {R"(home.insertRows={"sheet":"S","rows":"5:6"})"}, {renamed}, {old_name}},
                {"the sheet renamed", {R"(sheet.rename={"sheet":"S","name":"Q"})"}, {renamed}, {old_name}},
                {"the sheet copied",
                 {R"(sheet.move={"sheet":"S","to":2,"copy":true})"},
                 {renamed, {"xl/worksheets/sheet3.xml", "<xm:f>COUNT(Table12[a])&gt;1</xm:f>"}},
                 {old_name, {"xl/worksheets/sheet3.xml", "T1["}}},
                {"rows inserted, then undone", {R"(home.insertRows={"sheet":"S","rows":"1:1"})", "edit.undo={}"}, {renamed}},
            });
}

// List Box 1 (rows 4 to 8, zero-based; D:E) moves with its cells but keeps its size, in the sheet's
// anchor and in the VML drawing's; Drop Down 2 (rows 9 to 10) below it moves.
TEST(KeptFaultsProgram, ControlsThatMoveWithoutSizingKeepTheirSize) {
  const std::string form = "xl/worksheets/sheet2.xml";
  const std::string vml = "xl/drawings/kept1.vml";
  const auto box = [&](int from, int to) {
    return std::vector<std::pair<std::string, std::string>>{
        {form, "name=\"List Box 1\"><controlPr defaultSize=\"0\" autoLine=\"0\" "
               "autoPict=\"0\"><anchor moveWithCells=\"1\"><from><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
                   std::to_string(from) + "</xdr:row>"},
        {form, "<to><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + std::to_string(to) + "</xdr:row>"},
        {vml, "<x:Anchor>3, 0, " + std::to_string(from) + ", 0, 4, 0, " + std::to_string(to) + ", 0</x:Anchor>"}};
  };
  const auto with = [](std::vector<std::pair<std::string, std::string>> a, std::pair<std::string, std::string> b) {
    a.push_back(std::move(b));
    return a;
  };
  run_cases(fixture("keep-7", "kept_x.xlsx"),
            {
                {"plain save", {}, box(4, 8)},
                {"rows inserted inside", {R"(home.insertRows={"sheet":"Form","rows":"6:7"})"},
                 with(box(4, 8), {vml, "<x:Anchor>5, 0, 11, 0, 6, 0, 12, 0</x:Anchor>"})},
                {"rows inserted above", {R"(home.insertRows={"sheet":"Form","rows":"2:3"})"}, box(6, 10)},
                {"rows deleted inside", {R"(home.deleteRows={"sheet":"Form","rows":"6:7"})"},
                 with(box(4, 8), {vml, "<x:Anchor>5, 0, 7, 0, 6, 0, 8, 0</x:Anchor>"})},
                {"rows deleted above", {R"(home.deleteRows={"sheet":"Form","rows":"2:2"})"}, box(3, 7)},
                {"its top rows deleted", {R"(home.deleteRows={"sheet":"Form","rows":"4:6"})"}, box(3, 7)},
                {"rows inserted inside, then undone",
                 {R"(home.insertRows={"sheet":"Form","rows":"6:7"})", "edit.undo={}"}, box(4, 8)},
            });
}

// The sheet's control takes shape 1025 (block 1); its notes, drawn anew, must not take a block
// another drawing holds, nor may two copies take the same one.
TEST(KeptFaultsProgram, ShapeIdsAndBlocksStayUniqueInTheWorkbook) {
  const std::string in = fixture("keep-7", "ctl_note.xlsx");
  if (!std::filesystem::exists(in)) GTEST_SKIP() << "no fixture";
  test::TempDir dir;
  const std::vector<std::vector<std::string>> roads = {
      {},
      {R"(sheet.move={"sheet":"Sheet1","to":1,"copy":true})", R"(sheet.move={"sheet":"Sheet1","to":2,"copy":true})"},
      {R"(sheet.move={"sheet":"Sheet1","to":1,"copy":true})", R"~(sheet.move={"sheet":"Sheet1 (2)","to":2,"copy":true})~",
       R"(home.insertRows={"sheet":"Sheet1","rows":"1:1"})"},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.size());
    const std::string out = dir.file("out.xlsx");
    std::vector<std::string> args = {"run", "--in", in, "--quiet"};
    for (const std::string& c : road) args.insert(args.end(), {"--cmd", c});
    args.insert(args.end(), {"--out", out});
    const auto o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    std::set<std::string> ids;
    std::set<std::string> blocks;
    std::size_t drawings = 0;
    for (const auto& [name, text] : parts_of(test::read_file(out))) {
      if (!name.ends_with(".vml")) continue;
      ++drawings;
      // The blocks the drawing lists, each once in the workbook.
      const std::size_t idmap = text.find("idmap");
      ASSERT_NE(idmap, std::string::npos) << name;
      const std::size_t from = text.find("data=\"", idmap) + 6;
      const std::string list = text.substr(from, text.find('"', from) - from);
      std::set<std::string> own;
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string b = list.substr(at, comma - at);
        EXPECT_TRUE(blocks.insert(b).second) << "block " << b << " listed again in " << name << ": " << list;
        own.insert(b);
        at = comma + 1;
      }
      // Every shape under an id of its own, in a block its drawing lists.
      constexpr std::string_view key = " id=\"_x0000_s";
      for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const std::size_t start = at + key.size();
        const std::string n = text.substr(start, text.find('"', start) - start);
        EXPECT_TRUE(ids.insert(n).second) << "shape " << n << " again in " << name;
        EXPECT_TRUE(own.contains(std::to_string(std::stoull(n) / 1024))) << n << " outside " << list << " in " << name;
      }
    }
    EXPECT_EQ(drawings, road.empty() ? 1u : 3u);
  }
}

// The consolidation's only source is on S2: deleting S2 drops it, told, and the consolidation with
// it; a copy of the sheet holding a consolidation of its own cells names the copy.
TEST(KeptFaultsProgram, ConsolidationGoesWithItsLastSourceAndCopiesNameTheCopy) {
  const std::string s1 = "xl/worksheets/sheet1.xml";
  run_cases(fixture("keep-7", "consolidate_one.xlsx"),
            {
                {"plain save", {}, {{s1, "<dataRef ref=\"A1:B5\" sheet=\"S2\"/>"}}},
                {"its source's sheet deleted",
                 {R"(home.deleteSheet={"sheet":"S2"})"},
                 {},
                 {{s1, "dataConsolidate"}, {s1, "S2"}},
                 "the consolidation source S2!A1:B5 named cells the edit deleted and was dropped"},
                {"its source's sheet renamed", {R"(sheet.rename={"sheet":"S2","name":"Src"})"}, {{s1, "<dataRef ref=\"A1:B5\" sheet=\"Src\"/>"}}},
                {"rows inserted on its source's sheet",
                 {R"(home.insertRows={"sheet":"S2","rows":"1:1"})"},
                 {{s1, "<dataRef ref=\"A2:B6\" sheet=\"S2\"/>"}}},
                {"the sheet copied: its sources stay",
                 {R"(sheet.move={"sheet":"Sheet","to":2,"copy":true})"},
                 {{s1, "<dataRef ref=\"A1:B5\" sheet=\"S2\"/>"}, {"xl/worksheets/sheet3.xml", "<dataRef ref=\"A1:B5\" sheet=\"S2\"/>"}}},
                {"its source's sheet deleted, then undone",
                 {R"(home.deleteSheet={"sheet":"S2"})", "edit.undo={}"},
                 {{s1, "<dataRef ref=\"A1:B5\" sheet=\"S2\"/>"}}},
            });
}

// One source here, one in another workbook named through the sheet's link to it: both kept, the
// link as written; the source here follows every edit, the other stays as written.
TEST(KeptFaultsProgram, ConsolidationWithASourceInAnotherWorkbookIsKept) {
  const std::string s1 = "xl/worksheets/sheet1.xml";
  const std::string rels1 = "xl/worksheets/_rels/sheet1.xml.rels";
  const std::pair<std::string, std::string> link{
      rels1, "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLinkPath\" "
             "Target=\"Sources/Budget%202024.xlsx\" TargetMode=\"External\""};
  const std::pair<std::string, std::string> there{s1, "<dataRef ref=\"K13:K23\" sheet=\"Data\" r:id=\"rId1\"/>"};
  run_cases(fixture("saves-7", "consolidate_external.xlsx"),
            {
                {"plain save", {}, {{s1, "<dataRef ref=\"A1:B5\" sheet=\"Sheet1\"/>"}, there, link}},
                {"rows inserted", {R"(home.insertRows={"rows":"1:2"})"}, {{s1, "<dataRef ref=\"A3:B7\" sheet=\"Sheet1\"/>"}, there, link}},
                {"columns deleted", {R"(home.deleteColumns={"cols":"A:A"})"}, {{s1, "<dataRef ref=\"A1:A5\" sheet=\"Sheet1\"/>"}, there}},
                {"the sheet renamed", {R"(sheet.rename={"sheet":"Sheet1","name":"Sum"})"}, {{s1, "<dataRef ref=\"A1:B5\" sheet=\"Sum\"/>"}, there}},
                {"its rows deleted: the other workbook's source stays",
                 {R"(home.deleteRows={"rows":"1:5"})"},
                 {there, link, {s1, "<dataRefs count=\"1\">"}},
                 {{s1, "sheet=\"Sheet1\""}},
                 "the consolidation source Sheet1!A1:B5 named cells the edit deleted and was dropped"},
                {"the sheet copied",
                 {R"(sheet.move={"sheet":"Sheet1","to":1,"copy":true})"},
                 {{"xl/worksheets/sheet2.xml", "<dataRef ref=\"A1:B5\" sheet=\"Sheet1 (2)\"/>"},
                  {"xl/worksheets/sheet2.xml", "<dataRef ref=\"K13:K23\" sheet=\"Data\" r:id=\"rId1\"/>"},
                  {"xl/worksheets/_rels/sheet2.xml.rels", "Target=\"Sources/Budget%202024.xlsx\" TargetMode=\"External\""},
                  {s1, "<dataRef ref=\"A1:B5\" sheet=\"Sheet1\"/>"}}},
                {"rows inserted, then undone",
                 {R"(home.insertRows={"rows":"1:2"})", "edit.undo={}"},
                 {{s1, "<dataRef ref=\"A1:B5\" sheet=\"Sheet1\"/>"}, there, link}},
            });
}

// A query table of the sheet's own (no table's) stays with its sheet; a copy goes without it, and
// says so.
TEST(KeptFaultsProgram, ASheetsOwnQueryTableLeftBehindByACopyIsTold) {
  const std::string base = fixture("keep-7", "consolidate_one.xlsx");
  if (!std::filesystem::exists(base)) GTEST_SKIP() << "no fixture";
  const std::string bytes = test::read_file(base);  // the package reads from it: kept alive
  auto pkg = Package::open(bytes);
  ASSERT_TRUE(pkg);
  test::Parts parts;
  for (const std::string& name : pkg->entry_names()) {
    auto text = pkg->read(name);
    if (!text || !*text) continue;
    std::string t = **text;
    if (name == "[Content_Types].xml")
      t.insert(t.find("</Types>"),
               "<Override PartName=\"/xl/queryTables/queryTable1.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.queryTable+xml\"/>");
    parts.emplace_back(name, std::move(t));
  }
  parts.emplace_back("xl/worksheets/_rels/sheet2.xml.rels", test::rels_xml({{"rId1", "queryTable", "../queryTables/queryTable1.xml"}}));
  parts.emplace_back("xl/queryTables/queryTable1.xml", std::string("<queryTable xmlns=\"") + test::ns_main +
                                                           "\" name=\"Web_1\" connectionId=\"1\" autoFormatId=\"16\"/>");
  test::TempDir dir;
  const std::string in = dir.file("query.xlsx");
  test::write_file(in, test::zip_parts(parts));
  run_cases(in, {
                    {"plain save", {}, {{"xl/queryTables/queryTable1.xml", "name=\"Web_1\""}}},
                    {"the sheet copied",
                     {R"(sheet.move={"sheet":"S2","to":2,"copy":true})"},
                     {{"xl/queryTables/queryTable1.xml", "name=\"Web_1\""}},
                     {},
                     "sheet 'S2 (2)': the query tables of 'S2' were not copied"},
                });
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
