// The built program with tables through structural edits: a deleted column leaves no reference
// to it in the saved file, a row inserted inside a table takes its calculated column, a copied
// sheet keeps its table under a new name (as openpyxl reads it too), and renaming a sheet that
// formulas on protected sheets name goes through.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "formats/package/package.h"
#include "model/workbook.h"
#include "model/workbook_json.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {

using testing::run_program;
using testing::slurp;
using testing::temp_path;

// Data: the table Sales on A1:D3 (Item, Qty, Price, Total, a calculated column); Other reads
// Sales[Qty]; the name q is Sales[Qty].
std::string sales_book() {
  Workbook wb = Workbook::without_sheets();
  wb.sheets.push_back(Workbook::share(Sheet("Data")));
  wb.sheets.push_back(Workbook::share(Sheet("Other")));
  Sheet& data = *wb.sheet_mut(0);
  const char* heads[] = {"Item", "Qty", "Price", "Total"};
  const std::string total = "Sales[[#This Row],[Qty]]*Sales[[#This Row],[Price]]";
  Table t;
  t.id = 1;
  t.name = "Sales";
  t.range = *RangeRef::parse("A1:D3");
  t.style = "TableStyleMedium2";
  for (std::uint32_t c = 0; c < 4; ++c) {
    data.set_value(0, c, Value::text(heads[c]));
    t.columns.push_back(TableColumn{.name = heads[c]});
  }
  t.columns[3].formula = total;
  for (std::uint32_t r = 1; r <= 2; ++r) {
    data.set_value(r, 0, Value::text(r == 1 ? "a" : "b"));
    data.set_value(r, 1, Value::number(2.0 * r));
    data.set_value(r, 2, Value::number(10));
    data.set_cell(r, 3, Cell::with_formula(Formula(total)));
  }
  data.tables.push_back(t);
  wb.sheet_mut(1)->set_cell(0, 0, Cell::with_formula(Formula("SUM(Sales[Qty])")));
  wb.names.push_back(DefinedName{"q", std::nullopt, "Sales[Qty]"});
  const std::string path = temp_path("sales.json");
  std::ofstream(path, std::ios::binary) << write_workbook_json(wb);
  return path;
}

std::string part(const std::string& file, const std::string& name) {
  const std::string bytes = slurp(file);  // the package reads from these bytes
  auto pkg = Package::open(bytes);
  if (!pkg) return "";
  auto p = pkg->read(name);
  return p && *p ? **p : "";
}

// The python that has openpyxl, or none.
std::string openpyxl_python() {
  for (const char* p : {"python3", "/usr/bin/python3"})
    if (std::system((std::string(p) + " -c 'import openpyxl' >/dev/null 2>&1").c_str()) == 0) return p;
  return {};
}

TEST(ProgramTables, ADeletedColumnLeavesNoReferenceInTheFile) {
  const std::string book = sales_book();
  const std::string out = temp_path("deleted_column.xlsx");
  auto o = run_program({"run", "--in", book, "--cmd", R"(home.deleteColumns={"cols":"B:B","sheet":"Data"})", "--out",
                        out, "--print", "A1:C3", "--sheet", "Data", "--formulas", "--csv", "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Item,Price,Total\na,10,=#REF!*Sales[@Price]\nb,10,=#REF!*Sales[@Price]\n");
  const std::string table = part(out, "xl/tables/table1.xml");
  EXPECT_NE(table.find("<calculatedColumnFormula>#REF!*Sales[[#This Row],[Price]]</calculatedColumnFormula>"),
            std::string::npos)
      << table;
  EXPECT_NE(part(out, "xl/worksheets/sheet2.xml").find("<f>SUM(#REF!)</f>"), std::string::npos);
  EXPECT_NE(part(out, "xl/workbook.xml").find(R"(<definedName name="q">#REF!</definedName>)"), std::string::npos);
  for (const char* name : {"xl/tables/table1.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/workbook.xml"})
    EXPECT_EQ(part(out, name).find("Qty"), std::string::npos) << name;
}

TEST(ProgramTables, AnInsertedRowTakesTheCalculatedColumn) {
  const std::string book = sales_book();
  auto o = run_program({"run", "--in", book, "--cmd", R"(home.insertRows={"rows":"3:3","sheet":"Data"})", "--cmd",
                        R"(range.setValues={"range":"B3:C3","values":[[5,7]],"sheet":"Data"})", "--print", "D2:D4",
                        "--sheet", "Data", "--csv", "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "20\n35\n40\n");
}

TEST(ProgramTables, ACopiedSheetKeepsItsTableUnderANewName) {
  const std::string book = sales_book();
  const std::string out = temp_path("copied_table.xlsx");
  auto o = run_program({"run", "--in", book, "--cmd", R"(sheet.move={"sheet":"Data","to":2,"copy":true})", "--out", out,
                        "--print", "D2", "--formulas", "--csv", "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "=Sales2[@Qty]*Sales2[@Price]\n");
  const std::string copy = part(out, "xl/tables/table2.xml");
  EXPECT_NE(copy.find(R"(name="Sales2" displayName="Sales2" ref="A1:D3")"), std::string::npos) << copy;
  EXPECT_NE(copy.find("<calculatedColumnFormula>Sales2[[#This Row],[Qty]]*Sales2[[#This Row],[Price]]"), std::string::npos)
      << copy;
  EXPECT_NE(part(out, "xl/tables/table1.xml").find(R"(name="Sales" displayName="Sales")"), std::string::npos);

  const std::string py = openpyxl_python();
  if (py.empty()) GTEST_SKIP() << "no openpyxl";
  const std::string script = temp_path("tables.py");
  std::ofstream(script) << R"(
import openpyxl, sys
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    for t in ws.tables.values():
        calc = [c.calculatedColumnFormula.attr_text for c in t.tableColumns if c.calculatedColumnFormula is not None]
        print(ws.title, t.name, t.id, t.ref, t.tableStyleInfo.name, calc, ws["D2"].value)
)";
  const std::string listing = temp_path("tables.txt");
  ASSERT_EQ(std::system((py + " -W ignore " + script + " " + out + " > " + listing + " 2>&1").c_str()), 0) << slurp(listing);
  EXPECT_EQ(slurp(listing),
            "Data Sales 1 A1:D3 TableStyleMedium2 ['Sales[[#This Row],[Qty]]*Sales[[#This Row],[Price]]'] "
            "=Sales[[#This Row],[Qty]]*Sales[[#This Row],[Price]]\n"
            "Data (2) Sales2 2 A1:D3 TableStyleMedium2 ['Sales2[[#This Row],[Qty]]*Sales2[[#This Row],[Price]]'] "
            "=Sales2[[#This Row],[Qty]]*Sales2[[#This Row],[Price]]\n");
}

// Kept content the copy cannot take along is told beside the result.
TEST(ProgramTables, ACopyTellsWhatKeptContentItCouldNotTake) {
  const std::string file = std::string(QV_CORPUS_DIR) + "/poi/test-data/integration/stress002.xlsx";
  if (!std::ifstream(file)) QV_CORPUS_MISSING("no stress002.xlsx");
  auto o = run_program({"run", "--in", file, "--cmd", R"(sheet.move={"sheet":"CS Worksheet","to":20,"copy":true})"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"("warnings":["sheet 'CS Worksheet (2)': the form controls of 'CS Worksheet' were not copied",)"
                       R"("sheet 'CS Worksheet (2)': the legacy drawing shapes of 'CS Worksheet' were not copied"])"),
            std::string::npos)
      << o.out;
}

// Formulas on the protected sheets of stress002.xlsx name the sheet BCSO: renaming it respells
// them, as renaming changes no locked cell's content.
TEST(ProgramTables, RenamingASheetThatProtectedSheetsName) {
  const std::string file = std::string(QV_CORPUS_DIR) + "/poi/test-data/integration/stress002.xlsx";
  if (!std::ifstream(file)) QV_CORPUS_MISSING("no stress002.xlsx");
  const std::string out = temp_path("renamed_bcso.xlsx");
  auto o = run_program({"run", "--in", file, "--cmd", R"(sheet.rename={"sheet":"BCSO","name":"BCSO2"})", "--out", out,
                        "--print", "M35", "--sheet", "CS Worksheet", "--formulas", "--csv", "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("VLOOKUP(800,BCSO2!A10:H594,"), std::string::npos) << o.out;
  const std::string sheet = part(out, "xl/worksheets/sheet3.xml");
  EXPECT_NE(sheet.find("<sheetProtection"), std::string::npos);
  EXPECT_NE(sheet.find("BCSO2!A10:H594"), std::string::npos);
  EXPECT_EQ(sheet.find("BCSO!"), std::string::npos);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
