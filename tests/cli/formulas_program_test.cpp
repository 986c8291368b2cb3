// The formulas family through the built program: step-by-step evaluation, auditing, the
// catalogue without a workbook and the command list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

// Formula commands are tried both as steps of `run`, on cells set by earlier steps, and through
// the subcommands eval, functions and commands, which need no workbook. JSON answers are matched
// as exact text, so the order of keys and the form of numbers, such as 12.0 for 12, belong to what
// the tests fix. Where sequence matters, positions in the output are compared or a search starts
// from an earlier match.
TEST(ProgramFormulas, EvaluateFormulaStepByStep) {
  auto o = run_program({"run", "--cmd", R"x(range.setValues={"range":"A1","values":[[1],[2],[3]]})x", "--cmd",
                        R"x(formulas.evaluateFormula={"formula":"SUM(A1:A3)*2"})x"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Steps run from the inside out: the range as rows of values, then the sum 6, then 6 * 2 = 12.
  // The formula was given without `=` and is answered with it. The raw string needs its x
  // delimiter because the text itself contains `)"`, which would end a plain one.
  EXPECT_NE(o.out.find(
                R"x({"command":"formulas.evaluateFormula","result":{"formula":"=SUM(A1:A3)*2","result":12.0,"steps":[{"expression":"A1:A3","value":[[1.0],[2.0],[3.0]]},{"expression":"SUM(A1:A3)","value":6.0},{"expression":"SUM(A1:A3)*2","value":12.0}]}})x"),
            std::string::npos)
      << o.out;
}

TEST(ProgramFormulas, AuditingAnswers) {
  // A range in the formula is one precedent, not one per cell, and B1 is a second. The later 1/0
  // in A1 also reaches B5 through the sum, so the error check looks for A1's entry alone and
  // allows others beside it.
  auto o = run_program({"run", "--cmd", R"x(cell.set={"cell":"B5","input":"=SUM(A1:A3)+B1"})x", "--cmd",
                        R"x(formulas.tracePrecedents={"cell":"B5"})x", "--cmd",
                        R"x(cell.set={"cell":"A1","input":"=1/0"})x", "--cmd", "formulas.errorChecking={}"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"x({"command":"formulas.tracePrecedents","result":[{"range":"A1:A3","sheet":"Sheet1"},{"range":"B1","sheet":"Sheet1"}]})x"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find(R"x({"cell":"A1","error":"#DIV/0!","formula":"=1/0","sheet":"Sheet1"})x"), std::string::npos)
      << o.out;
}

TEST(ProgramFormulas, CatalogueAndEvalWithoutAWorkbook) {
  // An error value is a proper result: it goes to standard output and the status is 0.
  auto eval = run_program({"eval", "=1/0"});
  ASSERT_EQ(eval.status, 0) << eval.err;
  EXPECT_EQ(eval.out, "#DIV/0!\n");
  auto functions = run_program({"functions", "--category", "mathtrig", "--json"});
  ASSERT_EQ(functions.status, 0) << functions.err;
  EXPECT_NE(functions.out.find("\"SUM\""), std::string::npos);
  // SUM alone would also be found in the full catalogue; the absence of VLOOKUP shows that the
  // category was applied.
  EXPECT_EQ(functions.out.find("\"VLOOKUP\""), std::string::npos);
}

TEST(ProgramFormulas, CommandListKeepsTheFamilyOrder) {
  auto o = run_program({"commands", "--json"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> order = {
      "formulas.autoSum",         "formulas.insertFunction",  "formulas.functions",      "formulas.defineName",
      "formulas.deleteName",      "formulas.nameManager",     "formulas.createFromSelection",
      "formulas.tracePrecedents", "formulas.traceDependents", "formulas.removeArrows",   "formulas.showFormulas",
      "formulas.errorChecking",   "formulas.evaluateFormula", "formulas.evaluate",       "formulas.calculateNow",
      "formulas.calculateSheet",  "formulas.calculationOptions"};
  std::size_t last = 0, found = 0;
  for (const std::string& id : order) {
    // The quotes are part of the search. Without the closing one, `formulas.evaluate` would match
    // inside `formulas.evaluateFormula`, which stands before it.
    const auto at = o.out.find("\"" + id + "\"");
    // A missing id is passed over so that the order of the rest is still checked. The total after
    // the loop then fails the test.
    if (at == std::string::npos) continue;
    EXPECT_GT(at, last) << id;
    last = at;
    ++found;
  }
  EXPECT_EQ(found, order.size());
}

TEST(ProgramFormulas, AutoSumUnderAColumn) {
  auto o = run_program({"run", "--cmd", R"x(range.setValues={"range":"B1","values":[[1],[2],[3],[4]]})x", "--cmd",
                        R"x(formulas.autoSum={"range":"B5"})x", "--print", "B5", "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  // AutoSum takes the numbers directly above B5, and 1 + 2 + 3 + 4 prints as 10. The ending is an
  // ordinary string joined to the raw one, since a raw string would keep `\n` as two characters.
  EXPECT_NE(o.out.find(R"x({"command":"formulas.autoSum","result":{"formula":"=SUM(B1:B4)"}})x" "\n10\n"),
            std::string::npos)
      << o.out;
}

TEST(ProgramFormulas, CalculationSettingsAndShowFormulas) {
  // An iteration limit of 0 is raised to 1. That step answers with all the settings, still in
  // Automatic mode because the change to manual comes after it.
  auto o = run_program({"run", "--cmd", R"x(formulas.calculationOptions={"maxIterations":0})x", "--cmd",
                        R"x(formulas.calculationOptions={"mode":"manual"})x", "--cmd", "formulas.showFormulas={}",
                        "--cmd", "formulas.showFormulas={}"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"x("result":{"iterative":false,"maxChange":0.001,"maxIterations":1,"mode":"Automatic"})x"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find(R"x("mode":"Manual")x"), std::string::npos);
  // showFormulas takes no value and flips the setting, so two calls give on, then off. Searching
  // for the second answer from the position of the first proves that order.
  const auto on = o.out.find(R"x({"command":"formulas.showFormulas","result":{"on":true}})x");
  ASSERT_NE(on, std::string::npos) << o.out;
  EXPECT_NE(o.out.find(R"x({"command":"formulas.showFormulas","result":{"on":false}})x", on), std::string::npos);
}

}  // namespace
}  // namespace quorvane::cli
