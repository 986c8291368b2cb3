// The built program with tables through structural edits: a deleted column leaves no reference
// to it in the saved file, a row inserted inside a table takes its calculated column, a copied
// sheet keeps its table under a new name (as openpyxl reads it too), and renaming a sheet that
// formulas on protected sheets name goes through.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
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

// A copy takes the source's form controls along, with their drawing: nothing to tell of them.
TEST(ProgramTables, ACopyTakesItsFormControlsAlong) {
  const std::string file = std::string(QV_CORPUS_DIR) + "/poi/test-data/integration/stress002.xlsx";
  if (!std::ifstream(file)) QV_CORPUS_MISSING("no stress002.xlsx");
  auto o = run_program({"run", "--in", file, "--cmd", R"(sheet.move={"sheet":"CS Worksheet","to":20,"copy":true})"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.find("form controls of 'CS Worksheet' were not copied"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("legacy drawing shapes of 'CS Worksheet' were not copied"), std::string::npos) << o.out;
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


// Runs LibreOffice headless on a saved file: the CSV of its first sheet, or none when LibreOffice is
// not installed.
std::optional<std::string> libreoffice_csv(const std::string& file, const std::string& name) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) return std::nullopt;
  const std::string dir = temp_path(name + "_lo");
  const std::string cmd = "mkdir -p " + dir + " && cp " + file + " " + dir + "/" + name + ".xlsx && cd " + dir +
                          " && timeout 180 soffice -env:UserInstallation=file://" + dir +
                          "/profile --headless --convert-to csv " + name + ".xlsx >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return std::string("LibreOffice failed");
  return slurp(dir + "/" + name + ".csv");
}

// A reference typed without a table name, in a table's cells, rules and lists, is saved with the
// table's name: LibreOffice computes the cells of the saved file (Err:507 without it).
TEST(ProgramTables, ReferencesInsideATableAreSavedWithItsName) {
  const std::string book = sales_book();
  const std::string out = temp_path("own_table.xlsx");
  auto o = run_program(
      {"run", "--in", book, "--cmd", R"j(cell.set={"sheet":"Data","cell":"D2","input":"=[@Qty]*[@Price]+SUM([Qty])"})j",
       "--cmd", R"j(home.conditionalFormat={"sheet":"Data","range":"B2:B3","rule":{"type":"expression","formula":"=[@Qty]>3","preset":"lightRedFill"}})j",
       "--cmd", R"j(data.validation={"sheet":"Data","range":"C2:C3","type":"custom","formula1":"=[@Price]>0"})j", "--cmd",
       R"j(cell.set={"sheet":"Other","cell":"B1","input":"=SUM(Sales[Qty])"})j", "--out", out, "--print", "D2", "--sheet",
       "Data", "--formulas", "--csv", "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The model keeps the reference as typed.
  EXPECT_EQ(o.out, "=[@Qty]*[@Price]+SUM([Qty])\n");
  const std::string sheet = part(out, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<f>Sales[[#This Row],[Qty]]*Sales[[#This Row],[Price]]+SUM(Sales[Qty])</f>"), std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find("<formula>Sales[[#This Row],[Qty]]&gt;3</formula>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<formula1>Sales[[#This Row],[Price]]&gt;0</formula1>"), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("<f>[[#This Row]"), std::string::npos) << sheet;
  // The program reads its own file back the same.
  auto back = run_program({"run", "--in", out, "--print", "D2:D3", "--sheet", "Data", "--csv", "--quiet"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, "26\n40\n");
  const auto shown = libreoffice_csv(out, "own_table");
  if (!shown) GTEST_SKIP() << "LibreOffice is not installed";
  EXPECT_EQ(*shown, "Item,Qty,Price,Total\na,2,10,26\nb,4,10,40\n");
}

// Typing over a header cell renames the column: the calculated column, another sheet's formula
// (on a protected sheet too), the defined name and a rule follow it in the saved file.
TEST(ProgramTables, ARenamedHeaderCarriesWhatNamesTheColumn) {
  const std::string book = sales_book();
  const std::string out = temp_path("renamed_header.xlsx");
  auto o = run_program(
      {"run", "--in", book, "--cmd", R"j(home.conditionalFormat={"sheet":"Data","range":"B2:B3","rule":{"type":"expression","formula":"=[@Qty]>3","preset":"lightRedFill"}})j",
       "--cmd", R"j(review.protectSheet={"sheet":"Other"})j", "--cmd", R"j(cell.set={"sheet":"Data","cell":"B1","input":"Amount"})j",
       "--out", out, "--print", "A1", "--sheet", "Other", "--formulas", "--csv", "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "=SUM(Sales[Amount])\n");
  const std::string table = part(out, "xl/tables/table1.xml");
  EXPECT_NE(table.find(R"j(<tableColumn id="2" name="Amount"/>)j"), std::string::npos) << table;
  EXPECT_NE(table.find("<calculatedColumnFormula>Sales[[#This Row],[Amount]]*Sales[[#This Row],[Price]]"),
            std::string::npos)
      << table;
  const std::string data = part(out, "xl/worksheets/sheet1.xml");
  EXPECT_NE(data.find("<formula>Sales[[#This Row],[Amount]]&gt;3</formula>"), std::string::npos) << data;
  const std::string other = part(out, "xl/worksheets/sheet2.xml");
  EXPECT_NE(other.find("<sheetProtection"), std::string::npos);
  EXPECT_NE(other.find("<f>SUM(Sales[Amount])</f>"), std::string::npos) << other;
  EXPECT_NE(part(out, "xl/workbook.xml").find(">Sales[Amount]</definedName>"), std::string::npos);
  for (const char* name : {"xl/tables/table1.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/workbook.xml"})
    EXPECT_EQ(part(out, name).find("Qty"), std::string::npos) << name;
}

// Resizing a table drops the columns left out: a protected sheet's formula naming one becomes
// #REF! (a respelling, not a change of a locked cell); on a protected sheet of its own the resize
// would write header cells and is refused, the workbook unchanged.
TEST(ProgramTables, ResizingUnderProtection) {
  const std::string book = sales_book();
  const std::string out = temp_path("resized.xlsx");
  auto o = run_program({"run", "--in", book, "--cmd", R"j(review.protectSheet={"sheet":"Other"})j", "--cmd",
                        R"j(sheet.activate={"sheet":"Data"})j", "--cmd", R"j(table.resize={"table":"Sales","range":"A1:A3"})j",
                        "--out", out, "--print", "A1", "--sheet", "Other", "--formulas", "--csv", "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "=SUM(#REF!)\n");
  const std::string other = part(out, "xl/worksheets/sheet2.xml");
  EXPECT_NE(other.find("<sheetProtection"), std::string::npos);
  EXPECT_NE(other.find("<f>SUM(#REF!)</f>"), std::string::npos) << other;
  EXPECT_NE(part(out, "xl/tables/table1.xml").find(R"j(ref="A1:A3")j"), std::string::npos);

  auto refused = run_program({"run", "--in", book, "--cmd", R"j(sheet.activate={"sheet":"Data"})j", "--cmd",
                              R"j(review.protectSheet={})j", "--cmd", R"j(table.resize={"table":"Sales","range":"A1:E3"})j",
                              "--quiet"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("The cell or chart you're trying to change is on a protected sheet."), std::string::npos)
      << refused.err;
}

// A cell a resize leaves out of the table keeps reading it: its references without a table name
// take the table's name, and one to a column the resize drops becomes #REF!.
TEST(ProgramTables, CellsLeftOutOfAResizedTableKeepReadingIt) {
  const struct {
    const char* range;
    const char* formula;  // D2 afterwards
    const char* file;     // its <f> in the saved file
  } cases[] = {
      {"A1:C3", "=Sales[@Qty]*Sales[@Price]", "<f>Sales[[#This Row],[Qty]]*Sales[[#This Row],[Price]]</f>"},
      {"A1:B3", "=Sales[@Qty]*#REF!", "<f>Sales[[#This Row],[Qty]]*#REF!</f>"},
  };
  const std::string book = sales_book();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const std::string out = temp_path("left_out.xlsx");
    auto o = run_program({"run", "--in", book, "--cmd", R"j(sheet.activate={"sheet":"Data"})j", "--cmd",
                          R"j(cell.set={"cell":"D2","input":"=[@Qty]*[@Price]"})j", "--cmd",
                          std::string(R"j(table.resize={"table":"Sales","range":")j") + c.range + "\"}", "--out", out,
                          "--print", "D2", "--sheet", "Data", "--formulas", "--csv", "--quiet"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, std::string(c.formula) + "\n");
    const std::string sheet = part(out, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find(c.file), std::string::npos) << sheet;
  }
}

// Formulas taken out of their table, by a column move, a cut or a copy, keep reading it: their
// references without a table name take its name; one moved or copied inside it keeps its text.
TEST(ProgramTables, FormulasTakenOutOfATableKeepReadingIt) {
  const std::string book = sales_book();
  const auto run = [&](std::vector<std::string> cmds, const std::string& print, const std::string& out) {
    std::vector<std::string> args{"run", "--in", book, "--cmd", R"j(sheet.activate={"sheet":"Data"})j", "--cmd",
                                  R"j(cell.set={"cell":"D2","input":"=[@Qty]*[@Price]"})j", "--cmd",
                                  R"j(cell.set={"cell":"D3","input":"=[@Qty]*[@Price]"})j"};
    for (std::string& c : cmds) {
      args.push_back("--cmd");
      args.push_back(std::move(c));
    }
    for (const char* a : {"--print", print.c_str(), "--sheet", "Data", "--formulas", "--csv", "--quiet", "--out", out.c_str()})
      args.emplace_back(a);
    return run_program(args);
  };
  const std::string moved = temp_path("moved_out.xlsx");
  auto o = run({R"j(sheet.moveColumns={"cols":"D:D","before":6})j"}, "F2:F3", moved);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "=Sales[@Qty]*Sales[@Price]\n=Sales[@Qty]*Sales[@Price]\n");
  EXPECT_EQ(part(moved, "xl/worksheets/sheet1.xml").find("<f>[[#This Row]"), std::string::npos);

  o = run({R"j(sheet.moveColumns={"cols":"D:D","before":1})j"}, "B2", moved);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "=[@Qty]*[@Price]\n");

  const std::string pasted = temp_path("pasted_out.xlsx");
  o = run({R"j(edit.cut={"range":"D2"})j", R"j(edit.paste={"at":"G2"})j", R"j(edit.copy={"range":"D3"})j",
           R"j(edit.paste={"sheet":"Other","at":"C2"})j", R"j(edit.copy={"range":"D3"})j", R"j(edit.paste={"at":"D2"})j"},
          "D2:G3", pasted);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "=[@Qty]*[@Price],,,=Sales[@Qty]*Sales[@Price]\n=[@Qty]*[@Price],,,\n");
  const std::string other = part(pasted, "xl/worksheets/sheet2.xml");
  EXPECT_NE(other.find("<f>Sales[[#This Row],[Qty]]*Sales[[#This Row],[Price]]</f>"), std::string::npos) << other;
  auto back = run_program({"run", "--in", pasted, "--print", "D2:G3", "--sheet", "Data", "--csv", "--quiet"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, "20,,,20\n40,,,\n");
}

// Moving a table's columns keeps each column's record: the calculated column keeps its formula
// wherever it goes, rows inserted afterwards take it, and what names a column still names it.
TEST(ProgramTables, MovedColumnsKeepTheirFormulaAndNames) {
  const std::string book = sales_book();
  const std::string out = temp_path("moved_columns.xlsx");
  auto o = run_program({"run", "--in", book, "--cmd", R"j(sheet.activate={"sheet":"Data"})j", "--cmd",
                        R"j(sheet.moveColumns={"cols":"D:D","before":1})j", "--cmd",
                        R"j(home.insertRows={"rows":"3:3","sheet":"Data"})j", "--cmd",
                        R"j(range.setValues={"range":"C3:D3","values":[[5,7]],"sheet":"Data"})j", "--out", out, "--print",
                        "A1:D4", "--sheet", "Data", "--csv", "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Item,Total,Qty,Price\na,20,2,10\n,35,5,7\nb,40,4,10\n");
  const std::string table = part(out, "xl/tables/table1.xml");
  EXPECT_NE(table.find(R"j(<tableColumn id="2" name="Total"><calculatedColumnFormula>Sales[[#This Row],[Qty]]*Sales[[#This Row],[Price]]</calculatedColumnFormula></tableColumn><tableColumn id="3" name="Qty"/>)j"),
            std::string::npos)
      << table;
  auto back = run_program({"run", "--in", out, "--print", "A1", "--sheet", "Other", "--formulas", "--csv", "--quiet"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, "=SUM(Sales[Qty])\n");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
