// Lists of cells a file kept as read, through `run`: a sheet's scenarios, its consolidation
// sources and its watched cells follow every edit item by item; an item whose cells go is dropped
// alone and named, the list's counts and the scenario it shows stay true, and a list left with no
// item goes whole; a copy's scenarios and sources on the copied sheet name the copy.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "program_parts.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::parts_of;
using cli::testing::run_commands;

// Sheet S: numbers in A1:B10; scenarios "Low" (B2), "High" (B5, B6) and "Mid" (B8), the second
// shown and last chosen, B3 selected; a consolidation of S!A1:B3 and T!A1:A4; watches on B4, B9.
// Sheet T: numbers in A1:A6, a watch on A1.
test::Parts lists_book() {
  const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  test::Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"T\" sheetId=\"2\" "
                             "r:id=\"rId2\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "worksheet", "worksheets/sheet2.xml"}});
  p.insert(p.begin(), {"[Content_Types].xml",
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
                       "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
                       "ContentType=\"" + ct + "sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" "
                       "ContentType=\"" + ct + "worksheet+xml\"/><Override PartName=\"/xl/worksheets/sheet2.xml\" "
                       "ContentType=\"" + ct + "worksheet+xml\"/></Types>"});
  std::string s, t;
  for (int r = 1; r <= 10; ++r) {
    const std::string n = std::to_string(r);
    s += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\"><v>" + n + "0</v></c></row>";
    if (r <= 6) t += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c></row>";
  }
  p.emplace_back("xl/worksheets/sheet1.xml",
                 std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>" + s +
                     "</sheetData><scenarios current=\"1\" show=\"1\" sqref=\"B3\">"
                     "<scenario name=\"Low\" count=\"1\" user=\"me\"><inputCells r=\"B2\" val=\"1\"/></scenario>"
                     "<scenario name=\"High\" count=\"2\" user=\"me\"><inputCells r=\"B5\" val=\"9\"/>"
                     "<inputCells r=\"B6\" val=\"9\"/></scenario>"
                     "<scenario name=\"Mid\" count=\"1\" user=\"me\"><inputCells r=\"B8\" val=\"5\"/></scenario>"
                     "</scenarios><dataConsolidate function=\"sum\"><dataRefs count=\"2\">"
                     "<dataRef ref=\"A1:B3\" sheet=\"S\"/><dataRef ref=\"A1:A4\" sheet=\"T\"/></dataRefs></dataConsolidate>"
                     "<cellWatches><cellWatch r=\"B4\"/><cellWatch r=\"B9\"/></cellWatches></worksheet>");
  p.emplace_back("xl/worksheets/sheet2.xml", std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>" + t +
                                                 "</sheetData><cellWatches><cellWatch r=\"A1\"/></cellWatches></worksheet>");
  return p;
}

struct Case {
  const char* label;
  std::vector<std::string> cmds;
  std::vector<std::pair<std::string, std::string>> holds;  // a part and a text it must hold once
  std::vector<std::pair<std::string, std::string>> lacks = {};
  std::vector<std::string> told = {};  // warnings the run prints
};

const std::string s1 = "xl/worksheets/sheet1.xml";
const std::string s2 = "xl/worksheets/sheet2.xml";
const std::string dropped = " named cells the edit deleted and was dropped";

const std::vector<std::pair<std::string, std::string>> as_read = {
    {s1, "<scenarios current=\"1\" show=\"1\" sqref=\"B3\"><scenario name=\"Low\" count=\"1\" user=\"me\">"
         "<inputCells r=\"B2\" val=\"1\"/></scenario>"},
    {s1, "<inputCells r=\"B5\" val=\"9\"/><inputCells r=\"B6\" val=\"9\"/>"},
    {s1, "<inputCells r=\"B8\" val=\"5\"/>"},
    {s1, "<dataRefs count=\"2\"><dataRef ref=\"A1:B3\" sheet=\"S\"/><dataRef ref=\"A1:A4\" sheet=\"T\"/></dataRefs>"},
    {s1, "<cellWatches><cellWatch r=\"B4\"/><cellWatch r=\"B9\"/></cellWatches>"},
    {s2, "<cellWatches><cellWatch r=\"A1\"/></cellWatches>"}};

TEST(KeptListsProgram, EachItemFollowsItsCellsAndGoesAloneWithThem) {
  test::TempDir dir;
  const std::string in = dir.file("lists.xlsx");
  test::write_file(in, test::zip_parts(lists_book()));
  const Case cases[] = {
      {"plain save", {}, as_read},
      {"a row inserted before them",
       {R"(home.insertRows={"sheet":"S","rows":"1:1"})"},
       {{s1, "<scenarios current=\"1\" show=\"1\" sqref=\"B4\">"},
        {s1, "<inputCells r=\"B3\" val=\"1\"/>"},
        {s1, "<inputCells r=\"B6\" val=\"9\"/><inputCells r=\"B7\" val=\"9\"/>"},
        {s1, "<inputCells r=\"B9\" val=\"5\"/>"},
        {s1, "<dataRef ref=\"A2:B4\" sheet=\"S\"/><dataRef ref=\"A1:A4\" sheet=\"T\"/>"},
        {s1, "<cellWatch r=\"B5\"/><cellWatch r=\"B10\"/>"},
        {s2, "<cellWatch r=\"A1\"/>"}}},
      {"rows inserted inside a scenario and a source",
       {R"(home.insertRows={"sheet":"S","rows":"3:4"})"},
       {{s1, "<inputCells r=\"B7\" val=\"9\"/><inputCells r=\"B8\" val=\"9\"/>"},
        {s1, "<dataRef ref=\"A1:B5\" sheet=\"S\"/>"},
        {s1, "<cellWatch r=\"B6\"/><cellWatch r=\"B11\"/>"}}},
      {"rows inserted on the other sheet",
       {R"(home.insertRows={"sheet":"T","rows":"1:2"})"},
       {{s1, "<dataRef ref=\"A1:B3\" sheet=\"S\"/><dataRef ref=\"A3:A6\" sheet=\"T\"/>"},
        {s1, "<inputCells r=\"B2\" val=\"1\"/>"},
        {s2, "<cellWatch r=\"A3\"/>"}}},
      // Low goes: the scenario shown, second of three, is now the first of two.
      {"the first scenario's cell deleted",
       {R"(home.deleteRows={"sheet":"S","rows":"2:2"})"},
       {{s1, "<scenarios current=\"0\" show=\"0\" sqref=\"B2\"><scenario name=\"High\""},
        {s1, "<inputCells r=\"B4\" val=\"9\"/><inputCells r=\"B5\" val=\"9\"/>"},
        {s1, "<inputCells r=\"B7\" val=\"5\"/>"},
        {s1, "<dataRef ref=\"A1:B2\" sheet=\"S\"/>"},
        {s1, "<cellWatch r=\"B3\"/><cellWatch r=\"B8\"/>"}},
       {{s1, "Low"}},
       {"sheet 'S': the scenario 'Low'" + dropped}},
      // High goes with one of its two cells; the scenario shown was High: the first one is shown.
      {"one cell of the scenario shown deleted",
       {R"(home.deleteRows={"sheet":"S","rows":"6:6"})"},
       {{s1, "<scenarios current=\"0\" show=\"0\" sqref=\"B3\"><scenario name=\"Low\""},
        {s1, "</scenario><scenario name=\"Mid\" count=\"1\" user=\"me\"><inputCells r=\"B7\" val=\"5\"/>"},
        {s1, "<cellWatch r=\"B4\"/><cellWatch r=\"B8\"/>"}},
       {{s1, "High"}},
       {"sheet 'S': the scenario 'High'" + dropped}},
      {"a watched cell deleted",
       {R"(home.deleteRows={"sheet":"S","rows":"9:9"})"},
       {{s1, "<cellWatches><cellWatch r=\"B4\"/></cellWatches>"}, {s1, "<inputCells r=\"B8\" val=\"5\"/>"}},
       {},
       {"sheet 'S': the watched cell B9" + dropped}},
      // The selection keeps what is left of it; with nothing left it selects the first cell.
      {"the selected cell deleted",
       {R"(home.deleteRows={"sheet":"S","rows":"3:3"})"},
       {{s1, "<scenarios current=\"1\" show=\"1\" sqref=\"A1\">"}, {s1, "<dataRef ref=\"A1:B2\" sheet=\"S\"/>"}}},
      // A source cut onto the other sheet names that sheet beside its range, as written.
      {"a source cut onto the other sheet",
       {R"(edit.cut={"range":"A1:B3","sheet":"S"})", R"(edit.pasteSpecial={"what":"all","at":"D5","sheet":"T"})"},
       {{s1, "<dataRefs count=\"2\"><dataRef ref=\"D5:E7\" sheet=\"T\"/><dataRef ref=\"A1:A4\" sheet=\"T\"/>"},
        {s1, "<scenarios current=\"1\" show=\"1\" sqref=\"A1\">"},
        {s1, "<inputCells r=\"B5\" val=\"9\"/>"}}},
      {"a column inserted before them",
       {R"(home.insertColumns={"sheet":"S","cols":"A:A"})"},
       {{s1, "sqref=\"C3\""},
        {s1, "<inputCells r=\"C2\" val=\"1\"/>"},
        {s1, "<dataRef ref=\"B1:C3\" sheet=\"S\"/><dataRef ref=\"A1:A4\" sheet=\"T\"/>"},
        {s1, "<cellWatch r=\"C4\"/><cellWatch r=\"C9\"/>"}}},
      // Every scenario and every watch stood in column B: both lists go; the source shrinks.
      {"the column of every scenario and watch deleted",
       {R"(home.deleteColumns={"sheet":"S","cols":"B:B"})"},
       {{s1, "<dataRefs count=\"2\"><dataRef ref=\"A1:A3\" sheet=\"S\"/><dataRef ref=\"A1:A4\" sheet=\"T\"/>"},
        {s2, "<cellWatch r=\"A1\"/>"}},
       {{s1, "<scenarios"}, {s1, "<cellWatches"}},
       {"sheet 'S': the scenario 'Mid'" + dropped, "sheet 'S': the watched cell B9" + dropped}},
      {"a source's cells deleted",
       {R"(home.deleteColumns={"sheet":"S","cols":"A:B"})"},
       {{s1, "<dataConsolidate function=\"sum\"><dataRefs count=\"1\"><dataRef ref=\"A1:A4\" sheet=\"T\"/></dataRefs>"}},
       {{s1, "sheet=\"S\""}},
       {"sheet 'S': the consolidation source S!A1:B3" + dropped}},
      {"the other sheet deleted",
       {R"(home.deleteSheet={"sheet":"T"})"},
       {{s1, "<dataRefs count=\"1\"><dataRef ref=\"A1:B3\" sheet=\"S\"/></dataRefs>"}, {s1, "<inputCells r=\"B2\" val=\"1\"/>"}},
       {{s1, "sheet=\"T\""}},
       {"sheet 'S': the consolidation source T!A1:A4" + dropped}},
      {"the sheet renamed",
       {R"(sheet.rename={"sheet":"S","name":"Sum"})"},
       {{s1, "<dataRef ref=\"A1:B3\" sheet=\"Sum\"/><dataRef ref=\"A1:A4\" sheet=\"T\"/>"},
        {s1, "<inputCells r=\"B2\" val=\"1\"/>"},
        {s1, "<cellWatch r=\"B4\"/>"}}},
      {"the other sheet renamed",
       {R"(sheet.rename={"sheet":"T","name":"Src"})"},
       {{s1, "<dataRef ref=\"A1:B3\" sheet=\"S\"/><dataRef ref=\"A1:A4\" sheet=\"Src\"/>"}}},
      // The copy changes its own cells and consolidates its own range; it watches nothing.
      {"the sheet copied",
       {R"(sheet.move={"sheet":"S","to":2,"copy":true})"},
       {{"xl/worksheets/sheet3.xml", "<scenarios current=\"1\" show=\"1\" sqref=\"B3\">"},
        {"xl/worksheets/sheet3.xml", "<inputCells r=\"B5\" val=\"9\"/>"},
        {"xl/worksheets/sheet3.xml", "<dataRef ref=\"A1:B3\" sheet=\"S (2)\"/><dataRef ref=\"A1:A4\" sheet=\"T\"/>"},
        {s1, "<dataRef ref=\"A1:B3\" sheet=\"S\"/>"}},
       {{"xl/worksheets/sheet3.xml", "cellWatch"}}},
      {"rows deleted, then undone",
       {R"(home.deleteRows={"sheet":"S","rows":"2:6"})", "edit.undo={}"},
       as_read},
      {"the other sheet deleted, then undone", {R"(home.deleteSheet={"sheet":"T"})", "edit.undo={}"}, as_read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = dir.file("out.xlsx");
    const auto o = run_commands(in, c.cmds, out);
    ASSERT_EQ(o.status, 0) << o.err;
    for (const std::string& w : c.told) EXPECT_NE(o.err.find(w), std::string::npos) << w << "\n" << o.err;
    const auto parts = parts_of(test::read_file(out));
    for (const auto& [part, text] : c.holds) {
      const auto p = parts.find(part);
      ASSERT_NE(p, parts.end()) << part;
      const std::size_t at = p->second.find(text);
      EXPECT_NE(at, std::string::npos) << part << ": " << text << "\n" << p->second;
      if (at != std::string::npos) EXPECT_EQ(p->second.find(text, at + 1), std::string::npos) << part << ": twice " << text;
    }
    for (const auto& [part, text] : c.lacks) {
      const auto p = parts.find(part);
      if (p != parts.end()) EXPECT_EQ(p->second.find(text), std::string::npos) << part << ": " << text;
    }
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
