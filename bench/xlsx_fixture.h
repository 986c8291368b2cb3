// What the workbook-file benchmarks share: reading one package in every timed step.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "formats/xlsx/xlsx_read.h"

namespace quorvane::bench {

// Reads the package in each timed step; the cells of the first sheet the last read gave, 0 when
// it failed.
inline std::uint64_t open_each_step(benchmark::State& state, std::string_view bytes) {
  std::uint64_t cells = 0;
  for (auto _ : state) {
    auto r = read_xlsx(bytes);
    cells = r ? r->first.sheet(0).cells.len() : 0;
    benchmark::DoNotOptimize(cells);
  }
  return cells;
}

}  // namespace quorvane::bench
