// A table whose file named it like a cell ("T1", which no formula can tell from the cell) is
// renamed as the program reads it, and says so, naming both names; every formula, calculated
// column and defined name that named it names the new name, on sheets read before its own too, so
// that they compute, follow edits and are saved under it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;

std::string table_part(const std::string& name, const std::string& ref, const std::string& columns) {
  return std::string("<table xmlns=\"") + test::ns_main + "\" id=\"1\" name=\"" + name + "\" displayName=\"" + name +
         "\" ref=\"" + ref + "\"><autoFilter ref=\"" + ref + "\"/>" + columns +
         "<tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>";
}

std::string workbook_with_cell_named_table(const std::string& name) {
  test::Parts parts = test::book(
      "<sheets><sheet name=\"Summary\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Data\" sheetId=\"2\" r:id=\"rId2\"/>"
      "</sheets><definedNames><definedName name=\"Total\">SUM(" + name + "[Qty])</definedName></definedNames>",
      {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "worksheet", "worksheets/sheet2.xml"}});
  const std::string rels_ns = test::rel_ns;
  // The summary sheet is read first: its own table already bears the first free name.
  parts.emplace_back("xl/worksheets/sheet1.xml",
                     std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + rels_ns +
                         "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c>"
                         "<c r=\"C1\"><f>SUM(" + name + "[Qty])</f><v>5</v></c><c r=\"D1\"><f>Total*10</f><v>50</v></c>"
                         "</row><row r=\"2\"><c r=\"A2\"><v>1</v></c></row></sheetData>"
                         "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts></worksheet>");
  parts.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", test::rels_xml({{"rId1", "table", "../tables/table1.xml"}}));
  parts.emplace_back("xl/tables/table1.xml",
                     table_part("Table1", "A1:A2", "<tableColumns count=\"1\"><tableColumn id=\"1\" name=\"Name\"/></tableColumns>"));
  parts.emplace_back("xl/worksheets/sheet2.xml",
                     std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + rels_ns +
                         "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Qty</t></is></c>"
                         "<c r=\"B1\" t=\"inlineStr\"><is><t>Twice</t></is></c></row>"
                         "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f>" + name + "[[#This Row],[Qty]]*2</f><v>4</v></c></row>"
                         "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f>" + name + "[[#This Row],[Qty]]*2</f><v>6</v></c></row>"
                         "</sheetData><tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts></worksheet>");
  parts.emplace_back("xl/worksheets/_rels/sheet2.xml.rels", test::rels_xml({{"rId1", "table", "../tables/table2.xml"}}));
  parts.emplace_back("xl/tables/table2.xml",
                     table_part(name, "A1:B3",
                                "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Qty\"/><tableColumn id=\"2\" "
                                "name=\"Twice\"><calculatedColumnFormula>" + name +
                                    "[[#This Row],[Qty]]*2</calculatedColumnFormula></tableColumn></tableColumns>"));
  return test::zip_parts(parts);
}

TEST(TableCellNameProgram, RenamedAsReadToldAndFollowedByEveryFormula) {
  test::TempDir dir;
  for (const std::string name : {"T1", "t1", "$B$7", "xfd1048576"}) {
    SCOPED_TRACE(name);
    const std::string in = dir.file("in.xlsx");
    test::write_file(in, workbook_with_cell_named_table(name));
    const std::string out = dir.file("out.xlsx");
    const auto o = run_program({"run", "--in", in, "--cmd", R"(cell.set={"cell":"Data!A2","input":"10"})", "--print",
                                "Summary!C1:D1", "--print", "Data!B2:B3", "--out", out});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("Warning: table \"" + name + "\" was renamed \"Table2\": its name reads as a cell reference\n"),
              std::string::npos)
        << o.err;
    // The edit reaches every formula that named the table: 10 + 3 = 13, and twice 10.
    EXPECT_NE(o.out.find("13  130\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("20\n"), std::string::npos) << o.out;
    // Saved under the new name everywhere, the old name nowhere.
    const std::string sheet1 = test::run("unzip -p " + out + " xl/worksheets/sheet1.xml").out;
    const std::string sheet2 = test::run("unzip -p " + out + " xl/worksheets/sheet2.xml").out;
    const std::string book = test::run("unzip -p " + out + " xl/workbook.xml").out;
    const std::string tables = test::run("unzip -p " + out + " 'xl/tables/*.xml'").out;
    EXPECT_NE(sheet1.find("<f>SUM(Table2[Qty])</f>"), std::string::npos) << sheet1;
    EXPECT_NE(sheet2.find("<f>Table2[[#This Row],[Qty]]*2</f>"), std::string::npos) << sheet2;
    EXPECT_NE(book.find(">SUM(Table2[Qty])</definedName>"), std::string::npos) << book;
    EXPECT_NE(tables.find("name=\"Table2\" displayName=\"Table2\""), std::string::npos) << tables;
    EXPECT_NE(tables.find("<calculatedColumnFormula>Table2[[#This Row],[Qty]]*2</calculatedColumnFormula>"),
              std::string::npos)
        << tables;
    for (const std::string* part : {&sheet1, &sheet2, &book, &tables})
      EXPECT_EQ(part->find(name + "["), std::string::npos) << *part;
  }
  // Typed in, such a formula still names no table.
  const auto typed = run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":"=T1[Qty]"})"});
  EXPECT_EQ(typed.status, 1) << typed.out;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
