// Sorting a million rows of five columns by two keys, end to end through the bus.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "engine_fixture.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t rows = 1'000'000;

// A header row, then a region code (text, 50 values), an amount, a date-like number, a name
// and a flag.
WorkbookSnapshot sample() {
  auto wb = std::make_shared<Workbook>();
  Sheet* sh = wb->sheet_mut(0);
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> region(0, 49), amount(0, 99'999);
  const char* heads[] = {"Region", "Amount", "Day", "Name", "Flag"};
  for (std::uint32_t c = 0; c < 5; ++c) sh->set_value(0, c, Value::text(heads[c]));
  for (std::uint32_t r = 1; r <= rows; ++r) {
    sh->set_value(r, 0, Value::text("Region " + std::to_string(region(rng))));
    sh->set_value(r, 1, Value::number(amount(rng) / 100.0));
    sh->set_value(r, 2, Value::number(45'000 + r % 365));
    sh->set_value(r, 3, Value::text("name" + std::to_string(r)));
    sh->set_value(r, 4, Value::boolean(r % 3 == 0));
  }
  return wb;
}

void sort_two_keys(benchmark::State& state) {
  Session s;
  s.new_workbook();
  const WorkbookSnapshot original = sample();
  const Json params = *parse_json(
      R"({"range":"A1:E1000001","header":true,"keys":[{"column":"A"},{"column":"B","order":"desc"}]})");
  for (auto _ : state) {
    bench::restore(state, s, original);
    if (!bench::run_or_skip(state, s, "data.sort", params)) return;
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(rows));
}
BENCHMARK(sort_two_keys)->Unit(benchmark::kMillisecond)->Iterations(2);

// A million cells sorted by columns: 10,000 rows of 100 columns ordered by their first row.
void sort_columns(benchmark::State& state) {
  Session s;
  s.new_workbook();
  auto wb = std::make_shared<Workbook>();
  Sheet* sh = wb->sheet_mut(0);
  std::mt19937 rng(7);
  constexpr std::uint32_t height = 10'000, width = 100;
  for (std::uint32_t r = 0; r < height; ++r)
    for (std::uint32_t c = 0; c < width; ++c) {
      if ((r + c) % 3 == 0) sh->set_value(r, c, Value::text("x" + std::to_string(rng() % 100)));
      else sh->set_value(r, c, Value::number(rng() % 1000));
    }
  const WorkbookSnapshot original = wb;
  const Json params =
      *parse_json(R"({"range":"A1:CV10000","orientation":"columns","header":false,"keys":[{"row":1}]})");
  for (auto _ : state) {
    bench::restore(state, s, original);
    if (!bench::run_or_skip(state, s, "data.sort", params)) return;
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t{height} * width);
}
BENCHMARK(sort_columns)->Unit(benchmark::kMillisecond)->Iterations(3);

// A custom wildcard condition over a million rows of one text column.
void filter_wildcard(benchmark::State& state) {
  Session s;
  s.new_workbook();
  auto wb = std::make_shared<Workbook>();
  Sheet* sh = wb->sheet_mut(0);
  sh->set_value(0, 0, Value::text("Code"));
  for (std::uint32_t r = 1; r <= rows; ++r) sh->set_value(r, 0, Value::text("Item-" + std::to_string(r) + "-x"));
  const WorkbookSnapshot original = wb;
  const Json on = *parse_json(R"({"range":"A1:A1000001"})");
  const Json params = *parse_json(R"({"column":"A","custom":{"op":"=","value":"item-*7?-x"}})");
  std::uint64_t hidden = 0;
  for (auto _ : state) {
    state.PauseTiming();
    (*s.doc())->wb = original;
    (*s.doc())->undo.clear();
    if (!s.execute("data.filter", on)) {
      state.SkipWithError("filter failed");
      return;
    }
    state.ResumeTiming();
    auto r = bench::run_or_skip(state, s, "data.filterBy", params);
    if (!r) return;
    hidden = *r->get("hiddenRows")->as_u64();
  }
  state.counters["hidden"] = static_cast<double>(hidden);
  state.SetItemsProcessed(state.iterations() * std::int64_t(rows));
}
BENCHMARK(filter_wildcard)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quorvane
