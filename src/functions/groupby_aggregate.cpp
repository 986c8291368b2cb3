// The aggregations of GROUPBY and PIVOTBY: naming them, and summarising one group's cells.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/num.h"
#include "core/text.h"
#include "functions/calc_kernel.h"
#include "functions/groupby_shared.h"

namespace quorvane::groupby {
namespace {

// Turns the function argument of GROUPBY and PIVOTBY into an AggKind and reduces one group's cells
// to a single value. parse_agg reads the argument, a number through `numbered` or a name through
// `names`, and the kind it returns is what a caller hands to aggregate. That gathers the numbers
// among the cells, stops at the first error unless the kind counts, and applies the formula; the
// variance kinds share squared_deviations and deviation. Nothing is kept between calls.
struct Named {
  std::string_view name;
  AggKind kind;
};

constexpr Named names[] = {
    {"SUM", AggKind::Sum},       {"AVERAGE", AggKind::Average}, {"COUNT", AggKind::Count},
    {"COUNTA", AggKind::CountA}, {"MAX", AggKind::Max},         {"MIN", AggKind::Min},
    {"PRODUCT", AggKind::Product}, {"MEDIAN", AggKind::Median}, {"STDEV", AggKind::Stdev},
    {"STDEV.S", AggKind::Stdev}, {"STDEVP", AggKind::StdevP},   {"STDEV.P", AggKind::StdevP},
    {"VAR", AggKind::Var},       {"VAR.S", AggKind::Var},       {"VARP", AggKind::VarP},
    {"VAR.P", AggKind::VarP},    {"PERCENTOF", AggKind::PercentOf},
};

// SUBTOTAL's numbering: 1 to 11 (and 101 to 111) plus 12 for MEDIAN.
constexpr AggKind numbered[] = {AggKind::Average, AggKind::Count, AggKind::CountA, AggKind::Max,
                                AggKind::Min,     AggKind::Product, AggKind::Stdev, AggKind::StdevP,
                                AggKind::Sum,     AggKind::Var,   AggKind::VarP};

Value number_result(double x) { return kernel::finish_number(x); }

// Sum of squared deviations from the mean, in two passes.
double squared_deviations(const std::vector<double>& xs) {
  // Starting at -0.0 leaves each addend unchanged, where 0.0 + -0.0 would lose the sign. `xs` must
  // not be empty, or the mean divides by zero; the callers test the size first. For 1, 2, 3 the
  // mean is 2 and the result 2.
  double sum = -0.0;
  for (double x : xs) sum += x;
  const double mean = sum / static_cast<double>(xs.size());
  double s = 0;
  for (double x : xs) s += (x - mean) * (x - mean);
  return s;
}

Value deviation(double variance, bool root) {
  // An overflowed sum of squares arrives here as infinity or NaN and becomes #NUM! before the root
  // is taken.
  if (!std::isfinite(variance)) return Value::error(CellError::Num);
  return number_result(root ? std::sqrt(variance) : variance);
}

}  // namespace

Result<AggKind, CellError> parse_agg(const Value& given) {
  const Value v = util::scalar(given);
  switch (v.kind()) {
    case Value::Kind::Number: {
      const auto n = saturating_cast<std::int64_t>(v.as_number());
      // Both ranges share one table: 9 and 109 each reach index 8, Sum.
      if (n >= 1 && n <= 11) return numbered[n - 1];
      if (n >= 101 && n <= 111) return numbered[n - 101];
      if (n == 12) return AggKind::Median;
      return Err{CellError::Value};
    }
    case Value::Kind::Text: {
      std::string s = ascii_upper(trim(v.as_text()));
      // The text is already trimmed and in upper case, so `_xlfn.stdev.s` loses six characters and
      // is looked up as STDEV.S.
      if (s.starts_with("_XLFN.")) {
        s.erase(0, 6);
        if (s.empty()) return Err{CellError::Value};
      }
      for (const Named& n : names) {
        if (n.name == s) return n.kind;
      }
      return Err{CellError::Value};
    }
    case Value::Kind::Error: return Err{v.as_error()};
    default: return Err{CellError::Value};
  }
}

Value aggregate(AggKind kind, std::span<const Value* const> cells, std::span<const Value* const> whole) {
  if (kind == AggKind::PercentOf) {
    // Sums the group first, so an error there is reported before one in the whole. A part of 30 in
    // a whole of 120 gives 0.25; a whole without numbers sums to zero and gives #DIV/0!.
    const Value part = aggregate(AggKind::Sum, cells, {});
    if (!part.is_number()) return part;
    const Value all = aggregate(AggKind::Sum, whole, {});
    if (!all.is_number()) return all;
    if (all.as_number() == 0) return Value::error(CellError::Div0);
    return number_result(part.as_number() / all.as_number());
  }
  if (kind == AggKind::CountA) {
    // Runs ahead of the gathering loop because errors and empty texts count here too; only Empty
    // cells are left out.
    const auto n = std::count_if(cells.begin(), cells.end(), [](const Value* c) { return c->kind() != Value::Kind::Empty; });
    return Value::number(static_cast<double>(n));
  }
  std::vector<double> xs;
  for (const Value* c : cells) {
    // Text, booleans and Empty cells match neither branch and are ignored; COUNT ignores errors as
    // well.
    if (c->kind() == Value::Kind::Number) {
      xs.push_back(c->as_number());
    } else if (c->kind() == Value::Kind::Error && kind != AggKind::Count) {
      return Value::error(c->as_error());
    }
  }
  const auto n = static_cast<double>(xs.size());
  switch (kind) {
    case AggKind::Sum: {
      double s = -0.0;
      for (double x : xs) s += x;
      return number_result(s);
    }
    case AggKind::Average: {
      if (xs.empty()) return Value::error(CellError::Div0);
      double s = -0.0;
      for (double x : xs) s += x;
      return number_result(s / n);
    }
    case AggKind::Count: return Value::number(n);
    case AggKind::Max: return number_result(xs.empty() ? 0.0 : *std::max_element(xs.begin(), xs.end()));
    case AggKind::Min: return number_result(xs.empty() ? 0.0 : *std::min_element(xs.begin(), xs.end()));
    case AggKind::Product: {
      // No numbers give 0, not the 1 the loop would start from.
      if (xs.empty()) return Value::number(0);
      double p = 1;
      for (double x : xs) p *= x;
      return number_result(p);
    }
    case AggKind::Median: {
      if (xs.empty()) return Value::error(CellError::Num);
      std::sort(xs.begin(), xs.end());
      const std::size_t k = xs.size();
      // 1, 2, 3, 10 average indexes 1 and 2 to 2.5; three numbers take index 1.
      return number_result(k % 2 ? xs[k / 2] : (xs[k / 2 - 1] + xs[k / 2]) / 2);
    }
    case AggKind::Stdev:
    case AggKind::Var:
      // One number would divide by n - 1 = 0; the population kinds below accept it and give 0.
      if (xs.size() < 2) return Value::error(CellError::Div0);
      return deviation(squared_deviations(xs) / (n - 1), kind == AggKind::Stdev);
    case AggKind::StdevP:
    case AggKind::VarP:
      if (xs.empty()) return Value::error(CellError::Div0);
      return deviation(squared_deviations(xs) / n, kind == AggKind::StdevP);
    case AggKind::CountA:
    case AggKind::PercentOf: break;
  }
  return Value::error(CellError::Value);
}

}  // namespace quorvane::groupby
