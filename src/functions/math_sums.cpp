// SUM, PERCENTOF, SUMSQ, SUMPRODUCT, the paired sums of squares and PRODUCT.
#include "functions/math_specs.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "functions/math_args.h"
#include "functions/util.h"

namespace quorvane::math {
namespace {

using detail::number;

FnResult sum(Args args) {
  auto xs = util::numbers(args);
  if (!xs) return Err{xs.error()};
  double s = 0;
  for (double x : *xs) s += x;
  return number(s);
}

// An error written in place of a set answers itself, the second set's before the first's; an
// error among a set's cells or elements makes the share #NUM!, whichever error it is
// (PERCENTOF({#VALUE!,#N/A},{2,2.3}) is #NUM!, as saved workbooks show).
std::optional<CellError> percentof_error(Args args) {
  for (std::size_t pos : {std::size_t{1}, std::size_t{0}}) {
    const Arg& a = args[pos];
    if (!a.by_ref && a.value.is_error()) return a.value.as_error();
  }
  for (const Arg& a : args) {
    if (a.value.is_error()) return CellError::Num;
    if (!a.value.is_array()) continue;
    for (const Value& v : a.value.as_array().data())
      if (v.is_error()) return CellError::Num;
  }
  return std::nullopt;
}

FnResult percentof(Args args) {
  if (auto e = percentof_error(args)) return Err{*e};
  auto part = util::numbers(args.subspan(0, 1));
  if (!part) return Err{part.error()};
  auto all = util::numbers(args.subspan(1, 1));
  if (!all) return Err{all.error()};
  double a = 0;
  for (double x : *part) a += x;
  double b = 0;
  for (double x : *all) b += x;
  if (b == 0) return Err{CellError::Div0};
  return number(a / b);
}

FnResult sumsq(Args args) {
  auto xs = util::numbers(args);
  if (!xs) return Err{xs.error()};
  double s = 0;
  for (double x : *xs) s += x * x;
  return number(s);
}

FnResult sumproduct(Args args) {
  std::vector<std::shared_ptr<const Array>> arrays;
  arrays.reserve(args.size());
  for (const Arg& a : args) arrays.push_back(util::as_array(a.value));
  // Arrays of different shapes answer with an error held among them before the mismatch
  // (SUMPRODUCT({#NUM!,2},{3,4},{1,2,3}) is #NUM!), met in the walk's own order: position by
  // position in row order, the arguments in turn at each.
  for (const auto& a : arrays) {
    if (a->rows() == arrays[0]->rows() && a->cols() == arrays[0]->cols()) continue;
    std::size_t longest = 0;
    for (const auto& b : arrays) longest = std::max(longest, b->data().size());
    for (std::size_t i = 0; i < longest; ++i)
      for (const auto& b : arrays)
        if (i < b->data().size() && b->data()[i].is_error()) return Err{b->data()[i].as_error()};
    return Err{CellError::Value};
  }
  const std::size_t cells = arrays[0]->data().size();
  double total = 0;
  for (std::size_t i = 0; i < cells; ++i) {
    double factor = 1;
    for (std::size_t j = 0; j < arrays.size(); ++j) {
      const Value& e = arrays[j]->data()[i];
      switch (e.kind()) {
        case Value::Kind::Number: factor *= e.as_number(); break;
        case Value::Kind::Text:
          if (!args[j].value.is_array()) return Err{CellError::Value};
          factor = 0;
          break;
        case Value::Kind::Error: return Err{e.as_error()};
        default: factor = 0; break;
      }
    }
    total += factor;
  }
  if (!std::isfinite(total)) return Err{CellError::Num};
  return number(total);
}

double sumx2my2(double x, double y) { return x * x - y * y; }
double sumx2py2(double x, double y) { return x * x + y * y; }
double sumxmy2(double x, double y) { return (x - y) * (x - y); }

// The two arrays pair up element by element in row-major order, whatever their shapes.
template <double (*Term)(double, double)>
FnResult pair_sum(Args args) {
  const auto a = util::as_array(args[0].value);
  const auto b = util::as_array(args[1].value);
  if (a->data().size() != b->data().size()) return Err{CellError::NA};
  double total = 0;
  bool any = false;
  for (std::size_t i = 0; i < a->data().size(); ++i) {
    const Value& x = a->data()[i];
    const Value& y = b->data()[i];
    if (x.is_error()) return Err{x.as_error()};
    if (y.is_error()) return Err{y.as_error()};
    if (x.is_number() && y.is_number()) {
      total += Term(x.as_number(), y.as_number());
      any = true;
    }
  }
  if (!any) return Err{CellError::Div0};
  if (!std::isfinite(total)) return Err{CellError::Num};
  return number(total);
}

FnResult product(Args args) {
  auto xs = util::numbers(args);
  if (!xs) return Err{xs.error()};
  if (xs->empty()) return number(0);
  double p = 1;
  for (double x : *xs) p *= x;
  return number(p);
}

constexpr auto M = Category::MathTrig;

constexpr FnSpec rows[] = {
    // name        min max       lift       cat impl                           signature, description
    {"SUM",        1,  variadic, lift_none, M, finished<sum>,                  "SUM(number1, [number2], ...)", "Adds all the numbers in the arguments."},
    {"PERCENTOF",  2,  2,        lift_none, M, finished<percentof>,            "PERCENTOF(data_subset, data_all)", "The sum of a subset as a fraction of the sum of all the values."},
    {"SUMSQ",      1,  variadic, lift_none, M, finished<sumsq>,                "SUMSQ(number1, [number2], ...)", "Adds the squares of the numbers."},
    {"SUMPRODUCT", 1,  variadic, lift_none, M, finished<sumproduct>,           "SUMPRODUCT(array1, [array2], ...)", "Multiplies matching elements of equally sized arrays and adds the products."},
    {"SUMX2MY2",   2,  2,        lift_none, M, finished<pair_sum<sumx2my2>>,   "SUMX2MY2(array_x, array_y)", "Sums the differences of squares of matching elements."},
    {"SUMX2PY2",   2,  2,        lift_none, M, finished<pair_sum<sumx2py2>>,   "SUMX2PY2(array_x, array_y)", "Sums the sums of squares of matching elements."},
    {"SUMXMY2",    2,  2,        lift_none, M, finished<pair_sum<sumxmy2>>,    "SUMXMY2(array_x, array_y)", "Sums the squared differences of matching elements."},
    {"PRODUCT",    1,  variadic, lift_none, M, finished<product>,              "PRODUCT(number1, [number2], ...)", "Multiplies all the numbers in the arguments."},
};

}  // namespace

std::span<const FnSpec> sums_specs() { return rows; }

}  // namespace quorvane::math
