// Benchmarks: full recalculation of many exact VLOOKUPs over one table, as typed (dynamic)
// formulas and as ordinary formulas read from a file (implicit intersection).
#include <benchmark/benchmark.h>

#include <string>

#include "calc_fixture.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t rows = 20'000;

// D:F a table of keys and values; A the keys sought in reverse order; B
// "=VLOOKUP(A{n},$D$1:$F$20000,3,FALSE)+C{n}:C{n+1}" without the range term for the dynamic form.
Workbook lookups(bool legacy) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r) {
    s->set_value(r, 3, Value::number(r));
    s->set_value(r, 4, Value::text("k" + std::to_string(r)));
    s->set_value(r, 5, Value::number(r * 2.0));
    s->set_value(r, 0, Value::number(rows - 1 - r));
    s->set_value(r, 2, Value::number(1));
    const std::string n = std::to_string(r + 1);
    Formula f("=VLOOKUP(A" + n + ",$D$1:$F$" + std::to_string(rows) + ",3,FALSE)" +
              (legacy ? "+C$1:C$" + std::to_string(rows) : "+C" + n));
    f.legacy = legacy;
    s->set_cell(r, 1, Cell::with_formula(std::move(f)));
  }
  return wb;
}

void run(benchmark::State& state, bool legacy) {
  const Workbook base = lookups(legacy);
  Calc calc;
  const Value last = bench::recalc_copies(state, calc, base, CellRef{0, 1});
  if (!(last == Value::number((rows - 1) * 2.0 + 1))) state.SkipWithError("wrong lookup result");
  state.counters["formulas"] = rows;
}

void BM_VlookupExactTyped(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_VlookupExactTyped)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VlookupExactOrdinaryIntersecting(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_VlookupExactOrdinaryIntersecting)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quorvane::calc
