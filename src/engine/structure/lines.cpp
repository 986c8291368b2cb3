// Inserting and deleting whole rows or columns and blocks of cells inside a running edit.
#include "engine/structure/lines.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>

#include "core/assert.h"
#include "core/work_budget.h"

#include "engine/edit/edit.h"
#include "engine/structure/carry.h"
#include "engine/structure/shift_features.h"
#include "engine/tables/table_columns.h"

namespace quorvane::structure {
namespace {

EngineError shift_off_sheet() {
  return EngineError::message("To prevent possible loss of data, Rediz cannot shift nonblank cells off of the worksheet.");
}

// Columns inserted inside a table have new column names; their header cells show them, as every
// header cell does, so that the header upkeep after the edit keeps those names.
void label_new_table_columns(Sheet& sheet, const LineEdit& e) {
  for (const Table& t : sheet.tables) {
    if (!t.header_row || t.range.start.col >= e.at) continue;
    const std::uint32_t row = t.range.start.row;
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(e.at) + e.count, std::uint64_t(t.range.end.col) + 1);
    for (std::uint64_t col = e.at; col < end; ++col) {
      const std::size_t pos = col - t.range.start.col;
      const auto c = static_cast<std::uint32_t>(col);
      if (pos >= t.columns.size() || sheet.cell(row, c)) continue;
      sheet.set_cell(row, c, Cell(Value::text(t.columns[pos].name), sheet.style_id(row, c)));
    }
  }
}

// An insertion would push a stored cell of the band (a style-only one too) off the sheet.
bool pushes_off(const Sheet& sheet, const RangeRef& r, Axis axis) {
  RangeRef edge;
  if (axis == Axis::Row) {
    const std::uint32_t from = std::max(r.start.row, CellRef::max_row - (r.row_count() - 1));
    edge = RangeRef(from, r.start.col, CellRef::max_row, r.end.col);
  } else {
    const std::uint32_t from = std::max(r.start.col, CellRef::max_col - (r.col_count() - 1));
    edge = RangeRef(r.start.row, from, r.end.row, CellRef::max_col);
  }
  bool found = false;
  sheet.cells.for_each_in(edge, [&](CellRef, const Cell&) {
    found = true;
    return false;
  });
  return found;
}

RangeRef whole_lines(std::uint32_t first, std::uint32_t last, Axis axis) {
  return axis == Axis::Column ? RangeRef::cols(first, last) : RangeRef::rows(first, last);
}

// The tables of the sheet that have data rows, by name.
std::vector<std::string> tables_with_rows(const Sheet& sheet) {
  std::vector<std::string> out;
  for (const Table& t : sheet.tables)
    if (t.header_row && t.data_range()) out.push_back(t.name);
  return out;
}

Result<void, EngineError> shift_cells(edit::Ctx& c, std::size_t index, const RangeRef& r, Axis axis, bool inserting);

// A table keeps a data row: one the edit left with its header row alone (and its total row) takes
// an empty row under its header, the calculated columns' formulas in it, as the desktop application
// keeps one. Where that row holds something of the table's columns (or is the total row), cells are
// inserted there across the table's columns first, so the row is empty.
Result<void, EngineError> keep_data_rows(edit::Ctx& c, std::size_t index, const std::vector<std::string>& had_rows) {
  for (const std::string& name : had_rows) {
    const Sheet& now = c.wb.sheet(index);
    const auto t = std::find_if(now.tables.begin(), now.tables.end(), [&](const Table& x) { return x.name == name; });
    if (t == now.tables.end() || !t->header_row || t->data_range() || t->range.start.row >= CellRef::max_row) continue;
    const std::uint32_t row = t->range.start.row + 1;
    const RangeRef band(row, t->range.start.col, row, t->range.end.col);
    bool taken = t->totals_row;
    now.cells.for_each_in(band, [&](CellRef, const Cell&) {
      taken = true;
      return false;
    });
    // Refused (another table or a report in the way): the row is taken as it stands.
    if (taken) (void)shift_cells(c, index, band, Axis::Row, true);
    auto target = c.sheet_mut(index);
    if (!target) return Err{std::move(target).error()};
    for (Table& x : (*target)->tables)
      if (x.name == name && !x.data_range() && x.range.end.row < CellRef::max_row) x.range.end.row += 1;
    if (auto filled = tables::fill_calculated_columns(c, index, band); !filled) return filled;
  }
  return {};
}

Result<void, EngineError> shift_cells(edit::Ctx& c, std::size_t index, const RangeRef& r, Axis axis, bool inserting) {
  const Edit e = inserting ? Edit{Edit::InsertCells{r, axis}} : Edit{Edit::DeleteCells{r, axis}};
  if (index < c.wb.sheets.size())
    if (auto ok = refuse_cells_edit(c.wb, index, e); !ok) return ok;
  auto target = c.sheet_mut(index);
  if (!target) return Err{std::move(target).error()};
  Sheet& sheet = **target;
  if (inserting && pushes_off(sheet, r, axis)) return Err{shift_off_sheet()};
  const bool down = axis == Axis::Row;
  const std::vector<std::string> had_rows = !inserting && down ? tables_with_rows(sheet) : std::vector<std::string>{};
  if (inserting) {
    if (down) {
      sheet.cells.shift_rows_in_cols(r.start.col, r.end.col, r.start.row, r.row_count());
    } else {
      sheet.cells.shift_cols_in_rows(r.start.row, r.end.row, r.start.col, r.col_count());
    }
  } else {
    sheet.remove_cells(r);
    if (down && r.end.row < CellRef::max_row) {
      sheet.cells.shift_rows_in_cols(r.start.col, r.end.col, r.end.row + 1, -std::int64_t(r.row_count()));
    } else if (!down && r.end.col < CellRef::max_col) {
      sheet.cells.shift_cols_in_rows(r.start.row, r.end.row, r.end.col + 1, -std::int64_t(r.col_count()));
    }
  }
  cells_moved(c, index, e);
  // Cells inserted across a table's columns add rows to it, which take its calculated columns.
  if (inserting && down)
    if (auto filled = tables::fill_calculated_columns(c, index, r); !filled) return filled;
  if (auto kept = keep_data_rows(c, index, had_rows); !kept) return kept;
  c.full_recalc = true;
  return {};
}

}  // namespace

namespace {

// What follows the move of the cells when lines are inserted: the sheet's features move, new
// lines take the entry of the line before them, new table columns get their names, and every
// formula follows.
Result<void, EngineError> after_insert(edit::Ctx& c, std::size_t index, const LineEdit& le) {
  const bool cols = le.cols();
  const std::uint32_t last_line = cols ? CellRef::max_col : CellRef::max_row;
  cells_moved(c, index, le.edit());
  auto target = c.sheet_mut(index);
  if (!target) return Err{std::move(target).error()};
  Sheet& sheet = **target;
  if (cols) label_new_table_columns(sheet, le);
  LineMap& entries = cols ? sheet.cols : sheet.rows;
  if (le.at > 0) {
    if (auto before = entries.find(le.at - 1); before != entries.end()) {
      LineInfo copy;
      copy.size = before->second.size;
      copy.style = before->second.style;
      copy.custom = before->second.custom;
      const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(le.at) + le.count - 1, last_line);
      auto hint = entries.lower_bound(le.at);
      for (std::uint64_t line = le.at; line <= end; ++line) {
        if (work::piece()) break;  // a stopped edit is dropped whole
        hint = std::next(entries.insert_or_assign(hint, static_cast<std::uint32_t>(line), copy));
      }
    }
  }
  // Rows inserted inside a table take its calculated columns' formulas.
  if (!cols) {
    const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(le.at) + le.count - 1, last_line));
    if (auto filled = tables::fill_calculated_columns(c, index, RangeRef::rows(le.at, last)); !filled) return filled;
  }
  return {};
}

// Refuses an insertion of `count` lines before `at` that would push a stored cell off the sheet.
Result<void, EngineError> check_room(const Sheet& sheet, bool cols, std::uint32_t at, std::uint64_t count) {
  const std::uint32_t last_line = cols ? CellRef::max_col : CellRef::max_row;
  if (auto used = sheet.used_range()) {
    const std::uint32_t last = cols ? used->end.col : used->end.row;
    if (last >= at && std::uint64_t(last) + count > last_line) return Err{shift_off_sheet()};
  }
  return {};
}

}  // namespace

Result<void, EngineError> insert_lines_at(edit::Ctx& c, std::size_t index, Axis axis, std::uint32_t at,
                                          std::uint32_t count) {
  const bool cols = axis == Axis::Column;
  if (index < c.wb.sheets.size())
    if (auto ok = refuse_cells_edit(c.wb, index, Edit{Edit::InsertLines{at, count, axis}}); !ok) return ok;
  auto target = c.sheet_mut(index);
  if (!target) return Err{std::move(target).error()};
  Sheet& sheet = **target;
  if (auto room = check_room(sheet, cols, at, count); !room) return room;
  c.skip_protection = true;
  if (cols) {
    sheet.cells.shift_cols(at, count);
  } else {
    sheet.cells.shift_rows(at, count);
  }
  if (auto r = after_insert(c, index, LineEdit{axis, at, count, LineChange::Insert}); !r) return r;
  c.full_recalc = true;
  return {};
}

Result<void, EngineError> insert_lines_before(edit::Ctx& c, std::size_t index, Axis axis,
                                              std::span<const std::uint32_t> lines) {
  if (lines.empty()) return {};
  QV_ASSERT(std::is_sorted(lines.begin(), lines.end()), "the lines to insert before are in ascending order");
  const bool cols = axis == Axis::Column;
  const std::uint32_t last_line = cols ? CellRef::max_col : CellRef::max_row;
  // Each line goes in before a line of the sheet as it stands.
  if (index < c.wb.sheets.size())
    for (const std::uint32_t line : lines)
      if (auto ok = refuse_cells_edit(c.wb, index, Edit{Edit::InsertLines{line, 1, axis}}); !ok) return ok;
  auto target = c.sheet_mut(index);
  if (!target) return Err{std::move(target).error()};
  Sheet& sheet = **target;
  if (auto room = check_room(sheet, cols, lines.front(), lines.size()); !room) return room;
  c.skip_protection = true;
  // One pass over the cells: a cell moves by the number of new lines before it, as the single
  // insertions from the last line up would move it.
  const std::uint32_t first = std::min(lines.front(), last_line);
  auto moved = sheet.cells.take_range(cols ? RangeRef(0, first, CellRef::max_row, CellRef::max_col)
                                           : RangeRef(first, 0, CellRef::max_row, CellRef::max_col));
  for (auto& [at, cell] : moved) {
    std::uint32_t& line = cols ? at.col : at.row;
    const auto before = static_cast<std::uint64_t>(std::upper_bound(lines.begin(), lines.end(), line) - lines.begin());
    if (line + before > last_line) continue;
    line += static_cast<std::uint32_t>(before);
    sheet.cells.set(at.row, at.col, std::move(cell));
  }
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (auto r = after_insert(c, index, LineEdit{axis, *it, 1, LineChange::Insert}); !r) return r;
  c.full_recalc = true;
  return {};
}

Result<void, EngineError> delete_lines_at(edit::Ctx& c, std::size_t index, Axis axis, std::uint32_t at, std::uint32_t count) {
  const bool cols = axis == Axis::Column;
  const std::uint32_t last_line = cols ? CellRef::max_col : CellRef::max_row;
  const LineEdit le{axis, at, count, LineChange::Delete};
  if (index < c.wb.sheets.size())
    if (auto ok = refuse_cells_edit(c.wb, index, le.edit()); !ok) return ok;
  auto target = c.sheet_mut(index);
  if (!target) return Err{std::move(target).error()};
  Sheet& sheet = **target;
  c.skip_protection = true;
  const std::vector<std::string> had_rows = cols ? std::vector<std::string>{} : tables_with_rows(sheet);
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(at) + count - 1, last_line);
  sheet.remove_cells(whole_lines(at, static_cast<std::uint32_t>(end), axis));
  const std::uint64_t after = std::uint64_t(at) + count;
  if (after <= last_line) {
    const std::int64_t back = -static_cast<std::int64_t>(count);
    if (cols) {
      sheet.cells.shift_cols(static_cast<std::uint32_t>(after), back);
    } else {
      sheet.cells.shift_rows(static_cast<std::uint32_t>(after), back);
    }
  }
  cells_moved(c, index, le.edit());
  if (auto kept = keep_data_rows(c, index, had_rows); !kept) return kept;
  c.full_recalc = true;
  return {};
}

Result<void, EngineError> insert_cells_at(edit::Ctx& c, std::size_t sheet, const RangeRef& block, Axis axis) {
  return shift_cells(c, sheet, block, axis, true);
}

Result<void, EngineError> delete_cells_at(edit::Ctx& c, std::size_t sheet, const RangeRef& block, Axis axis) {
  return shift_cells(c, sheet, block, axis, false);
}

}  // namespace quorvane::structure
