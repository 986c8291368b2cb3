// A table resized over a new range, and duplicates removed from a table.
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/cmd/data/handlers.h"
#include "engine/cmd/insert/table_tools.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/structure/carry.h"
#include "engine/tables/table_columns.h"
#include "engine/tables/table_make.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::insert {
namespace {

constexpr std::string_view header_moved =
    "The headers must remain in the same row, and the resulting table range must overlap the original table range.";

// The new column list: a header text that names an existing column (ASCII case ignored) keeps
// that column whole, its own spelling included; any other text makes a plain new column.
std::vector<TableColumn> resized_columns(const Sheet& sheet, const Table& table, const RangeRef& range) {
  std::vector<TableColumn> out;
  out.reserve(range.col_count());
  for (std::uint32_t col = range.start.col; col <= range.end.col; ++col) {
    std::string header = sheet.value(range.start.row, col).display();
    if (header.empty()) header = "Column" + std::to_string(col - range.start.col + 1);
    if (const auto kept = table.column_index(header)) {
      out.push_back(table.columns[*kept]);
    } else {
      out.emplace_back().name = std::move(header);
    }
  }
  return out;
}

// Formulas in the cells a resize leaves out of the table keep reading it: their references
// without a table name ("[@Qty]") take its name, as its files hold them anyway. Outside the table
// they would name none, and a column the resize drops would not turn them into "#REF!".
void name_left_out_cells(Ctx& c, Sheet& sh, std::size_t index, const Table& table, const RangeRef& now) {
  std::vector<std::pair<CellRef, FormulaHandle>> named;
  sh.cells.for_each_in(table.range, [&](CellRef at, const Cell& cell) {
    if (!cell.formula || now.contains(at)) return;
    if (FormulaHandle f = tables::with_table_named(*cell.formula, table.name)) named.emplace_back(at, std::move(f));
  });
  for (auto& [at, f] : named) {
    Cell* cell = sh.cells.get_mut(at.row, at.col);
    if (!cell) continue;
    // The same reference, spelled in full: no change of the cell's content.
    c.respelled.push_back(f);
    cell->formula = std::move(f);
    c.touch(index, at.row, at.col);
  }
}

}  // namespace

// The header row stays where it is and the new range must meet the old one; nothing but the
// range and the column list changes, and no cell is written here (the edit's header upkeep
// then names the columns after their header cells).
Reply table_resize(Session& s, const Params& p) {
  const auto text = p.text("range");
  const auto range = text ? RangeRef::parse(*text) : std::nullopt;
  if (!range) return Err{p.bad("missing `range`")};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  const std::size_t index = wb.active_sheet;
  const Sheet& sheet = wb.sheet(index);
  std::optional<std::size_t> found;
  const auto name = p.text("table");
  const CellRef active = (*d)->selection.active;
  for (std::size_t t = 0; t < sheet.tables.size() && !found; ++t)
    if (name ? iequals_ascii(sheet.tables[t].name, *name) : sheet.tables[t].range.contains(active)) found = t;
  if (!found) return Err{p.bad("select a cell in a table")};

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto target = c.sheet_mut(index);
    if (!target) return Err{std::move(target).error()};
    Sheet& sh = **target;
    Table& table = sh.tables[*found];
    if (range->start.row != table.range.start.row || !range->intersection(table.range))
      return Err{EngineError::message(header_moved)};
    if (auto refused = tables::table_block_refusal(sh, *range, *found)) return Err{EngineError::message(*refused)};
    const tables::ColumnsBefore columns(sh);
    const std::uint32_t old_end = table.range.end.row;
    name_left_out_cells(c, sh, index, table, *range);
    table.columns = resized_columns(sh, table, *range);
    table.range = *range;
    // Columns left out are deleted from the table; rows taken in get its calculated columns.
    structure::table_columns_deleted(c, tables::settle_lost_columns(sh, columns));
    if (range->end.row > old_end)
      if (auto filled = tables::fill_calculated_columns(c, index, RangeRef(old_end + 1, range->start.col, range->end.row, range->end.col));
          !filled)
        return filled;
    c.full_recalc = true;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

// Removing duplicates from the Table Design tab is the Data tab's command; `table` names a table
// of the active sheet whose block (without its total row) is used when no `range` is given.
Reply table_remove_duplicates(Session& s, const Params& p) {
  const auto name = p.text("table");
  if (!name || p.given("range")) return data::remove_duplicates(s, p);
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  const Table* table = nullptr;
  for (const Table& t : wb.sheet(wb.active_sheet).tables)
    if (!table && iequals_ascii(t.name, *name)) table = &t;
  if (!table) return Err{p.bad("no table named `" + std::string(*name) + "` on this sheet")};
  RangeRef block = table->range;
  if (table->totals_row && block.end.row > block.start.row + (table->header_row ? 1u : 0u)) --block.end.row;
  return data::remove_duplicates_in(s, p, block);
}

}  // namespace quorvane::cmd::insert
