// The formula operators broadcast over arrays; their element rules are the calculation kernel's
// (functions/calc_kernel.h).
#pragma once

#include <functional>

#include "core/result.h"
#include "core/value.h"
#include "formula/ast.h"
#include "functions/calc_kernel.h"

namespace quorvane::calc {

// "-", "+" and "%" over a value, element by element over arrays.
Value map_unary(const Value& v, UnaryOp op);
// ":", "," and the space: operators that combine references rather than values.
bool is_reference_op(BinaryOp op);
// Broadcasts arrays against each other; results above max_array_cells give #NUM!.
Value binary_values(BinaryOp op, const Value& a, const Value& b);
using Elem2 = std::function<Value(const Value&, const Value&)>;
using Elem3 = std::function<Value(const Value&, const Value&, const Value&)>;
Value zip2(const Value& a, const Value& b, const Elem2& f);
Value zip3(const Value& a, const Value& b, const Value& c, const Elem3& f);

}  // namespace quorvane::calc
