// Small helpers shared by the math and statistics families: reading several numbers at once.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"
#include "functions/util.h"

namespace quorvane::detail {

inline bool pos_is_bool(Args args, std::size_t pos) { return pos < args.size() && args[pos].value.scalar().is_bool(); }

// Positions 0 … N−1 read with util::num in order; the first failure is the result.
template <std::size_t N>
Result<std::array<double, N>, CellError> nums(Args args) {
  std::array<double, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    auto v = util::num(args, i);
    if (!v) return Err{v.error()};
    out[i] = *v;
  }
  return out;
}

// A number for the functions that refuse booleans outright (MROUND, GCD, LCM, SERIESSUM and the
// error functions): a boolean gives #VALUE! wherever it comes from, a blank argument typed
// between commas gives #N/A, an empty cell reads as 0, text goes through the typed-input number
// rule. An array stands for its top-left element.
inline Result<double, CellError> strict_value(const Value& given, bool by_ref) {
  const Value v = given.scalar();
  if (v.is_bool()) return Err{CellError::Value};
  if (v.is_empty() && !by_ref && !given.is_array()) return Err{CellError::NA};
  return v.to_number();
}

// strict_value of position pos; a position beyond the list gives #VALUE!.
inline Result<double, CellError> strict_num(Args args, std::size_t pos) {
  if (pos >= args.size()) return Err{CellError::Value};
  return strict_value(args[pos].value, args[pos].by_ref);
}

// Positions 0 … N−1 read with strict_num in order; the first failure is the result.
template <std::size_t N>
Result<std::array<double, N>, CellError> strict_nums(Args args) {
  std::array<double, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    auto v = strict_num(args, i);
    if (!v) return Err{v.error()};
    out[i] = *v;
  }
  return out;
}

// over_nums for the functions of the old analysis add-in, which refuse a truth value
// (typed or from a cell) with #VALUE! where the others read 1 or 0.
template <std::size_t N, FnResult (*Body)(const std::array<double, N>&)>
Value over_nums_no_bool(Args args, Ctx&) {
  std::array<double, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    if (pos_is_bool(args, i)) return util::finish(CellError::Value);
    auto v = util::num(args, i);
    if (!v) return util::finish(v.error());
    out[i] = *v;
  }
  return util::finish(Body(out));
}

inline FnResult number(double x) { return Value::number(x); }

// x rounded to 15 significant digits: the decimal form the rounding rules work on.
inline double sig15(double x) { return util::to_sig_digits(x, 15); }

// A row implementation from a body over the first N numbers; the body gets them as an array.
template <std::size_t N, FnResult (*Body)(const std::array<double, N>&)>
Value over_nums(Args args, Ctx&) {
  auto v = nums<N>(args);
  if (!v) return util::finish(v.error());
  return util::finish(Body(*v));
}

// over_nums with the arguments read by strict_nums.
template <std::size_t N, FnResult (*Body)(const std::array<double, N>&)>
Value over_strict_nums(Args args, Ctx&) {
  auto v = strict_nums<N>(args);
  if (!v) return util::finish(v.error());
  return util::finish(Body(*v));
}

// A row implementation from a plain function of one number (non-finite results become #NUM!).
template <double (*F)(double)>
Value unary(Args args, Ctx&) {
  auto x = util::num(args, 0);
  if (!x) return util::finish(x.error());
  return util::finish(Value::number(F(*x)));
}

}  // namespace quorvane::detail
