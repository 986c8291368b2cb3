// The built program running goal seek, and scenarios that travel through an XLSX file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;
using testing::temp_path;

// Runs the built program on goal seek and on scenarios and judges it by exit status and printed
// text. The scenario test is a chain: its first run writes an XLSX file, two later runs load that
// file in fresh processes, and the file is removed at the end.
TEST(ProgramWhatIf, GoalSeekWritesTheValueFound) {
  // The block is laid out from A1, so its second row and column put the formula in B2. Seeking B2
  // = 10 through =A1*2 must give A1 = 5.
  auto o = run_program({"run", "--cmd", R"(range.setValues={"range":"A1","values":[[1,null],[null,"=A1*2"]]})", "--cmd",
                        R"(data.goalSeek={"set":"B2","to":10,"changing":"A1"})", "--print", "A1"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The match runs on from the command's reply into the printed A1, so the 5 must be both reported
  // and left in the cell.
  EXPECT_NE(o.out.find("{\"command\":\"data.goalSeek\",\"result\":{\"converged\":true,\"iterations\":3,\"result\":10.0,"
                       "\"value\":5.0}}\n5\n"),
            std::string::npos)
      << o.out;
}

TEST(ProgramWhatIf, ScenariosSurviveAnXlsxRoundTrip) {
  const std::string path = temp_path("scenarios.xlsx");
  auto saved = run_program({"run", "--cmd", R"(range.setValues={"range":"B1:B3","values":[[1],[2],["=B1+B2"]]})", "--cmd",
                            R"(data.scenarioAdd={"name":"Best","changing":"B1:B2","values":[10,20]})", "--out", path});
  ASSERT_EQ(saved.status, 0) << saved.err;
  auto stored = run_program({"eval", "=_zq_scenarios", "--in", path});
  ASSERT_EQ(stored.status, 0) << stored.err;
  // The range given as B1:B2 is stored as the cell list "B1,B2", and a scenario added without a
  // comment gets an empty one.
  EXPECT_EQ(stored.out, R"([{"name":"Best","sheet":"Sheet1","changing":"B1,B2","values":[10,20],"comment":""}])"
                        "\n");
  // The name differs in case from the stored "Best" and must still match. Showing it sets B1 and
  // B2 to 10 and 20, so B3 becomes 30 and both value columns of the summary agree.
  auto summary = run_program({"run", "--in", path, "--cmd", R"(data.scenarioShow={"name":"best"})", "--cmd",
                              R"(data.scenarioSummary={"resultCells":"B3"})", "--print", "B5:D8", "--csv"});
  ASSERT_EQ(summary.status, 0) << summary.err;
  EXPECT_NE(summary.out.find(R"({"changingCells":2,"resultCells":1,"scenarios":1,"sheet":"Scenario Summary"})"),
            std::string::npos)
      << summary.out;
  EXPECT_NE(summary.out.find("$B$1,10,10\n$B$2,20,20\nResult Cells:,,\n$B$3,30,30\n"), std::string::npos)
      << summary.out;
  std::remove(path.c_str());
}

}  // namespace
}  // namespace quorvane::cli
