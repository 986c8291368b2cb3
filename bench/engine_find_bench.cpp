// Find with `all` and Replace of every cell over a million text cells, end to end through the bus.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine_fixture.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t rows = 250'000;  // four columns: one million cells

// "Item 17 north", "Item 18 south", ... in A1:D250000.
WorkbookSnapshot sample() {
  auto wb = std::make_shared<Workbook>();
  Sheet* sh = wb->sheet_mut(0);
  static constexpr const char* sides[] = {"north", "south", "east", "west"};
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < 4; ++c)
      sh->set_value(r, c, Value::text("Item " + std::to_string(r * 4 + c) + " " + sides[(r + c) % 4]));
  return wb;
}

void find_all(benchmark::State& state) {
  Session s;
  s.new_workbook();
  (*s.doc())->wb = sample();
  const Json params = *parse_json(R"({"what":"item 1?3*","all":true})");
  std::uint64_t count = 0;
  for (auto _ : state) {
    auto r = bench::run_or_skip(state, s, "edit.find", params);
    if (!r) return;
    count = *r->get("count")->as_u64();
  }
  state.counters["matches"] = static_cast<double>(count);
  state.SetItemsProcessed(state.iterations() * std::int64_t(rows) * 4);
}
BENCHMARK(find_all)->Unit(benchmark::kMillisecond);

void replace_all(benchmark::State& state) {
  Session s;
  s.new_workbook();
  const WorkbookSnapshot original = sample();
  const Json params = *parse_json(R"({"what":"item","with":"Thing"})");
  for (auto _ : state) {
    bench::restore(state, s, original);
    auto r = s.execute("edit.replace", params);
    if (!r || *r->get("replaced")->as_u64() != std::uint64_t(rows) * 4) {
      state.SkipWithError("replace failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(rows) * 4);
}
BENCHMARK(replace_all)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace quorvane
