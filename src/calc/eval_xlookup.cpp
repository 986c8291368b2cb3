// XLOOKUP's reference path: a match in a single-area reference returns a reference.
#include <algorithm>
#include <cmath>

#include "calc/evaluator.h"
#include "functions/lift.h"
#include "functions/registry.h"

namespace quorvane::calc {

Ev Evaluator::xlookup(ExprList args) {
  if (args.size() < 3 || args.size() > 6) return builtin("XLOOKUP", args);
  Ev look = eval(args[1]);
  Ev ret = eval(args[2]);
  static const FnSpec* const xmatch = registry::lookup("XMATCH");
  if (!look.is_ref() || !ret.is_ref() || look.areas().size() != 1 || ret.areas().size() != 1 || !xmatch)
    return builtin("XLOOKUP", args);
  Value needle = deref(eval(args[0]));
  const Area L = look.areas()[0], R = ret.areas()[0];
  const bool vertical = L.cols() == 1 && L.rows() > 1 && R.rows() == L.rows();
  const bool horizontal = L.rows() == 1 && L.cols() > 1 && R.cols() == L.cols();
  if ((!vertical && !horizontal) || needle.is_array()) return builtin("XLOOKUP", args);
  std::vector<Arg> built;
  built.push_back(Arg::val(needle));
  built.push_back(Arg{searched_area_value(L), true});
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
    const auto offset = static_cast<std::uint32_t>(std::trunc(std::min(p, 4294967295.0)) - 1);
    if (vertical) return Ev::ref(Area{R.first_row + offset, R.first_col, R.first_row + offset, R.last_col, R.sheet});
    return Ev::ref(Area{R.first_row, R.first_col + offset, R.last_row, R.first_col + offset, R.sheet});
  }
  if (found.is_error()) {
    if (found.as_error() == CellError::NA && is_given(args, 3)) return eval(args[3]);
    return found;
  }
  return Ev::error(CellError::Value);
}

}  // namespace quorvane::calc
