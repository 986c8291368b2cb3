// The calculation kernel: the scalar rules that every path computing a formula shares (the
// evaluator's operators and its streaming SUM, the functions, the wave's quick path), each
// written once so that a fast path cannot drift from the general one.
#pragma once

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/num.h"
#include "core/result.h"
#include "core/value.h"
#include "formula/ast.h"
#include "functions/util.h"

namespace quorvane::kernel {

// ---- Numbers ----

// A computed number as a value: finite with its zero unsigned (core's `finite_result`), else
// #NUM!. Every operator, function and command result made from a double passes through here.
inline Value finish_number(double x) {
  double r;
  return finite_result(x, r) ? Value::number(r) : Value::error(CellError::Num);
}

// The arithmetic coercion of an operand: an array's top-left element, Empty 0, Bool 1/0, text
// trimmed and read as numeric text (1900 dates), else #VALUE!; an error passes.
Result<double, CellError> arith_number(const Value& v);

// "+", "-", "*", "/" and "^" over two numbers: true with the finite result (zero unsigned) in
// `out`; false (out untouched) when the operation gives an error, `number_op_error` says which,
// or when `op` is not arithmetic. Inline: the evaluator's operator chains and the quick path run
// it for every step.
inline bool number_op(BinaryOp op, double x, double y, double& out) {
  double r;
  switch (op) {
    case BinaryOp::Add: r = x + y; break;
    case BinaryOp::Sub: r = x - y; break;
    case BinaryOp::Mul: r = x * y; break;
    case BinaryOp::Div:
      if (y == 0) return false;
      r = x / y;
      break;
    case BinaryOp::Pow:
      if (x == 0 && y <= 0) return false;  // 0^0 and 0 to a negative power are errors
      r = std::pow(x, y);
      break;
    default: return false;
  }
  return finite_result(r, out);
}
// The error an arithmetic operator gives where `number_op` fails: #DIV/0! for a division by zero
// and zero to a negative power, #NUM! for 0^0 and any result that is not finite.
CellError number_op_error(BinaryOp op, double x, double y);

// ---- Comparisons ----

// "=", "<>", "<", ">", "<=" and ">=".
constexpr bool is_comparison(BinaryOp op) {
  switch (op) {
    case BinaryOp::Eq:
    case BinaryOp::Ne:
    case BinaryOp::Lt:
    case BinaryOp::Gt:
    case BinaryOp::Le:
    case BinaryOp::Ge: return true;
    default: return false;
  }
}
// The truth of comparison `op` between two operands in order `o` (core's `compare`).
constexpr bool comparison_holds(BinaryOp op, std::weak_ordering o) {
  switch (op) {
    case BinaryOp::Eq: return o == 0;
    case BinaryOp::Ne: return o != 0;
    case BinaryOp::Lt: return o < 0;
    case BinaryOp::Gt: return o > 0;
    case BinaryOp::Le: return o <= 0;
    default: return o >= 0;
  }
}

// ---- Errors ----

// Of two operands read left to right, the one whose error an operator gives: the left one's
// error first, then the right one's; null when neither is an error. `V` is a `Value` or any
// operand type with `is_error()`.
template <class V>
const V* first_error(const V& left, const V& right) {
  if (left.is_error()) return &left;
  if (right.is_error()) return &right;
  return nullptr;
}

// ---- Joining ("&") ----

// The longest text "&" makes: four times the longest cell text, counted in UTF-8 bytes.
constexpr std::size_t max_join_bytes = 131'068;

// Appends `piece` when the joined text stays within `max_join_bytes`; false (text untouched)
// otherwise. The one length check of "&".
inline bool join_append(std::string& text, std::string_view piece) {
  if (text.size() + piece.size() > max_join_bytes) return false;
  text += piece;
  return true;
}
// Appends a scalar as "&" reads it (a number's general text, TRUE or FALSE, a blank nothing):
// none when appended, else the error "&" gives (an array's top-left error, or #VALUE! when the
// text would be too long), text untouched.
std::optional<CellError> append_text(std::string& text, const Value& v);
// The same for a running join that hands anything unusual to the general rule: false (text
// untouched) for an error or an array, and where the text would be too long.
inline bool join_append(std::string& text, const Value& v) {
  if (v.is_text()) return join_append(text, std::string_view(v.as_text()));  // the commonest, inline
  return !v.is_error() && !v.is_array() && !append_text(text, v);
}

// ---- The operators ----

// A value operator (arithmetic, "&", a comparison) over two scalar operands, as every path
// computes it. The reference operators give #VALUE! here (or an operand's error).
Value binary_scalar(BinaryOp op, const Value& a, const Value& b);

// ---- ROUND ----

// ROUND's digit count: cut toward zero and clamped, so that huge counts stay harmless.
inline std::int32_t round_digits(double digits) {
  return std::clamp(saturating_cast<std::int32_t>(digits), -400, 400);
}
// ROUND of two numbers, half away from zero on the number's 15 significant digits: true with the
// finite result (zero unsigned) in `out`; false when it is not finite (the function's #NUM!).
// Inline: the quick path rounds a running figure at every step.
inline bool round_number(double x, double digits, double& out) {
  return finite_result(util::round_half_away(x, round_digits(digits)), out);
}

// ---- SUM over a range ----

// SUM over a range's cells, met in row order: numbers added; texts, logicals and blanks skipped
// (a range's cells are never read as numbers); the first error met is the result. Errors of
// other kinds (an argument's own) join through `fail`, in the order the caller meets them.
class RangeSum {
 public:
  // Takes one cell's value; false when it is an error, where a walk may stop (the sum is that
  // error or an earlier one whatever follows).
  bool add(const Value& v) {
    if (v.is_number()) {
      total_ += v.as_number();
      return true;
    }
    if (!v.is_error()) return true;
    fail(v.as_error());
    return false;
  }
  // Adds a number that is not a cell's (a function's partial result).
  void add_number(double x) { total_ += x; }
  // Records an error, unless one came first.
  void fail(CellError e) {
    if (!failed_) first_ = e;
    failed_ = true;
  }
  std::optional<CellError> error() const { return failed_ ? std::optional<CellError>(first_) : std::nullopt; }
  // The numbers' sum as added, before `finish_number`.
  double total() const { return total_; }
  Value result() const { return failed_ ? Value::error(first_) : finish_number(total_); }

 private:
  double total_ = 0;
  bool failed_ = false;
  CellError first_ = CellError::Null;
};

// ---- IF ----

// The argument IF takes for a condition that holds (1) or fails (2).
constexpr std::size_t if_branch(bool holds) { return holds ? 1 : 2; }
// IF's result when the branch it takes is not written: the condition's truth value when the call
// ends before it (`IF(A1>0)`, `IF(A1>0,"yes")` when A1>0 fails), 0 when it is left empty
// (`IF(A1>0,,"no")`); none when there is a branch to compute.
inline std::optional<Value> unwritten_branch(bool holds, std::span<const Expr> args) {
  const std::size_t b = if_branch(holds);
  if (b >= args.size()) return Value::boolean(holds);
  if (args[b].kind() == Expr::Kind::Missing) return Value::number(0);
  return std::nullopt;
}

// ---- Positions ----

// ROW() or COLUMN() of a 0-based row or column index: numbered from 1.
constexpr double position_number(std::uint32_t index) { return double(index) + 1; }

}  // namespace quorvane::kernel
