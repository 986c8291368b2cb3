// Charts over a 1,000 x 1,000 block of numbers: the suggestions (every cell is scanned), the
// insertion of a chart whose type is the first suggestion, and switching its rows and columns.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine_fixture.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

std::shared_ptr<const Workbook> filled(std::uint32_t rows, std::uint32_t cols) {
  Workbook wb;
  Sheet& sh = *wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < cols; ++c) sh.set_value(r, c, Value::number(r * 7.0 + c));
  return std::make_shared<const Workbook>(std::move(wb));
}

void run_on_block(benchmark::State& state, const char* id, const char* params, std::size_t want_charts,
                  bool with_chart = false) {
  Session s;
  s.new_workbook();
  auto base = filled(1'000, 1'000);
  if (with_chart) {
    (*s.doc())->wb = base;
    if (!s.execute("insert.chart", *parse_json(R"({"range":"A1:ALL1000"})"))) state.SkipWithError("no chart");
    base = (*s.doc())->wb;
  }
  const Json p = *parse_json(params);
  std::size_t charts = 0;
  for (auto _ : state) {
    bench::restore(state, s, base);
    if (!bench::run_or_skip(state, s, id, p)) break;
    charts = (*s.doc())->wb->sheet(0).charts.size();
  }
  // 1,000 columns of 1,000 numbers: 1,000 series, no header.
  if (charts != want_charts) state.SkipWithError("wrong number of charts");
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}

void recommendations(benchmark::State& state) {
  run_on_block(state, "insert.chartRecommendations", R"({"range":"A1:ALL1000"})", 0);
}
BENCHMARK(recommendations)->Unit(benchmark::kMillisecond);

void insert_auto(benchmark::State& state) {
  run_on_block(state, "insert.chart", R"({"range":"A1:ALL1000","type":"auto"})", 1);
}
BENCHMARK(insert_auto)->Unit(benchmark::kMillisecond);

void insert_column(benchmark::State& state) {
  run_on_block(state, "insert.chart", R"({"range":"A1:ALL1000"})", 1);
}
BENCHMARK(insert_column)->Unit(benchmark::kMillisecond);

void switch_rows_columns(benchmark::State& state) {
  run_on_block(state, "chart.switchRowColumn", "{}", 1, true);
}
BENCHMARK(switch_rows_columns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
