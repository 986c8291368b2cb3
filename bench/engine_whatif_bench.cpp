// What-if trials: a two-variable data table of 300 x 300 over a three-formula chain, on a sheet
// with few or many formulas that no input reaches (the time per trial run must not grow with
// them), and the cost of making the trial (copying the calculation state and the workbook).
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/bus/command.h"
#include "engine_fixture.h"
#include "engine/whatif/trial.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr int side = 300;

void must(Session& s, std::string_view id, const std::string& params) {
  auto r = s.execute(id, *parse_json(params));
  if (!r) throw std::runtime_error(r.error().text());
}

// A1 and A2 the inputs, B1:B3 the chain, the corner D5 reading B3, 1..300 along the top and
// down the side; `unrelated` formulas =Y*2 in Z1 down, reading constants in Y.
void build(Session& s, int unrelated) {
  s.new_workbook();
  must(s, "range.setValues", R"({"range":"A1","values":[[1],[2]]})");
  must(s, "range.setValues", R"({"range":"B1","values":[["=A1+A2"],["=B1*2"],["=B2+1"]]})");
  std::string top = "[[\"=B3\"";
  for (int i = 1; i <= side; ++i) top += "," + std::to_string(i);
  must(s, "range.setValues", R"({"range":"D5","values":)" + top + "]]}");
  std::string down = "[";
  for (int i = 1; i <= side; ++i) down += (i > 1 ? ",[" : "[") + std::to_string(i) + "]";
  must(s, "range.setValues", R"({"range":"D6","values":)" + down + "]}");
  std::string ys = "[";
  std::string zs = "[";
  for (int i = 1; i <= unrelated; ++i) {
    ys += (i > 1 ? ",[" : "[") + std::to_string(i) + "]";
    zs += (i > 1 ? ",[\"=Y" : "[\"=Y") + std::to_string(i) + "*2\"]";
  }
  must(s, "range.setValues", R"({"range":"Y1","values":)" + ys + "]}");
  must(s, "range.setValues", R"({"range":"Z1","values":)" + zs + "]}");
}

void two_variable_table(benchmark::State& state) {
  Session s;
  build(s, static_cast<int>(state.range(0)));
  const WorkbookSnapshot original = (*s.doc())->wb;
  const Json params = *parse_json(R"({"range":"D5:KR305","rowInput":"A1","columnInput":"A2"})");
  for (auto _ : state) {
    bench::restore(state, s, original, bench::Calc::Rebuilt);
    auto r = s.execute("data.dataTable", params);
    if (!r || *r->get("cells")->as_u64() != side * side) {
      state.SkipWithError(r ? "wrong size" : r.error().text().c_str());
      return;
    }
  }
  // The last body cell: (300 + 300) * 2 + 1.
  if (s.documents[0].wb->sheet(0).value(304, 303).as_number() != 1201) state.SkipWithError("wrong result");
  // Seconds per trial run.
  state.counters["per_run"] = benchmark::Counter(double(state.iterations()) * side * side,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(two_variable_table)->Arg(10)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One trial run with two inputs and one output, alone.
void trial_run(benchmark::State& state) {
  Session s;
  build(s, static_cast<int>(state.range(0)));
  whatif::Trial trial(**s.doc());
  whatif::TrialInput in[2] = {{0, CellRef{0, 0}, Value()}, {0, CellRef{1, 0}, Value()}};
  const whatif::TrialOutput out{0, CellRef{4, 3}};
  std::vector<Value> shown;
  double x = 0;
  for (auto _ : state) {
    in[0].value = Value::number(x);
    in[1].value = Value::number(x + 1);
    trial.run(in, {&out, 1}, shown);
    x += 1;
  }
  if (shown[0].as_number() != ((x - 1) + x) * 2 + 1) state.SkipWithError("wrong result");
}
BENCHMARK(trial_run)->Arg(10)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// Making the trial: the calculation state copied whole, the workbook handle copied.
void trial_new(benchmark::State& state) {
  Session s;
  build(s, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    whatif::Trial trial(**s.doc());
    benchmark::DoNotOptimize(trial.base());
  }
}
BENCHMARK(trial_new)->Arg(10)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvane
