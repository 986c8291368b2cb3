// The calculation kernel's rules that are not small enough to sit inline in its header.
#include "functions/calc_kernel.h"

#include "core/typed_input.h"

namespace quorvane::kernel {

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

CellError number_op_error(BinaryOp op, double x, double y) {
  if (op == BinaryOp::Div && y == 0) return CellError::Div0;
  if (op == BinaryOp::Pow && x == 0 && y < 0) return CellError::Div0;
  return CellError::Num;
}

std::optional<CellError> append_text(std::string& text, const Value& v) {
  // A text is appended as it stands, without the copy `to_text` makes.
  if (v.is_text()) {
    if (!join_append(text, std::string_view(v.as_text()))) return CellError::Value;
    return std::nullopt;
  }
  auto t = v.to_text();
  if (!t) return t.error();
  if (!join_append(text, std::string_view(*t))) return CellError::Value;
  return std::nullopt;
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
      double r;
      if (number_op(op, *x, *y, r)) return Value::number(r);
      return Value::error(number_op_error(op, *x, *y));
    }
    default: break;
  }
  if (const Value* e = first_error(a, b)) return *e;
  if (op == BinaryOp::Concat) {
    std::string out;
    auto failed = append_text(out, a);
    if (!failed) failed = append_text(out, b);
    if (failed) return Value::error(*failed);
    return Value::text(std::move(out));
  }
  if (is_comparison(op)) return Value::boolean(comparison_holds(op, compare(a, b)));
  return Value::error(CellError::Value);
}

}  // namespace quorvane::kernel
