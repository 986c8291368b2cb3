// Pivot commands on a large report: 100,000 row items, each with one inner item, all collapsed.
// Collapsing every item adds 100,000 labels in one command, and each later refresh looks every
// node up among them while it lays out and writes the report.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t items = 100'000;

Session session_with_records() {
  Workbook wb;
  Sheet& sh = *wb.sheet_mut(0);
  sh.set_value(0, 0, Value::text("Item"));
  sh.set_value(0, 1, Value::text("Sub"));
  sh.set_value(0, 2, Value::text("Sales"));
  for (std::uint32_t i = 0; i < items; ++i) {
    sh.set_value(i + 1, 0, Value::text("Item " + std::to_string(i)));
    sh.set_value(i + 1, 1, Value::text(i % 2 ? "odd" : "even"));
    sh.set_value(i + 1, 2, Value::number(i % 97));
  }
  Session s;
  s.add_document(DocState(std::move(wb), std::nullopt, "book"));
  return s;
}

Json params(std::string_view text) { return *parse_json(text); }

void run_or_skip(benchmark::State& state, Session& s, std::string_view id, std::string_view p) {
  (void)bench::run_or_skip(state, s, id, params(p));
}

// One "pivot.collapse" of every item of the outer field: 100,000 labels collected, added through
// a set and the report rewritten with every item collapsed.
void pivot_collapse_all(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Session s = session_with_records();
    run_or_skip(state, s, "insert.pivotTable", R"({"source":"A1:C100001","rows":["Item","Sub"],"values":["Sales"]})");
    state.ResumeTiming();
    run_or_skip(state, s, "pivot.collapse", R"({"field":"Item"})");
  }
}
BENCHMARK(pivot_collapse_all)->Unit(benchmark::kMillisecond)->Iterations(2);

// "pivot.refresh" of the report with 100,000 collapsed labels.
void pivot_refresh_collapsed(benchmark::State& state) {
  Session s = session_with_records();
  run_or_skip(state, s, "insert.pivotTable", R"({"source":"A1:C100001","rows":["Item","Sub"],"values":["Sales"]})");
  run_or_skip(state, s, "pivot.collapse", R"({"field":"Item"})");
  for (auto _ : state) run_or_skip(state, s, "pivot.refresh", "{}");
}
BENCHMARK(pivot_refresh_collapsed)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace QV_UNITY_ID
}  // namespace quorvane
