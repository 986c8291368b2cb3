// Advanced filter in place of 1,000,000 rows by three text criteria rows (begins-with, exact,
// wildcard), run through the bus with the edit, recalculation and undo step it makes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t rows = 1'000'000;

void advanced_filter(benchmark::State& state) {
  auto wb = std::make_shared<Workbook>();
  Sheet* sh = wb->sheet_mut(0);
  const char* regions[] = {"East", "West", "North", "South", "Eastern", "Northwest"};
  sh->set_value(0, 0, Value::text("Region"));
  sh->set_value(0, 1, Value::text("Amount"));
  for (std::uint32_t r = 1; r <= rows; ++r) {
    sh->set_value(r, 0, Value::text(regions[r % 6]));
    sh->set_value(r, 1, Value::number(r));
  }
  sh->set_value(0, 3, Value::text("Region"));
  sh->set_value(1, 3, Value::text("Eas"));
  sh->set_value(2, 3, Value::text("=west"));
  sh->set_value(3, 3, Value::text("=?orth*"));
  const WorkbookSnapshot original = wb;
  Session s;
  s.new_workbook();
  const Json params = *parse_json(R"({"range":"A1:B1000001","criteria":"D1:D4"})");
  std::uint64_t matched = 0;
  for (auto _ : state) {
    bench::restore(state, s, original, bench::Calc::Rebuilt);
    auto r = bench::run_or_skip(state, s, "data.advancedFilter", params);
    if (!r) return;
    matched = *r->get("matched")->as_u64();
  }
  // East, Eastern, West, North and Northwest pass; South fails.
  if (matched != rows - (rows + 3) / 6) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * std::int64_t(rows));
}
BENCHMARK(advanced_filter)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace quorvane
