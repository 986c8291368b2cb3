// Subtotals over 10,000 rows in 1,000 groups, made in one edit: the 1,001 new rows inserted in one
// pass over the cells, then labels, totals, bold and groups, then one recalculation.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t rows = 10'000;

void subtotal(benchmark::State& state) {
  auto wb = std::make_shared<Workbook>();
  Sheet* sh = wb->sheet_mut(0);
  sh->set_value(0, 0, Value::text("Key"));
  sh->set_value(0, 1, Value::text("Amount"));
  for (std::uint32_t r = 1; r <= rows; ++r) {
    sh->set_value(r, 0, Value::text("K" + std::to_string((r - 1) / 10)));
    sh->set_value(r, 1, Value::number(r));
  }
  const WorkbookSnapshot original = wb;
  Session s;
  s.new_workbook();
  const Json params = *parse_json(R"({"range":"A1:B10001","groupBy":"A","columns":["B"]})");
  std::uint64_t groups = 0;
  for (auto _ : state) {
    bench::restore(state, s, original, bench::Calc::Rebuilt);
    auto r = bench::run_or_skip(state, s, "data.subtotal", params);
    if (!r) return;
    groups = *r->get("groups")->as_u64();
  }
  const Sheet& out = (*s.doc())->wb->sheet(0);
  const double want = double(rows) * (rows + 1) / 2;
  if (groups != 1'000 || out.value(rows + 1'001, 1) != Value::number(want)) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * std::int64_t(rows));
}
BENCHMARK(subtotal)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quorvane
