// Chart data resolution and rendering at the caps: 255 series of 100,000 values.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "chart/render.h"
#include "chart/resolve.h"
#include "core/cell_ref.h"
#include "core/heap.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// The heap set up as the program sets it up for a one-shot run: large blocks from the heap, the
// heap's top kept, and one large span of address space marked for huge pages. Without it every
// iteration faults its 200 MB of series values in afresh, a small page at a time, and that
// (microseconds a page on a virtual machine) is most of what would be measured.
const bool heap_ready = [] {
  mallopt(M_ARENA_MAX, 1);
  reserve_huge_heap(1 << 30);
  return true;
}();

constexpr std::uint32_t rows = 100'000;
constexpr std::size_t wide = 255;

// Category texts in column A, then one column of 100,000 numbers per series (every 97th cell
// left empty, so some values are missing): 25.5 million cells, 1.4 GB.
std::unique_ptr<const Workbook> wide_book() {
  auto out = std::make_unique<Workbook>();
  Sheet& sh = *out->sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r) sh.set_value(r, 0, Value::text("C" + std::to_string(r)));
  for (std::uint32_t c = 1; c <= wide; ++c)
    for (std::uint32_t r = 0; r < rows; ++r)
      if ((r + c) % 97 != 0) sh.set_value(r, c, Value::number(double(r % 1000) * 0.5 + c));
  return out;
}

Chart wide_chart(ChartKind kind) {
  Chart c;
  c.kind = kind;
  for (std::uint32_t k = 1; k <= wide; ++k) {
    const std::string col = col_to_letters(k);
    Series s;
    s.name = "Sheet1!$" + col + "$1";
    s.categories = "Sheet1!$A$1:$A$100000";
    s.values = "Sheet1!$" + col + "$1:$" + col + "$100000";
    c.series.push_back(std::move(s));
  }
  return c;
}

void resolve_255_series(benchmark::State& state) {
  // Built for this run and dropped after it, so that later cases do not run beside 1.4 GB.
  const auto book = wide_book();
  const Workbook& wb = *book;
  const Chart chart = wide_chart(ChartKind::ColumnStacked);
  std::size_t missing = 0, values = 0;
  for (auto _ : state) {
    const ChartData d = resolve(wb, 0, chart);
    missing = values = 0;
    for (const SeriesData& s : d.series) {
      values += s.values.size();
      for (double v : s.values) missing += !is_present(v);
    }
    benchmark::DoNotOptimize(d.categories.size());
  }
  // Every 97th cell of each column is empty: 1,031 or 1,030 per column.
  if (values != wide * rows || missing < wide * 1'030 || missing > wide * 1'031) state.SkipWithError("wrong values");
  state.SetItemsProcessed(state.iterations() * std::int64_t(wide * rows));
}
// A fixed count of iterations: the benchmark is entered once, so the book is built once.
BENCHMARK(resolve_255_series)->Unit(benchmark::kMillisecond)->Iterations(10);

// Charts rendered from data in memory: `count` series of `n` values (every 97th missing) over
// category texts, drawn in a 480 × 288 box with the fixed test measurer.
ChartData generated(std::size_t count, std::size_t n) {
  ChartData d;
  d.categories.reserve(n);
  for (std::size_t i = 0; i < n; ++i) d.categories.push_back("C" + std::to_string(i));
  for (std::size_t k = 0; k < count; ++k) {
    SeriesData s;
    s.name = "Series" + std::to_string(k + 1);
    s.color = render::Rgba::hex(0x156082);
    s.values.reserve(n);
    for (std::size_t i = 0; i < n; ++i) s.values.push_back((i + k) % 97 == 0 ? missing_num : double((i * 7 + k) % 1000) - 100);
    d.series.push_back(std::move(s));
  }
  return d;
}

void render_kind(benchmark::State& state, ChartKind kind, std::size_t count, std::size_t n, std::size_t least) {
  const ChartData data = generated(count, n);
  Chart chart;
  chart.kind = kind;
  chart.legend = LegendPos::Bottom;
  const render::TestMeasure measure;
  std::size_t prims = 0;
  for (auto _ : state) prims = render::render(chart, data, 480, 288, measure).size();
  // Enough primitives that the series were drawn, not only the frame.
  if (prims < least) state.SkipWithError("too few primitives");
  state.counters["primitives"] = double(prims);
  state.SetItemsProcessed(state.iterations() * std::int64_t(count * n));
}

void line_100000_categories(benchmark::State& state) { render_kind(state, ChartKind::Line, 1, 100'000, 2); }
BENCHMARK(line_100000_categories)->Unit(benchmark::kMillisecond);

void column_100000_categories(benchmark::State& state) {
  render_kind(state, ChartKind::ColumnClustered, 1, 100'000, 19'000);
}
BENCHMARK(column_100000_categories)->Unit(benchmark::kMillisecond);

// Categories are cut to 20,000: 255 × 20,000 bars, less the missing values.
void stacked_column_255_series(benchmark::State& state) {
  render_kind(state, ChartKind::ColumnStacked, 255, 100'000, 5'000'000);
}
BENCHMARK(stacked_column_255_series)->Unit(benchmark::kMillisecond)->MinTime(3);

void histogram_100000_values(benchmark::State& state) { render_kind(state, ChartKind::Histogram, 1, 100'000, 100); }
BENCHMARK(histogram_100000_values)->Unit(benchmark::kMillisecond);

// One box per series, each summarising 100,000 values.
void box_255_series(benchmark::State& state) { render_kind(state, ChartKind::BoxWhisker, 255, 100'000, 255 * 8); }
BENCHMARK(box_255_series)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace QV_UNITY_ID
}  // namespace quorvane
