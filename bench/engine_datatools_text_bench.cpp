// Text to columns over 100,000 rows of ten pieces, and removing duplicates from a million rows
// keyed on three columns, end to end through the bus.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "engine_fixture.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

void text_to_columns(benchmark::State& state) {
  constexpr std::uint32_t rows = 100'000;
  auto wb = std::make_shared<Workbook>();
  Sheet* sh = wb->sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::string text;
    for (int i = 0; i < 10; ++i) text += (i ? "," : "") + (i % 2 ? "item" + std::to_string(r + i) : std::to_string(r * 10 + i));
    sh->set_value(r, 0, Value::text(text));
  }
  const WorkbookSnapshot original = wb;
  Session s;
  s.new_workbook();
  const Json params = *parse_json(R"({"range":"A1:A100000","delimiters":[","]})");
  for (auto _ : state) {
    bench::restore(state, s, original);
    if (!bench::run_or_skip(state, s, "data.textToColumns", params)) return;
  }
  const Sheet& out = (*s.doc())->wb->sheet(0);
  if (out.value(rows - 1, 9) != Value::text("item" + std::to_string(rows - 1 + 9)) ||
      out.value(rows - 1, 0) != Value::number((rows - 1) * 10.0))
    state.SkipWithError("wrong pieces");
  state.SetItemsProcessed(state.iterations() * std::int64_t(rows) * 10);
}
BENCHMARK(text_to_columns)->Unit(benchmark::kMillisecond)->Iterations(2);

void remove_duplicates(benchmark::State& state) {
  constexpr std::uint32_t rows = 1'000'000;
  auto wb = std::make_shared<Workbook>();
  Sheet* sh = wb->sheet_mut(0);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> a(0, 99), b(0, 49), c(0, 9);
  for (std::uint32_t r = 0; r < rows; ++r) {
    sh->set_value(r, 0, Value::text("Region " + std::to_string(a(rng))));
    sh->set_value(r, 1, Value::number(b(rng)));
    sh->set_value(r, 2, Value::text(c(rng) % 2 ? "Yes" : "NO"));
  }
  // Keys are case-blind: "NO" and "no" are one key, so at most 100 * 50 * 2 rows remain.
  const WorkbookSnapshot original = wb;
  Session s;
  s.new_workbook();
  const Json params = *parse_json(R"({"range":"A1:C1000000","header":false})");
  std::uint64_t remaining = 0;
  for (auto _ : state) {
    bench::restore(state, s, original);
    auto r = bench::run_or_skip(state, s, "data.removeDuplicates", params);
    if (!r) return;
    remaining = *r->get("remaining")->as_u64();
  }
  if (remaining == 0 || remaining > 10'000) state.SkipWithError("wrong count");
  state.SetItemsProcessed(state.iterations() * std::int64_t(rows));
}
BENCHMARK(remove_duplicates)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace quorvane
