// Workbook Statistics over a million stored cells: one walk of the active sheet, the totals
// from the stores' own counts.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

void workbook_statistics(benchmark::State& state) {
  Session s;
  s.add_document(DocState(bench::million_cells(), std::nullopt, "Book1"));
  Json answer;
  for (auto _ : state) {
    auto r = bench::run_or_skip(state, s, "review.workbookStatistics", Json::object());
    if (!r) break;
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
