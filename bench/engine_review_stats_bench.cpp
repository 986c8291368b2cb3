// Workbook Statistics over a million stored cells: one walk of the active sheet, the totals
// from the stores' own counts.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/session.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// 250,000 rows of four numbers.
Workbook million_cells() {
  Workbook wb;
  Sheet sheet("Sheet1");
  for (std::uint32_t r = 0; r < 250'000; ++r)
    for (std::uint32_t c = 0; c < 4; ++c) sheet.set_value(r, c, Value::number(r + c));
  wb.sheets[0] = Workbook::share(std::move(sheet));
  return wb;
}

void workbook_statistics(benchmark::State& state) {
  Session s;
  s.add_document(DocState(million_cells(), std::nullopt, "Book1"));
  Json answer;
  for (auto _ : state) {
    auto r = s.execute("review.workbookStatistics", Json::object());
    if (!r) {
      state.SkipWithError("command failed");
      break;
    }
    answer = std::move(*r);
    benchmark::DoNotOptimize(answer);
  }
  // Checked the slow way: every cell was set to a number, so all count in both figures.
  const Json* sheet = answer.get("sheet");
  if (!sheet || sheet->get("cellsWithData")->as_u64() != 1'000'000u || sheet->get("formulas")->as_u64() != 0u ||
      answer.get("workbook")->get("cellsWithData")->as_u64() != 1'000'000u ||
      *sheet->get("endOfSheet")->as_string() != "D250000")
    state.SkipWithError("wrong statistics");
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(workbook_statistics)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
