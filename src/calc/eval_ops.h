// The element rules of the formula operators and their broadcasting over arrays.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/value.h"
#include "formula/ast.h"

namespace quorvane::calc {

// A finite number, negative zero made 0; NaN and infinities give #NUM!.
Value finish_number(double x);
// The arithmetic coercion: an array's top-left element, Empty 0, Bool 1/0, text trimmed and
// read as numeric text (1900 dates), else #VALUE!; an error passes.
Result<double, CellError> arith_number(const Value& v);
// "-", "+" and "%" over a value, element by element over arrays.
Value map_unary(const Value& v, UnaryOp op);
// ":", "," and the space: operators that combine references rather than values.
bool is_reference_op(BinaryOp op);
Value binary_scalar(BinaryOp op, const Value& a, const Value& b);
// The arithmetic operators on two numbers: true with the result in `out` when it is a finite
// number, as binary_scalar would give it; false (out untouched) when the operator is not
// arithmetic or the result is an error.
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
    default: return false;  // powers and the other operators take the general rules
  }
  if (!std::isfinite(r)) return false;
  out = r == 0 ? 0.0 : r;  // drops the sign of -0
  return true;
}
// Broadcasts arrays against each other; results above max_array_cells give #NUM!.
Value binary_values(BinaryOp op, const Value& a, const Value& b);
// "&" onto a running text, as binary_scalar would join it: true with `v` appended; false (text
// untouched) when `v` is an error or an array or the result would be too long, where the general
// rules give the answer.
bool concat_append(std::string& text, const Value& v);
bool concat_append(std::string& text, std::string_view piece);

using Elem2 = std::function<Value(const Value&, const Value&)>;
using Elem3 = std::function<Value(const Value&, const Value&, const Value&)>;
Value zip2(const Value& a, const Value& b, const Elem2& f);
Value zip3(const Value& a, const Value& b, const Value& c, const Elem3& f);

}  // namespace quorvane::calc
