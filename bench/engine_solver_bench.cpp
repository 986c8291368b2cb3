// The Solver on sheet models: a transport-style linear program (200 variables, 300 rows) by the
// simplex method, and a smooth 50-variable model by the nonlinear method at the default budget.
// The counters report the evaluations each solve made.
#include <benchmark/benchmark.h>

#include <string>

#include "core/cell_ref.h"
#include "engine_fixture.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

void put(Session& s, CellRef at, const std::string& input) {
  JsonObject o;
  o.set("cell", Json(at.a1()));
  o.set("input", Json(input));
  (void)s.execute("cell.set", Json(std::move(o)));
}

std::string a1(std::uint32_t row, std::uint32_t col) { return CellRef{row, col}.a1(); }

// 20 sources × 10 destinations in B2:K21, costs in M2:V21, capacities in X2:AG21 and minimum
// shipments in AI2:AO11; supply sums in AQ2:AQ21 against AR2:AR21, demand sums in B23:K23
// against B24:K24; the total cost in B26. Rows: 20 supply + 10 demand + 200 capacity + 70
// minimum = 300.
void transport_sheet(Session& s) {
  for (std::uint32_t i = 0; i < 20; ++i) {
    for (std::uint32_t j = 0; j < 10; ++j) {
      put(s, CellRef{1 + i, 1 + j}, "0");
      put(s, CellRef{1 + i, 12 + j}, std::to_string(3 + (i * 7 + j * 11) % 17));
      put(s, CellRef{1 + i, 23 + j}, std::to_string(20 + (i * 3 + j * 5) % 13));
      if (i < 10 && j < 7) put(s, CellRef{1 + i, 34 + j}, std::to_string((i + j) % 3));
    }
    put(s, CellRef{1 + i, 42}, "=SUM(" + a1(1 + i, 1) + ":" + a1(1 + i, 10) + ")");
    put(s, CellRef{1 + i, 43}, std::to_string(60 + (i * 13) % 40));
  }
  for (std::uint32_t j = 0; j < 10; ++j) {
    put(s, CellRef{22, 1 + j}, "=SUM(" + a1(1, 1 + j) + ":" + a1(20, 1 + j) + ")");
    put(s, CellRef{23, 1 + j}, std::to_string(80 + (j * 17) % 50));
  }
  put(s, CellRef{25, 1}, "=SUMPRODUCT(B2:K21,M2:V21)");
}

void solver_transport_simplex(benchmark::State& state) {
  Session s;
  s.new_workbook();
  transport_sheet(s);
  const Json params = *parse_json(R"({"objective":"B26","goal":"min","variables":"B2:K21","method":"simplex",
    "constraints":["AQ2:AQ21 <= AR2:AR21","B23:K23 >= B24:K24","B2:K21 <= X2:AG21","B2:H11 >= AI2:AO11"],
    "keep":false,"saveModel":false})");
  double evaluations = 0;
  for (auto _ : state) {
    auto r = s.execute("data.solver", params);
    if (!r || *r->get("status")->as_string() != "optimal") {
      state.SkipWithError(r ? r->dump().c_str() : r.error().text().c_str());
      return;
    }
    evaluations = *r->get("evaluations")->as_f64();
  }
  state.counters["evaluations"] = evaluations;
}
BENCHMARK(solver_transport_simplex)->Unit(benchmark::kMillisecond);

// Σ (x_i - t_i)² over B1:B50 against targets in C1:C50, with SUM(x) <= 40 and a weighted sum
// of at least 30.
void solver_smooth_grg(benchmark::State& state) {
  Session s;
  s.new_workbook();
  for (std::uint32_t i = 0; i < 50; ++i) {
    put(s, CellRef{i, 1}, "0");
    put(s, CellRef{i, 2}, std::to_string(1 + (i * 7) % 5));
    put(s, CellRef{i, 3}, std::to_string(1 + i % 3));
  }
  put(s, CellRef{0, 5}, "=SUMXMY2(B1:B50,C1:C50)");
  put(s, CellRef{1, 5}, "=SUM(B1:B50)");
  put(s, CellRef{2, 5}, "=SUMPRODUCT(B1:B50,D1:D50)");
  const Json params = *parse_json(R"({"objective":"F1","goal":"min","variables":"B1:B50",
    "constraints":["F2 <= 40","F3 >= 30"],"keep":false,"saveModel":false})");
  double evaluations = 0;
  for (auto _ : state) {
    auto r = bench::run_or_skip(state, s, "data.solver", params);
    if (!r) return;
    evaluations = *r->get("evaluations")->as_f64();
    state.SetLabel(*r->get("status")->as_string());
  }
  state.counters["evaluations"] = evaluations;
}
BENCHMARK(solver_smooth_grg)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace QV_UNITY_ID
}  // namespace quorvane
