// XLOOKUP's reference path: a match in a single-area reference returns a reference.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "calc/evaluator.h"
#include "calc/fn_binding.h"
#include "functions/lift.h"
#include "functions/registry.h"

namespace quorvane::calc {

// Answers XLOOKUP with a reference into the return range when the lookup and return arguments are
// each a single area. xlookup compares their shapes, has XMATCH find the position, and shifts the
// return area by it; shapes it cannot handle go to the ordinary builtin call with the original
// arguments. Several lookup values go to xlookup_each, which runs XMATCH over all of them and
// reads one cell per position, so it yields values instead of a reference.
Ev Evaluator::xlookup(ExprList args) {
  if (args.size() < 3 || args.size() > 6) return builtin(Form::XLookup, args);
  Ev look = eval(args[1]);
  Ev ret = eval(args[2]);
  static const FnSpec* const xmatch = registry::lookup("XMATCH");
  if (!look.is_ref() || !ret.is_ref() || look.areas().size() != 1 || ret.areas().size() != 1 || !xmatch)
    return builtin(Form::XLookup, args);
  Ev sought = eval(args[0]);
  // An empty cell given by reference still looks for 0; only an omitted value is a blank.
  const bool sought_by_ref = sought.is_ref();
  Value needle = deref(std::move(sought));
  const Area L = look.areas()[0], R = ret.areas()[0];
  // The lengths must agree because a position in L is used directly as a position in R: A2:A10
  // pairs with C2:E10, nine rows each. A single-cell lookup area is neither vertical nor
  // horizontal and takes the builtin call.
  const bool vertical = L.cols() == 1 && L.rows() > 1 && R.rows() == L.rows();
  const bool horizontal = L.rows() == 1 && L.cols() > 1 && R.cols() == L.cols();
  if (!vertical && !horizontal) return builtin(Form::XLookup, args);
  // Several lookup values: each is looked up in the reference and answered from the return
  // line's cell, so whole columns on sheets of different extents still pair row for row.
  if (needle.is_array()) {
    // Each lookup value fills one element of the result, so a return area more than one cell wide
    // across the search direction cannot be answered here.
    if ((vertical && R.cols() != 1) || (horizontal && R.rows() != 1)) return builtin(Form::XLookup, args);
    return xlookup_each(args, needle, L, R, vertical);
  }
  std::vector<Arg> built;
  built.push_back(Arg{needle, sought_by_ref});
  built.push_back(to_arg(Ev::ref(L), true));
  // XMATCH has no if-not-found argument, so args[3] is passed over. A search mode given without a
  // match mode needs the 0 in front of it to stay in fourth place.
  if (is_given(args, 5)) {
    built.push_back(Arg::val(is_given(args, 4) ? deref(eval(args[4])) : Value::number(0)));
    built.push_back(Arg::val(deref(eval(args[5]))));
  } else if (is_given(args, 4)) {
    built.push_back(Arg::val(deref(eval(args[4]))));
  }
  if (built.size() > max_call_args || !xmatch->accepts(built.size())) return Ev::error(CellError::Value);
  FnCtx ctx(*this);
  Value found = lift::call_lifted(*xmatch, built, ctx);
  if (found.is_number()) {
    const double p = found.as_number();
    if (std::isnan(p) || p < 1) return Ev::error(CellError::Value);
    // Positions count from 1: position 3 gives offset 2, the third row or column of R. Capping
    // before the cast keeps the double within what 32 bits can hold.
    const auto offset = static_cast<std::uint32_t>(std::trunc(std::min(p, 4294967295.0)) - 1);
    if (vertical) return Ev::ref(Area{R.first_row + offset, R.first_col, R.first_row + offset, R.last_col, R.sheet});
    return Ev::ref(Area{R.first_row, R.first_col + offset, R.last_row, R.first_col + offset, R.sheet});
  }
  if (found.is_error()) {
    // The if-not-found argument is evaluated only on #N/A, and its result is returned as it is, so
    // it may itself be a reference. Other errors pass through.
    if (found.as_error() == CellError::NA && is_given(args, 3)) return eval(args[3]);
    return found;
  }
  return Ev::error(CellError::Value);
}

// Relies on the caller having checked that L and R are equally long lines, since positions are
// applied to R without another check.
Ev Evaluator::xlookup_each(ExprList args, const Value& needles, const Area& L, const Area& R, bool vertical) {
  static const FnSpec* const xmatch = registry::lookup("XMATCH");
  std::vector<Arg> built;
  built.push_back(Arg::val(needles));
  built.push_back(to_arg(Ev::ref(L), true));
  if (is_given(args, 5)) {
    built.push_back(Arg::val(is_given(args, 4) ? deref(eval(args[4])) : Value::number(0)));
    built.push_back(Arg::val(deref(eval(args[5]))));
  } else if (is_given(args, 4)) {
    built.push_back(Arg::val(deref(eval(args[4]))));
  }
  if (!xmatch || built.size() > max_call_args || !xmatch->accepts(built.size())) return Ev::error(CellError::Value);
  FnCtx ctx(*this);
  const Value found = lift::call_lifted(*xmatch, built, ctx);
  // A one-element array of lookup values runs XMATCH once and gives a single value.
  const bool single = !found.is_array();
  // Views the elements of found without copying, so found must stay alive and unchanged through
  // the loop.
  const std::span<const Value> positions = single ? std::span<const Value>(&found, 1) : found.as_array().data();
  std::optional<Value> fallback;
  std::vector<Value> out;
  out.reserve(positions.size());
  for (const Value& p : positions) {
    if (p.is_number() && p.as_number() >= 1) {
      const auto offset = static_cast<std::uint32_t>(std::trunc(std::min(p.as_number(), 4294967295.0)) - 1);
      Value v = vertical ? host.cell_value(R.sheet, R.first_row + offset, R.first_col)
                         : host.cell_value(R.sheet, R.first_row, R.first_col + offset);
      // A matched but empty return cell becomes 0 in the result.
      out.push_back(v.is_empty() ? Value::number(0) : std::move(v));
    } else if (p.is_error() && p.as_error() == CellError::NA && is_given(args, 3)) {
      // Evaluated at the first #N/A and then reused, so the argument runs at most once however
      // many values are missing. Each element holds one value, hence the reduction to a scalar.
      if (!fallback) fallback = deref(eval(args[3])).scalar();
      out.push_back(*fallback);
    } else {
      out.push_back(p.is_error() ? p : Value::error(CellError::Value));
    }
  }
  if (single) return std::move(out.front());
  // The result takes the rows and columns of XMATCH's answer, with out filled in the same element
  // order.
  auto arr = Array::create(found.as_array().rows(), found.as_array().cols(), std::move(out));
  if (!arr) return Ev::error(CellError::Value);
  return Value::array(std::move(*arr));
}

}  // namespace quorvane::calc
