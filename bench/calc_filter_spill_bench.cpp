// A FILTER over 100,000 rows spilling through the recalculation engine: a full recalculation,
// and one edited input cell that makes the spill recompute and change size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "model/workbook.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t rows = 100'000;
constexpr std::uint32_t kept = (rows + 2) / 3;  // rows whose B is 0

// A: 1..rows; B: row mod 3; D1: =FILTER(A1:A100000,B1:B100000=0), spilling down column D.
Workbook filter_book() {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r) {
    s->set_value(r, 0, Value::number(r + 1));
    s->set_value(r, 1, Value::number(r % 3));
  }
  const std::string n = std::to_string(rows);
  s->set_cell(0, 3, Cell::with_formula(Formula("=FILTER(A1:A" + n + ",B1:B" + n + "=0)")));
  return wb;
}

// The spill of D1 covers `expect` rows and starts with 1, 4, 7.
bool spilled(const Workbook& wb, std::uint32_t expect) {
  const Sheet& s = wb.sheet(0);
  auto it = s.spill_ranges.find(CellRef{0, 3});
  return it != s.spill_ranges.end() && it->second.row_count() == expect && s.value(0, 3) == Value::number(1) &&
         s.value(1, 3) == Value::number(4) && s.value(2, 3) == Value::number(7);
}

void BM_FilterSpillFullRecalc(benchmark::State& state) {
  const Workbook base = filter_book();
  Calc calc;
  Workbook wb = base;
  for (auto _ : state) {
    wb = base;
    calc.recalc_all(wb);
    benchmark::DoNotOptimize(wb.sheets.front().get());
  }
  if (!spilled(wb, kept)) state.SkipWithError("the FILTER did not spill its rows");
  state.counters["rows"] = rows;
}
BENCHMARK(BM_FilterSpillFullRecalc)->Unit(benchmark::kMillisecond);

// Flipping B2 between 1 and 0 adds or removes one kept row, so the spill area changes each time.
void BM_FilterSpillOneEdit(benchmark::State& state) {
  Workbook wb = filter_book();
  Calc calc;
  calc.recalc_all(wb);
  const std::vector<CellKey> edited{CellKey{0, CellRef{1, 1}}};
  bool zero = false;
  for (auto _ : state) {
    zero = !zero;
    wb.sheet_mut(0)->set_value(1, 1, Value::number(zero ? 0 : 1));
    calc.cells_changed(wb, edited);
  }
  const Sheet& s = wb.sheet(0);
  auto it = s.spill_ranges.find(CellRef{0, 3});
  const std::uint32_t expect = kept + (zero ? 1 : 0);
  if (it == s.spill_ranges.end() || it->second.row_count() != expect)
    state.SkipWithError("the edit did not resize the spill");
  state.counters["rows"] = rows;
}
BENCHMARK(BM_FilterSpillOneEdit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane::calc
