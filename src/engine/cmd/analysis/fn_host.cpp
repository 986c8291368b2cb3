// The worksheet-function bridge of the analysis tools.
#include "engine/cmd/analysis/fn_host.h"

#include <cmath>
#include <limits>
#include <vector>

#include "functions/lift.h"
#include "functions/registry.h"

namespace quorvane::cmd::analysis {

Value call(std::string_view name, std::span<const Value> args) {
  const FnSpec* spec = registry::lookup(name);
  if (!spec) return Value::error(CellError::Name);
  for (const Value& v : args)
    if (v.is_number() && !std::isfinite(v.as_number())) return Value::error(CellError::Num);
  std::vector<Arg> list;
  list.reserve(args.size());
  for (const Value& v : args) list.push_back(Arg::val(v));
  if (!spec->accepts(list.size())) return Value::error(CellError::Value);
  FnHost host;
  return lift::call_lifted(*spec, list, host);
}

Value callf(std::string_view name, std::initializer_list<double> args) {
  std::vector<Value> values;
  values.reserve(args.size());
  for (double x : args) values.push_back(Value::number(x));
  return call(name, values);
}

double mean(std::span<const double> xs) {
  if (xs.empty()) return std::numeric_limits<double>::quiet_NaN();
  double sum = 0;
  for (double x : xs) sum += x;
  return sum / static_cast<double>(xs.size());
}

double var_s(std::span<const double> xs) {
  if (xs.size() < 2) return std::numeric_limits<double>::quiet_NaN();
  const double m = mean(xs);
  double ss = 0;
  for (double x : xs) ss += (x - m) * (x - m);
  return ss / static_cast<double>(xs.size() - 1);
}

double number_of(const Value& v) { return v.is_number() ? v.as_number() : std::numeric_limits<double>::quiet_NaN(); }

}  // namespace quorvane::cmd::analysis
