// Interning styles: the lookup every formatting edit and every file reader makes per cell.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "model/style_table.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

std::vector<Style> sample_styles(std::size_t n, std::size_t distinct, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Style> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto k = rng() % distinct;
    Style s;
    s.font.size = 8.0f + float(k % 40);
    s.font.bold = (k / 40) % 2 == 1;
    s.fill.set_fg(Color::rgb(std::uint32_t(k * 2654435761u) & 0xFFFFFF));
    s.num_fmt = NumFmt(k % 3 == 0 ? "0.00" : "General");
    out.push_back(std::move(s));
  }
  return out;
}

void intern_styles(benchmark::State& state) {
  const auto distinct = static_cast<std::size_t>(state.range(1));
  const auto inputs = sample_styles(static_cast<std::size_t>(state.range(0)), distinct, 7);
  // The slow, obvious answer: the number of distinct styles, plus the default.
  std::vector<Style> seen = {Style()};
  for (const auto& s : inputs)
    if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
  std::size_t size = 0;
  for (auto _ : state) {
    StyleTable table;
    for (const auto& s : inputs) benchmark::DoNotOptimize(table.intern(s));
    size = table.size();
  }
  if (size != seen.size()) state.SkipWithError("wrong number of styles");
  state.SetItemsProcessed(state.iterations() * std::int64_t(inputs.size()));
}
BENCHMARK(intern_styles)->Args({100'000, 50})->Args({100'000, 2'000});

}  // namespace
}  // namespace quorvane
