// The command bus's own share of a command: finding every row by its id, and reading a typed
// command's parameters against its rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/bus/command.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

void find_every_command(benchmark::State& state) {
  std::vector<std::string> ids;
  for (const CommandSpec& spec : command_specs()) ids.emplace_back(spec.id);
  std::size_t found = 0;
  for (auto _ : state)
    for (const std::string& id : ids) found += find_command(id) != nullptr;
  benchmark::DoNotOptimize(found);
  if (found != ids.size() * state.iterations()) state.SkipWithError("an id was not found");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
}
BENCHMARK(find_every_command);

void read_border_params(benchmark::State& state) {
  Session s;
  s.prefs.new_sheets = 2;
  s.new_workbook();
  const CommandSpec& spec = *find_command("home.borders");
  const Json params = *parse_json(R"({"preset":"outside","style":"thick","color":"#FF0000","range":"Sheet2!B2:D9,F4"})");
  std::size_t ranges = 0;
  for (auto _ : state) {
    auto p = read_params(s, spec, params);
    if (!p) state.SkipWithError(p.error().text().c_str());
    ranges += p->ranges().size() + p->sheet();
  }
  if (ranges != 3 * static_cast<std::size_t>(state.iterations())) state.SkipWithError("wrong targets");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(read_border_params);

}  // namespace QV_UNITY_ID
}  // namespace quorvane
