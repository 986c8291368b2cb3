// Printing a tall sheet: pagination alone, and pagination with page rendering into PDF bytes.
#include <benchmark/benchmark.h>

#include "engine/print/layout.h"
#include "engine/print/render.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane {
namespace QV_UNITY_ID {

// `rows` rows of three columns: a number, a text and a number, every tenth row taller.
Workbook tall_sheet(std::uint32_t rows) {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r) {
    s.set_value(r, 0, Value::number(r));
    s.set_value(r, 1, Value::text("item"));
    s.set_value(r, 2, Value::number(r * 0.5));
    if (r % 10 == 0) s.rows[r].size = 30.0f;
  }
  return wb;
}

// Rows that fit one Letter page at 100 %, for checking the page count the slow way.
std::uint64_t expected_pages(const Workbook& wb, std::uint32_t rows) {
  const double room = (792.0 - 2 * 54.0) / 0.75;
  std::uint64_t pages = 1;
  double used = 0;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const double h = wb.sheet(0).row_height(r);
    if (r > 0 && used + h - room > 0.01) {
      ++pages;
      used = 0;
    }
    used += h;
  }
  return pages;
}

void BM_PaginateTallSheet(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const Workbook wb = tall_sheet(rows);
  const std::uint64_t want = expected_pages(wb, rows);
  std::uint64_t got = 0;
  for (auto _ : state) {
    const auto layouts = print::layouts(wb, print::PrintOptions{});
    got = layouts[0].pages.size();
    benchmark::DoNotOptimize(got);
  }
  if (got != want) state.SkipWithError("wrong page count");
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PaginateTallSheet)->Arg(10'000)->Arg(80'000);

void BM_RenderTallSheet(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const Workbook wb = tall_sheet(rows);
  const std::uint64_t want = expected_pages(wb, rows);
  std::uint64_t pages = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto layouts = print::layouts(wb, print::PrintOptions{});
    const auto pdf = print::render_pdf(wb, layouts, "Bench", "");
    pages = pdf.pages;
    bytes = pdf.bytes.size();
    benchmark::DoNotOptimize(bytes);
  }
  if (pages != want) state.SkipWithError("wrong page count");
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderTallSheet)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace QV_UNITY_ID
}  // namespace quorvane

namespace quorvane {
namespace QV_UNITY_ID {

// One page of 2,000 long texts (40 rows of 50 visible columns) on a sheet whose 16,000 other
// columns are hidden between them, with 10,000 merges below the printed rows: every text walks
// over a run of hidden columns, and every neighbour is tested against the merges.
Workbook hidden_columns_sheet() {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  constexpr std::uint32_t step = 321, visible = 50;
  for (std::uint32_t c = 0; c < visible * step; ++c) {
    if (c % step == 0) {
      s.cols[c].size = 10.0f;
    } else {
      s.cols[c].hidden = true;
    }
  }
  for (std::uint32_t r = 0; r < 40; ++r)
    for (std::uint32_t k = 0; k < visible; ++k)
      s.set_value(r, k * step, Value::text("a long text that runs over its neighbours"));
  for (std::uint32_t m = 0; m < 10'000; ++m) {
    const std::uint32_t row = 100 + m / 8, col = (m % 8) * 4;
    s.merges.push_back(RangeRef{CellRef{row, col}, CellRef{row, col + 1}});
  }
  s.print.print_area = RangeRef{CellRef{0, 0}, CellRef{39, (visible - 1) * step}};
  return wb;
}

void BM_RenderHiddenColumnsAndMerges(benchmark::State& state) {
  const Workbook wb = hidden_columns_sheet();
  std::uint64_t pages = 0;
  for (auto _ : state) {
    const auto layouts = print::layouts(wb, print::PrintOptions{});
    const auto pdf = print::render_pdf(wb, layouts, "Bench", "");
    pages = pdf.pages;
    benchmark::DoNotOptimize(pdf.bytes.data());
  }
  if (pages != 1) state.SkipWithError("expected one page");
  state.SetItemsProcessed(state.iterations() * 2'000);
}
BENCHMARK(BM_RenderHiddenColumnsAndMerges)->Unit(benchmark::kMillisecond);

}  // namespace QV_UNITY_ID
}  // namespace quorvane
