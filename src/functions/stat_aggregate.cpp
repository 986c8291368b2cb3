// SUBTOTAL and AGGREGATE statistics over collected values, sharing the worksheet functions' routines.
#include "functions/stat_aggregate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "functions/stat_kernels.h"
#include "functions/util.h"

namespace quorvane::stat {
namespace {

// What one pass over the values leaves behind. The list feeds the numeric kernels, while the tally
// is a double because statistic 3 returns it as is. For 3, "x", TRUE and an empty cell the list is
// {3} and the tally 3, so statistic 2 gives 1 and statistic 3 gives 3.
struct Collected {
  std::vector<double> numbers;
  double non_empty = 0;
};

// One pass over the values, arrays walked row by row; the first error ends it.
Result<Collected, CellError> collect(std::span<const Value> values) {
  Collected c;
  // Returns an error to stop the walk and nullopt to go on. An Empty falls to the default branch
  // and changes neither the list nor the tally.
  auto take = [&c](const Value& v) -> std::optional<CellError> {
    switch (v.kind()) {
      case Value::Kind::Number:
        c.numbers.push_back(v.as_number());
        c.non_empty += 1;
        break;
      case Value::Kind::Text:
      case Value::Kind::Bool: c.non_empty += 1; break;
      case Value::Kind::Error: return v.as_error();
      default: break;
    }
    return std::nullopt;
  };
  for (const Value& v : values) {
    if (v.is_array()) {
      for (const Value& e : v.as_array().data()) {
        if (auto err = take(e)) return Err{*err};
      }
    } else if (auto err = take(v)) {
      return Err{*err};
    }
  }
  return c;
}

// The caller picks n − 1 for a sample or n for a population, and checks the size first so that the
// divisor is at least 1.
double dispersion(const std::vector<double>& xs, double divisor) { return devsq(xs) / divisor; }

}  // namespace

Result<double, CellError> aggregate_impl(std::uint32_t number, std::span<const Value> values,
                                         const std::optional<Value>& k) {
  // 109 becomes 9, for example; 112 is left alone and ends in the default branch as #VALUE!.
  if (number >= 101 && number <= 111) number -= 100;
  // Collecting comes before the checks on k and on the number, so an error among the values wins
  // over a missing k or an unknown statistic.
  auto collected = collect(values);
  if (!collected) return Err{collected.error()};
  // Not const, because kth and the percentiles sort the list in place. It is this call's own copy,
  // so the caller's values keep their order.
  std::vector<double>& xs = collected->numbers;
  double kv = 0;
  if (number >= 14 && number <= 19) {
    if (!k) return Err{CellError::Value};
    auto read = k->to_number();
    if (!read) return Err{read.error()};
    kv = *read;
  }
  const auto n = static_cast<double>(xs.size());
  switch (number) {
    case 1:
      if (xs.empty()) return Err{CellError::Div0};
      return sum(xs) / n;
    case 2: return n;
    case 3: return collected->non_empty;
    // An empty list must be caught here, since max_element would return the end iterator, which
    // cannot be dereferenced.
    case 4: return xs.empty() ? 0.0 : *std::max_element(xs.begin(), xs.end());
    case 5: return xs.empty() ? 0.0 : *std::min_element(xs.begin(), xs.end());
    case 6: {
      // Without this check an empty list would give the starting factor 1.
      if (xs.empty()) return 0.0;
      double p = 1;
      for (double x : xs) p *= x;
      return p;
    }
    case 7:
      if (xs.size() < 2) return Err{CellError::Div0};
      return std::sqrt(dispersion(xs, n - 1));
    case 8:
      if (xs.empty()) return Err{CellError::Div0};
      return std::sqrt(dispersion(xs, n));
    case 9: return sum(xs);
    case 10:
      if (xs.size() < 2) return Err{CellError::Div0};
      return dispersion(xs, n - 1);
    case 11:
      if (xs.empty()) return Err{CellError::Div0};
      return dispersion(xs, n);
    case 12: return median(xs);
    case 13: {
      const auto m = modes(xs);
      if (m.empty()) return Err{CellError::NA};
      return m.front();
    }
    case 14: return kth(xs, kv, From::Largest);
    case 15: return kth(xs, kv, From::Smallest);
    case 16: return percentile_inc(xs, kv);
    case 17: {
      // The fraction is dropped before the range check: 2.9 becomes quartile 2, the percentile at
      // 0.5. The negated test also refuses NaN.
      const double q = std::trunc(kv);
      if (!(q >= 0 && q <= 4)) return Err{CellError::Num};
      return percentile_inc(xs, q * 0.25);
    }
    case 18: return percentile_exc(xs, kv);
    case 19: {
      const double q = std::trunc(kv);
      // Quartiles 0 and 4 would mean percentiles 0 and 1, which the exclusive method does not
      // have.
      if (!(q >= 1 && q <= 3)) return Err{CellError::Num};
      return percentile_exc(xs, q * 0.25);
    }
    default: return Err{CellError::Value};
  }
}

namespace {

Value finish(Result<double, CellError> r) {
  if (!r) return util::finish(r.error());
  return util::finish(Value::number(*r));
}

}  // namespace

Value aggregate_values(std::uint32_t number, std::span<const Value> values) {
  return finish(aggregate_impl(number, values, std::nullopt));
}

Value aggregate_values_k(std::uint32_t number, std::span<const Value> values, const Value& k) {
  return finish(aggregate_impl(number, values, k));
}

}  // namespace quorvane::stat
