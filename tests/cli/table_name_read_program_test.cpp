// A table whose file gave it a name no formula can use ("Has Space", "1abc", "A1:B2", "TRUE",
// "R1C1", "T1", or a name another table already bears) is renamed as the program reads it, with
// the smallest free "Table{n}" and a warning; every formula, rule, validation and PivotTable
// source that named it names the new name, in the program and in what it saves, so that the
// saved file reads back whole. "table.rename" refuses the same names.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;

// Escapes one character at a time from the input, so an ampersand it has just written is not
// escaped again, as chained replacements would risk. The apostrophe passes through unchanged, so a
// result may stand in element text or in an attribute in double quotes, but not in one in single
// quotes.
std::string esc(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : std::string(1, c);
  return out;
}

// The two columns are fixed as a and b, so `ref` has to be two columns wide and its first row has
// to hold those headers in the sheet. The name is escaped for the XML only: "Has Space" or "A1:B2"
// reaches the file just as the case spells it.
std::string table_xml(const std::string& name, const std::string& ref) {
  return std::string("<table xmlns=\"") + test::ns_main + "\" id=\"1\" name=\"" + esc(name) + "\" displayName=\"" +
         esc(name) + "\" ref=\"" + ref + "\"><autoFilter ref=\"" + ref +
         "\"/><tableColumns count=\"2\"><tableColumn id=\"1\" name=\"a\"/><tableColumn id=\"2\" name=\"b\"/>"
         "</tableColumns></table>";
}

// Sheet S: the table `name` over A1:B2 (a 1, b 10) and the table `other` over H1:I2 (a 2, b 20);
// F2 sums `name`'s b, G2 `other`'s; a rule and a validation name `name`. Sheet P: a PivotTable
// whose cache reads `name`.
std::string workbook(const std::string& name, const std::string& other) {
  // Relationship ids are local to the part that holds them: rId1 to rId3 here belong to the
  // workbook part, and the sheets and the PivotTable start again at rId1 in their own rels parts.
  test::Parts parts = test::book(
      "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"P\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
      "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rId3\"/></pivotCaches>",
      {{"rId1", "worksheet", "worksheets/sheet1.xml"},
       {"rId2", "worksheet", "worksheets/sheet2.xml"},
       {"rId3", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml"}});
  // Shared opening of both sheets. It declares the r prefix, which the first sheet's tableParts
  // need for their r:id attributes.
  const std::string head = std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns + "\">";
  // F2 and G2 are stored with a cached 0, so a sum that a test sees printed has to come from
  // calculating the formulas, not from the file. The data differs by table (10 against 20 in
  // column b), which lets a printed sum tell which table a formula read.
  parts.emplace_back(
      "xl/worksheets/sheet1.xml",
      head +
          "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>b"
          "</t></is></c><c r=\"H1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"I1\" t=\"inlineStr\"><is><t>b</t></is>"
          "</c></row><row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>10</v></c><c r=\"F2\"><f>" +
          esc("SUM(" + name + "[b])") + "</f><v>0</v></c><c r=\"G2\"><f>" + esc("SUM(" + other + "[b])") +
          "</f><v>0</v></c><c r=\"H2\"><v>2</v></c><c r=\"I2\"><v>20</v></c></row></sheetData>"
          "<conditionalFormatting sqref=\"D1\"><cfRule type=\"expression\" priority=\"1\"><formula>" +
          esc("SUM(" + name + "[b])>0") +
          "</formula></cfRule></conditionalFormatting><dataValidations count=\"1\"><dataValidation type=\"custom\" "
          "sqref=\"E1\"><formula1>" + esc("COUNT(" + name + "[a])>0") +
          "</formula1></dataValidation></dataValidations><tableParts count=\"2\"><tablePart r:id=\"rId1\"/>"
          "<tablePart r:id=\"rId2\"/></tableParts></worksheet>");
  // `name` is the sheet's first table part and `other` its second. The duplicate-name test relies
  // on this order, since it expects the first bearer to keep the name.
  parts.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                     test::rels_xml({{"rId1", "table", "../tables/table1.xml"}, {"rId2", "table", "../tables/table2.xml"}}));
  parts.emplace_back("xl/tables/table1.xml", table_xml(name, "A1:B2"));
  parts.emplace_back("xl/tables/table2.xml", table_xml(other, "H1:I2"));
  parts.emplace_back("xl/worksheets/sheet2.xml", head + "<sheetData/></worksheet>");
  parts.emplace_back("xl/worksheets/_rels/sheet2.xml.rels",
                     test::rels_xml({{"rId1", "pivotTable", "../pivotTables/pivotTable1.xml"}}));
  // The source gives a table name and no sheet or range, so the name is the cache's only link to
  // its data. A rename that missed it would leave the PivotTable with nothing to refresh from.
  parts.emplace_back("xl/pivotCache/pivotCacheDefinition1.xml",
                     std::string("<pivotCacheDefinition xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns +
                         "\" recordCount=\"1\"><cacheSource type=\"worksheet\"><worksheetSource name=\"" + esc(name) +
                         "\"/></cacheSource><cacheFields count=\"2\"><cacheField name=\"a\"><sharedItems "
                         "containsNumber=\"1\"/></cacheField><cacheField name=\"b\"><sharedItems containsNumber=\"1\"/>"
                         "</cacheField></cacheFields></pivotCacheDefinition>");
  // cacheId 1 matches the pivotCache entry in the workbook part, and fld 1 counts from zero, so
  // the data field sums column b.
  parts.emplace_back("xl/pivotTables/pivotTable1.xml",
                     std::string("<pivotTableDefinition xmlns=\"") + test::ns_main +
                         "\" name=\"P1\" cacheId=\"1\" dataCaption=\"Values\"><location ref=\"A1:B2\" "
                         "firstHeaderRow=\"1\" firstDataRow=\"1\" firstDataCol=\"1\"/><pivotFields count=\"2\">"
                         "<pivotField showAll=\"0\"/><pivotField dataField=\"1\" showAll=\"0\"/></pivotFields>"
                         "<dataFields count=\"1\"><dataField name=\"Sum of b\" fld=\"1\" baseField=\"0\" baseItem=\"0\"/>"
                         "</dataFields></pivotTableDefinition>");
  parts.emplace_back("xl/pivotTables/_rels/pivotTable1.xml.rels",
                     test::rels_xml({{"rId1", "pivotCacheDefinition", "../pivotCache/pivotCacheDefinition1.xml"}}));
  return test::zip_parts(parts);
}

TEST(TableNameReadProgram, UnusableNamesRenamedAndFollowedThroughASave) {
  struct Case {
    std::string name;
    std::string why;
  };
  // The reason depends on the kind of name: T1 is column T, row 1, and R1C1 is a cell in
  // row-and-column notation, while the others fail for a space, a leading digit, a logical
  // constant or a hyphen.
  const std::vector<Case> cases = {
      {"T1", "its name reads as a cell reference"},   {"A1:B2", "its name reads as a cell reference"},
      {"R1C1", "its name reads as a cell reference"}, {"Has Space", "no formula can name it by its name"},
      {"1abc", "no formula can name it by its name"}, {"TRUE", "no formula can name it by its name"},
      {"Sales-Q1", "no formula can name it by its name"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = dir.file("in.xlsx");
    test::write_file(in, workbook(c.name, "Other"));
    const std::string out = dir.file("out.xlsx");
    // Setting B2 from 10 to 15 makes F2 print 15 only if its respelled formula still follows the
    // table; G2 stays at 20 because the other table is untouched.
    const auto o = run_program({"run", "--in", in, "--cmd", R"(cell.set={"cell":"S!B2","input":"15"})", "--print",
                                "S!F2:G2", "--out", out});
    // Stops the whole test, not just this case: every case reuses out.xlsx, so after a failed run
    // the checks below could read the previous case's file.
    ASSERT_EQ(o.status, 0) << o.err;
    // The other table is called Other, so Table1 is free and is the smallest number in every case.
    EXPECT_NE(o.err.find("Warning: table \"" + c.name + "\" was renamed \"Table1\": " + c.why + "\n"), std::string::npos)
        << o.err;
    EXPECT_NE(o.out.find("15  20\n"), std::string::npos) << o.out;
    // The parts are read straight from the archive, so the checks see the spelling that was saved
    // and not the program's own reading of it.
    const std::string sheet = test::run("unzip -p " + out + " xl/worksheets/sheet1.xml").out;
    const std::string cache = test::run("unzip -p " + out + " xl/pivotCache/pivotCacheDefinition1.xml").out;
    EXPECT_NE(sheet.find("<f>SUM(Table1[b])</f>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<formula>SUM(Table1[b])&gt;0</formula>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<formula1>COUNT(Table1[a])&gt;0</formula1>"), std::string::npos) << sheet;
    EXPECT_NE(cache.find("<worksheetSource name=\"Table1\"/>"), std::string::npos) << cache;
    // Read back, the file names no table by a name no formula can use, and its PivotTable refreshes.
    const auto again = run_program({"run", "--in", out, "--cmd", R"(pivot.refresh={"pivot":"P1"})", "--print", "S!F2"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("was renamed"), std::string::npos) << again.err;
    EXPECT_NE(again.out.find("15\n"), std::string::npos) << again.out;
  }
}

TEST(TableNameReadProgram, SecondBearerOfANameRenamedFormulasKeepTheFirst) {
  test::TempDir dir;
  const std::string in = dir.file("in.xlsx");
  // The names differ only in case, which is enough to make them the same table name.
  test::write_file(in, workbook("Sales", "sales"));
  const std::string out = dir.file("out.xlsx");
  // G2 was written as a sum over the second table, whose b is 20. It prints 10 because its name
  // resolves to the first bearer, so the rename must not carry that formula along to Table1.
  const auto o = run_program({"run", "--in", in, "--print", "S!F2:G2", "--out", out});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("Warning: table \"sales\" was renamed \"Table1\": another table bears its name\n"),
            std::string::npos)
      << o.err;
  // Both formulas read the first table, as the file's reader always did.
  EXPECT_NE(o.out.find("10  10\n"), std::string::npos) << o.out;
  // The pattern prints both table parts one after the other, so the two checks show that both
  // names were saved but not which part holds which.
  const std::string tables = test::run("unzip -p " + out + " 'xl/tables/*.xml'").out;
  EXPECT_NE(tables.find("displayName=\"Sales\""), std::string::npos) << tables;
  EXPECT_NE(tables.find("displayName=\"Table1\""), std::string::npos) << tables;
}

TEST(TableNameReadProgram, RenameRefusesWhatReadingRenames) {
  test::TempDir dir;
  const std::string in = dir.file("in.xlsx");
  test::write_file(in, workbook("Sales", "Other"));
  // Goes beyond the names read from files above: "false" and "rc" show that case does not matter
  // and that row-and-column notation counts even without numbers, and the empty name is refused
  // too. The names go into the JSON unescaped, so one with a quote or backslash would break the
  // command.
  for (const std::string name : {"Has Space", "1abc", "A1:B2", "TRUE", "false", "R1C1", "rc", "T1", "Sales-Q1", ""}) {
    SCOPED_TRACE(name);
    // Nothing is saved, so each run starts from the same in.xlsx and finds the table still named
    // Sales.
    const auto o = run_program({"run", "--in", in, "--cmd",
                                "table.rename={\"table\":\"Sales\",\"name\":\"" + name + "\"}"});
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find("The name that you entered is not valid."), std::string::npos) << o.err;
  }
  // OTHER clashes with the table Other despite its case, and gets a message of its own, apart from
  // the one for an unusable name.
  const auto taken = run_program({"run", "--in", in, "--cmd", R"(table.rename={"table":"Sales","name":"OTHER"})"});
  EXPECT_NE(taken.err.find("The name entered already exists. Enter a unique name."), std::string::npos) << taken.err;
  // Near misses that have to stay allowed: they begin like a cell reference or a logical constant
  // but go on past it, or use an underscore and a dot. They guard against a check that matches
  // only the start of a name.
  for (const std::string name : {"R1C1x", "Truth", "_x.y", "Rc2d"}) {
    const auto o = run_program({"run", "--in", in, "--cmd",
                                "table.rename={\"table\":\"Sales\",\"name\":\"" + name + "\"}", "--print", "S!F2"});
    EXPECT_EQ(o.status, 0) << name << ": " << o.err;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
