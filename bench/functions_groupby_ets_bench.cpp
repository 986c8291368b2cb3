// Speed of the grouped summaries over 100,000 data rows and of fitting the smoothing model to
// long series, called the way the evaluator calls them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "functions/fn_spec.h"
#include "functions/groupby_shared.h"
#include "functions/lift.h"
#include "functions/registry.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

// Times grouping, pivoting and forecasting on generated columns, with the expected answer known
// from the way the data was made. The data is built first, call_row then runs a function
// description inside the timed loop, and the last result is checked afterwards. Callers hand over
// the description itself, so finding a function by name is not part of the measured time. The
// grouped checks rely on whole-number amounts, the forecast check on a formula that can be
// evaluated one step past the series.
Value call_row(const FnSpec& row, std::vector<Arg> args) {
  FixedCtx ctx;
  return call(row, args, ctx);
}

Arg column(std::vector<Value> vs) {
  // Read before the call, because the order in which arguments are evaluated is not fixed and a
  // move made first could leave vs empty.
  const std::size_t rows = vs.size();
  return Arg{Value::array(*Array::create(rows, 1, std::move(vs))), true};
}

// Region keys ("r0" ... ), product keys and amounts from a fixed seed, with the expected sum.
struct Sales {
  Arg region, product, amount;
  double total = 0;
};

// The amounts are whole numbers from 0 to 999, so 100,000 of them add up to less than 100 million,
// which a double holds exactly. The total therefore does not depend on the order of adding, and
// the benchmarks can compare it with ==.
Sales make_sales(std::size_t rows, std::size_t regions, std::size_t products) {
  std::mt19937_64 rng(17);
  std::vector<Value> r, p, a;
  Sales s;
  for (std::size_t i = 0; i < rows; ++i) {
    r.push_back(Value::text("r" + std::to_string(rng() % regions)));
    p.push_back(Value::text("p" + std::to_string(rng() % products)));
    const auto x = static_cast<double>(rng() % 1000);
    a.push_back(Value::number(x));
    s.total += x;
  }
  s.region = column(std::move(r));
  s.product = column(std::move(p));
  s.amount = column(std::move(a));
  return s;
}

void groupby_sum(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  const Sales s = make_sales(rows, 1000, 50);
  const Arg sum = Arg::val(Value::text("SUM"));
  Value got;
  for (auto _ : state) {
    got = call_row(groupby::groupby_row, {s.region, s.amount, sum});
    benchmark::DoNotOptimize(got);
  }
  // 1,000 regions and a total row make 1,001 rows, with the grand total in the last one. This
  // needs every region to occur at least once; 100,000 rows give about 100 per region, while a
  // much smaller row count would leave some out and fail the check.
  const bool ok = got.is_array() && got.as_array().rows() == 1001 &&
                  got.as_array().at(1000, 1) == Value::number(s.total);
  if (!ok) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}
BENCHMARK(groupby_sum)->Arg(100'000)->Unit(benchmark::kMillisecond);

void pivotby_sum(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  const Sales s = make_sales(rows, 1000, 50);
  const Arg sum = Arg::val(Value::text("SUM"));
  Value got;
  for (auto _ : state) {
    got = call_row(groupby::pivotby_row, {s.region, s.product, s.amount, sum});
    benchmark::DoNotOptimize(got);
  }
  // The pivot adds a heading row and a total row to 1,000 regions, giving 1,002, and a label
  // column and a total column to 50 products, giving 52. The grand total sits in the bottom right
  // corner, at (1001, 51).
  const bool ok = got.is_array() && got.as_array().rows() == 1002 && got.as_array().cols() == 52 &&
                  got.as_array().at(1001, 51) == Value::number(s.total);
  if (!ok) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}
BENCHMARK(pivotby_sum)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A seasonal series of daily points; the forecast one step ahead must stay near the pattern.
void forecast_ets(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Value> ys, xs;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    // A slow rise of 0.01 a day under a wave of height 10 that repeats every 7 points.
    ys.push_back(Value::number(100 + 0.01 * t + 10 * std::sin(2 * M_PI * t / 7)));
    xs.push_back(Value::number(40000 + t));
  }
  const Arg y = column(std::move(ys));
  const Arg x = column(std::move(xs));
  const Arg target = Arg::val(Value::number(40000 + static_cast<double>(n)));
  const FnSpec* row = registry::lookup("FORECAST.ETS");
  Value got;
  for (auto _ : state) {
    got = call_row(*row, {target, y, x});
    benchmark::DoNotOptimize(got);
  }
  const double t = static_cast<double>(n);
  // The same formula at the first point after the series. For n = 1,000 it gives 100 + 10 - 7.82,
  // about 102.18, so a forecast that followed the trend alone, near 110, would miss the tolerance
  // of 1.
  const double want = 100 + 0.01 * t + 10 * std::sin(2 * M_PI * t / 7);
  if (!got.is_number() || std::fabs(got.as_number() - want) > 1) state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(forecast_ets)->Arg(1'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace
