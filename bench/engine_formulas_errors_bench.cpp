// Error checking over a million stored cells: the walk reads stored values only.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

void error_checking(benchmark::State& state) {
  Session s;
  // One cell in a thousand holds an error, so the list stays short and the whole store is walked.
  s.add_document(DocState(bench::million_cells(1000), std::nullopt, "Book1"));
  std::size_t found = 0;
  for (auto _ : state) {
    auto r = bench::run_or_skip(state, s, "formulas.errorChecking", Json::object());
    if (!r) break;
    found = r->get("errors")->as_array()->size();
    benchmark::DoNotOptimize(found);
  }
  if (found != 1000) state.SkipWithError("wrong number of errors");
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(error_checking)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane
