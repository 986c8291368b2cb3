// The calculation kernel's rules met through the built program: formulas entered by a command are
// computed by a recalculation's wave (its quick path where it takes them, the evaluator
// elsewhere) and printed, each as the rule gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::run_program;

TEST(KernelProgram, EnteredFormulasFollowTheKernelsRules) {
  // Row 1 holds the operands: a number, a zero, a text, a logical, a blank, a number, an error
  // computed and another one.
  const std::string operands = R"j([5,0,"abc",true,null,1,"=NA()","=1/0"])j";
  struct Case {
    const char* formula;
    const char* shown;
  };
  const Case cases[] = {
      {"=A1/B1", "#DIV/0!"},                 // a division by zero: the evaluator's error
      {"=ROUND(A1/3,2)", "1.67"},            // ROUND's rounding
      {"=ROUND(A1,1E+300)", "5"},            // and its digit clamp
      {"=-B1*A1", "0"},                      // -0 is shed
      {"=A1*2^-1&C1", "2.5abc"},             // a power inside a chain, then a join
      {"=A1&C1&D1&E1", "5abcTRUE"},          // "&" reads each operand's text
      {"=IF(A1>B1,,1)", "0"},                // an empty branch is 0
      {"=IF(A1<B1,1)", "FALSE"},             // a missing one FALSE
      {"=IF(A1=5,A1+B1,C1)", "5"},           // a written one is computed
      {"=IF(G1<A1,1,2)", "#N/A"},            // the left error first
      {"=IF(A1<H1,1,2)", "#DIV/0!"},         // then the right one
      {"=SUM(A1:F1)", "6"},                  // texts, logicals and blanks skipped
      {"=SUM(A1:H1)", "#N/A"},               // the first error in row order
      {"=ROW()+COLUMN()", "16"},             // positions numbered from 1 (N2: 2 + 14)
      {"=F1+A1*B1-F1", "0"},                 // a sum cancelling to 0
  };
  std::string formulas = "[";
  std::string want;
  for (const Case& c : cases) {
    if (formulas.size() > 1) formulas += ",";
    formulas += "\"" + std::string(c.formula) + "\"";
    if (!want.empty()) want += ",";
    want += c.shown;
  }
  formulas += "]";
  const std::string set = R"(range.setValues={"range":"A1","values":[)" + operands + "," + formulas + "]}";
  auto o = run_program({"run", "--csv", "--quiet", "--cmd", set, "--print", "A2:O2"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, want + "\n");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
