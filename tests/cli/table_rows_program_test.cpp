// Through `run`, on the shared round-3 workbook (sheet Data: the table Sales over A1:E6, Amount a
// calculated column; a chart of its Amount column): a table keeps a data row whatever an edit
// deletes of its rows, and a save names what it cannot write.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/corpus.h"
#include "core/cell_ref.h"
#include "formats/package/package.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::run_program;
using testing::slurp;
using testing::temp_path;

std::string part_of(const std::string& file, const std::string& name) {
  const std::string bytes = slurp(file);  // the package reads from these bytes
  auto pkg = Package::open(bytes);
  if (!pkg) return "(no package)";
  auto text = pkg->read(name);
  return text && *text ? **text : "";
}

std::string python_with_openpyxl() {
  for (const char* p : {"python3", "/usr/bin/python3"})
    if (std::system((std::string(p) + " -c 'import openpyxl' >/dev/null 2>&1").c_str()) == 0) return p;
  return {};
}

// The round-3 workbook built by its generator; empty when it cannot be (no generator, no openpyxl).
std::string edits3_book(const std::string& py) {
  const std::string gen = std::string(QV_CORPUS_DIR) + "/../fixtures/edits-3/gen.py";
  if (py.empty() || !std::filesystem::exists(gen)) return {};
  const std::string out = temp_path("e3.xlsx");
  if (std::system((py + " " + gen + " " + out + " >/dev/null 2>&1").c_str()) != 0) return {};
  return out;
}

// The sheet's rows as the program prints them, formulas shown.
struct Printed {
  int status;
  std::string out;
  std::string err;
};
Printed edited(const std::string& book, const std::vector<std::string>& steps, const std::string& out) {
  std::vector<std::string> args = {"run", "--quiet", "--in", book};
  for (const std::string& s : steps) {
    args.push_back("--cmd");
    args.push_back(s);
  }
  for (const char* a : {"--print", "Data!A1:G4", "--csv", "--formulas", "--out"}) args.push_back(a);
  args.push_back(out);
  auto o = run_program(args);
  return {o.status, o.out, o.err};
}

TEST(TableRowsProgram, ATableKeepsADataRow) {
  const std::string py = python_with_openpyxl();
  const std::string book = edits3_book(py);
  if (book.empty()) GTEST_SKIP() << "the round-3 workbook cannot be built here (its generator needs openpyxl)";
  const std::string formula = "=Sales[@Qty]*Sales[@Price]";
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    const char* ref;         // the table's range in the saved part
    std::string second_row;  // row 2 as printed
    std::string third_row;   // row 3 as printed
  };
  const Case cases[] = {
      // Every data row deleted: an empty one stays, its calculated column's formula in it.
      {"every data row", {R"(home.deleteRows={"sheet":"Data","rows":"2:6"})"}, "A1:E2", ",,,," + formula + ",,", ",,,,,,"},
      {"the data rows and the row after", {R"(home.deleteRows={"sheet":"Data","rows":"2:8"})"}, "A1:E2",
       ",,,," + formula + ",,", ",,,,,,"},
      {"every data row as cells", {R"(home.deleteCells={"sheet":"Data","range":"A2:E6","shift":"up"})"}, "A1:E2",
       ",,,," + formula + ",,", ",,,,,,"},
      // What stood below moves down past the empty row.
      {"every data row with a row below",
       {R"(cell.set={"sheet":"Data","cell":"A7","input":"below"})", R"(home.deleteRows={"sheet":"Data","rows":"2:6"})"},
       "A1:E2", ",,,," + formula + ",,", "below,,,,,,"},
      // With a total row: header, the empty row, the total row.
      {"every data row under a total row",
       {R"(selection.set={"sheet":"Data","range":"A2"})", R"(table.totalRow={"on":true})",
        R"(home.deleteRows={"sheet":"Data","rows":"2:6"})"},
       "A1:E3", ",,,," + formula + ",,", "Total,,,,\"=SUBTOTAL(109,Sales[Amount])\",,"},
      // Some data rows deleted: the table shrinks as before.
      {"some data rows", {R"(home.deleteRows={"sheet":"Data","rows":"3:4"})"}, "A1:E4", "East,3,1.5,n2," + formula + ",,",
       "South,6,3,n5," + formula + ",,"},
      {"rows before", {R"(home.insertRows={"sheet":"Data","rows":"1:1"})", R"(home.deleteRows={"sheet":"Data","rows":"1:1"})"},
       "A1:E6", "East,3,1.5,n2," + formula + ",,", "West,4,2,n3," + formula + ",,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = temp_path("rows.xlsx");
    std::vector<std::string> steps = c.steps;
    steps.push_back(R"j(cell.set={"sheet":"Data","cell":"G1","input":"=ROWS(Sales)"})j");
    const Printed p = edited(book, steps, out);
    ASSERT_EQ(p.status, 0) << p.err;
    const std::string table = part_of(out, "xl/tables/table1.xml");
    EXPECT_NE(table.find(std::string("ref=\"") + c.ref + "\""), std::string::npos) << table;
    // Read back by the program: the same rows, and the table's name still resolves.
    auto back = run_program({"run", "--quiet", "--in", out, "--print", "Data!A1:G4", "--csv", "--formulas"});
    ASSERT_EQ(back.status, 0) << back.err;
    for (const std::string& text : {p.out, back.out}) {
      std::vector<std::string> rows;
      for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        rows.push_back(text.substr(at, end - at));
      ASSERT_GE(rows.size(), 3u) << text;
      EXPECT_EQ(rows[0], "Region,Qty,Price,Note,Amount,,=ROWS(Sales)");
      EXPECT_EQ(rows[1], c.second_row);
      EXPECT_EQ(rows[2], c.third_row);
    }
    auto value = run_program({"run", "--quiet", "--in", out, "--print", "Data!G1", "--csv"});
    const std::string data_rows = std::to_string(RangeRef::parse(c.ref)->row_count() - 1 -
                                                 (std::string(c.what).find("total") != std::string::npos ? 1 : 0));
    EXPECT_EQ(value.out, data_rows + "\n");
    // openpyxl reads the table over the same cells.
    const std::string seen = temp_path("rows.txt");
    ASSERT_EQ(std::system((py + " -W ignore -c \"import openpyxl,sys; wb=openpyxl.load_workbook(sys.argv[1]); "
                                "print(wb['Data'].tables['Sales'].ref)\" " + out + " > " + seen + " 2>&1").c_str()),
              0)
        << slurp(seen);
    EXPECT_EQ(slurp(seen), std::string(c.ref) + "\n");
  }
}

// The List sheet's AutoFilter sorted by Score (B2:B6, descending): its sort state goes with its
// cells through rows and columns inserted and deleted before, inside and after it, and through a
// rename of its sheet, read back by the program and by openpyxl.
TEST(TableRowsProgram, AFiltersSortStateFollowsItsCells) {
  const std::string py = python_with_openpyxl();
  const std::string book = edits3_book(py);
  if (book.empty()) GTEST_SKIP() << "the round-3 workbook cannot be built here (its generator needs openpyxl)";
  struct Case {
    std::string step;
    const char* sheet;   // the sheet's name after the step
    const char* filter;  // the filter's range
    const char* sorted;  // its sort state's range
  };
  const Case cases[] = {
      {R"(home.insertRows={"sheet":"List","rows":"1:2"})", "List", "A3:B8", "B4:B8"},
      {R"(home.insertRows={"sheet":"List","rows":"3:3"})", "List", "A1:B7", "B2:B7"},
      {R"(home.insertRows={"sheet":"List","rows":"10:10"})", "List", "A1:B6", "B2:B6"},
      {R"(home.deleteRows={"sheet":"List","rows":"3:3"})", "List", "A1:B5", "B2:B5"},
      {R"(home.insertColumns={"sheet":"List","cols":"A:A"})", "List", "B1:C6", "C2:C6"},
      {R"(home.deleteColumns={"sheet":"List","cols":"A:A"})", "List", "A1:A6", "A2:A6"},
      {R"(home.insertCells={"sheet":"List","range":"A1:B1","shift":"down"})", "List", "A2:B7", "B3:B7"},
      {R"(sheet.rename={"sheet":"List","name":"Items"})", "Items", "A1:B6", "B2:B6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const std::string out = temp_path("sorted.xlsx");
    auto o = run_program({"run", "--quiet", "--in", book, "--cmd", c.step, "--out", out});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string want = std::string("<autoFilter ref=\"") + c.filter + "\"><sortState ref=\"" + c.sorted +
                             "\"><sortCondition descending=\"1\" ref=\"" + c.sorted + "\"/></sortState></autoFilter>";
    // Saved, then read back by the program and saved again.
    const std::string again = temp_path("sorted_again.xlsx");
    ASSERT_EQ(run_program({"run", "--quiet", "--in", out, "--out", again}).status, 0);
    for (const std::string& file : {out, again})
      EXPECT_NE(part_of(file, "xl/worksheets/sheet3.xml").find(want), std::string::npos)
          << want << "\n" << part_of(file, "xl/worksheets/sheet3.xml");
    const std::string seen = temp_path("sorted.txt");
    ASSERT_EQ(std::system((py + " -W ignore -c \"import openpyxl,sys; f=openpyxl.load_workbook(sys.argv[1])['" + c.sheet +
                           "'].auto_filter; print(f.ref, f.sortState.ref)\" " + out + " > " + seen + " 2>&1")
                              .c_str()),
              0)
        << slurp(seen);
    EXPECT_EQ(slurp(seen), std::string(c.filter) + " " + c.sorted + "\n");
  }
}

// A save names what the file cannot take: a slicer made in the program (files keep none of
// those), a table left without a data row between its header and total rows.
TEST(TableRowsProgram, ASaveNamesWhatItCannotWrite) {
  const std::string py = python_with_openpyxl();
  const std::string book = edits3_book(py);
  if (book.empty()) GTEST_SKIP() << "the round-3 workbook cannot be built here (its generator needs openpyxl)";
  const std::string dir = temp_path("left_out");
  std::filesystem::create_directories(dir);
  auto sliced = run_program({"run", "--in", book, "--cmd",
                             R"(table.insertSlicer={"sheet":"Data","table":"Sales","column":"Region","at":"H20"})", "--cmd",
                             R"(file.saveAs={"path":")" + dir + R"(/s.xlsx"})", "--cmd",
                             R"(file.saveAs={"path":")" + dir + R"(/s.json"})"});
  ASSERT_EQ(sliced.status, 0) << sliced.err;
  const std::string line =
      R"(slicer \"Region\" (table Sales, column Region) on sheet \"Data\" was not saved: slicers made in the program are )"
      R"(not written to files)";
  const std::size_t xlsx = sliced.out.find("s.xlsx");
  ASSERT_NE(xlsx, std::string::npos) << sliced.out;
  EXPECT_NE(sliced.out.find(R"("warnings":[")" + line + "\"]"), std::string::npos) << sliced.out;
  // The JSON workbook holds slicers: nothing to say.
  const std::string json_line = sliced.out.substr(sliced.out.find("s.json"));
  EXPECT_EQ(json_line.find("warnings"), std::string::npos) << json_line;
  EXPECT_EQ(part_of(dir + "/s.xlsx", "[Content_Types].xml").find("slicer"), std::string::npos);
  EXPECT_NE(slurp(dir + "/s.json").find("\"caption\": \"Region\""), std::string::npos);
  // --out says it on standard error.
  auto out = run_program({"run", "--quiet", "--in", book, "--cmd",
                          R"(insert.slicer={"sheet":"Data","table":"Sales","column":"Qty","at":"H20"})", "--out",
                          dir + "/o.xlsx"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_NE(out.err.find(R"(Warning: slicer "Qty" (table Sales, column Qty) on sheet "Data" was not saved)"), std::string::npos)
      << out.err;

  auto emptied = run_program({"run", "--quiet", "--in", book, "--cmd", R"(selection.set={"sheet":"Data","range":"A1"})",
                              "--cmd", R"(edit.clearContents={"range":"A2:E6"})", "--cmd", R"(table.resize={"range":"A1:E1"})",
                              "--cmd", R"(table.totalRow={"on":true})", "--out", dir + "/t.xlsx"});
  ASSERT_EQ(emptied.status, 0) << emptied.err;
  EXPECT_NE(emptied.err.find(R"(Warning: table "Sales" on sheet "Data" was not saved: it has no data row)"), std::string::npos)
      << emptied.err;
  // Without either, a save says nothing.
  auto plain = run_program({"run", "--in", book, "--cmd", R"(file.saveAs={"path":")" + dir + R"(/p.xlsx"})"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.find("warnings"), std::string::npos) << plain.out;
}

// The shared file whose PivotTable stores no report cells: deleting its source sheet keeps the
// PivotTable, its cache and its report (LibreOffice shows it where it is installed).
TEST(TableRowsProgram, APivotTableOutlivesItsSourceSheet) {
  const std::string file = std::string(QV_CORPUS_DIR) + "/poi/test-data/spreadsheet/64450.xlsx";
  if (!std::filesystem::exists(file)) QV_CORPUS_MISSING("no corpus");
  const std::string dir = temp_path("no_hoja");
  std::filesystem::create_directories(dir);
  auto deleted = run_program({"run", "--in", file, "--cmd", R"(home.deleteSheet={"sheet":"Hoja 1"})", "--out", dir + "/p.xlsx"});
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(deleted.err.find("was not saved"), std::string::npos) << deleted.err;
  const std::string table = part_of(dir + "/p.xlsx", "xl/pivotTables/pivotTable1.xml");
  EXPECT_NE(table.find(R"(name="Hoja 2")"), std::string::npos) << table;
  EXPECT_NE(table.find(R"(<location ref="A1:F7")"), std::string::npos) << table;
  EXPECT_NE(part_of(dir + "/p.xlsx", "xl/pivotCache/pivotCacheDefinition1.xml").find("<cacheField name=\"siete\""),
            std::string::npos);
  for (const std::string& in : {file, dir + "/p.xlsx"}) {
    auto refresh = run_program({"run", "--in", in, "--cmd", R"(home.deleteSheet={"sheet":"Hoja 1"})", "--cmd",
                                R"(pivot.refresh={"pivot":"Hoja 2"})"});
    if (in != file) refresh = run_program({"run", "--in", in, "--cmd", R"(pivot.refresh={"pivot":"Hoja 2"})"});
    EXPECT_NE(refresh.status, 0);
    EXPECT_NE(refresh.err.find("The reference isn't valid."), std::string::npos) << refresh.err;
  }
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  const std::string cmd = "cd " + dir + " && timeout 180 soffice -env:UserInstallation=file://" + dir +
                          "/profile --headless --convert-to csv p.xlsx >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string shown = slurp(dir + "/p.csv");
  EXPECT_NE(shown.find("SUM of siete"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Total Result"), std::string::npos) << shown;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
