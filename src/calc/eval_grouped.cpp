// GROUPBY and PIVOTBY given their function as a LAMBDA or as a function's name standing for one.
#include <string>
#include <vector>

#include "calc/evaluator.h"
#include "calc/fn_binding.h"
#include "calc/small_buffer.h"
#include "functions/groupby_shared.h"
#include "functions/registry.h"

namespace quorvane::calc {

namespace {

Value column_of(std::span<const Value* const> cells) {
  if (cells.empty()) return Value();
  std::vector<Value> out;
  out.reserve(cells.size());
  for (const Value* c : cells) out.push_back(*c);
  return Value::array(Array::column(std::move(out)));
}

}  // namespace

// The function argument (third of GROUPBY, fourth of PIVOTBY) decides the road: a number or a
// text naming one of the aggregations goes to the registry row as it is; a function's name that
// the aggregations know (SUM, PERCENTOF, ...) goes there as that name; any other function is
// called once per group and value column with the group's cells, and with the cells the group
// is measured against when it takes two parameters (as PERCENTOF does).
Ev Evaluator::grouped(ExprList args, bool pivot) {
  const Form form = pivot ? Form::PivotBy : Form::GroupBy;
  const FnSpec* row = binding_of(form).spec;
  const std::size_t at = pivot ? 3 : 2;
  if (!row || args.size() <= at || !row->accepts(args.size())) return builtin(form, args);
  SmallBuffer<Ev> evs(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) evs[i] = eval(args[i]);
  LambdaPtr fn;
  if (evs[at].is_lambda()) {
    fn = evs[at].lambda();
  } else if (const auto* n = args[at].as<Expr::Name>();
             n && evs[at].is_value() && evs[at].value().is_error() && evs[at].value().as_error() == CellError::Name) {
    fn = eta(n->name);
  }
  if (!fn) return call_built(*row, evs.view());
  if (fn->eta_binding && fn->eta_binding->spec && fn->eta_binding->spec->traits.aggregates_groups) {
    evs[at] = Ev(Value::text(fn->eta));
    return call_built(*row, evs.view());
  }
  const LambdaPtr f = fitted(fn, 1);
  if (f->params.empty()) return Ev::error(CellError::Value);
  std::vector<Arg> built;
  built.reserve(evs.size());
  for (std::size_t i = 0; i < evs.size(); ++i) {
    const Ev& ev = evs[i];
    if (i == at || ev.is_lambda()) built.push_back(Arg::val(Value::error(CellError::Calc)));
    else if (ev.is_value()) built.push_back(Arg::val(ev.value()));
    else built.push_back(to_arg(ev));
  }
  const groupby::Summary summary = [&](std::span<const Value* const> group, std::span<const Value* const> whole) {
    Scope bindings;
    for (std::size_t k = 0; k < f->params.size(); ++k) {
      Value v = k == 0 ? column_of(group) : k == 1 ? column_of(whole) : Value();
      bindings.emplace_back(f->params[k], Ev(std::move(v)));
    }
    return deref(call_lambda_values(*f, std::move(bindings)));
  };
  return pivot ? groupby::pivotby_with(built, summary) : groupby::groupby_with(built, summary);
}

}  // namespace quorvane::calc
