// Commands that write many cells under the memory budget: a fill, values, a paste or an import
// that would take the work past it stops as it goes with the budget's message, the edit is dropped
// whole (the document and its history stay as they were), and the session goes on answering.
#include <string>

#include <gtest/gtest.h>

#include "core/work_budget.h"
#include "session_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using engine_testing::json;

class CellWritesBudget : public engine_testing::SessionFixture {
 protected:
  // The command's result as compact JSON, or "error: " and its message, under a budget of what
  // the process holds now and `room` more.
  std::string run_within(std::string_view id, const Json& params, std::uint64_t room) {
    memory_budget::release_unused();
    memory_budget::set_limit(memory_budget::in_use() + room);
    WorkBudget budget(0);
    std::string out;
    {
      WorkScope scope(budget);
      auto r = s.execute_headless(id, params);
      out = r ? r->dump() : "error: " + r.error().text();
    }
    memory_budget::set_limit(0);
    return out;
  }
};

TEST_F(CellWritesBudget, WritesStopAtTheBudgetAndDropTheEditWhole) {
  constexpr std::uint32_t rows = 400'000;
  const std::string last = std::to_string(rows);
  ASSERT_TRUE(s.execute_headless("range.fill", json(R"~({"range":"A1:A)~" + last + R"~(","input":"=ROW()*2"})~")));
  ASSERT_TRUE(s.execute_headless("edit.copy", json(R"({"range":"A1:A)" + last + R"("})")));
  JsonArray values;
  for (std::uint32_t r = 0; r < rows; ++r) values.push_back(Json(JsonArray{Json(r), Json(r + 0.5)}));
  std::string csv;
  for (std::uint32_t r = 0; r < rows; ++r) csv += std::to_string(r) + ",x" + std::to_string(r) + "\n";
  const struct {
    const char* id;
    Json params;
    const char* what;  // the work the stop names
  } cases[] = {
      {"range.fill", json(R"~({"range":"B1:C)~" + last + R"~(","input":"=A1+ROW()"})~"), "writing cells"},
      {"range.setValues", Json(JsonObject{{"range", Json("D1")}, {"values", Json(std::move(values))}}), "writing cells"},
      {"edit.paste", json(R"({"at":"E1"})"), "writing cells"},
      {"data.fromTextCsv", Json(JsonObject{{"text", Json(csv)}}), nullptr},
      // Fills: 2,000,000 target cells dragged, filled down, and a series (Z1 holds a number
      // from the first case on).
      {"edit.autoFill", json(R"({"source":"A1:B2","target":"A1:B1000000"})"), "writing cells"},
      {"edit.fillDown", json(R"({"range":"A1:B1000000"})"), "writing cells"},
      {"edit.fillSeries", json(R"({"range":"Z1:Z1000000","type":"linear"})"), "writing cells"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto before = doc().wb;
    const auto undo = doc().undo.size();
    const std::string out = run_within(c.id, c.params, std::uint64_t{8} << 20);
    if (c.what) EXPECT_TRUE(out.starts_with("error: " + std::string(c.what) + " stopped after ")) << out;
    EXPECT_TRUE(out.starts_with("error: ") && out.ends_with(" MB was reached (--max-memory)")) << out;
    // The very snapshot it was, and no step to undo.
    EXPECT_EQ(doc().wb, before);
    EXPECT_EQ(doc().undo.size(), undo);
    // The session goes on: a small edit and a question are answered.
    EXPECT_TRUE(s.execute_headless("cell.set", json(R"({"cell":"Z1","input":"7"})")));
    EXPECT_EQ(input("Z1"), "7");
  }
  // With room enough the same fill is made.
  EXPECT_EQ(run_within("range.fill", json(R"~({"range":"B1:B1000","input":"=A1+ROW()"})~"), std::uint64_t{1} << 30),
            "null");
  EXPECT_EQ(input("B1000"), "=A1000+ROW()");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
