// The forecast sheet at its limit: 10,000 history rows and 50 forecast steps, the sheet built and
// every FORECAST.ETS, bound and statistic recalculated, through the bus with its edit and undo step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t history = 10'000;

// Timeline 1 … 10,000 in A, a trend with a season of 12 and some noise in B, headers on top.
WorkbookSnapshot long_history() {
  auto wb = std::make_shared<Workbook>();
  Sheet* sh = wb->sheet_mut(0);
  sh->set_value(0, 0, Value::text("Step"));
  sh->set_value(0, 1, Value::text("Demand"));
  std::uint64_t x = 88172645463325252ull;
  for (std::uint32_t r = 1; r <= history; ++r) {
    const double noise = static_cast<double>(bench::next_random(x) % 1'000) / 100;
    sh->set_value(r, 0, Value::number(r));
    sh->set_value(r, 1, Value::number(100 + 0.05 * r + 10 * std::sin(r * 3.14159265358979 / 6) + noise));
  }
  return wb;
}

void forecast_sheet(benchmark::State& state, const char* params) {
  const WorkbookSnapshot original = long_history();
  Session s;
  s.new_workbook();
  const Json p = *parse_json(params);
  for (auto _ : state) {
    bench::restore(state, s, original, bench::Calc::Rebuilt);
    if (!bench::run_or_skip(state, s, "data.forecastSheet", p)) return;
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(history));
}

void forecast_ten_thousand_by_fifty(benchmark::State& state) {
  forecast_sheet(state, R"({"range":"A1:B10001","periods":50,"statistics":true})");
}
BENCHMARK(forecast_ten_thousand_by_fifty)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quorvane
