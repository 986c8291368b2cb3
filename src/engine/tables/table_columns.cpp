// Table columns through structural edits: columns deleted, and calculated columns filled.
#include "engine/tables/table_columns.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/text.h"
#include "engine/edit/edit.h"
#include "formula/adjust.h"
#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane::tables {
namespace {

// The columns' names as tables look them up, ASCII letters lower-cased.
std::unordered_set<std::string> names_of(const std::vector<TableColumn>& columns) {
  std::unordered_set<std::string> out;
  out.reserve(columns.size());
  for (const TableColumn& c : columns) out.insert(ascii_lower(c.name));
  return out;
}

bool same_names(const std::vector<TableColumn>& a, const std::vector<TableColumn>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const TableColumn& x, const TableColumn& y) { return x.name == y.name; });
}

// The text a header cell shows, as the column it heads is to be named after it.
std::string shown_header(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  const Value v = sheet.value(row, col);
  return v.is_text() ? v.as_text() : v.display();
}

// The columns of the table whose header cell shows a text other than their name, by that text:
// the columns a deleted column may have moved to (a column move, Insert Cut Cells), which the
// header upkeep would name after their header cells.
std::unordered_map<std::string, std::size_t> renamed_headers(const Table& t, const Sheet& sheet) {
  std::unordered_map<std::string, std::size_t> out;
  if (!t.header_row) return out;
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    const auto col = static_cast<std::uint64_t>(t.range.start.col) + i;
    if (col > CellRef::max_col) break;
    std::string shown = shown_header(sheet, t.range.start.row, static_cast<std::uint32_t>(col));
    if (!shown.empty() && shown != t.columns[i].name) out.emplace(std::move(shown), i);
  }
  return out;
}

// A moved column's record taken over from the column the deletion removed: its formulas, written
// for the table's first data row and its total cell, follow the deletion as the cells it moved to
// did (the insertion and the move of the cells moved them already).
TableColumn followed(TableColumn column, const Sheet& sheet, const Edit* edit) {
  if (!edit) return column;
  const auto follow = [&](std::optional<std::string>& text) {
    if (!text) return;
    auto tree = parse(*text);
    if (!tree) return;
    text = print(adjust(std::move(*tree), sheet.name, sheet.name, *edit));
  };
  follow(column.formula);
  if (column.totals == TotalsFn::Custom) follow(column.totals_label);
  return column;
}

TableColumnLoss nothing_lost(const std::string& table, const std::vector<TableColumn>& columns) {
  TableColumnLoss l;
  l.table = table;
  for (const TableColumn& c : columns) l.columns.push_back(c.name);
  l.lost.assign(columns.size(), false);
  return l;
}

}  // namespace

ColumnsBefore::ColumnsBefore(const Sheet& sheet) {
  tables_.reserve(sheet.tables.size());
  for (const Table& t : sheet.tables) tables_.push_back(Entry{t.id, t.name, t.columns});
}

std::vector<TableColumnLoss> settle_lost_columns(Sheet& sheet, const ColumnsBefore& before, const Edit* edit) {
  std::vector<TableColumnLoss> out;
  // The tables now by id, each found at once among thousands.
  std::unordered_map<std::uint32_t, std::size_t> by_id;
  by_id.reserve(sheet.tables.size());
  for (std::size_t i = 0; i < sheet.tables.size(); ++i) by_id.try_emplace(sheet.tables[i].id, i);
  for (const ColumnsBefore::Entry& was : before.tables()) {
    const auto found = by_id.find(was.id);
    auto now = found == by_id.end() ? sheet.tables.end() : sheet.tables.begin() + static_cast<std::ptrdiff_t>(found->second);
    // Most edits leave a table's columns as they were.
    if (now != sheet.tables.end() && same_names(now->columns, was.columns)) continue;
    TableColumnLoss l = nothing_lost(was.name, was.columns);
    // The deleted columns are told before any moves in, which rename columns.
    const std::unordered_set<std::string> kept = now == sheet.tables.end() ? std::unordered_set<std::string>() : names_of(now->columns);
    for (std::size_t i = 0; i < was.columns.size(); ++i) l.lost[i] = !kept.contains(ascii_lower(was.columns[i].name));
    // A deleted column whose name a column's header cell now shows moved there: that column takes
    // its record (name, totals, formula).
    std::unordered_map<std::string, std::size_t> moved;
    if (now != sheet.tables.end()) moved = renamed_headers(*now, sheet);
    bool any = false;
    for (std::size_t i = 0; i < was.columns.size(); ++i) {
      if (l.lost[i])
        if (auto to = moved.find(was.columns[i].name); to != moved.end()) {
          now->columns[to->second] = followed(was.columns[i], sheet, edit);
          moved.erase(to);
          l.lost[i] = false;
        }
      any = any || l.lost[i];
    }
    if (any) out.push_back(std::move(l));
  }
  return out;
}

std::vector<TableColumnLoss> tables_lost_with(const Sheet& sheet) {
  std::vector<TableColumnLoss> out;
  for (const Table& t : sheet.tables) {
    if (t.columns.empty()) continue;
    TableColumnLoss l = nothing_lost(t.name, t.columns);
    l.lost.assign(t.columns.size(), true);
    out.push_back(std::move(l));
  }
  return out;
}

void mark_bare_names(const Workbook& wb, std::vector<TableColumnLoss>& losses) {
  std::unordered_set<std::string> names;
  for (const DefinedName& n : wb.names) names.insert(ascii_lower(n.name));
  for (TableColumnLoss& l : losses) l.bare_name = l.whole() && !names.contains(ascii_lower(l.table));
}

bool column_lost(std::span<const TableColumnLoss> losses, std::string_view table, std::string_view column) {
  const TableColumnLoss* l = find_table_loss(losses, table);
  if (!l) return false;
  for (std::size_t i = 0; i < l->columns.size(); ++i)
    if (l->lost[i] && iequals_ascii(l->columns[i], column)) return true;
  return false;
}

const Table* table_holding(const Sheet& sheet, CellRef at) {
  for (const Table& t : sheet.tables)
    if (t.range.contains(at)) return &t;
  return nullptr;
}

FormulaHandle with_table_named(const FormulaView& f, std::string_view table) {
  std::optional<Expr> tree = f.expr();
  if (!tree || !has_unnamed_table_ref(*tree)) return nullptr;
  Formula out = Formula::from_expr(name_unnamed_table_refs(std::move(*tree), table));
  out.array = f.array;
  out.legacy = f.legacy;
  return FormulaHandle::make(std::move(out));
}

Result<void, EngineError> fill_calculated_columns(edit::Ctx& c, std::size_t index, const RangeRef& added) {
  if (index >= c.wb.sheets.size()) return {};
  const Sheet& sheet = c.wb.sheet(index);
  // What to write, worked out on the sheet as it stands: (table, column, rows).
  struct Fill {
    std::size_t table;
    std::size_t column;
    std::uint32_t first;
    std::uint32_t last;
  };
  std::vector<Fill> fills;
  for (std::size_t ti = 0; ti < sheet.tables.size(); ++ti) {
    const Table& t = sheet.tables[ti];
    const auto data = t.data_range();
    if (!data || t.range.start.col < added.start.col || t.range.end.col > added.end.col) continue;
    const std::uint32_t first = std::max(data->start.row, added.start.row);
    const std::uint32_t last = std::min(data->end.row, added.end.row);
    if (first > last) continue;
    for (std::size_t k = 0; k < t.columns.size() && k < data->col_count(); ++k)
      if (t.columns[k].formula && !t.columns[k].formula->empty()) fills.push_back(Fill{ti, k, first, last});
  }
  if (fills.empty()) return {};
  auto target = c.sheet_mut(index);
  if (!target) return Err{std::move(target).error()};
  Sheet& sh = **target;
  edit::CellBudget budget;
  for (const Fill& f : fills) {
    const Table& t = sh.tables[f.table];
    auto tree = parse(*t.columns[f.column].formula);
    if (!tree) continue;
    // The column's form goes with it: a file's references without the table's name stay so.
    if (t.columns[f.column].short_as_read) tree = short_as_read(std::move(*tree));
    const RangeRef data = *t.data_range();
    const std::uint32_t top = data.start.row;
    const std::uint32_t col = t.range.start.col + static_cast<std::uint32_t>(f.column);
    // Filled cells compute as the column's other cells do: a file's formulas written before
    // dynamic arrays meet a column reference at their own row ("[Qty]*2"), which a dynamic formula
    // would spill.
    const std::uint32_t beside = top < f.first ? top : f.last + 1;
    const Cell* neighbour = beside <= data.end.row ? sh.cell(beside, col) : nullptr;
    const bool legacy = neighbour && neighbour->formula && neighbour->formula->legacy;
    const auto made = [legacy](Expr e) {
      Formula out = Formula::from_expr(std::move(e));
      out.legacy = legacy;
      return FormulaHandle::make(std::move(out));
    };
    // Without relative references every row holds the same formula: one object serves them all.
    FormulaHandle same;
    if (!has_relative_refs(*tree)) same = made(Expr(*tree));
    for (std::uint32_t row = f.first; row <= f.last; ++row) {
      if (budget.wrote()) return Err{edit::budget_stopped()};
      const Cell* there = sh.cell(row, col);
      if (there && (there->formula || !there->value.is_empty())) continue;
      FormulaHandle formula = same ? same : made(shift_relative(Expr(*tree), std::int64_t{row} - top, 0));
      Cell cell;
      cell.formula = std::move(formula);
      cell.style = sh.style_id(row, col);
      sh.set_cell(row, col, std::move(cell));
      c.touch(index, row, col);
    }
  }
  return {};
}

}  // namespace quorvane::tables
