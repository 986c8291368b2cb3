// Error checking over a million stored cells: the walk reads stored values only.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/session.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// 250,000 rows of four cells; one cell in a thousand holds an error, so the list stays short
// and the whole store is walked.
Workbook million_cells() {
  Workbook wb;
  Sheet sheet("Sheet1");
  for (std::uint32_t r = 0; r < 250'000; ++r)
    for (std::uint32_t c = 0; c < 4; ++c)
      sheet.set_value(r, c, (r * 4 + c) % 1000 == 7 ? Value::error(CellError::Div0) : Value::number(r + c));
  wb.sheets[0] = Workbook::share(std::move(sheet));
  return wb;
}

void error_checking(benchmark::State& state) {
  Session s;
  s.add_document(DocState(million_cells(), std::nullopt, "Book1"));
  std::size_t found = 0;
  for (auto _ : state) {
    auto r = s.execute("formulas.errorChecking", Json::object());
    if (!r) {
      state.SkipWithError("command failed");
      break;
    }
    found = r->get("errors")->as_array()->size();
    benchmark::DoNotOptimize(found);
  }
  if (found != 1000) state.SkipWithError("wrong number of errors");
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(error_checking)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
