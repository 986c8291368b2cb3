// The built program running the data tools: validation, text to columns, duplicates, outline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

// Validation, splitting, duplicate removal and outlining are each run through the program on a
// single small column or cell. Setup commands come first in the same run, because a rule, a group
// or a hidden row has to exist before the command that reads it. Results are checked as JSON lines
// or as printed cells.
TEST(ProgramDataTools, ValidateTypedValues) {
  auto o = run_program({"run", "--cmd",
                        R"(data.validation={"range":"A1:A3","type":"whole","operator":"between","formula1":"1","formula2":"10"})",
                        "--cmd", R"(data.validate={"cell":"A1","input":"7.5"})", "--cmd",
                        R"(data.validate={"cell":"A1","input":"7"})"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The whole output is compared, so data.validation itself must print no result line. 7.5 lies
  // between 1 and 10 but is not whole, and 7 passes.
  EXPECT_EQ(o.out,
            "{\"command\":\"data.validate\",\"result\":{\"message\":\"This value doesn't match the data validation "
            "restrictions defined for this cell.\",\"ok\":false,\"style\":\"Stop\",\"title\":\"\"}}\n"
            "{\"command\":\"data.validate\",\"result\":{\"ok\":true}}\n");
}

TEST(ProgramDataTools, CircleInvalid) {
  // The rule carries no operator, and 1 still passes with the bounds 1 and 10. The text x and the
  // fraction 2.5 are the ones listed.
  auto o = run_program({"run", "--cmd", R"(range.setValues={"range":"A1","values":[[1],["x"],[2.5]]})", "--cmd",
                        R"(data.validation={"range":"A1:A3","type":"whole","formula1":"1","formula2":"10"})", "--cmd",
                        R"(data.circleInvalid={})"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"({"command":"data.circleInvalid","result":{"invalid":["A2","A3"]}})"), std::string::npos)
      << o.out;
}

TEST(ProgramDataTools, TextToColumnsTypesEachPiece) {
  auto o = run_program({"run", "--quiet", "--cmd", R"(range.setValues={"range":"A1","values":[["1,50%,=1+1"]]})", "--cmd",
                        R"(data.textToColumns={"range":"A1","delimiters":[","]})", "--print", "A1:C1", "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The pieces are entered as if typed: 50% keeps its percent display and =1+1 becomes a formula
  // showing 2. With --quiet only the printed cells remain.
  EXPECT_EQ(o.out, "1,50%,2\n");
}

TEST(ProgramDataTools, RemoveDuplicates) {
  auto o = run_program({"run", "--cmd", R"(range.setValues={"range":"A1","values":[["a"],["A"],["b"],["a"]]})", "--cmd",
                        R"(data.removeDuplicates={"range":"A1:A4","header":false})", "--print", "A1:A4", "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Comparison ignores case, so "A" and the last "a" both repeat the first, which stays. The
  // survivors close up, leaving two empty lines for A3 and A4.
  EXPECT_NE(o.out.find("{\"command\":\"data.removeDuplicates\",\"result\":{\"remaining\":2,\"removed\":2}}\na\nb\n\n\n"),
            std::string::npos)
      << o.out;
}

TEST(ProgramDataTools, OutlineLevelsDecideWhatSubtotalsCount) {
  // The j in the raw string delimiters is needed because the formula ends in a parenthesis and a
  // quote, which would close a plain raw string early.
  auto o = run_program({"run", "--cmd", R"(range.setValues={"range":"A1","values":[[1],[2],[3],[4],[5],[6]]})", "--cmd",
                        R"(data.group={"rows":"2:5"})", "--cmd", R"(data.group={"rows":"3:4"})", "--cmd",
                        R"(data.hideDetail={"rows":"3:3"})", "--cmd", R"j(formulas.evaluate={"formula":"=SUBTOTAL(103,A1:A6)"})j",
                        "--cmd", R"(data.showLevels={"rows":1})", "--cmd",
                        R"j(formulas.evaluate={"formula":"=SUBTOTAL(103,A1:A6)"})j"});
  ASSERT_EQ(o.status, 0) << o.err;
  // SUBTOTAL 103 counts non-empty cells in visible rows. Hiding the detail at row 3 hides the
  // inner group 3:4, so 6-2 gives 4; showing only level 1 hides 2:5 and leaves rows 1 and 6,
  // giving 2.
  EXPECT_NE(o.out.find("{\"command\":\"formulas.evaluate\",\"result\":4.0}\n{\"command\":\"formulas.evaluate\",\"result\":2.0}"),
            std::string::npos)
      << o.out;
}

}  // namespace
}  // namespace quorvane::cli
