// The table style options, the style name and the total row with its functions.
#include "engine/cmd/insert/tables.h"

#include <string>
#include <utility>

#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "formula/printer.h"

namespace quorvane::cmd::insert {
namespace {

enum class Flag { Totals, BandedRows, BandedCols, Header, FirstCol, LastCol };

constexpr std::string_view no_room = "The total row needs an empty row below the table.";

// The SUBTOTAL code of a total-row function; 0 for none, and for a formula of the column's own.
int subtotal_number(TotalsFn fn) {
  switch (fn) {
    case TotalsFn::Average: return 101;
    case TotalsFn::Count: return 103;
    case TotalsFn::CountNums: return 102;
    case TotalsFn::Max: return 104;
    case TotalsFn::Min: return 105;
    case TotalsFn::Sum: return 109;
    case TotalsFn::StdDev: return 107;
    case TotalsFn::Var: return 110;
    case TotalsFn::None:
    case TotalsFn::Custom: break;
  }
  return 0;
}

bool& flag_field(Table& t, Flag f) {
  switch (f) {
    case Flag::Totals: return t.totals_row;
    case Flag::BandedRows: return t.banded_rows;
    case Flag::BandedCols: return t.banded_cols;
    case Flag::Header: return t.filter_button;
    case Flag::FirstCol: return t.first_col;
    case Flag::LastCol: break;
  }
  return t.last_col;
}

// The row below the table must hold nothing but styles, and must exist.
bool room_below(const Sheet& sh, const Table& t) {
  if (t.range.end.row >= CellRef::max_row) return false;
  for (const CellEntry& e : sh.cells.row(t.range.end.row + 1, t.range.start.col, t.range.end.col))
    if (e.cell.formula || !e.cell.value.is_empty()) return false;
  return true;
}

Result<void, EngineError> set_totals(Ctx& c, Sheet& sh, std::size_t index, bool on) {
  Table& t = sh.tables[index];
  if (on) {
    if (!room_below(sh, t)) return Err{EngineError::message(no_room)};
    t.totals_row = true;
    ++t.range.end.row;
    if (!t.columns.empty()) t.columns.front().totals_label = "Total";
    if (t.columns.size() > 1 && t.columns.back().totals == TotalsFn::None) t.columns.back().totals = TotalsFn::Sum;
  } else {
    t.totals_row = false;
    // A one-row table has no row to give up: its only row is not a total row to clear.
    if (t.range.end.row > t.range.start.row) {
      const std::uint32_t old_last = t.range.end.row--;
      for (std::uint32_t col = t.range.start.col; col <= t.range.end.col; ++col) sh.remove_cell(old_last, col);
    }
  }
  write_totals(sh, index);
  c.full_recalc = true;
  return {};
}

// The six style options: `on` when it is a boolean, else the opposite of the current state.
Result<Json, EngineError> table_flag(Session& s, const Params& p, Flag flag) {
  auto at = find_table(s, p);
  if (!at) return Err{std::move(at).error()};
  const std::optional<bool> on = p.flag("on");
  {
    // The state it already has: nothing to do, and no step in the history.
    auto d = s.doc();
    if (!d) return Err{std::move(d).error()};
    Table current = (*d)->wb->sheet(at->sheet).tables.at(at->table);
    if (on && *on == flag_field(current, flag)) return Json();
  }
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(at->sheet);
    if (!sh) return Err{std::move(sh).error()};
    if (at->table >= (*sh)->tables.size()) return {};
    Table& t = (*sh)->tables[at->table];
    const bool state = on.value_or(!flag_field(t, flag));
    if (flag == Flag::Totals) {
      if (state == t.totals_row) return {};
      return set_totals(c, **sh, at->table, state);
    }
    flag_field(t, flag) = state;
    // Hiding the filter buttons drops the column criteria; rows they hid stay hidden.
    if (flag == Flag::Header && !state) t.filter.clear();
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace

void write_totals(Sheet& sh, std::size_t index) {
  if (index >= sh.tables.size()) return;
  const Table& t = sh.tables[index];
  if (!t.totals_row || t.columns.empty()) return;
  const std::uint32_t row = t.range.end.row;
  for (std::size_t k = 0; k < t.columns.size(); ++k) {
    const TableColumn& column = t.columns[k];
    const std::uint32_t col = t.range.start.col + static_cast<std::uint32_t>(k);
    if (col > CellRef::max_col) break;
    if (const int number = subtotal_number(column.totals); number != 0) {
      // The printer writes the column as structured references need it, escapes and all.
      const StructRef body{t.name, {}, column.name, std::nullopt};
      const std::string text = "=SUBTOTAL(" + std::to_string(number) + "," + struct_ref(body) + ")";
      Cell cell = Cell::with_formula(Formula(text));
      cell.style = sh.style_id(row, col);
      sh.set_cell(row, col, std::move(cell));
    } else if (column.totals == TotalsFn::Custom) {
      // The column's own formula lives only in its total cell, so the cell is left as it is.
    } else if (column.totals_label) {
      sh.set_value(row, col, Value::text(*column.totals_label));
    } else {
      sh.remove_cell(row, col);
    }
  }
}

Reply table_total_row(Session& s, const Params& p) { return table_flag(s, p, Flag::Totals); }
Reply table_banded_rows(Session& s, const Params& p) { return table_flag(s, p, Flag::BandedRows); }
Reply table_banded_columns(Session& s, const Params& p) { return table_flag(s, p, Flag::BandedCols); }
Reply table_header_row(Session& s, const Params& p) { return table_flag(s, p, Flag::Header); }
Reply table_first_column(Session& s, const Params& p) { return table_flag(s, p, Flag::FirstCol); }
Reply table_last_column(Session& s, const Params& p) { return table_flag(s, p, Flag::LastCol); }

Reply table_style(Session& s, const Params& p) {
  auto at = find_table(s, p);
  if (!at) return Err{std::move(at).error()};
  const std::string style(p.text("style").value_or("TableStyleMedium2"));
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(at->sheet);
    if (!sh) return Err{std::move(sh).error()};
    if (at->table < (*sh)->tables.size()) (*sh)->tables[at->table].style = style;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Reply table_total_fn(Session& s, const Params& p) {
  auto at = find_table(s, p);
  if (!at) return Err{std::move(at).error()};
  auto column = p.text("column");
  if (!column) return Err{p.bad("missing `column`")};
  const TotalsFn fn = p.choice<TotalsFn>("function").value_or(TotalsFn::Sum);
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(at->sheet);
    if (!sh) return Err{std::move(sh).error()};
    if (at->table >= (*sh)->tables.size()) return {};
    Table& t = (*sh)->tables[at->table];
    if (auto k = t.column_index(*column)) t.columns[*k].totals = fn;
    write_totals(**sh, at->table);
    c.full_recalc = true;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::insert
