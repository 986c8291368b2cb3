// Ink at its largest: a 20,000-point stroke stored as an ink shape, and its recognition as a
// shape, each through its command.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine_fixture.h"
#include "json/json.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

// A closed loop round a 400 x 300 box, so recognition checks every corner.
Json loop_points() {
  constexpr int count = 20000;
  JsonArray points(count);
  for (int i = 0; i < count; ++i) {
    const double a = 2 * 3.141592653589793 * i / (count - 1);
    points[static_cast<std::size_t>(i)] = Json(JsonArray{Json(300.0 + 200.0 * std::cos(a)), Json(200.0 + 150.0 * std::sin(a))});
  }
  JsonObject params;
  params.set("points", Json(std::move(points)));
  return Json(std::move(params));
}

void BM_Stroke20000Points(benchmark::State& state) {
  const Json params = loop_points();
  for (auto _ : state) {
    state.PauseTiming();
    Session s;
    s.new_workbook();
    state.ResumeTiming();
    if (!bench::run_or_skip(state, s, "draw.stroke", params)) break;
  }
}
BENCHMARK(BM_Stroke20000Points)->Unit(benchmark::kMillisecond);

void BM_InkToShape20000Points(benchmark::State& state) {
  const Json params = loop_points();
  for (auto _ : state) {
    state.PauseTiming();
    Session s;
    s.new_workbook();
    (void)s.execute("draw.stroke", params);
    state.ResumeTiming();
    if (!bench::run_or_skip(state, s, "draw.inkToShape", Json::object())) break;
  }
}
BENCHMARK(BM_InkToShape20000Points)->Unit(benchmark::kMillisecond);

}  // namespace
