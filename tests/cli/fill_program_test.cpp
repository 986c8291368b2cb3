// Autofill, Fill Down, fill series, flash fill and the format painter driven through the built program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

// Each case is one command line for the built program, and the test compares its exit status,
// standard output and standard error. The --cmd steps run in order on the same workbook, and
// --print then shows the cells they left behind. With --quiet only those printed cells are
// expected on standard output; without it a JSON line per step comes first.
TEST(FillProgram, AutoFillFillDownAndSeries) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The pair 1, 3 sets a step of 2, giving 5, 7, 9. Filling down moves the relative reference one
  // row per cell. The month series counts from the first date, not the previous one: after
  // 2/29/2024 comes 3/31, not 3/29.
  const Case cases[] = {
      {{"run", "--quiet", "--csv", "--cmd", R"(range.setValues={"range":"A1","values":[[1],[3]]})", "--cmd",
        R"(edit.autoFill={"source":"A1:A2","target":"A1:A5"})", "--print", "A1:A5"},
       "1\n3\n5\n7\n9\n"},
      {{"run", "--quiet", "--csv", "--formulas", "--cmd", R"(cell.set={"cell":"A1","input":"=B1"})", "--cmd",
        R"(edit.fillDown={"range":"A1:A3"})", "--print", "A1:A3"},
       "=B1\n=B2\n=B3\n"},
      {{"run", "--quiet", "--csv", "--cmd", R"(cell.set={"cell":"A1","input":"1/31/2024"})", "--cmd",
        R"(edit.fillSeries={"range":"A1:A4","type":"date","dateUnit":"month"})", "--print", "A1:A4"},
       "1/31/2024\n2/29/2024\n3/31/2024\n4/30/2024\n"},
  };
  for (const Case& c : cases) {
    // Index 4 is read unchecked, so a new case needs at least five arguments.
    SCOPED_TRACE(c.args[4]);
    auto o = run_program(c.args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
  }
}

TEST(FillProgram, TooLargeFillIsRefused) {
  auto o = run_program({"run", "--quiet", "--csv", "--cmd", R"(edit.fillDown={"range":"A1:F1000000"})"});
  EXPECT_NE(o.status, 0);
  // The range holds 6 columns of 1,000,000 rows, six million cells. The message names `edit.fill`,
  // although the step was `edit.fillDown`.
  EXPECT_NE(o.err.find("invalid parameters for `edit.fill`: range too large"), std::string::npos) << o.err;
}

TEST(FillProgram, FlashFillAndFormatPainter) {
  // B1 is the example for column B: `John Smith` became `J. Smith`, so `Mary Jones` gives `M.
  // Jones`. The null leaves B2 to be filled, yet still counts among the 4 cells set.
  auto o = run_program({"run", "--csv", "--cmd",
                        R"(range.setValues={"range":"A1","values":[["John Smith","J. Smith"],["Mary Jones",null]]})",
                        "--cmd", R"(edit.flashFill={"range":"B2"})", "--print", "B2"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "{\"command\":\"range.setValues\",\"result\":{\"cells\":4}}\n"
            "{\"command\":\"edit.flashFill\",\"result\":{\"filled\":1}}\n"
            "M. Jones\n");

  // Typing `10%` gives A1 a percent format. The painter call without arguments picks it up and the
  // one with `apply` puts it on C1, so 0.5 prints as 50%.
  const std::vector<std::string> paint = {"run",   "--quiet", "--csv", "--cmd", R"(cell.set={"cell":"A1","input":"10%"})",
                                          "--cmd", R"(edit.formatPainter={})", "--cmd",
                                          R"(cell.set={"cell":"C1","input":"0.5"})", "--cmd",
                                          R"(edit.formatPainter={"apply":"C1"})", "--print", "C1"};
  o = run_program(paint);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "50%\n");
  // A picked-up format serves one application. The extra step goes in before the last two
  // arguments, which keeps --print and its range together at the end.
  std::vector<std::string> twice = paint;
  twice.insert(twice.end() - 2, {"--cmd", R"(edit.formatPainter={"apply":"C1"})"});
  o = run_program(twice);
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("Pick up a format first."), std::string::npos) << o.err;
}

}  // namespace
}  // namespace quorvane::cli
