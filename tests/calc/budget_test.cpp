// Calculation under a budget: formulas that would run for hours or take gigabytes stop with error
// values and a reason, whether the time runs out, a cancel comes from another thread or the
// memory budget is reached; operators refuse areas too large to read whole.
#include "calc/calc_state.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "calc/evaluate.h"
#include "core/work_budget.h"
#include "sheet_input.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {

using testing::at;
using testing::put;

// Doubles its work with every level: 2^40 calls, hours of work without a budget.
constexpr std::string_view exponential = "=LET(f,LAMBDA(g,x,IF(x=0,1,g(g,x-1)+g(g,x-1))),f(f,40))";

Value calc_error() { return Value::error(CellError::Calc); }

TEST(CalcBudget, TheExponentialLambdaStopsAtTheTimeLimit) {
  Workbook wb;
  WorkBudget budget(0.2);
  WorkScope scope(budget);
  EXPECT_EQ(evaluate(wb, 0, 0, 0, exponential), calc_error());
  EXPECT_EQ(budget.stopped(), StopReason::Time);
  // It ends: well within a generous bound, not hours later.
  EXPECT_LT(budget.elapsed_seconds(), 30.0);
  // A small one under the same kind of budget is untouched.
  WorkBudget fresh(60);
  WorkScope inner(fresh);
  EXPECT_EQ(evaluate(wb, 0, 0, 0, "=LET(f,LAMBDA(g,x,IF(x=0,1,g(g,x-1)+g(g,x-1))),f(f,10))"), Value::number(1024));
  EXPECT_EQ(fresh.stopped(), StopReason::None);
}

TEST(CalcBudget, ARecalculationStopsAndItsCellsHoldAnError) {
  Workbook wb;
  put(wb, "A1", std::string(exponential));
  put(wb, "A2", "=A1+1");
  put(wb, "B1", "=1+1");
  put(wb, "B2", std::string(exponential));
  WorkBudget budget(0);
  WorkScope scope(budget);
  // Cancelled from another thread while it runs: whenever the cancel lands, the run cannot have
  // finished its work and must stop.
  std::thread canceller([&] { budget.cancel(); });
  Calc calc;
  calc.recalc_all(wb);
  canceller.join();
  EXPECT_EQ(budget.stopped(), StopReason::Cancelled);
  for (const char* cell : {"A1", "A2", "B2"}) {
    SCOPED_TRACE(cell);
    EXPECT_EQ(wb.sheet(0).value(at(cell).row, at(cell).col), calc_error());
  }
}

TEST(CalcBudget, RegularExpressionsStopAtTheirShare) {
  Workbook wb;
  WorkBudget budget(0);
  // Most of the share already used: the storm's first calls use up the rest.
  budget.add_regex_time(static_cast<std::int64_t>((WorkBudget::regex_seconds - 0.05) * 1e9));
  WorkScope scope(budget);
  const Value v = evaluate(wb, 0, 0, 0, R"(=SUM(--REGEXTEST(REPT("a",30)&"!"&SEQUENCE(10000),"^(a|aa)+$")))");
  EXPECT_TRUE(v.is_error()) << v.display();
  EXPECT_EQ(budget.stopped(), StopReason::Regex);
}

TEST(CalcBudget, ArraysBuiltByFormulasStopAtTheMemoryBudget) {
  Workbook wb;
  memory_budget::set_limit(memory_budget::in_use() + (std::uint64_t{64} << 20));
  WorkBudget budget(0);
  {
    WorkScope scope(budget);
    // Each array is 9,000,000 cells, far beyond what is left of the budget: refused before the
    // room for it is taken.
    EXPECT_EQ(evaluate(wb, 0, 0, 0, "=ROWS(MAKEARRAY(3000,3000,LAMBDA(r,c,r)))"), calc_error());
    EXPECT_EQ(budget.stopped(), StopReason::Memory);
    EXPECT_EQ(evaluate(wb, 0, 0, 0, "=SUM(SEQUENCE(3000,3000)*2)"), calc_error());
  }
  memory_budget::set_limit(0);
  EXPECT_EQ(budget.stopped(), StopReason::Memory);
}

// Texts built by formulas in many cells (each within the 32,767-character limit) add up to the
// memory budget and stop the run.
TEST(CalcBudget, TextsBuiltInManyCellsStopAtTheMemoryBudget) {
  Workbook wb;
  for (int r = 1; r <= 6'000; ++r) put(wb, "A" + std::to_string(r), "=CONCAT(REPT(\"ab\",16000),ROW())");
  memory_budget::set_limit(memory_budget::in_use() + (std::uint64_t{64} << 20));
  WorkBudget budget(0);
  {
    WorkScope scope(budget);
    Calc calc;
    calc.recalc_all(wb);  // 6,000 texts of 32 KB: 190 MB without the budget
  }
  memory_budget::set_limit(0);
  EXPECT_EQ(budget.stopped(), StopReason::Memory);
  EXPECT_EQ(wb.sheet(0).value(5'999, 0), calc_error());
}

// Cut to the used range an operator would lose the empty cells it must count (an empty sheet's
// A:XFD+1 summed to 1); an area too large to read whole is an error instead. Smaller areas keep
// the cut, and functions that read references are not affected.
TEST(CalcBudget, OperatorsRefuseAreasTooLargeToReadWhole) {
  Workbook wb;
  put(wb, "A1", "1");
  put(wb, "B3", "2");
  const struct {
    const char* formula;
    Value want;
  } cases[] = {
      {"=SUM(A:XFD+1)", Value::error(CellError::Num)},
      {"=SUM(-A:XFD)", Value::error(CellError::Num)},
      {"=SUM(1:1048576*2)", Value::error(CellError::Num)},
      {"=SUM(A:XFD)", Value::number(3)},
      {"=SUM(A1:B3+1)", Value::number(9)},
      {"=SUM(A:P+0)", Value::error(CellError::Num)},
      {"=SUM(A:O+0)", Value::number(3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(evaluate(wb, 0, 5, 5, c.formula), c.want);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
