// IF, IFS, IFNA, IFERROR, CHOOSE and SWITCH: only the chosen branch is evaluated.
#include <cmath>

#include "calc/eval_ops.h"
#include "calc/evaluator.h"
#include "calc/fn_binding.h"
#include "functions/lift.h"
#include "functions/registry.h"

namespace quorvane::calc {

namespace {

// Evaluates the conditional functions from unevaluated argument expressions, so a single condition
// or index sends just the chosen branch through eval, and a branch that is a reference stays one.
// An array condition in if_ or an array index in choose has no single branch, so there the
// branches are evaluated first and picked per element. if_error evaluates its fallback once caught
// or array_has_caught finds an error to replace.
bool caught(const Value& v, bool na_only) { return v.is_error() && (!na_only || v.as_error() == CellError::NA); }

bool array_has_caught(const Value& v, bool na_only) {
  if (!v.is_array()) return false;
  for (const Value& e : v.as_array().data())
    if (caught(e, na_only)) return true;
  return false;
}

}  // namespace

Ev Evaluator::if_(ExprList args) {
  if (args.empty() || args.size() > 3) return Ev::error(CellError::Value);
  Value cond = one_value(args[0]);
  if (cond.is_array()) {
    Value then_v = args.size() >= 2 ? value(args[1]) : Value::boolean(true);
    Value else_v = args.size() >= 3 ? value(args[2]) : Value::boolean(false);
    // Every element reads both branches here, so a branch element on a circle makes the
    // element circular whichever way its condition goes.
    return zip3(cond, then_v, else_v, [](const Value& c, const Value& t, const Value& f) {
      auto b = c.to_bool();
      if (!b) return Value::error(b.error());
      for (const Value* branch : {&t, &f})
        if (branch->is_error() && branch->as_error() == CellError::Circ) return Value::error(CellError::Circ);
      return *b ? t : f;
    });
  }
  auto b = cond.to_bool();
  if (!b) return Ev::error(b.error());
  // Settles a branch that has no argument before args is indexed: IF(FALSE,1) holds nothing to
  // evaluate for false.
  if (auto unwritten = kernel::unwritten_branch(*b, args)) return std::move(*unwritten);
  return eval(args[kernel::if_branch(*b)]);
}

Ev Evaluator::ifs(ExprList args) {
  if (args.size() < 2 || args.size() % 2 != 0) return Ev::error(CellError::Value);
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    auto b = one_value(args[i]).scalar().to_bool();
    // A failing condition ends the search, even if a later condition would be true.
    if (!b) return Ev::error(b.error());
    if (*b) return eval(args[i + 1]);
  }
  return Ev::error(CellError::NA);
}

Ev Evaluator::if_error(ExprList args, bool na_only) {
  if (args.size() != 2) return Ev::error(CellError::Value);
  Ev first = eval(args[0]);
  if (intersect) first = intersected(std::move(first));
  // Must come before deref, which turns a lambda into #CALC!, an error the fallback would then
  // replace.
  if (first.is_lambda()) return first;
  Value v = first.is_ref() ? deref(first) : first.value();
  if (caught(v, na_only)) return eval(args[1]);
  // Returns first and not v, so a reference with nothing to catch is still a reference for the
  // caller.
  if (!array_has_caught(v, na_only)) return first;
  // One single value stands in for each caught element; the others keep their place and the shape
  // is unchanged.
  Value fallback = value(args[1]).scalar();
  const Array& a = v.as_array();
  std::vector<Value> out;
  out.reserve(a.data().size());
  for (const Value& e : a.data()) out.push_back(caught(e, na_only) ? fallback : e);
  auto arr = Array::create(a.rows(), a.cols(), std::move(out));
  return arr ? Value::array(std::move(*arr)) : Value::error(CellError::Value);
}

Ev Evaluator::choose(ExprList args) {
  if (args.size() < 2) return Ev::error(CellError::Value);
  Value index = one_value(args[0]);
  if (index.is_array()) {
    const FnSpec* spec = binding_of(Form::Choose).spec;
    if (!spec) return Ev::error(CellError::Name);
    std::vector<Arg> built;
    built.push_back(Arg::val(index));
    for (std::size_t i = 1; i < args.size(); ++i) built.push_back(Arg::val(value(args[i])));
    FnCtx ctx(*this);
    return quorvane::call(*spec, built, ctx);
  }
  auto n = index.to_number();
  if (!n) return Ev::error(n.error());
  // NaN becomes 0 so that the range check rejects it; it would pass both comparisons and reach the
  // cast. An index of 2.9 picks the second choice, and 0.5 becomes 0 and gives #VALUE!.
  const double k = std::isnan(*n) ? 0 : std::trunc(*n);
  if (k < 1 || k > static_cast<double>(args.size() - 1)) return Ev::error(CellError::Value);
  return eval(args[static_cast<std::size_t>(k)]);
}

Ev Evaluator::switch_(ExprList args) {
  if (args.size() < 3) return Ev::error(CellError::Value);
  Value subject = one_value(args[0]).scalar();
  if (subject.is_error()) return subject;
  const std::size_t rest = args.size() - 1;
  for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
    Value c = one_value(args[i]).scalar();
    // An error in a case is passed over, unlike one in the subject, which is the result.
    if (c.is_error()) continue;
    // Kinds must agree before comparing, so the text "1" does not match the number 1; an empty
    // value on either side is left to compare.
    const bool same_kind = c.kind() == subject.kind() || c.is_empty() || subject.is_empty();
    if (same_kind && compare(subject, c) == 0) return eval(args[i + 1]);
  }
  // An odd count after the subject means a default is left over: SWITCH(A1,1,"a","b") has three,
  // one pair and "b".
  if (rest % 2 == 1) return eval(args.back());
  return Ev::error(CellError::NA);
}

}  // namespace quorvane::calc
