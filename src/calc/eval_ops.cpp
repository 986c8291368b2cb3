// Operator element rules and broadcasting of the formula operators.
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

// Four times the longest cell text, counted in UTF-8 bytes.
constexpr std::size_t max_concat_bytes = 131'068;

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

Value finish_number(double x) {
  if (!std::isfinite(x)) return Value::error(CellError::Num);
  if (x == 0) x = 0;  // drops the sign of -0
  return Value::number(x);
}

Result<double, CellError> arith_number(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Empty: return 0.0;
    case Value::Kind::Number: return v.as_number();
    case Value::Kind::Bool: return v.as_bool() ? 1.0 : 0.0;
    case Value::Kind::Error: return Err{v.as_error()};
    case Value::Kind::Array: {
      const Array& a = v.as_array();
      if (a.data().empty()) return 0.0;
      return arith_number(a.data().front().is_array() ? Value::error(CellError::Value) : a.data().front());
    }
    case Value::Kind::Text: {
      auto n = formula_number_text(v.as_text());
      if (!n) return Err{CellError::Value};
      return *n;
    }
  }
  return Err{CellError::Value};
}

namespace {

Value unary_scalar(const Value& v, UnaryOp op) {
  // A unary plus changes nothing: =+A1 shows TRUE, a text or an error just as A1 holds it.
  if (op == UnaryOp::Pos || v.is_error()) return v;
  auto n = arith_number(v);
  if (!n) return Value::error(n.error());
  double x = *n;
  if (op == UnaryOp::Neg) x = -x;
  if (op == UnaryOp::Percent) x /= 100;
  return finish_number(x);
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

Value binary_scalar(BinaryOp op, const Value& a, const Value& b) {
  switch (op) {
    case BinaryOp::Add:
    case BinaryOp::Sub:
    case BinaryOp::Mul:
    case BinaryOp::Div:
    case BinaryOp::Pow: {
      // The left operand is read as a number before the right one is looked at, so a text that
      // is not a number on the left wins over an error on the right: "Liz"+(1/0) is #VALUE!.
      auto x = arith_number(a);
      if (!x) return Value::error(x.error());
      auto y = arith_number(b);
      if (!y) return Value::error(y.error());
      switch (op) {
        case BinaryOp::Add: return finish_number(*x + *y);
        case BinaryOp::Sub: return finish_number(*x - *y);
        case BinaryOp::Mul: return finish_number(*x * *y);
        case BinaryOp::Div:
          if (*y == 0) return Value::error(CellError::Div0);
          return finish_number(*x / *y);
        default:
          if (*x == 0 && *y == 0) return Value::error(CellError::Num);
          if (*x == 0 && *y < 0) return Value::error(CellError::Div0);
          return finish_number(std::pow(*x, *y));
      }
    }
    default: break;
  }
  if (a.is_error()) return a;
  if (b.is_error()) return b;
  switch (op) {
    case BinaryOp::Concat: {
      auto s = a.to_text();
      if (!s) return Value::error(s.error());
      auto t = b.to_text();
      if (!t) return Value::error(t.error());
      if (s->size() + t->size() > max_concat_bytes) return Value::error(CellError::Value);
      std::string out = std::move(*s);
      out += *t;
      return Value::text(std::move(out));
    }
    case BinaryOp::Eq:
    case BinaryOp::Ne:
    case BinaryOp::Lt:
    case BinaryOp::Gt:
    case BinaryOp::Le:
    case BinaryOp::Ge: {
      auto o = compare(a, b);
      bool r = false;
      switch (op) {
        case BinaryOp::Eq: r = o == 0; break;
        case BinaryOp::Ne: r = o != 0; break;
        case BinaryOp::Lt: r = o < 0; break;
        case BinaryOp::Gt: r = o > 0; break;
        case BinaryOp::Le: r = o <= 0; break;
        default: r = o >= 0; break;
      }
      return Value::boolean(r);
    }
    default: return Value::error(CellError::Value);
  }
}

bool concat_append(std::string& text, std::string_view piece) {
  if (text.size() + piece.size() > max_concat_bytes) return false;
  text += piece;
  return true;
}

bool concat_append(std::string& text, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Error:
    case Value::Kind::Array: return false;
    case Value::Kind::Text: return concat_append(text, std::string_view(v.as_text()));
    default: {
      auto t = v.to_text();
      return t && concat_append(text, std::string_view(*t));
    }
  }
}

Value binary_values(BinaryOp op, const Value& a, const Value& b) {
  if (is_reference_op(op)) return binary_scalar(op, a, b);
  if (!a.is_array() && !b.is_array()) return binary_scalar(op, a, b);
  return broadcast({&a, &b}, [&](std::size_t r, std::size_t c) { return binary_scalar(op, elem(a, r, c), elem(b, r, c)); });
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
