// The built program with the table commands: a table made in a step, saved and read back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/corpus.h"
#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;
using testing::temp_path;

// Header names must be unique without regard to case, and none may be blank. Sales stays, sales
// becomes sales2, the empty third cell becomes Column3 and the last Sales becomes Sales3.
TEST(ProgramTables, ATableSurvivesASaveAndAReopen) {
  const std::string book = temp_path("table.xlsx");
  auto made = run_program({"run", "--cmd",
                           R"(range.setValues={"range":"A1","values":[["Sales","sales",null,"Sales"],[1,2,3,4]]})",
                           "--cmd", R"(insert.table={"range":"A1:D2","header":true})", "--out", book, "--print",
                           "A1:D2", "--csv"});
  EXPECT_EQ(made.status, 0) << made.err;
  // Without --quiet each command's result is printed as a JSON line ahead of the cells, so the
  // test searches the output instead of comparing it whole.
  EXPECT_NE(made.out.find("{\"command\":\"insert.table\",\"result\":{\"range\":\"A1:D2\",\"table\":\"Table1\"}}\n"),
            std::string::npos)
      << made.out;
  EXPECT_NE(made.out.find("Sales,sales2,Column3,Sales3\n1,2,3,4\n"), std::string::npos) << made.out;

  auto info = run_program({"info", book, "--json"});
  EXPECT_EQ(info.status, 0) << info.err;
  // Spaces and line breaks are taken out so that the match does not depend on how the JSON is laid
  // out. This also strips spaces inside strings, so the expected text must hold none.
  const std::string compact = [&] {
    std::string out;
    for (char c : info.out)
      if (c != ' ' && c != '\n') out += c;
    return out;
  }();
  EXPECT_NE(compact.find(R"("tables":[{"columns":["Sales","sales2","Column3","Sales3"],"name":"Table1","range":"A1:D2")"),
            std::string::npos)
      << info.out;
}

// With no range or header given, the 5 in A1 counts as data: it moves down to A2, Column1 takes
// its place, and the table covers A1:A2.
TEST(ProgramTables, ASingleCellGetsItsHeaderRow) {
  auto o = run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":"5"})", "--cmd", "insert.table={}", "--print",
                        "A1:A2", "--csv"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("{\"command\":\"insert.table\",\"result\":{\"range\":\"A1:A2\",\"table\":\"Table1\"}}\nColumn1\n5\n"),
            std::string::npos)
      << o.out;
}

TEST(ProgramTables, TotalRowIsSavedAsASubtotal) {
  const std::string book = temp_path("totals.xlsx");
  // The total row lands in row 3, just below A1:D2, so the printed range reaches D3. --quiet
  // leaves out the command results, which allows an exact comparison.
  auto o = run_program({"run", "--cmd",
                        R"(range.setValues={"range":"A1","values":[["Sales","sales",null,"Sales"],[1,2,3,4]]})",
                        "--cmd", R"(insert.table={"range":"A1:D2","header":true})", "--cmd", "table.totalRow={}",
                        "--quiet", "--print", "A1:D3", "--csv", "--out", book});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Sales,sales2,Column3,Sales3\n1,2,3,4\nTotal,,,4\n");
  auto back = run_program({"cat", book, "--formulas", "--csv", "--range", "D3"});
  // The saved cell holds a formula, not the 4 shown above, and it refers to the column by its
  // adjusted header, Sales3. The comma inside the formula is why the CSV field is quoted.
  EXPECT_EQ(back.out.substr(0, back.out.find('\n')), "\"=SUBTOTAL(109,Table1[Sales3])\"") << back.err;
}

TEST(ProgramTables, RenamingATableOfARealFile) {
  const std::string file =
      std::string(QV_CORPUS_DIR) + "/PhpSpreadsheet/tests/data/Worksheet/Table/TableFormulae.xlsx";
  if (!std::ifstream(file).good()) QV_CORPUS_MISSING("corpus not present");
  const std::string book = temp_path("renamed.xlsx");
  auto o = run_program({"run", "--in", file, "--cmd", R"(table.rename={"table":"DeptSales","name":"Sales"})", "--quiet",
                        "--print", "C8:C10", "--csv", "--out", book});
  EXPECT_EQ(o.status, 0) << o.err;
  // The middle cell, C9, is blank and prints as an empty line. The values on either side must
  // survive the rename.
  EXPECT_EQ(o.out, "3970\n\n570.2\n");
  auto formulas = run_program({"cat", book, "--formulas"});
  auto info = run_program({"info", book, "--json"});
  EXPECT_EQ(formulas.status, 0) << formulas.err;
  // The text stops partway through the column name, as only the table's name in front of the
  // bracket matters here. Finding it also shows that the listing is not empty, which gives the
  // search for the old name below its meaning.
  EXPECT_NE(formulas.out.find("=Sales[@Sales"), std::string::npos) << formulas.out;
  EXPECT_EQ(formulas.out.find("DeptSales"), std::string::npos) << formulas.out;
  EXPECT_EQ(info.out.find("DeptSales"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace quorvane::cli
