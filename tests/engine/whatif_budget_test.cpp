// The what-if commands under the work's budget: each looks at it before every trial run, so a
// budget already used up (or a cancel) stops it with the budget's message and the document stays
// as it was.
#include <string>

#include <gtest/gtest.h>

#include "core/work_budget.h"
#include "whatif_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

class WhatIfBudget : public whatif_testing::WhatIfFixture {};

TEST_F(WhatIfBudget, EveryLoopOfTrialsStopsAtTheBudget) {
  set("B1", "2");
  set("B2", "=B1*3");
  set("A5", "1");
  set("A6", "2");
  set("B4", "=B2");
  ASSERT_FALSE(run("data.scenarioAdd", R"({"name":"Low","changing":"B1","values":[1]})").starts_with("error"));
  const struct {
    const char* id;
    const char* params;
  } cases[] = {
      {"data.dataTable", R"({"range":"A4:B6","columnInput":"B1"})"},
      {"data.goalSeek", R"({"set":"B2","to":9,"changing":"B1"})"},
      {"data.scenarioSummary", R"({"resultCells":"B2"})"},
      {"data.solver", R"({"objective":"B2","variables":"B1","goal":"value","value":9})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::size_t undo = doc().undo.size();
    const std::size_t sheets = wb().sheets.size();
    WorkBudget cancelled;
    cancelled.cancel();
    std::string out;
    {
      WorkScope scope(cancelled);
      out = run(c.id, c.params);
    }
    EXPECT_TRUE(out.starts_with("error: calculation stopped after ")) << out;
    EXPECT_TRUE(out.ends_with(": the request was cancelled")) << out;
    EXPECT_EQ(doc().undo.size(), undo);
    EXPECT_EQ(wb().sheets.size(), sheets);
    EXPECT_EQ(shown("B1"), "2");
    EXPECT_EQ(shown("B5"), "");
    // Without the stop the same call does its work.
    EXPECT_FALSE(run(c.id, c.params).starts_with("error")) << c.id;
    run("edit.undo");
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
