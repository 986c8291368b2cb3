// The worksheet-function bridge of the analysis tools.
#include "engine/cmd/analysis/fn_host.h"

#include <array>
#include <cmath>
#include <limits>

#include "core/assert.h"
#include "functions/lift.h"
#include "functions/registry.h"

namespace quorvane::cmd::analysis {
namespace {

// In the order of Fn.
constexpr std::array<std::string_view, fn_count> fn_names = {
    "T.DIST.RT", "T.DIST.2T", "T.INV", "T.INV.2T", "F.DIST", "F.DIST.RT", "F.INV", "F.INV.RT",
};

// The most arguments a tool passes (F.DIST: x, two degrees of freedom, cumulative).
constexpr std::size_t max_args = 4;

}  // namespace

std::string_view fn_name(Fn f) { return fn_names[static_cast<std::size_t>(f)]; }

const FnSpec* bound(Fn f) {
  // The registry never changes once built, so its rows stay where they are for the program's life.
  static const std::array<const FnSpec*, fn_count> rows = [] {
    std::array<const FnSpec*, fn_count> out{};
    for (std::size_t i = 0; i < fn_count; ++i) out[i] = registry::lookup(fn_names[i]);
    return out;
  }();
  return rows[static_cast<std::size_t>(f)];
}

Value call(const FnSpec* spec, std::span<const Value> args) {
  if (!spec) return Value::error(CellError::Name);
  for (const Value& v : args)
    if (v.is_number() && !std::isfinite(v.as_number())) return Value::error(CellError::Num);
  QV_ASSERT(args.size() <= max_args, "an analysis tool passes at most four arguments");
  std::array<Arg, max_args> list;
  for (std::size_t i = 0; i < args.size(); ++i) list[i] = Arg::val(args[i]);
  FnHost host;
  return quorvane::call(*spec, std::span<const Arg>(list.data(), args.size()), host);
}

Value call(Fn f, std::span<const Value> args) { return call(bound(f), args); }

Value callf(Fn f, std::initializer_list<double> args) {
  std::array<Value, max_args> values;
  QV_ASSERT(args.size() <= max_args, "an analysis tool passes at most four arguments");
  std::size_t i = 0;
  for (double x : args) values[i++] = Value::number(x);
  return call(f, std::span<const Value>(values.data(), args.size()));
}

double number_of(const Value& v) { return v.is_number() ? v.as_number() : std::numeric_limits<double>::quiet_NaN(); }

double number_of(const stat::NumResult& r) { return r ? *r : std::numeric_limits<double>::quiet_NaN(); }

}  // namespace quorvane::cmd::analysis
