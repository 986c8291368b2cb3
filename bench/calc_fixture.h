// What the calculation benchmarks share: a full recalculation of a fresh copy of one workbook in
// every timed step (the copy shares its sheets, as an edit's snapshot does).
#pragma once

#include <benchmark/benchmark.h>

#include "calc/calc_state.h"
#include "core/cell_ref.h"
#include "model/workbook.h"

namespace quorvane::calc::bench {

// Recalculates a copy of `base` in full each step; the value the last step left at `probe` on
// the first sheet, for the benchmark to check.
inline Value recalc_copies(benchmark::State& state, Calc& calc, const Workbook& base, CellRef probe) {
  Value seen;
  for (auto _ : state) {
    Workbook wb = base;
    calc.recalc_all(wb);
    seen = wb.sheet(0).value(probe.row, probe.col);
    benchmark::DoNotOptimize(wb.sheets.front().get());
  }
  return seen;
}

}  // namespace quorvane::calc::bench
