// The formatting commands through the built program: results of the steps, formatted printing
// and refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "model/workbook.h"
#include "model/workbook_json.h"
#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;
using testing::slurp;
using testing::temp_path;

// Formatting steps are sent through the built program and their effect is read wherever it shows:
// step results, cell.get and document.inspect answers, printed cells, saved JSON and refusals.
// Steps of one run share a workbook, so a later step can report what an earlier one did. Output is
// searched for fragments, which leaves other fields free to change. Two tests go through a
// temporary file: one reads back what the program saved, the other prepares a protected workbook
// for it to open.
TEST(ProgramFormat, StepsAnswerAndPrintFormattedCells) {
  auto o = run_program({"run", "--cmd", R"(range.setValues={"range":"B2","values":[[3.14159],[0.5]]})", "--cmd",
                        R"(selection.set={"range":"B2"})", "--cmd", R"(home.bold={"range":"B2:B3"})", "--cmd",
                        R"(home.increaseDecimal={"range":"B2"})", "--cmd",
                        R"(home.numberFormat={"range":"B3","format":"Percentage"})", "--cmd",
                        R"(home.increaseFontSize={"range":"B2"})", "--print", "B2:B3", "--csv"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("{\"command\":\"home.bold\",\"result\":{\"on\":true}}\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("{\"command\":\"home.increaseFontSize\",\"result\":{\"size\":12.0}}\n"), std::string::npos);
  // 3.14159 shows five decimals, and one more makes 3.141590. The Percentage format brings two
  // decimals, so 0.5 prints as 50.00%.
  EXPECT_NE(o.out.find("3.141590\n50.00%\n"), std::string::npos) << o.out;
}

TEST(ProgramFormat, SizesAreCheckedAndHalved) {
  // Half a point above the upper limit is refused, not cut down to 409.
  auto bad = run_program({"run", "--cmd", R"(home.fontSize={"size":409.5})"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("The number must be between 1 and 409."), std::string::npos) << bad.err;
  // Sizes are kept in half points. 10.25 lies midway between 10 and 10.5 and goes up.
  auto ok = run_program({"run", "--cmd", R"(home.fontSize={"size":10.25})", "--cmd", R"(cell.get={"cell":"A1"})"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(ok.out.find("\"size\":10.5"), std::string::npos) << ok.out;
}

TEST(ProgramFormat, TooLargeASelectionChangesNothing) {
  // Each area has 4 columns of 600,000 rows, 4.8 million cells together. The refusal speaks of
  // `format`, not of the `home.bold` step that was given.
  auto o = run_program({"run", "--cmd", R"(home.bold={"range":"A1:D600000,E1:H600000"})"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("invalid parameters for `format`: selection too large to format cell by cell"),
            std::string::npos)
      << o.err;
}

TEST(ProgramFormat, CellStylesAndBordersShowInTheCell) {
  auto o = run_program({"run", "--cmd", R"(home.cellStyle={"range":"B2","name":"20% - Accent1"})", "--cmd",
                        R"(cell.get={"cell":"B2"})"});
  EXPECT_EQ(o.status, 0) << o.err;
  // The style's colours are stored as references into the theme, not as fixed RGB values like the
  // border colour below.
  EXPECT_NE(o.out.find(R"("fill":{"bg":"Auto","fg":{"Theme":[4,800]},"pattern":"Solid"})"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(R"("color":{"Theme":[1,0]})"), std::string::npos) << o.out;

  auto b = run_program({"run", "--cmd",
                        R"(home.borders={"range":"B2:D4","preset":"outside","style":"double","color":"#FF0000"})",
                        "--cmd", R"(cell.get={"cell":"B2"})"});
  EXPECT_EQ(b.status, 0) << b.err;
  // The colour is kept as one number: #FF0000 is 255 * 65536 = 16711680.
  const std::string red = R"({"color":{"Rgb":16711680},"style":"Double"})";
  EXPECT_NE(b.out.find(R"("left":)" + red), std::string::npos) << b.out;
  EXPECT_NE(b.out.find(R"("top":)" + red), std::string::npos) << b.out;
  // B2 is the top left corner of B2:D4, so an outside border gives it only a left and a top line.
  // Its right edge lies inside the range and stays without one.
  EXPECT_NE(b.out.find(R"("right":{"color":"Auto","style":"None"})"), std::string::npos) << b.out;

  auto bad = run_program({"run", "--cmd", R"(home.cellStyle={"name":"percent"})"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("invalid parameters for `home.cellStyle`: unknown cell style `percent`"), std::string::npos);
}

TEST(ProgramFormat, MergesSizesAndHiddenLines) {
  auto m = run_program({"run", "--cmd", R"(range.setValues={"range":"A1","values":[[1,2],[3,4]]})", "--cmd",
                        R"(home.mergeCells={"range":"A1:B2"})", "--cmd", "document.inspect={}", "--print", "A1:B2",
                        "--csv"});
  EXPECT_EQ(m.status, 0) << m.err;
  EXPECT_NE(m.out.find(R"("merges":["A1:B2"])"), std::string::npos) << m.out;
  // A merge keeps the top left value only: 2, 3 and 4 are gone, and their cells print as empty
  // fields.
  EXPECT_NE(m.out.find("\n1,\n,\n"), std::string::npos) << m.out;

  const std::string out = temp_path("format_sizes.json");
  auto w = run_program({"run", "--cmd", R"(home.columnWidth={"cols":"C:C","chars":8.43})", "--cmd",
                        R"(cell.set={"cell":"A1","input":"a"})", "--cmd", R"(home.autofitColumnWidth={"cols":"A:A"})",
                        "--cmd", R"(home.hideRows={"rows":"4:6"})", "--cmd", R"(home.unhideRows={"rows":"5:5"})",
                        "--out", out});
  EXPECT_EQ(w.status, 0) << w.err;
  auto wb = read_workbook_json(slurp(out));
  // The reader's result is tested before it is dereferenced, so a file that can't be read ends the
  // test here.
  ASSERT_TRUE(wb);
  const Sheet& sh = wb->sheet(0);
  // Columns and rows are keyed from 0: column C is 2, column A is 0, and rows 4 to 6 are 3 to 5.
  // The width was given as 8.43 characters but is stored as 64.
  EXPECT_EQ(sh.cols.at(2).size, 64.0f);
  // Worked through, 0.52 * 11 * 96 / 72 is about 7.63, plus 6 is 13.63, rounded up to 14.
  EXPECT_EQ(sh.cols.at(0).size, 14.0f);  // "a": ceil(0.52 * 11 * 96 / 72 + 6)
  // Only row 5 was named in the unhide step, yet the whole hidden block around it, rows 4 to 6,
  // must be visible again.
  for (std::uint32_t r = 3; r <= 5; ++r) EXPECT_FALSE(sh.rows.at(r).hidden) << r;
  std::remove(out.c_str());

  auto h = run_program({"run", "--cmd", R"(home.rowHeight={"height":546.5})"});
  EXPECT_EQ(h.status, 1);
  EXPECT_NE(h.err.find("Row height must be between 0 and 409 points."), std::string::npos) << h.err;

  // Merging across makes one merge per row, so three rows give three ranges instead of the single
  // A1:C3.
  auto across = run_program({"run", "--cmd", R"(home.mergeAcross={"range":"A1:C3"})", "--cmd", "document.inspect={}"});
  EXPECT_NE(across.out.find(R"("merges":["A1:C1","A2:C2","A3:C3"])"), std::string::npos) << across.out;
  // The command is a toggle: given again on the same merged range it undoes the merge, which
  // leaves the list empty.
  auto twice = run_program({"run", "--cmd", R"(home.mergeCenter={"range":"A1:B1"})", "--cmd",
                            R"(home.mergeCenter={"range":"A1:B1"})", "--cmd", "document.inspect={}"});
  EXPECT_NE(twice.out.find(R"("merges":[])"), std::string::npos) << twice.out;
}

TEST(ProgramFormat, MergeAndCenterOnAProtectedSheetChangesNothing) {
  Workbook wb;
  // A default SheetProtection is enough for the sheet to count as protected; no password or option
  // is set.
  wb.sheet_mut(0)->protection = SheetProtection{};
  const std::string book = temp_path("format_protected.json");
  {
    // The inner block closes the stream, so the whole text is on disk before the program opens the
    // file.
    std::ofstream f(book, std::ios::binary);
    f << write_workbook_json(wb);
  }
  auto o = run_program({"run", "--in", book, "--cmd", R"(home.mergeCenter={"range":"A1:B1"})"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("The cell or chart you're trying to change is on a protected sheet."), std::string::npos) << o.err;
  std::remove(book.c_str());
}

}  // namespace
}  // namespace quorvane::cli
