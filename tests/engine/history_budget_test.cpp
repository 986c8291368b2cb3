// What the undo history holds: a byte budget beside the step count, snapshots that share the
// style table until a new style comes, typed entries within a cell's size, and iterative
// calculation that says when it stopped at its cap.
#include "engine/state/history_bytes.h"

#include <gtest/gtest.h>

#include <string>

#include "core/work_budget.h"
#include "engine/bus/session.h"

namespace quorvane {
namespace QV_UNITY_ID {

Json obj(std::initializer_list<JsonObject::Member> members) { return Json(JsonObject(members)); }

Json run(Session& s, std::string_view id, Json params) {
  auto r = s.execute_headless(id, std::move(params));
  EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error().text());
  return r ? *r : Json();
}

std::uint64_t history_total(const DocState& d) {
  std::uint64_t total = 0;
  for (const HistoryEntry& e : d.undo) total += e.bytes;
  return total;
}

// A workbook of many styles: each edit of one cell used to copy all of them into its undo step.
TEST(UndoHistory, OneCellEditsShareTheStyleTable) {
  Workbook wb;
  for (int i = 1; i <= 20'000; ++i) {
    Style st;
    st.font.size = 8.0f + static_cast<float>(i) / 1000.0f;
    wb.styles.intern(st);
  }
  Session s;
  s.add_document(DocState(std::move(wb), std::nullopt, "Book1"));
  for (int i = 0; i < 30; ++i) run(s, "cell.set", obj({{"cell", "A1"}, {"input", std::to_string(i)}}));
  const DocState& d = s.documents[0];
  ASSERT_EQ(d.undo.size(), 30u);
  for (const HistoryEntry& e : d.undo) {
    EXPECT_TRUE(e.wb->styles.shares_list_with(d.wb->styles));
    EXPECT_LT(e.bytes, 64u * 1024);  // about one band and the fixed charge
  }
  // A new style is the edit's own; the steps before keep the old list.
  run(s, "home.bold", obj({{"range", "A1"}}));
  EXPECT_FALSE(d.undo.back().wb->styles.shares_list_with(d.wb->styles));
  EXPECT_GT(d.undo.back().bytes, 20'000u * sizeof(Style));
}

TEST(UndoHistory, LargeStepsPushOutTheOldestWithinTheByteBudget) {
  // A memory budget with room for the fills beside what the process holds: the history keeps a
  // quarter of it.
  memory_budget::release_unused();
  memory_budget::set_limit(memory_budget::in_use() + (std::uint64_t{256} << 20));
  const std::uint64_t budget = history_budget();
  EXPECT_EQ(budget, memory_budget::limit() / 4);
  Session s;
  s.new_workbook();
  // Each fill replaces 400,000 values: each step keeps megabytes of cells the next one replaced,
  // until the oldest steps go.
  const DocState& d = s.documents[0];
  int fills = 0;
  while (fills < 60 && d.undo.size() == static_cast<std::size_t>(fills))
    run(s, "range.fill", obj({{"range", "A1:A400000"}, {"input", std::to_string(fills++)}}));
  memory_budget::set_limit(0);
  EXPECT_LT(d.undo.size(), static_cast<std::size_t>(fills));
  EXPECT_GE(d.undo.size(), 1u);
  EXPECT_LE(history_total(d), budget);
  // The newest steps are the ones kept: undo goes back one fill at a time.
  run(s, "edit.undo", Json::object());
  EXPECT_EQ(d.wb->sheet(0).value(399'999, 0), Value::number(fills - 2));

  // The newest step stays even when it alone is larger than the budget.
  std::vector<HistoryEntry> entries(3);
  entries[0].bytes = 10;
  entries[1].bytes = 10;
  entries[2].bytes = 1000;
  trim_history(entries, 100);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].bytes, 1000u);
}

TEST(CellEntry, TextsLongerThanACellHoldsAreRefusedWhole) {
  Session s;
  s.new_workbook();
  const std::string longest(32'767, 'x');
  run(s, "cell.set", obj({{"cell", "A1"}, {"input", longest}}));
  EXPECT_EQ(s.documents[0].wb->sheet(0).value(0, 0), Value::text(longest));
  // Characters count, not bytes: 32,767 two-byte letters fit.
  std::string accented;
  for (int i = 0; i < 32'767; ++i) accented += "\xC3\xA9";
  run(s, "cell.set", obj({{"cell", "A2"}, {"input", accented}}));
  for (const auto& [id, params] : {std::pair<std::string_view, Json>{"cell.set", obj({{"cell", "B1"}, {"input", longest + "x"}})},
                                   {"range.setValues", obj({{"range", "B1"}, {"values", JsonArray{Json(JsonArray{Json(longest + "yz")})}}})}}) {
    SCOPED_TRACE(id);
    auto r = s.execute_headless(id, params);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "a cell holds at most 32,767 characters; this text has " +
                                    std::to_string(id == "cell.set" ? 32'768 : 32'769));
    EXPECT_TRUE(s.documents[0].wb->sheet(0).value(0, 1).is_empty());
  }
  // A formula is held to the same length before it is parsed: 32,768 characters of a sum of
  // ones are refused by their length, not by what the parser makes of them.
  std::string sum = "=SUM(1";
  while (sum.size() < 32'766) sum += ",1";
  sum += ")";
  ASSERT_EQ(sum.size(), 32'767u);
  auto long_formula = s.execute_headless("cell.set", obj({{"cell", "C1"}, {"input", sum + " "}}));
  ASSERT_FALSE(long_formula);
  EXPECT_EQ(long_formula.error().text(), "a cell holds at most 32,767 characters; this text has 32768");
  EXPECT_EQ(s.documents[0].wb->sheet(0).cell(0, 2), nullptr);
  // One character less is a formula the parser refuses for its arguments, as before.
  auto parsed = s.execute_headless("cell.set", obj({{"cell", "C1"}, {"input", sum}}));
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().text(), "There's a problem with this formula: too many arguments");
}

TEST(IterativeCalculation, StoppingAtThePassCapIsReported) {
  Session s;
  s.new_workbook();
  // Manual mode: the circle is computed once, by Calculate Now.
  run(s, "formulas.calculationOptions",
      obj({{"mode", "manual"}, {"iterative", true}, {"maxIterations", 32767}, {"maxChange", 0}}));
  // A circle of 2,000 cells that never settles: at most 5,000 passes, fewer than the 32,767 set.
  run(s, "range.fill", obj({{"range", "A2:A2000"}, {"input", "=A1+1"}}));
  run(s, "cell.set", obj({{"cell", "A1"}, {"input", "=A2000"}}));
  const Json result = run(s, "formulas.calculateNow", Json::object());
  const Json* warnings = result.get("warnings");
  ASSERT_TRUE(warnings && warnings->as_array() && warnings->as_array()->size() == 1) << result.dump();
  EXPECT_EQ(*warnings->as_array()->front().as_string(),
            "iterative calculation stopped after 5000 passes over 2000 formulas, short of the 32767 iterations "
            "set, before the values settled (a circle this large gets at most 10,000,000 formula computations)");
  // A circle that settles says nothing.
  run(s, "cell.set", obj({{"cell", "A1"}, {"input", "=A2000*0"}}));
  EXPECT_EQ(run(s, "formulas.calculateNow", Json::object()).get("warnings"), nullptr);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
