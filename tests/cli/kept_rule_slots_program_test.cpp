// A rule only the extension list holds, through `run`: its range follows rows and columns
// inserted and deleted, and its formula, written for the first cell of its range, is rebased onto
// the first cell left when that cell goes; a cut pasted leaves the rule on its cells while its
// formula follows the cut cells; a sheet renamed, copied, an undo. The saved sheet stays
// namespace-well-formed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "program_parts.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::part_of;
using cli::testing::run_commands;

// Sheet S: a rule over B2:B4 whose formula reads the cell beside each one (C2 for B2) and a cell
// of sheet Data, so that only the extension list can hold it.
std::string fixture() {
  std::string rows;
  for (int r = 1; r <= 6; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"B" + n + "\"><v>" + n + "</v></c><c r=\"C" + n + "\"><v>3</v></c></row>";
  }
  const std::string ext =
      "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" "
      "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:conditionalFormattings>"
      "<x14:conditionalFormatting xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">"
      "<x14:cfRule type=\"expression\" priority=\"1\" id=\"{11111111-2222-3333-4444-555555555555}\">"
      "<xm:f>B2&gt;C2+Data!$A$1</xm:f><x14:dxf><font><b/></font></x14:dxf></x14:cfRule>"
      "<xm:sqref>B2:B4</xm:sqref></x14:conditionalFormatting></x14:conditionalFormattings></ext></extLst>";
  test::Parts p = test::book(
      "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Data\" sheetId=\"2\" r:id=\"rId2\"/></sheets>",
      {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "worksheet", "worksheets/sheet2.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml",
                 std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>" + rows + "</sheetData>" + ext + "</worksheet>");
  p.emplace_back("xl/worksheets/sheet2.xml", test::sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  p.emplace_back("[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
                 "spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\""
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                 "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\""
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
  return test::zip_parts(p);
}

std::string python() {
  for (const char* p : {"/usr/bin/python3", "python3"})
    if (test::run(std::string(p) + " -c 'import xml.dom.minidom' 2>/dev/null").status == 0) return p;
  return {};
}

constexpr const char* dropped = "the file's x14:conditionalFormatting markup named cells the edit deleted and was dropped";

TEST(KeptRuleSlotsProgram, AFormulaForItsRangesFirstCellIsRebasedOntoTheFirstCellLeft) {
  test::TempDir dir;
  const std::string in = dir.file("in.xlsx");
  test::write_file(in, fixture());
  const std::string py = python();
  struct Case {
    const char* label;
    std::vector<std::string> cmds;
    const char* sqref;    // the rule's range after the edit; "" once it went
    const char* formula;  // its formula as the saved sheet writes it
    const char* sheet = "xl/worksheets/sheet1.xml";
  };
  const Case cases[] = {
      {"plain save", {}, "B2:B4", "B2&gt;C2+Data!$A$1"},
      {"a row inserted before", {R"(home.insertRows={"sheet":"S","rows":"1:1"})"}, "B3:B5", "B3&gt;C3+Data!$A$1"},
      {"a row inserted inside", {R"(home.insertRows={"sheet":"S","rows":"3:3"})"}, "B2:B5", "B2&gt;C2+Data!$A$1"},
      {"a row inserted at its first row", {R"(home.insertRows={"sheet":"S","rows":"2:2"})"}, "B3:B5", "B3&gt;C3+Data!$A$1"},
      {"a row deleted before", {R"(home.deleteRows={"sheet":"S","rows":"1:1"})"}, "B1:B3", "B1&gt;C1+Data!$A$1"},
      {"a row deleted inside", {R"(home.deleteRows={"sheet":"S","rows":"3:3"})"}, "B2:B3", "B2&gt;C2+Data!$A$1"},
      // Its first cell gone: B3 is the first left and takes B2's place, testing C3 as it did.
      {"its first row deleted", {R"(home.deleteRows={"sheet":"S","rows":"2:2"})"}, "B2:B3", "B2&gt;C2+Data!$A$1"},
      {"its first two rows deleted", {R"(home.deleteRows={"sheet":"S","rows":"2:3"})"}, "B2", "B2&gt;C2+Data!$A$1"},
      {"all its rows deleted", {R"(home.deleteRows={"sheet":"S","rows":"2:4"})"}, "", ""},
      {"a column inserted before", {R"(home.insertColumns={"sheet":"S","cols":"A:A"})"}, "C2:C4", "C2&gt;D2+Data!$A$1"},
      {"a column inserted between", {R"(home.insertColumns={"sheet":"S","cols":"C:C"})"}, "B2:B4", "B2&gt;D2+Data!$A$1"},
      {"the column it reads deleted", {R"(home.deleteColumns={"sheet":"S","cols":"C:C"})"}, "B2:B4", "B2&gt;#REF!+Data!$A$1"},
      {"rows inserted on the sheet it reads", {R"(home.insertRows={"sheet":"Data","rows":"1:1"})"}, "B2:B4",
       "B2&gt;C2+Data!$A$2"},
      // The rule stands on its cells, which a cut pasted leaves; what it reads follows the cut.
      {"the cells it reads cut", {R"(edit.cut={"range":"S!C2:C4"})", R"(edit.paste={"sheet":"S","at":"E2"})"}, "B2:B4",
       "B2&gt;E2+Data!$A$1"},
      {"the sheet it reads renamed", {R"(sheet.rename={"sheet":"Data","name":"Src"})"}, "B2:B4", "B2&gt;C2+Src!$A$1"},
      {"the sheet it reads deleted", {R"(home.deleteSheet={"sheet":"Data"})"}, "B2:B4", "B2&gt;C2+#REF!"},
      {"its sheet renamed", {R"(sheet.rename={"sheet":"S","name":"Q"})"}, "B2:B4", "B2&gt;C2+Data!$A$1"},
      {"its sheet copied", {R"(sheet.move={"sheet":"S","to":2,"copy":true})"}, "B2:B4", "B2&gt;C2+Data!$A$1",
       "xl/worksheets/sheet3.xml"},
      {"its first row deleted, then undone", {R"(home.deleteRows={"sheet":"S","rows":"2:2"})", "edit.undo={}"}, "B2:B4",
       "B2&gt;C2+Data!$A$1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = dir.file("out.xlsx");
    const auto o = run_commands(in, c.cmds, out);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string sheet = part_of(test::read_file(out), c.sheet);
    if (!*c.sqref) {
      EXPECT_NE(o.err.find(dropped), std::string::npos) << o.err;
      EXPECT_EQ(sheet.find("x14:conditionalFormatting "), std::string::npos) << sheet;
      continue;
    }
    EXPECT_EQ(o.err.find("dropped"), std::string::npos) << o.err;
    EXPECT_NE(sheet.find(std::string("<xm:f>") + c.formula + "</xm:f>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find(std::string("<xm:sqref>") + c.sqref + "</xm:sqref>"), std::string::npos) << sheet;
    if (!py.empty()) {
      const std::string script = dir.file("ns.py");
      test::write_file(script, "import sys, zipfile, xml.dom.minidom\n"
                               "xml.dom.minidom.parseString(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))\n"
                               "print('ok')\n");
      EXPECT_EQ(test::run(py + " " + script + " " + out + " " + c.sheet + " 2>&1").out, "ok\n");
    }
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
