// VLOOKUP and HLOOKUP over a reference: only the cells the search uses are read.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "calc/evaluator.h"
#include "calc/fn_binding.h"
#include "calc/small_buffer.h"
#include "functions/lift.h"
#include "functions/registry.h"

namespace quorvane::calc {

namespace {

bool single(const Ev& ev) {
  if (ev.is_lambda()) return true;
  if (ev.is_value()) return !ev.value().is_array();
  return ev.areas().size() == 1 && ev.areas()[0].is_cell();
}

}  // namespace

Area Evaluator::used_part(const Area& area) {
  Area a = area;
  if (a.cells() > trim_to_used_cells && has_sheet(a.sheet)) {
    auto used = host.used_range(a.sheet);
    if (!used) {
      a.last_row = a.first_row;
      a.last_col = a.first_col;
    } else {
      a.last_row = std::clamp(used->end.row, a.first_row, a.last_row);
      a.last_col = std::clamp(used->end.col, a.first_col, a.last_col);
    }
  }
  return a;
}

// The search reads the table's first column (row) and then the one cell found, as the
// programs that saved such workbooks do. Reading the whole table would compute every formula
// in it first, and sheets whose lookups read each other's tables row by row (each row needing
// the other sheet's row before it) would then meet a circle that the cells used do not form.
// Lookups that are not one search with a plain index and match mode read the table whole.
Ev Evaluator::vh_lookup(ExprList args, bool horizontal) {
  const Form form = horizontal ? Form::HLookup : Form::VLookup;
  static const FnSpec* const match = registry::lookup("MATCH");
  const FnSpec* spec = binding_of(form).spec;
  if (!spec || !match || args.size() < 3 || args.size() > 4) return builtin(form, args);
  if (const auto* f = args[1].as<Expr::Func>(); f && bound(*f).form == Form::Indirect) return builtin(form, args);
  SmallBuffer<Ev> evs(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) evs[i] = eval(args[i]);
  if (!evs[1].is_ref() || evs[1].areas().size() != 1) return call_built(*spec, evs.view());
  const Area t = used_part(evs[1].areas()[0]);
  // A table holding the formula's own cell is a circle, wherever the search ends.
  if (t.sheet == sheet && t.range().contains(CellRef{row, col})) return call_built(*spec, evs.view());
  const std::uint32_t extent = horizontal ? t.rows() : t.cols();
  // The arguments other than the table: the key, the index and the match mode when given.
  // Read in place; only a reference narrowed to the formula's row or column is made anew.
  std::array<const Ev*, 3> ones{};
  std::array<std::optional<Ev>, 3> narrowed;
  std::size_t given = 0;
  for (std::size_t i = 0; i < evs.size(); ++i) {
    if (i == 1) continue;
    const Ev* one = &evs[i];
    if (intersect && one->is_ref()) one = &narrowed[given].emplace(intersected(*one));
    ones[given++] = one;
    if (!single(*one)) return call_built(*spec, evs.view());
  }
  const Value index = deref(*ones[1]);
  if (!index.is_number()) return call_built(*spec, evs.view());
  const double k = std::trunc(index.as_number());
  bool approximate = true;
  if (given > 2) {
    const Value mode = deref(*ones[2]);
    if (mode.is_bool()) approximate = mode.as_bool();
    else if (mode.is_number()) approximate = mode.as_number() != 0;
    else return call_built(*spec, evs.view());
  }
  Area keys = t;
  if (horizontal) keys.last_row = keys.first_row;
  else keys.last_col = keys.first_col;
  Value key_values = searched_area_value(keys);
  if (!(k >= 1 && k <= extent) || key_values.is_error()) return call_built(*spec, evs.view());

  FnCtx ctx(*this);
  const Arg built[] = {to_arg(*ones[0]), Arg{std::move(key_values), true}, Arg::val(Value::number(approximate ? 1 : 0))};
  const Value found = lift::call_lifted(*match, built, ctx);
  if (!found.is_number()) return found;
  const auto at = static_cast<std::uint32_t>(found.as_number()) - 1;
  const auto offset = static_cast<std::uint32_t>(k) - 1;
  // The answering line read as one shared array when it holds plain values only: a table read
  // by many lookups is then not searched for cell after cell.
  Area line = t;
  if (horizontal) line.first_row = line.last_row = t.first_row + offset;
  else line.first_col = line.last_col = t.first_col + offset;
  if (const auto plain = host.area(line.sheet, line.range(), AreaNeed::Plain).array(); plain && at < plain->data().size()) {
    const Value& v = plain->data()[at];
    return v.is_empty() ? Value::number(0) : v;
  }
  const Value v = horizontal ? read_cell(t.sheet, t.first_row + offset, t.first_col + at)
                             : read_cell(t.sheet, t.first_row + at, t.first_col + offset);
  return v.is_empty() ? Value::number(0) : v;
}

}  // namespace quorvane::calc
