// A stored script of 100,000 steps against the same steps sent one after another: playing a
// script should cost what its steps cost.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr int script_steps = 100'000;

// Step i: a value into a cell of a 1,000-row block, so that the sheet stays small and every step
// is an ordinary edit with its undo step and journal entry.
Json cell_step(int i) {
  const std::string cell = std::string(1, static_cast<char>('A' + i / 1000 % 26)) + std::to_string(i % 1000 + 1);
  return Json(JsonObject{{"cell", Json(cell)}, {"input", Json(std::to_string(i))}});
}

void steps_sent_directly(benchmark::State& state) {
  for (auto _ : state) {
    Session s;
    s.new_workbook();
    for (int i = 0; i < script_steps; ++i)
      if (!s.execute("cell.set", cell_step(i))) state.SkipWithError("a step failed");
    benchmark::DoNotOptimize(s.journal.size());
  }
  state.SetItemsProcessed(state.iterations() * script_steps);
}
BENCHMARK(steps_sent_directly)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same steps stored as one script in the workbook (the store is saved first, untimed) and
// played by one command.
void steps_played_from_a_script(benchmark::State& state) {
  JsonArray steps;
  steps.reserve(script_steps);
  for (int i = 0; i < script_steps; ++i)
    steps.push_back(Json(JsonObject{{"command", Json("cell.set")}, {"params", cell_step(i)}}));
  const Json script(JsonObject{{"name", Json("s")}, {"commands", Json(std::move(steps))}});
  for (auto _ : state) {
    state.PauseTiming();
    Session s;
    s.new_workbook();
    if (!s.execute("automate.newScript", script)) state.SkipWithError("the script was not stored");
    state.ResumeTiming();
    auto ran = s.execute("automate.runScript", Json(JsonObject{{"name", Json("s")}}));
    if (!ran || ran->get("ran")->dump() != std::to_string(script_steps)) state.SkipWithError("the script did not run");
    benchmark::DoNotOptimize(s.journal.size());
  }
  state.SetItemsProcessed(state.iterations() * script_steps);
}
BENCHMARK(steps_played_from_a_script)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace QV_UNITY_ID
}  // namespace quorvane
