// The conditional look of 100,000 cells of one column under ten rules, with a fresh cache.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/cf/look.h"
#include "model/workbook.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Times the evaluation of overlapping conditional formats down one column. The workbook is built
// once, outside the timing, and stays constant; each iteration then asks a new cache for the look
// of every filled row in column A and counts the cells that have one.
constexpr std::uint32_t rows = 100'000;

Workbook column_book() {
  Workbook wb;
  Sheet& sh = *wb.sheet_mut(0);
  // Every value appears twice, in no particular order.
  for (std::uint32_t r = 0; r < rows; ++r)
    sh.set_cell(r, 0, Cell(Value::number(static_cast<double>((r * 7919u) % 50'000))));
  // The two formula rules read this cell, which lies outside their A:A range. The CellIs limit
  // becomes 50,000, above the largest value of 49,999, so that rule is evaluated without matching.
  sh.set_cell(0, 1, Cell(Value::number(25'000)));
  Style st;
  st.fill = Fill{PatternType::Solid, Color::rgb(0xFFC7CE), Color::auto_()};
  const RangeRef col = *RangeRef::parse("A:A");
  const CfRule rules[] = {
      CfRule::Duplicate{st},
      CfRule::Top10{.rank = 10, .style = st},
      CfRule::Top10{.bottom = true, .percent = true, .rank = 5, .style = st},
      CfRule::AboveAverage{.std_dev = 1, .style = st},
      CfRule::ColorScale{{{CfValueKind::Min{}, Color::rgb(0xF8696B)},
                          {CfValueKind::Percentile{50}, Color::rgb(0xFFEB84)},
                          {CfValueKind::Max{}, Color::rgb(0x63BE7B)}}},
      CfRule::DataBar{.color = Color::rgb(0x638EC6)},
      CfRule::IconSet{.set = "3Arrows"},
      CfRule::CellIs{CfOperator::Greater, "$B$1*2", std::nullopt, st},
      CfRule::Expression{"A1>$B$1", st},
      CfRule::ContainsText{"99", st},
  };
  std::uint32_t priority = 1;
  // Priorities follow the array order, from 1 for Duplicate to 10 for ContainsText.
  for (const CfRule& r : rules) sh.cond_formats.push_back(CondFormat{{col}, r, priority++, false});
  return wb;
}

void BM_CfLookColumn(benchmark::State& state) {
  const Workbook wb = column_book();
  for (auto _ : state) {
    // Declared inside the loop so that every iteration pays for filling it; outside, later
    // iterations could reuse earlier work.
    cf::CfCache cache;
    std::size_t looks = 0;
    for (std::uint32_t r = 0; r < rows; ++r) looks += cache.look(wb, 0, r, 0).has_value();
    benchmark::DoNotOptimize(looks);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_CfLookColumn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
