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
