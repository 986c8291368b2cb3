// Defined names through the built program: define, rename with formulas following, the Name
// Manager, and names from labels.
#include <gtest/gtest.h>

#include <string>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

// Names are defined, renamed and made from labels in steps of a single run, where each step sees
// the names left by those before it. The results are read from the step lines and, for the rename,
// from the formula printed at the end.
TEST(ProgramNames, RenameFollowsIntoFormulas) {
  // Giving oldName turns the second definition into a rename. The formula was typed with `rate` in
  // lower case and must still follow to `TaxRate`; --formulas makes --print show that text instead
  // of the value 20.
  auto o = run_program({"run", "--cmd", R"x(cell.set={"cell":"A1","input":"0.2"})x", "--cmd",
                        R"x(formulas.defineName={"name":"Rate","refersTo":"=Sheet1!$A$1"})x", "--cmd",
                        R"x(cell.set={"cell":"B1","input":"=rate*100"})x", "--cmd",
                        R"x(formulas.defineName={"name":"TaxRate","oldName":"Rate","refersTo":"=Sheet1!$A$1"})x",
                        "--cmd", "formulas.nameManager={}", "--print", "B1", "--formulas", "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"x({"command":"formulas.nameManager","result":[{"comment":"","name":"TaxRate","refersTo":"=Sheet1!$A$1","scope":"Workbook","value":0.2}]})x"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("\n=TaxRate*100"), std::string::npos) << o.out;
}

TEST(ProgramNames, CreateFromSelectionSkipsThenReplaces) {
  auto o = run_program({"run", "--cmd", R"x(range.setValues={"range":"A1","values":[["Unit Price",2024,null],[1,2,3],[4,5,6]]})x",
                        "--cmd", R"x(formulas.createFromSelection={"range":"A1:C3"})x", "--cmd",
                        R"x(formulas.createFromSelection={"range":"A1:C3"})x", "--cmd",
                        R"x(formulas.createFromSelection={"range":"A1:C3","replace":true})x"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string created = R"x({"command":"formulas.createFromSelection","result":{"created":2,"skipped":[]}})x";
  const auto first = o.out.find(created);
  ASSERT_NE(first, std::string::npos) << o.out;
  // Labels are turned into valid names: the space becomes an underscore, and 2024 gets one in
  // front because a name can't start with a digit. The empty C1 gives no name. Existing names are
  // skipped and listed unless `replace` is set.
  EXPECT_NE(o.out.find(R"x({"command":"formulas.createFromSelection","result":{"created":0,"skipped":["Unit_Price","_2024"]}})x"),
            std::string::npos);
  // The first and third steps print the same line, so the search must start beyond the first match
  // to prove that the third one replaced both names.
  EXPECT_NE(o.out.find(created, first + 1), std::string::npos);
}

}  // namespace
}  // namespace quorvane::cli
