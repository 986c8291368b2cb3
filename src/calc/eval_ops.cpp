// Broadcasting of the formula operators over arrays, and the unary operators.
#include "calc/eval_ops.h"

#include <cmath>
#include <string>
#include <vector>

#include "calc/evaluator.h"
#include "core/text.h"
#include "core/typed_input.h"
#include "core/work_budget.h"

namespace quorvane::calc {

namespace {

struct Shape {
  std::size_t rows = 1;
  std::size_t cols = 1;
};

Shape shape_of(const Value& v) {
  if (!v.is_array()) return {};
  return {v.as_array().rows(), v.as_array().cols()};
}

// Operand element at (r, c): size 1 repeats, outside gives #N/A.
Value elem(const Value& v, std::size_t r, std::size_t c) {
  if (!v.is_array()) return v;
  return v.as_array().get_broadcast(r, c);
}

template <class F>
Value broadcast(std::initializer_list<const Value*> ops, F&& f) {
  Shape s;
  for (const Value* v : ops) {
    Shape o = shape_of(*v);
    s.rows = std::max(s.rows, o.rows);
    s.cols = std::max(s.cols, o.cols);
  }
  // Both factors are at most the size of an existing array, so the product cannot overflow.
  if (std::uint64_t(s.rows) * s.cols > max_array_cells) return Value::error(CellError::Num);
  // The result's size is the input's choice: the memory budget is asked before the room is taken.
  if (!memory_budget::allow(std::uint64_t(s.rows) * s.cols * sizeof(Value))) return Value::error(CellError::Calc);
  std::vector<Value> out;
  out.reserve(s.rows * s.cols);
  for (std::size_t r = 0; r < s.rows; ++r)
    for (std::size_t c = 0; c < s.cols; ++c) out.push_back(f(r, c));
  auto arr = Array::create(s.rows, s.cols, std::move(out));
  if (!arr) return Value::error(CellError::Value);
  return Value::array(std::move(*arr));
}

}  // namespace

bool is_reference_op(BinaryOp op) {
  return op == BinaryOp::Range || op == BinaryOp::Union || op == BinaryOp::Intersect;
}

namespace {

Value unary_scalar(const Value& v, UnaryOp op) {
  // A unary plus changes nothing: =+A1 shows TRUE, a text or an error just as A1 holds it.
  if (op == UnaryOp::Pos || v.is_error()) return v;
  auto n = kernel::arith_number(v);
  if (!n) return Value::error(n.error());
  double x = *n;
  if (op == UnaryOp::Neg) x = -x;
  if (op == UnaryOp::Percent) x /= 100;
  return kernel::finish_number(x);
}

}  // namespace

Value map_unary(const Value& v, UnaryOp op) {
  if (!v.is_array()) return unary_scalar(v, op);
  const Array& a = v.as_array();
  std::vector<Value> out;
  out.reserve(a.data().size());
  for (const Value& e : a.data()) out.push_back(unary_scalar(e, op));
  auto arr = Array::create(a.rows(), a.cols(), std::move(out));
  return arr ? Value::array(std::move(*arr)) : Value::error(CellError::Value);
}

Value binary_values(BinaryOp op, const Value& a, const Value& b) {
  if (is_reference_op(op)) return kernel::binary_scalar(op, a, b);
  if (!a.is_array() && !b.is_array()) return kernel::binary_scalar(op, a, b);
  return broadcast({&a, &b},
                   [&](std::size_t r, std::size_t c) { return kernel::binary_scalar(op, elem(a, r, c), elem(b, r, c)); });
}

Value zip2(const Value& a, const Value& b, const Elem2& f) {
  if (!a.is_array() && !b.is_array()) return f(a, b);
  return broadcast({&a, &b}, [&](std::size_t r, std::size_t c) { return f(elem(a, r, c), elem(b, r, c)); });
}

Value zip3(const Value& a, const Value& b, const Value& c, const Elem3& f) {
  if (!a.is_array() && !b.is_array() && !c.is_array()) return f(a, b, c);
  return broadcast({&a, &b, &c},
                   [&](std::size_t r, std::size_t k) { return f(elem(a, r, k), elem(b, r, k), elem(c, r, k)); });
}

}  // namespace quorvane::calc
