// Speed of the financial searches: IRR's rate solver over long flow lists and YIELD's
// bisection over a long bond.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/date.h"
#include "functions/fn_spec.h"
#include "functions/lift.h"
#include "functions/registry.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

Value call_row(std::string_view name, std::vector<Arg> args) {
  FixedCtx ctx;
  return call(*registry::lookup(name), args, ctx);
}

Arg num(double x) { return Arg::val(Value::number(x)); }

// A loan of 1,000 repaid in equal flows at a known rate, so IRR must give that rate back.
void irr_annuity(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const double rate = 0.0123;
  const double flow = 1000 * rate / (1 - std::pow(1 + rate, -double(n - 1)));
  std::vector<Value> vs{Value::number(-1000)};
  for (std::size_t i = 1; i < n; ++i) vs.push_back(Value::number(flow));
  const Arg flows{Value::array(*Array::create(n, 1, std::move(vs))), true};
  double got = 0;
  for (auto _ : state) {
    Value v = call_row("IRR", {flows});
    got = v.is_number() ? v.as_number() : -1;
    benchmark::DoNotOptimize(got);
  }
  if (std::fabs(got - rate) > 1e-9) state.SkipWithError("wrong rate");
  state.SetItemsProcessed(state.iterations() * std::int64_t(n));
}
BENCHMARK(irr_annuity)->Arg(100)->Arg(100'000);

// YIELD of a bond with many coupons left, priced first at a known yield.
void yield_long_bond(benchmark::State& state) {
  const double settlement = *serial_from_ymd(DateSystem::D1900, 2024, 1, 15);
  const double maturity = *serial_from_ymd(DateSystem::D1900, 2024 + state.range(0), 1, 15);
  const Value pr = call_row("PRICE", {num(settlement), num(maturity), num(0.05), num(0.06), num(100), num(4), num(1)});
  double got = 0;
  for (auto _ : state) {
    Value v = call_row("YIELD", {num(settlement), num(maturity), num(0.05), Arg::val(pr), num(100), num(4), num(1)});
    got = v.is_number() ? v.as_number() : -1;
    benchmark::DoNotOptimize(got);
  }
  if (std::fabs(got - 0.06) > 1e-9) state.SkipWithError("wrong yield");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(yield_long_bond)->Arg(30)->Arg(1000);

}  // namespace
