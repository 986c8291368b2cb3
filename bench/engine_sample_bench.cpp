// Building each sample from scratch: a private session replaying 22 to 56 commands.
#include <benchmark/benchmark.h>

#include "engine/cmd/file/sample/sample.h"

namespace quorvane {
namespace QV_UNITY_ID {

void BM_SampleBuild(benchmark::State& state, const char* name) {
  for (auto _ : state) {
    auto wb = sample::build(name);
    if (!wb) state.SkipWithError("the sample did not build");
    benchmark::DoNotOptimize(wb);
  }
}
BENCHMARK_CAPTURE(BM_SampleBuild, budget, "budget")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SampleBuild, sales, "sales")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SampleBuild, grades, "grades")->Unit(benchmark::kMillisecond);

}  // namespace QV_UNITY_ID
}  // namespace quorvane
