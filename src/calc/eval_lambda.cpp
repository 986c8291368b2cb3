// LET, LAMBDA, ISOMITTED and the higher-order functions MAP, REDUCE, SCAN, MAKEARRAY, BYROW, BYCOL.
#include <algorithm>
#include <cmath>

#include "calc/eval_ops.h"
#include "calc/evaluator.h"
#include "calc/fn_binding.h"
#include "core/text.h"
#include "core/work_budget.h"

namespace quorvane::calc {

namespace {

// The pointer returned reaches into the expression itself, so it is good only while that
// expression lives; null means the expression is something other than a bare name.
const std::string* plain_name(const Expr& e) {
  const auto* n = e.as<Expr::Name>();
  return n ? &n->name : nullptr;
}

// A parameter of LAMBDA: a plain name, or an optional one written in brackets ("[b]"), which the
// parser reads as a column of no table.
const std::string* param_name(const Expr& e) {
  if (const std::string* n = plain_name(e)) return n;
  const auto* s = e.as<Expr::StructRef>();
  if (!s || !s->ref) return nullptr;
  const StructRef& r = *s->ref;
  // A real table reference must not pass for a parameter: a table name, an item, a span of columns
  // or an empty column name each rules it out.
  if (!r.table.empty() || !r.items.empty() || !r.first_column || r.last_column || r.first_column->empty())
    return nullptr;
  return &*r.first_column;
}

// Wraps a single value as a 1×1 array, so that callers can ask for rows, columns and elements
// without a separate case for scalars.
Value as_array_value(Value v) {
  if (v.is_array()) return v;
  return Value::array(Array::scalar(std::move(v)));
}

// One cell of a higher-order result: an array contributes its top-left element.
Value reduce_cell(Value v) { return v.is_array() ? v.scalar() : v; }

Value make_array(std::size_t rows, std::size_t cols, std::vector<Value> data) {
  auto arr = Array::create(rows, cols, std::move(data));
  return arr ? Value::array(std::move(*arr)) : Value::error(CellError::Value);
}

// Restores the scope list's length however the form returns.
struct ScopeMark {
  Scope& scope;
  std::size_t len;
  ~ScopeMark() { scope.resize(len); }
};

}  // namespace

Ev Evaluator::let(ExprList args) {
  // Name and value pairs plus the final expression make an odd count: LET(x,1,x) has 3 arguments
  // and passes, while 4 arguments leave a name without a value or a missing result.
  if (args.size() < 3 || args.size() % 2 == 0) return Ev::error(CellError::Value);
  // The mark is destroyed after the return value is built, so the final expression still sees the
  // names, and an early error return drops those bound so far.
  ScopeMark mark{scopes, scopes.size()};
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const std::string* n = plain_name(args[i]);
    if (!n) return Ev::error(CellError::Value);
    // Evaluated before its own name is added: a value can use the names bound earlier in the same
    // LET but not itself. An error here is bound like any other value and does not end the call.
    Ev bound = eval(args[i + 1]);
    scopes.emplace_back(*n, std::move(bound));
  }
  return eval(args.back());
}

Ev Evaluator::lambda(ExprList args) {
  if (args.empty()) return Ev::error(CellError::Value);
  auto l = std::make_shared<Lambda>();
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    const std::string* n = param_name(args[i]);
    if (!n) return Ev::error(CellError::Value);
    std::string_view p = *n;
    while (!p.empty() && p.front() == '[') p.remove_prefix(1);
    while (!p.empty() && p.back() == ']') p.remove_suffix(1);
    l->params.emplace_back(p);
  }
  // A copy of the names visible now, which is what the body will see when called, wherever that
  // happens. A LAMBDA being bound by LET does not find its own name here, since LET adds the name
  // afterwards.
  l->captured = scopes;
  l->body = std::make_shared<const Expr>(args.back());
  l->row_offset = row_offset;
  l->col_offset = col_offset;
  return Ev::lambda(std::move(l));
}

Ev Evaluator::isomitted(ExprList args) {
  if (args.empty()) return Value::boolean(false);
  const std::string* n = plain_name(args[0]);
  if (!n) return Value::boolean(false);
  // Searched from the end so that the innermost binding of a name decides. Omitted arguments are
  // bound to an empty value by apply_lambda; a name bound to a reference is not omitted, even if
  // the cell is blank.
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
    if (iequals_ascii(it->first, *n)) return Value::boolean(it->second.is_value() && it->second.value().is_empty());
  return Value::boolean(false);
}

LambdaPtr Evaluator::lambda_arg(const Expr& e) {
  Ev v = eval(e);
  if (v.is_lambda()) return v.lambda();
  // A function's own name stands for a LAMBDA that calls it, unless the name means something
  // else here (a defined name, a LET or LAMBDA name).
  const std::string* n = plain_name(e);
  if (n && v.is_value() && v.value().is_error() && v.value().as_error() == CellError::Name) return eta(*n);
  return nullptr;
}

// Turns a function's name into a LAMBDA with as many parameters as the caller will pass: for SUM
// and an arity of 2 the body is SUM(p0,p1). A LAMBDA written out, or null, comes back unchanged,
// so callers test for null and check the parameter count afterwards.
LambdaPtr Evaluator::fitted(const LambdaPtr& fn, std::size_t arity) {
  if (!fn || fn->eta.empty()) return fn;
  auto l = std::make_shared<Lambda>();
  std::vector<Expr> args;
  args.reserve(arity);
  for (std::size_t i = 0; i < arity; ++i) {
    // Parameter names no formula can write, so they never meet a name of the function's own.
    std::string p = "\x01" + std::to_string(i);
    // The argument copies the name before the parameter list takes it by move; both must hold the
    // same text for the body to find its value.
    args.push_back(Expr::name(p));
    l->params.push_back(std::move(p));
  }
  Expr call = Expr::func(fn->eta, std::move(args));
  // Must happen before the call is moved into the body, which is const from then on.
  if (fn->eta_binding) bind(*call.as<Expr::Func>(), *fn->eta_binding);
  l->body = std::make_shared<const Expr>(std::move(call));
  return l;
}

Ev Evaluator::apply_lambda(const Lambda& given, ExprList args) {
  LambdaPtr fit;
  if (!given.eta.empty()) fit = fitted(std::make_shared<Lambda>(given), args.size());
  const Lambda& l = fit ? *fit : given;
  // Too many arguments are refused, too few are not: LAMBDA(a,[b],…) called with 5 binds a to 5
  // and b to an empty value, which ISOMITTED(b) reports as TRUE.
  if (args.size() > l.params.size()) return Ev::error(CellError::Value);
  Scope bindings;
  bindings.reserve(l.params.size());
  for (std::size_t i = 0; i < l.params.size(); ++i) {
    // Arguments are evaluated here, while the caller's names are still in scope;
    // call_lambda_values replaces them.
    if (i < args.size() && args[i].kind() != Expr::Kind::Missing) bindings.emplace_back(l.params[i], eval(args[i]));
    else bindings.emplace_back(l.params[i], Ev(Value()));
  }
  return call_lambda_values(l, std::move(bindings));
}

// Runs the body with the captured names followed by the parameters, in place of the caller's
// names. The scope list and both offsets belong to the evaluator, so they are put back before
// returning; nested calls rely on this.
Ev Evaluator::call_lambda_values(const Lambda& l, Scope bindings) {
  Scope saved = std::move(scopes);
  scopes = l.captured;
  for (auto& b : bindings) scopes.push_back(std::move(b));
  const std::int32_t rows = row_offset, cols = col_offset;
  row_offset = l.row_offset;
  col_offset = l.col_offset;
  Ev out = eval(*l.body);
  row_offset = rows;
  col_offset = cols;
  scopes = std::move(saved);
  return out;
}

Ev Evaluator::map(ExprList args) {
  if (args.size() < 2) return Ev::error(CellError::Value);
  LambdaPtr fn = fitted(lambda_arg(args.back()), args.size() - 1);
  if (!fn) return Ev::error(CellError::Value);
  std::vector<Value> arrays;
  std::size_t rows = 1, cols = 1;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    // Only the last argument is a function: another one among the arrays (more functions than
    // arrays) refuses the call.
    Ev given = eval(args[i]);
    if (given.is_lambda()) return Ev::error(CellError::Value);
    arrays.push_back(as_array_value(deref(std::move(given))));
    // The result spans the largest row and column counts: a 3×1 and a 1×2 array give 3×2, each
    // repeating along its side of size 1. With 3×1 and 2×1 the second array has no third row, and
    // the function gets #N/A there.
    rows = std::max(rows, arrays.back().as_array().rows());
    cols = std::max(cols, arrays.back().as_array().cols());
  }
  if (std::uint64_t(rows) * cols > max_array_cells) return Ev::error(CellError::Num);
  // Arrays beyond the function's parameters are not passed to it, though their sizes have already
  // counted towards the shape of the result.
  const std::size_t pairs = std::min(fn->params.size(), arrays.size());
  // The result's size is the input's choice: the memory budget is asked before the room is taken.
  if (!memory_budget::allow(std::uint64_t(rows) * cols * sizeof(Value))) return Ev::error(CellError::Calc);
  std::vector<Value> out;
  out.reserve(rows * cols);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) {
      Scope bindings;
      for (std::size_t k = 0; k < pairs; ++k)
        bindings.emplace_back(fn->params[k], Ev(arrays[k].as_array().get_broadcast(r, c)));
      out.push_back(reduce_cell(deref(call_lambda_values(*fn, std::move(bindings)))));
    }
  return make_array(rows, cols, std::move(out));
}

Ev Evaluator::reduce(ExprList args, bool scan) {
  if (args.size() != 3) return Ev::error(CellError::Value);
  Value acc = value(args[0]);
  Value arr = as_array_value(value(args[1]));
  LambdaPtr fn = fitted(lambda_arg(args[2]), 2);
  if (!fn || fn->params.size() != 2) return Ev::error(CellError::Value);
  const Array& a = arr.as_array();
  std::vector<Value> steps;
  if (scan) steps.reserve(a.data().size());
  // Elements are taken row by row. An error does not stop the loop; it is handed to the next call
  // as the accumulator, and the function may deal with it.
  for (const Value& e : a.data()) {
    Scope bindings;
    bindings.emplace_back(fn->params[0], Ev(acc));
    bindings.emplace_back(fn->params[1], Ev(e));
    acc = deref(call_lambda_values(*fn, std::move(bindings)));
    // SCAN records one element per step, but the accumulator goes on whole, even when it is an
    // array. Over {1,2,3} from 0 with a+b the steps are 1, 3, 6; REDUCE returns only the 6.
    if (scan) steps.push_back(acc.scalar());
  }
  if (!scan) return acc;
  return make_array(a.rows(), a.cols(), std::move(steps));
}

Ev Evaluator::makearray(ExprList args) {
  if (args.size() != 3) return Ev::error(CellError::Value);
  auto r = arg_num(args, 0, 0);
  if (!r) return Ev::error(r.error());
  auto c = arg_num(args, 1, 0);
  if (!c) return Ev::error(c.error());
  // Counts of rows and columns are whole numbers: 2.3 is refused, not cut to 2.
  const double rows = *r, cols = *c;
  if (rows != std::trunc(rows) || cols != std::trunc(cols)) return Ev::error(CellError::Value);
  if (!(rows >= 1) || !(cols >= 1)) return Ev::error(CellError::Value);
  // Compared as doubles before the casts below, so an infinite or huge count is refused here and
  // never reaches a conversion it would not fit.
  if (rows * cols > static_cast<double>(max_array_cells)) return Ev::error(CellError::Value);
  LambdaPtr fn = fitted(lambda_arg(args[2]), 2);
  if (!fn || fn->params.size() != 2) return Ev::error(CellError::Value);
  const auto nr = static_cast<std::size_t>(rows), nc = static_cast<std::size_t>(cols);
  if (!memory_budget::allow(std::uint64_t(nr) * nc * sizeof(Value))) return Ev::error(CellError::Calc);
  std::vector<Value> out;
  out.reserve(nr * nc);
  for (std::size_t i = 0; i < nr; ++i)
    for (std::size_t j = 0; j < nc; ++j) {
      Scope bindings;
      // The function receives positions counted from 1, row first and then column.
      bindings.emplace_back(fn->params[0], Ev(Value::number(double(i + 1))));
      bindings.emplace_back(fn->params[1], Ev(Value::number(double(j + 1))));
      out.push_back(reduce_cell(deref(call_lambda_values(*fn, std::move(bindings)))));
    }
  return make_array(nr, nc, std::move(out));
}

Ev Evaluator::by_line(ExprList args, bool by_col) {
  if (args.size() != 2) return Ev::error(CellError::Value);
  Value arr = as_array_value(value(args[0]));
  LambdaPtr fn = fitted(lambda_arg(args[1]), 1);
  if (!fn || fn->params.empty()) return Ev::error(CellError::Value);
  const Array& a = arr.as_array();
  const std::size_t lines = by_col ? a.cols() : a.rows();
  std::vector<Value> out;
  out.reserve(lines);
  for (std::size_t k = 0; k < lines; ++k) {
    std::vector<Value> line;
    const std::size_t len = by_col ? a.rows() : a.cols();
    for (std::size_t m = 0; m < len; ++m) line.push_back(by_col ? a.at(m, k) : a.at(k, m));
    // Each line keeps its direction: a column is passed as a column and a row as a row, so ROWS
    // and COLUMNS inside the function give the true shape.
    Value part = Value::array(by_col ? Array::column(std::move(line)) : Array::row(std::move(line)));
    Scope bindings;
    bindings.emplace_back(fn->params[0], Ev(std::move(part)));
    out.push_back(reduce_cell(deref(call_lambda_values(*fn, std::move(bindings)))));
  }
  // One result per line, laid across the direction of the lines: for a 2×3 input BYROW gives 2×1
  // and BYCOL gives 1×3.
  return by_col ? make_array(1, lines, std::move(out)) : make_array(lines, 1, std::move(out));
}

}  // namespace quorvane::calc
