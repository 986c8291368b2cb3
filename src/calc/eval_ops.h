// The element rules of the formula operators and their broadcasting over arrays.
#pragma once

#include <functional>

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
// Broadcasts arrays against each other; results above max_array_cells give #NUM!.
Value binary_values(BinaryOp op, const Value& a, const Value& b);

using Elem2 = std::function<Value(const Value&, const Value&)>;
using Elem3 = std::function<Value(const Value&, const Value&, const Value&)>;
Value zip2(const Value& a, const Value& b, const Elem2& f);
Value zip3(const Value& a, const Value& b, const Value& c, const Elem3& f);

}  // namespace quorvane::calc
