// The built program over long columns of a row's total, a band chosen by comparisons and a label
// joined from texts and cells: computed as the columns are filled, again when the saved workbook
// is read, and after edits that put a logical, a number and an error where they read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;
using testing::temp_path;

TEST(ProgramQuickChoice, TotalsBandsAndLabelsAsFilledReadAndEdited) {
  const std::string saved = temp_path("quick_choice.xlsx");
  const std::vector<std::string> shown = {"--print", "A1:H3", "--print", "A8:H9", "--print", "A997:H998", "--csv"};
  const std::string as_filled =
      "1,x,,2.5,3.5,small,small-x-2.5,3.5\n"
      "2,x,,2.5,4.5,small,small-x-2.5,4.5\n"
      "3,x,,2.5,5.5,small,small-x-2.5,#DIV/0!\n"
      "8,x,,2.5,10.5,mid,mid-x-2.5,10.5\n"
      "9,x,,2.5,11.5,mid,mid-x-2.5,11.5\n"
      "997,x,,2.5,999.5,mid,mid-x-2.5,999.5\n"
      "998,x,,2.5,1000.5,big,big-x-2.5,1000.5\n";
  std::vector<std::string> args = {
      "run", "--quiet",
      "--cmd", R"x(range.fill={"range":"A1:A3000","input":"=ROW()"})x",
      "--cmd", R"x(range.fill={"range":"B1:B3000","input":"x"})x",
      "--cmd", R"x(range.fill={"range":"D1:D3000","input":"2.5"})x",
      "--cmd", R"x(range.fill={"range":"E1:E3000","input":"=SUM(A1:D1)"})x",
      "--cmd", R"x(range.fill={"range":"F1:F3000","input":"=IF(E1>=1000.5,\"big\",IF(E1>=10,\"mid\",\"small\"))"})x",
      "--cmd", R"x(range.fill={"range":"G1:G3000","input":"=F1&\"-\"&B1&\"-\"&D1"})x",
      "--cmd", R"x(range.fill={"range":"H1:H3000","input":"=IF(A1=3,A1/0,E1)"})x",
      "--out", saved};
  args.insert(args.end() - 2, shown.begin(), shown.end());
  auto o = run_program(args);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, as_filled);

  // Read back: every formula computed afresh from the file.
  args = {"run", "--quiet", "--in", saved};
  args.insert(args.end(), shown.begin(), shown.end());
  o = run_program(args);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, as_filled);

  // A logical beside a total (skipped), a number in a label's text cell (added and joined), an
  // error under a band (through the total, the band, the label and the choice).
  args = {"run", "--quiet", "--in", saved,
          "--cmd", R"x(cell.set={"cell":"C2","input":"TRUE"})x",
          "--cmd", R"x(cell.set={"cell":"B8","input":"7"})x",
          "--cmd", R"x(cell.set={"cell":"D9","input":"#N/A"})x",
          "--print", "A2:H2", "--print", "A8:H9", "--csv"};
  o = run_program(args);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "2,x,TRUE,2.5,4.5,small,small-x-2.5,4.5\n"
            "8,7,,2.5,17.5,mid,mid-7-2.5,17.5\n"
            "9,x,,#N/A,#N/A,#N/A,#N/A,#N/A\n");
}

}  // namespace
}  // namespace quorvane::cli
