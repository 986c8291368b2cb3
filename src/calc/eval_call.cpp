// Function calls: the dispatch to the evaluator's own forms, registry calls and the streaming
// path of SUM, COUNT and AVERAGE.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "calc/eval_ops.h"
#include "calc/evaluate.h"
#include "calc/evaluator.h"
#include "calc/fn_binding.h"
#include "calc/small_buffer.h"
#include "core/num.h"
#include "core/text.h"
#include "formula/file_prefix.h"
#include "functions/lift.h"
#include "functions/registry.h"

namespace quorvane::calc {

namespace {

// "_xleta." before a function's name in files marks the name as standing for the function.
constexpr std::string_view eta_prefix = "_XLETA.";

// The test subtracts from the maximum instead of adding first, so it cannot wrap itself: with `to`
// two below the maximum and n = 5, 5 > 2 holds and `to` stays at the maximum.
void add_saturating(std::uint64_t& to, std::uint64_t n) {
  to = n > std::numeric_limits<std::uint64_t>::max() - to ? std::numeric_limits<std::uint64_t>::max() : to + n;
}

}  // namespace

// Answers the function value a bare name stands for, or null when the name is no known function or
// is LET or LAMBDA. The Lambda made here has no params and no body: `eta` and `eta_binding` are
// all it carries.
LambdaPtr Evaluator::eta(std::string_view name) {
  std::string upper = ascii_upper(name);
  std::string_view fn = upper;
  // The prefix is matched in capitals because the name was folded first: "_xleta.sum" becomes
  // "_XLETA.SUM" and then "SUM".
  if (fn.starts_with(eta_prefix)) fn.remove_prefix(eta_prefix.size());
  if (!known_function(fn)) return nullptr;
  // LET and LAMBDA read their arguments as names and bodies, not as values a call could pass.
  const FnBinding& b = binding_of(fn);
  if (b.form == Form::Let || b.form == Form::Lambda) return nullptr;
  auto l = std::make_shared<Lambda>();
  l->eta = std::string(fn);
  // Kept by address: the binding must outlive each Lambda that points to it.
  l->eta_binding = &b;
  return l;
}

// Chooses by the form bound to the call, not by the name's text. The forms get their arguments as
// expressions, not yet evaluated, so each decides itself what to evaluate and when. The bool
// passed along tells apart two functions that share one method, as ROW and COLUMN do.
Ev Evaluator::call(const Expr::Func& f) {
  const FnBinding& b = bound(f);
  const ExprList args = f.args;
  switch (b.form) {
    case Form::None: return builtin(b, f.name, args);
    // The host is told before the call runs, so the note is made even when the call then ends in
    // an error.
    case Form::Volatile: host.note_volatile(); return builtin(b, f.name, args);
    case Form::If: return if_(args);
    case Form::Ifs: return ifs(args);
    case Form::IfNa: return if_error(args, true);
    case Form::IfError: return if_error(args, false);
    case Form::Choose: return choose(args);
    case Form::Switch: return switch_(args);
    case Form::Let: return let(args);
    case Form::Lambda: return lambda(args);
    case Form::Map: return map(args);
    case Form::Reduce: return reduce(args, false);
    case Form::Scan: return reduce(args, true);
    case Form::MakeArray: return makearray(args);
    case Form::ByRow: return by_line(args, false);
    case Form::ByCol: return by_line(args, true);
    case Form::IsOmitted: return isomitted(args);
    case Form::Row: return row_or_col(args, false);
    case Form::Column: return row_or_col(args, true);
    case Form::Rows: return rows_or_cols(args, false);
    case Form::Columns: return rows_or_cols(args, true);
    case Form::Areas: return areas(args);
    case Form::Index: return index(args);
    case Form::Offset: return offset(args);
    case Form::Indirect: return indirect(args);
    case Form::Sheet: return sheet_fn(args, false);
    case Form::Sheets: return sheet_fn(args, true);
    case Form::IsRef: return isref(args);
    case Form::IsFormula: return formula_info(args, false);
    case Form::FormulaText: return formula_info(args, true);
    case Form::Cell: return cell_info(args);
    case Form::Text: return text(args);
    case Form::Subtotal: return subtotal(args, false);
    case Form::Aggregate: return subtotal(args, true);
    case Form::TrimRange: return trimrange(args);
    case Form::XLookup: return xlookup(args);
    case Form::Phonetic: return phonetic(args);
    case Form::VLookup: return vh_lookup(args, false);
    case Form::HLookup: return vh_lookup(args, true);
    case Form::GroupBy: return grouped(args, false);
    case Form::PivotBy: return grouped(args, true);
    // The spill of a cell a formula computes, such as OFFSET(A1,1,1)#; the parser keeps the
    // call form for anything but a plain cell.
    case Form::AnchorArray:
      // This form does not pass through builtin, whose argument count test would otherwise refuse
      // the call.
      if (args.size() != 1) return Ev::error(CellError::Value);
      return special_unary(UnaryOp::Spill, args[0]);
  }
  // Reached only by a form without a case above, which then runs as Form::None does.
  return builtin(b, f.name, args);
}

// The value of one area for a function that searches its ranges. The size limit is tested after
// the area is cut to its used part, so a whole column holding a few cells is read, and #NUM! is
// left for areas whose used part is itself too large.
Value Evaluator::searched_area_value(const Area& area) {
  if (area.is_cell()) return read_cell(area.sheet, area.first_row, area.first_col);
  const Area a = used_part(area);
  // The cut can leave a single cell, which is then read as a plain value and not as an array of
  // one.
  if (a.is_cell()) return read_cell(a.sheet, a.first_row, a.first_col);
  if (a.cells() > max_array_cells) return Value::error(CellError::Num);
  return host.area(a.sheet, a.range(), AreaNeed::Searched).value();
}

// Turns an evaluated argument into what a function row takes. A reference is marked as such and
// carries the number of its cells that the value does not hold, so the function can still account
// for them.
Arg Evaluator::to_arg(const Ev& ev, bool searched) {
  if (ev.is_lambda()) return Arg::val(Value::error(CellError::Calc));
  if (ev.is_value()) return Arg::val(ev.value());
  const auto& areas = ev.areas();
  // What a value holds of its area; the rest was cut off beyond the used area.
  auto unseen = [](const Area& a, const Value& v) -> std::uint64_t {
    // One error for several cells stands for the whole area, so nothing is counted as cut off.
    if (v.is_error() && a.cells() > 1) return 0;
    const std::uint64_t held = v.is_array() ? std::uint64_t(v.as_array().rows()) * v.as_array().cols() : 1;
    // An area of 100 cells whose value is a 10 by 1 array gives 90. The comparison keeps the
    // unsigned difference from wrapping when the value holds as many cells as the area or more.
    return a.cells() > held ? a.cells() - held : 0;
  };
  if (areas.size() == 1) {
    Value v = searched ? searched_area_value(areas.front()) : area_value(areas.front());
    const std::uint64_t cut = unseen(areas.front(), v);
    return Arg{std::move(v), true, cut};
  }
  // Several areas lose their shapes and become one row, area after area. An area that gives a
  // single value, an error included, adds one element.
  std::vector<Value> flat;
  std::uint64_t cut = 0;
  for (const Area& a : areas) {
    Value v = area_value(a);
    cut += unseen(a, v);
    if (v.is_array()) {
      const auto& d = v.as_array().data();
      // Tested before the insert, so an array that would pass the limit is never copied in.
      if (flat.size() + d.size() > max_array_cells) return Arg{Value::error(CellError::Num), true};
      flat.insert(flat.end(), d.begin(), d.end());
    } else {
      flat.push_back(std::move(v));
    }
  }
  return Arg{Value::array(Array::row(std::move(flat))), true, cut};
}

// For callers that hold a form and no written name: the binding's own name stands in for it.
Ev Evaluator::builtin(Form form, ExprList args) {
  const FnBinding& b = binding_of(form);
  return builtin(b, b.name, args);
}

Ev Evaluator::builtin(const FnBinding& b, std::string_view fn, ExprList args) {
  // A function that takes arrays has its arguments evaluated without implicit intersection too, so
  // the flag is off for the whole nested call and set again afterwards. The nested call finds it
  // off and passes this test.
  if (intersect && b.takes_arrays()) {
    intersect = false;
    Ev out = builtin(b, fn, args);
    intersect = true;
    return out;
  }
  const FnSpec* spec = b.spec;
  // No function row has this name, but it may be a name bound to a LAMBDA, which is then applied
  // to the arguments.
  if (!spec) {
    Ev callee = name(fn);
    if (callee.is_lambda()) return apply_lambda(*callee.lambda(), args);
    // A name that could not be resolved for lack of nesting room ends a deep recursion.
    if (callee.is_value() && callee.value().is_error() && callee.value().as_error() == CellError::Calc) return callee;
    called_unknown = true;
    return Ev::error(CellError::Name);
  }
  // The count is tested before any argument is evaluated.
  if (args.size() < spec->min_args || args.size() > spec->max_args) return Ev::error(CellError::Value);
  switch (b.special) {
    case Special::Sum: return aggregate(AggKind::Sum, args);
    case Special::Count: return aggregate(AggKind::Count, args);
    case Special::Average: return aggregate(AggKind::Average, args);
    case Special::None:
    case Special::Round: break;
  }
  // INDIRECT given several reference texts where a row takes a reference: the row runs once
  // per text, as SUMPRODUCT(SUMIF(INDIRECT(sheet names&"!A:A"), ...)) expects.
  SmallBuffer<Ev> evs(args.size());
  // Each entry pairs an argument's position with its array of texts. That position in `evs` stays
  // at its default until the loop below fills it for each element.
  std::vector<std::pair<std::size_t, Value>> texts;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto* f = args[i].kind() == Expr::Kind::Func ? args[i].as<Expr::Func>() : nullptr;
    // Held back only where the row does not lift and the INDIRECT call has one or two arguments;
    // anything else is evaluated in the ordinary way.
    if (spec->lifts(i) || !f || bound(*f).form != Form::Indirect || f->args.empty() || f->args.size() > 2) {
      evs[i] = eval(args[i]);
      continue;
    }
    // The text argument is evaluated once here, and its elements are used for all the runs below.
    Value text = value(f->args[0]);
    if (text.is_array() && text.as_array().rows() * text.as_array().cols() > 1) {
      texts.emplace_back(i, std::move(text));
    } else {
      evs[i] = indirect_of(text, f->args);
    }
  }
  if (texts.empty()) return call_built(*spec, evs.view());
  // The result is as large as the largest text array in each dimension: texts of 3 by 1 and 1 by 2
  // give 3 rows and 2 columns, six runs.
  std::size_t rows = 1, cols = 1;
  for (const auto& t : texts) {
    rows = std::max(rows, t.second.as_array().rows());
    cols = std::max(cols, t.second.as_array().cols());
  }
  if (std::uint64_t(rows) * cols > max_array_cells) return Ev::error(CellError::Num);
  std::vector<Value> out;
  out.reserve(rows * cols);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      // A fresh copy for each run, because call_built moves values out of the span it is given.
      // Sharing `evs` would leave later runs with emptied arguments.
      std::vector<Ev> one(evs.view().begin(), evs.view().end());
      bool missing = false;
      for (const auto& [pos, t] : texts) {
        const Array& a = t.as_array();
        // A single row or column repeats along its other dimension, as lifting does.
        const std::size_t tr = a.rows() == 1 ? 0 : r, tc = a.cols() == 1 ? 0 : c;
        // Texts of 2 rows in a result of 3 have nothing for the third row, so its elements become
        // #N/A without a run.
        if (tr >= a.rows() || tc >= a.cols()) {
          missing = true;
          break;
        }
        one[pos] = indirect_of(a.at(tr, tc), args[pos].as<Expr::Func>()->args);
      }
      out.push_back(missing ? Value::error(CellError::NA) : call_built(*spec, one).scalar());
    }
  }
  auto result = Array::create(rows, cols, std::move(out));
  if (!result) return Ev::error(CellError::Num);
  return Value::array(std::move(*result));
}

// Adjusts the evaluated arguments to what the row takes, then calls it with lifting. The arguments
// are used up: a caller that needs them again must pass a copy.
Value Evaluator::call_built(const FnSpec& spec, std::span<Ev> evs) {
  const bool resize = evs.size() == 3 && spec.traits.resizes_criteria;
  const bool searched = spec.traits.searches_ranges;
  SmallBuffer<Arg> built(evs.size());
  std::optional<std::pair<std::uint64_t, std::uint64_t>> shape;
  static const FnSpec* const type_row = registry::lookup("TYPE");
  for (std::size_t i = 0; i < evs.size(); ++i) {
    Ev& ev = evs[i];  // moved from below
    // The type of a function value (a LAMBDA, or a function's name standing for one).
    if (ev.is_lambda() && &spec == type_row) return Value::number(128);
    if (intersect && ev.is_ref() && spec.lifts(i)) ev = intersected(std::move(ev));
    // A row that takes one cell where it takes one value refuses a range of several there.
    if (spec.traits.one_cell_refs && ev.is_ref() && spec.lifts(i) &&
        (ev.areas().size() != 1 || !ev.areas().front().is_cell()))
      return Value::error(CellError::Value);
    // The first argument's size is remembered for the third. With a LAMBDA or a reference of
    // several areas no shape is set, and the third argument stays as written.
    if (resize && i == 0) {
      if (ev.is_ref() && ev.areas().size() == 1) shape = {ev.areas()[0].rows(), ev.areas()[0].cols()};
      else if (ev.is_value() && ev.value().is_array())
        shape = {std::min<std::uint64_t>(ev.value().as_array().rows(), 0xFFFFFFFFu),
                 std::min<std::uint64_t>(ev.value().as_array().cols(), 0xFFFFFFFFu)};
      else if (ev.is_value()) shape = {1, 1};
    }
    if (resize && i == 2 && shape && ev.is_ref() && ev.areas().size() == 1) {
      Area a = ev.areas()[0];
      // The third range keeps its first cell and takes the first argument's size: first_row 4 with
      // 10 rows ends at 13. The sum is made in 64 bits and held to the sheet's last row, so a
      // range near the edge cannot wrap.
      a.last_row = static_cast<std::uint32_t>(std::min<std::uint64_t>(a.first_row + shape->first - 1, CellRef::max_row));
      a.last_col = static_cast<std::uint32_t>(std::min<std::uint64_t>(a.first_col + shape->second - 1, CellRef::max_col));
      ev = Ev::ref(a);
    }
    built[i] = ev.is_value() ? Arg::val(std::move(ev.value_mut())) : to_arg(ev, searched);
  }
  if (built.size() > max_call_args || !spec.accepts(built.size())) return Value::error(CellError::Value);
  FnCtx ctx(*this);
  return lift::call_lifted(spec, built.view(), ctx);
}

// One accumulator runs through all the arguments, so no array of the whole input is built. Areas
// of a reference are added one by one without merging: a cell lying in two of them counts twice.
Ev Evaluator::aggregate(AggKind kind, ExprList args) {
  AggAcc acc;
  for (const Expr& e : args) {
    Ev ev = eval(e);
    if (ev.is_ref()) {
      for (const Area& a : ev.areas()) aggregate_area(kind, a, acc);
    } else {
      aggregate_value(kind, deref(ev), false, acc);
    }
  }
  // A failure recorded by any argument outranks the total, so it is asked for before the count is
  // tested for zero.
  if (auto first = acc.sum.error()) return Ev::error(*first);
  switch (kind) {
    case AggKind::Sum: return acc.sum.result();
    case AggKind::Count: return Value::number(static_cast<double>(acc.count));
    case AggKind::Average:
      if (acc.count == 0) return Ev::error(CellError::Div0);
      return kernel::finish_number(acc.sum.total() / static_cast<double>(acc.count));
  }
  return Ev::error(CellError::Value);
}

// Adds one area, walking it in place where possible. A single cell, or an area the host cannot
// walk, is read as a value and goes through aggregate_value.
void Evaluator::aggregate_area(AggKind kind, const Area& a, AggAcc& acc) {
  if (!a.is_cell()) {
    // Walked in place when the host can: nothing is copied and nothing allocated.
    if (const AreaView view = host.area(a.sheet, a.range(), AreaNeed::Walk); view.in_place()) {
      view.walk([&](const Value& v) {
        if (v.is_number()) add_saturating(acc.count, 1);
        // COUNT passes over errors; SUM and AVERAGE stop at the area's first, as the sum does.
        return kind == AggKind::Count || acc.sum.add(v);
      });
      return;
    }
  }
  aggregate_value(kind, area_value(a), true, acc);
}

// Runs the registry's own SUM and COUNT on this one value, so text, logicals and arrays follow the
// same rules as in those functions. AVERAGE needs both: {1,2} adds 3 to the sum and 2 to the
// count, giving 1.5 in the end.
void Evaluator::aggregate_value(AggKind kind, const Value& v, bool by_ref, AggAcc& acc) {
  static const FnSpec* const sum = registry::lookup("SUM");
  static const FnSpec* const count = registry::lookup("COUNT");
  if (!sum || !count) return acc.sum.fail(CellError::Name);
  FnCtx ctx(*this);
  const Arg one[] = {Arg{v, by_ref}};
  auto run = [&](const FnSpec& spec) -> Value {
    if (spec.min_args > 1 || spec.max_args == 0) return Value::error(CellError::Value);
    return lift::call_lifted(spec, one, ctx);
  };
  if (kind != AggKind::Count) {
    Value r = run(*sum);
    // Anything but a number is recorded as a failure in the sum, which is where aggregate looks
    // for errors.
    if (!r.is_number()) return acc.sum.fail(r.is_error() ? r.as_error() : CellError::Value);
    acc.sum.add_number(r.as_number());
  }
  if (kind != AggKind::Sum) {
    Value r = run(*count);
    if (!r.is_number()) return acc.sum.fail(r.is_error() ? r.as_error() : CellError::Value);
    add_saturating(acc.count, saturating_cast<std::uint64_t>(r.as_number()));
  }
}

// Lists the functions a formula calls that nothing here can resolve, each once, in the order the
// walk meets them.
std::vector<std::string> unknown_functions(const Expr& tree, const Workbook& wb) {
  std::vector<std::string> calls;
  std::vector<std::string> names;
  tree.walk([&](const Expr& e) {
    if (const auto* f = e.as<Expr::Func>()) calls.push_back(f->name);
    else if (const auto* n = e.as<Expr::Name>()) names.push_back(n->name);
  });
  std::vector<std::string> out;
  for (std::string& name : calls) {
    if (known_function(name) || binding_of(name).spec) continue;
    // Folded before the comparison at the end, so foo(1) and FOO(2) give one entry.
    name = ascii_upper(name);
    const auto same = [&](std::string_view other) { return iequals_ascii(other, name); };
    // A called name that also stands in the formula as a plain name may be bound there, as LET
    // does, so it is not reported. The workbook's defined names are passed over likewise, since
    // one may hold a LAMBDA.
    if (std::any_of(names.begin(), names.end(), same)) continue;
    if (std::any_of(wb.names.begin(), wb.names.end(), [&](const DefinedName& d) { return same(d.name); })) continue;
    // Named as formulas show it: a kept file prefix as the file wrote it ("_xlfn.DISPIMG").
    name = display_function_name(name);
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  }
  return out;
}

}  // namespace quorvane::calc
