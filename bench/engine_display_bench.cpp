// Displayed text of a large range and selection statistics over it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include "engine/display/display.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Times the text of a four-column block and the statistics over the same kind of block. Both
// benchmarks fill a workbook with seeded random numbers before timing starts, then call the
// display functions directly on it. The result of the last iteration is checked against the row
// count.
Workbook sample(std::uint32_t rows, std::uint32_t seed) {
  Workbook wb;
  auto sheet = std::make_shared<Sheet>(wb.sheet(0));
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1e6, 1e6);
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < 4; ++c) sheet->set_value(r, c, Value::number(dist(rng)));
  wb.sheets[0] = sheet;
  return wb;
}

void range_text(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const Workbook wb = sample(rows, 7);
  // The corners are inclusive, so rows - 1 and 3 cover every row and all four columns.
  const RangeRef range(0, 0, rows - 1, 3);
  std::size_t lines = 0;
  for (auto _ : state) {
    const std::string text = display::range_text(wb, 0, range);
    lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    benchmark::DoNotOptimize(text.data());
  }
  // Each row must end with a newline, the last one included: 10,000 rows need 10,000 newlines.
  if (lines != rows) state.SkipWithError("wrong number of lines");
  state.SetItemsProcessed(state.iterations() * std::int64_t(rows) * 4);
}
BENCHMARK(range_text)->Arg(10'000)->Arg(100'000);

void stats(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const Workbook wb = sample(rows, 11);
  const RangeRef ranges[] = {RangeRef(0, 0, rows - 1, 3)};
  // Lives outside the loop so that the last result can be checked; 100,000 rows must count 400,000
  // numbers.
  display::Stats st;
  for (auto _ : state) {
    st = display::stats(wb.sheet(0), ranges);
    benchmark::DoNotOptimize(st.sum);
  }
  if (st.numeric != std::uint64_t(rows) * 4) state.SkipWithError("wrong count");
  state.SetItemsProcessed(state.iterations() * std::int64_t(rows) * 4);
}
BENCHMARK(stats)->Arg(100'000);

}  // namespace
}  // namespace quorvane
