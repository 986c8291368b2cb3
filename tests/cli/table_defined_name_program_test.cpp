// A table that bears a defined name's name (a table "Sales" and a name "Sales" = Data!$B$1:$B$2)
// is renamed as the program reads it, as other tables whose names formulas cannot use are: every
// formula that names the table before a bracket, in cells, names, rules, validations, a table's
// own column and a chart, follows it to the new name, while the bare name stays the defined
// name's. The saved file reads back the same, here and in LibreOffice, which could not choose
// between the two.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;

const std::string fixture =
    std::string(QV_SOURCE_DIR) + "/tests/cli/fixtures/table_named_like_a_name.xlsx";

// Report!A1:A6 of the fixture (see fixtures/make_table_named_like_a_name.py): the table's sum, the
// name's rows, the name's sum, the table's rows with its header, a name naming the table, the
// table named in other letter case.
const std::string report_values = "50\n2\n15\n4\n50\n25\n";

std::string part(const std::string& file, const std::string& name) {
  return test::run("unzip -p " + file + " " + name).out;
}

// The CSV LibreOffice makes of one sheet of a saved file; none when LibreOffice is not installed.
std::optional<std::string> libreoffice_sheet(const std::string& file, const std::string& dir_path,
                                             const std::string& sheet) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) return std::nullopt;
  const std::filesystem::path dir(dir_path);
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(file, dir / "book.xlsx", std::filesystem::copy_options::overwrite_existing);
  // Every sheet, each to its own file: "book-<sheet>.csv".
  const std::string cmd = "cd " + dir.string() + " && timeout 180 soffice -env:UserInstallation=file://" +
                          dir.string() +
                          "/profile --headless --convert-to "
                          "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' "
                          "book.xlsx >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return std::string("LibreOffice failed");
  return cli::testing::slurp((dir / ("book-" + sheet + ".csv")).string());
}

TEST(TableDefinedNameProgram, TableRenamedFormulasFollowAndTheNameKeepsItsReaders) {
  test::TempDir dir;
  const std::string out = dir.file("out.xlsx");
  const auto o = run_program({"run", "--in", fixture, "--print", "Report!A1:A6", "--csv", "--out", out});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("Warning: table \"Sales\" was renamed \"Table1\": a defined name bears its name\n"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.out, report_values);

  // Every formula that named the table names its new name; the bare name is the defined name's.
  const std::string report = part(out, "xl/worksheets/sheet2.xml");
  for (const std::string f : {"<f>SUM(Table1[Amount])</f>", "<f>ROWS(Sales)</f>", "<f>SUM(Sales)</f>",
                              "<f>ROWS(Table1[#All])</f>", "<f>Total</f>", "<f>SUM(Table1[Amount])/2</f>",
                              "<formula>SUM(Table1[Amount])&gt;40</formula>",
                              "<formula1>C1&lt;=MAX(Table1[Amount])</formula1>"})
    EXPECT_NE(report.find(f), std::string::npos) << f << "\n" << report;
  const std::string book = part(out, "xl/workbook.xml");
  EXPECT_NE(book.find("<definedName name=\"Sales\">Data!$B$1:$B$2</definedName>"), std::string::npos) << book;
  EXPECT_NE(book.find("<definedName name=\"Total\">SUM(Table1[Amount])</definedName>"), std::string::npos) << book;
  const std::string table = part(out, "xl/tables/table1.xml");
  EXPECT_NE(table.find("displayName=\"Table1\""), std::string::npos) << table;
  EXPECT_NE(table.find("<calculatedColumnFormula>Table1[[#This Row],[Amount]]*2</calculatedColumnFormula>"),
            std::string::npos)
      << table;
  const std::string data = part(out, "xl/worksheets/sheet1.xml");
  EXPECT_NE(data.find("<f>Table1[[#This Row],[Amount]]*2</f><v>20</v>"), std::string::npos) << data;
  const std::string chart = part(out, "xl/charts/chart1.xml");
  EXPECT_NE(chart.find("<c:f>Table1[Region]</c:f>"), std::string::npos) << chart;
  EXPECT_NE(chart.find("<c:f>Table1[Amount]</c:f>"), std::string::npos) << chart;
  for (const std::string* text : {&report, &book, &table, &data, &chart})
    EXPECT_EQ(text->find("Sales["), std::string::npos) << *text;

  // Read back, nothing is renamed again and every formula reads what it read before, changed
  // amounts included.
  const auto again = run_program({"run", "--in", out, "--cmd", R"(cell.set={"cell":"Data!E2","input":"20"})",
                                  "--print", "Report!A1:A6", "--csv"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err.find("was renamed"), std::string::npos) << again.err;
  // After the command's own answer line.
  EXPECT_TRUE(again.out.ends_with("}\n60\n2\n15\n4\n60\n30\n")) << again.out;

  const auto shown = libreoffice_sheet(out, dir.file("lo"), "Report");
  if (!shown) GTEST_SKIP() << "LibreOffice is not installed";
  EXPECT_EQ(*shown, report_values);
}

std::string esc(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '"' ? "&quot;" : std::string(1, c);
  return out;
}

// Sheet S: the table `table` over A1:B3 (a/b, b = 10 and 20), the defined names `names` (each
// reading S!$D$1:$D$1, or hidden, or S's own), C1 summing the table's b and C2 counting the rows
// of the bare name.
std::string named_book(const std::string& table, const std::string& names) {
  test::Parts parts = test::book(
      "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets><definedNames>" + names + "</definedNames>",
      {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  parts.emplace_back(
      "xl/worksheets/sheet1.xml",
      std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns +
          "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B1\" t=\"inlineStr\">"
          "<is><t>b</t></is></c><c r=\"C1\"><f>" + esc("SUM(" + table + "[b])") + "</f></c><c r=\"D1\"><v>5</v></c>"
          "</row><row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>10</v></c><c r=\"C2\"><f>ROWS(" + esc(table) +
          ")</f></c></row><row r=\"3\"><c r=\"A3\"><v>2</v></c><c r=\"B3\"><v>20</v></c></row></sheetData>"
          "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts></worksheet>");
  parts.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                     test::rels_xml({{"rId1", "table", "../tables/table1.xml"}}));
  parts.emplace_back("xl/tables/table1.xml",
                     std::string("<table xmlns=\"") + test::ns_main + "\" id=\"1\" name=\"" + esc(table) +
                         "\" displayName=\"" + esc(table) +
                         "\" ref=\"A1:B3\"><tableColumns count=\"2\"><tableColumn id=\"1\" name=\"a\"/>"
                         "<tableColumn id=\"2\" name=\"b\"/></tableColumns></table>");
  return test::zip_parts(parts);
}

TEST(TableDefinedNameProgram, EveryDefinedNameOfAnyScopeRenamesItsTable) {
  struct Case {
    std::string label;
    std::string table;
    std::string names;    // the workbook's definedName elements
    std::string renamed;  // the table's new name; empty: kept
    std::string printed;  // C1 and C2
  };
  const std::string cell = "S!$D$1";
  const std::vector<Case> cases = {
      {"workbook name", "Sales", "<definedName name=\"Sales\">" + cell + "</definedName>", "Table1", "30\n1\n"},
      {"other letter case, the sheet's own", "Sales",
       "<definedName name=\"SALES\" localSheetId=\"0\">" + cell + "</definedName>", "Table1", "30\n1\n"},
      {"hidden", "Sales", "<definedName name=\"sales\" hidden=\"1\">" + cell + "</definedName>", "Table1", "30\n1\n"},
      // The new name passes over those a defined name bears.
      {"Table1 taken", "Table1",
       "<definedName name=\"Table1\">" + cell + "</definedName><definedName name=\"Table2\">" + cell +
           "</definedName>",
       "Table3", "30\n1\n"},
      // A name no table bears renames nothing; the bare table name reads the table.
      {"another name", "Sales", "<definedName name=\"Salesman\">" + cell + "</definedName>", "", "30\n2\n"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string in = dir.file("in.xlsx");
    test::write_file(in, named_book(c.table, c.names));
    const std::string out = dir.file("out.xlsx");
    const auto o = run_program({"run", "--in", in, "--print", "S!C1:C2", "--csv", "--out", out});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.printed);
    const std::string sheet = part(out, "xl/worksheets/sheet1.xml");
    const std::string table = part(out, "xl/tables/table1.xml");
    if (c.renamed.empty()) {
      EXPECT_EQ(o.err.find("was renamed"), std::string::npos) << o.err;
      EXPECT_NE(table.find("displayName=\"" + c.table + "\""), std::string::npos) << table;
      continue;
    }
    EXPECT_NE(o.err.find("Warning: table \"" + c.table + "\" was renamed \"" + c.renamed +
                         "\": a defined name bears its name\n"),
              std::string::npos)
        << o.err;
    EXPECT_NE(table.find("displayName=\"" + c.renamed + "\""), std::string::npos) << table;
    EXPECT_NE(sheet.find("<f>SUM(" + c.renamed + "[b])</f>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<f>ROWS(" + c.table + ")</f>"), std::string::npos) << sheet;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
