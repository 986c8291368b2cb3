// Benchmarks: full recalculation of a million formulas, long dependency chains, and one
// edit in a large workbook that only a few formulas read.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "calc/calc_state.h"
#include "model/workbook.h"

namespace quorvane::calc {
namespace {

constexpr std::uint32_t million = 1'000'000;

// Column A numbers, column B "=A{n}*2+1".
Workbook simple_formulas(std::uint32_t rows) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r) {
    s->set_value(r, 0, Value::number(r));
    s->set_cell(r, 1, Cell::with_formula(Formula("=A" + std::to_string(r + 1) + "*2+1")));
  }
  return wb;
}

void BM_FullRecalcMillionFormulas(benchmark::State& state) {
  const Workbook base = simple_formulas(million);
  Calc calc;
  std::uint64_t computed = 0;
  for (auto _ : state) {
    Workbook wb = base;  // sheets shared; the write-back copies bands as it writes
    calc.recalc_all(wb);
    computed = calc.last_computed;
    benchmark::DoNotOptimize(wb.sheets.front().get());
  }
  if (computed != million) state.SkipWithError("not every formula was computed");
  state.counters["formulas"] = static_cast<double>(computed);
}
BENCHMARK(BM_FullRecalcMillionFormulas)->Unit(benchmark::kMillisecond)->Iterations(3);

// The graph alone, without computing: the share of a full recalculation spent on building it.
void BM_RebuildMillionFormulas(benchmark::State& state) {
  const Workbook wb = simple_formulas(million);
  Calc calc;
  for (auto _ : state) calc.rebuild(wb);
  if (calc.graph.nodes.size() != million) state.SkipWithError("not every formula got a node");
}
BENCHMARK(BM_RebuildMillionFormulas)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ChainOf100000(benchmark::State& state) {
  constexpr std::uint32_t rows = 100'000;
  Workbook base;
  Sheet* s = base.sheet_mut(0);
  s->set_cell(0, 0, Cell::with_formula(Formula("=1")));
  for (std::uint32_t r = 1; r < rows; ++r)
    s->set_cell(r, 0, Cell::with_formula(Formula("=A" + std::to_string(r) + "+1")));
  Calc calc;
  Workbook wb = base;
  for (auto _ : state) {
    wb = base;
    calc.recalc_all(wb);
  }
  const Value last = wb.sheet(0).value(rows - 1, 0);
  if (!(last == Value::number(rows))) state.SkipWithError("the chain's end is wrong");
}
BENCHMARK(BM_ChainOf100000)->Unit(benchmark::kMillisecond);

// A1 = A2+1, ..., A1000000 = 1: computed from its far end, A1 ends at a million.
void BM_DownwardChainOfMillion(benchmark::State& state) {
  Workbook base;
  Sheet* s = base.sheet_mut(0);
  for (std::uint32_t r = 0; r + 1 < million; ++r)
    s->set_cell(r, 0, Cell::with_formula(Formula("=A" + std::to_string(r + 2) + "+1")));
  s->set_cell(million - 1, 0, Cell::with_formula(Formula("=1")));
  Calc calc;
  Workbook wb = base;
  for (auto _ : state) {
    wb = base;
    calc.recalc_all(wb);
  }
  if (!(wb.sheet(0).value(0, 0) == Value::number(million))) state.SkipWithError("A1 is not a million");
}
BENCHMARK(BM_DownwardChainOfMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneEditTenDependents(benchmark::State& state) {
  Workbook wb = simple_formulas(million);
  Sheet* s = wb.sheet_mut(0);
  s->set_value(0, 2, Value::number(1));  // C1
  for (std::uint32_t r = 0; r < 10; ++r)
    s->set_cell(r, 3, Cell::with_formula(Formula("=C1+" + std::to_string(r))));  // D1:D10
  Calc calc;
  calc.recalc_all(wb);
  const std::vector<CellKey> edited{CellKey{0, CellRef{0, 2}}};
  double x = 1;
  for (auto _ : state) {
    x += 1;
    wb.sheet_mut(0)->set_value(0, 2, Value::number(x));
    calc.cells_changed(wb, edited);
  }
  if (calc.last_computed != 10 || !(wb.sheet(0).value(9, 3) == Value::number(x + 9)))
    state.SkipWithError("the edit did not reach exactly its dependents");
}
BENCHMARK(BM_OneEditTenDependents)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvane::calc
