// Throughput of SUM, AVERAGE, STDEV.S and PERCENTILE over a column of 1,000,000 numbers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "functions/fn_spec.h"
#include "functions/lift.h"
#include "functions/registry.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

// Feeds one shared random sample both to the registry functions and to plain loops that compute
// the expected values. Each benchmark builds its argument column and its expected value while
// calling run, so that work is done before timing begins. run then repeats the call with the same
// arguments and compares the last result within the tolerance it was given.
constexpr std::size_t count = 1'000'000;

// The static is filled on the first call and reused afterwards, so the column and the reference
// results see the same numbers.
const std::vector<double>& sample() {
  static const std::vector<double> xs = [] {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> dist(-1000.0, 1000.0);
    std::vector<double> v(count);
    for (double& x : v) x = dist(rng);
    return v;
  }();
  return xs;
}

// The numbers as one referenced column, the way a range argument arrives.
Arg column() {
  std::vector<Value> cells;
  cells.reserve(count);
  for (double x : sample()) cells.push_back(Value::number(x));
  return Arg{Value::array(*Array::create(count, 1, std::move(cells))), true};
}

// Reference results, computed the plain way.
double slow_sum() {
  double s = 0;
  for (double x : sample()) s += x;
  return s;
}

double slow_stdev() {
  const double m = slow_sum() / count;
  double s = 0;
  for (double x : sample()) s += (x - m) * (x - m);
  // Divides by count - 1, the sample form that STDEV.S uses.
  return std::sqrt(s / (count - 1));
}

// Interpolates between the two sorted values around position h. For p = 0.37, h is 369,999.63, so
// the result lies 0.63 of the way from v[369999] to v[370000]. p must be below 1, because at 1 the
// index b + 1 would be past the end.
double slow_percentile(double p) {
  std::vector<double> v = sample();
  std::sort(v.begin(), v.end());
  const double h = p * (count - 1);
  const auto b = static_cast<std::size_t>(h);
  return v[b] + (h - b) * (v[b + 1] - v[b]);
}

void run(benchmark::State& state, std::string_view name, std::vector<Arg> args, double want, double tolerance) {
  const FnSpec* spec = registry::lookup(name);
  if (!spec) {
    state.SkipWithError("no such function");
    // SkipWithError does not leave the function, so the return is what keeps the null spec from
    // being dereferenced below.
    return;
  }
  FixedCtx ctx;
  Value got;
  for (auto _ : state) {
    got = call(*spec, args, ctx);
    benchmark::DoNotOptimize(got);
  }
  // The tolerance is relative for large expected values and absolute once they fall below 1, so a
  // mean close to 0 is not held to an impossibly small margin.
  if (!got.is_number() || std::fabs(got.as_number() - want) > tolerance * std::max(1.0, std::fabs(want))) {
    state.SkipWithError("wrong result");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

void sum(benchmark::State& state) { run(state, "SUM", {column()}, slow_sum(), 1e-9); }
void average(benchmark::State& state) { run(state, "AVERAGE", {column()}, slow_sum() / count, 1e-9); }
void stdev_s(benchmark::State& state) { run(state, "STDEV.S", {column()}, slow_stdev(), 1e-12); }
void percentile(benchmark::State& state) {
  // With a tolerance of 0 the result must equal the reference exactly, down to the rounding of the
  // interpolation.
  run(state, "PERCENTILE", {column(), Arg::val(Value::number(0.37))}, slow_percentile(0.37), 0);
}

BENCHMARK(sum)->Unit(benchmark::kMillisecond);
BENCHMARK(average)->Unit(benchmark::kMillisecond);
BENCHMARK(stdev_s)->Unit(benchmark::kMillisecond);
BENCHMARK(percentile)->Unit(benchmark::kMillisecond);

}  // namespace
