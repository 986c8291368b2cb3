// Turning a block of cells into a named table, and the rules other table commands share.
#include "engine/cmd/insert/tables.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/cmd/insert/header_row.h"
#include "engine/bus/services.h"
#include "engine/state/selection.h"
#include "engine/bus/session.h"
#include "engine/tables/table_make.h"
#include "engine/typed/params.h"
#include "formula/table_name.h"

namespace quorvane::cmd::insert {
namespace {

// Larger blocks are refused before any work.
constexpr std::uint64_t max_table_cells = 50'000'000;
constexpr std::string_view shifts_table =
    "This operation isn't allowed: it would shift cells in a table on your worksheet.";

// Only columns are compared, and both ends are inclusive. Columns 0 to 2 against 2 to 4 share
// column 2, so the answer is true; 0 to 1 against 2 to 4 gives false. Callers check the rows
// themselves.
bool shares_columns(const RangeRef& a, const RangeRef& b) {
  return a.start.col <= b.end.col && b.start.col <= a.end.col;
}

// The first row (of at least two) is a header row when it holds text and nothing else but empty
// cells: a blank header cell is named after its position like any other, rather than pushing the
// data down under a new row of names.
bool detect_header(const Sheet& sh, const RangeRef& block) {
  // A one-row block counts as data whatever it holds, since a header there would leave no row
  // beneath it.
  if (block.start.row == block.end.row) return false;
  bool text = false;
  for (std::uint32_t col = block.start.col; col <= block.end.col; ++col) {
    const Value v = sh.value(block.start.row, col);
    if (v.is_text()) text = true;
    else if (!v.is_empty()) return false;
  }
  // Still false for a row of blanks alone: at least one text cell is needed before the row counts
  // as a header.
  return text;
}

}  // namespace

Result<RangeRef, EngineError> block(const Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  // A range of another JSON type is passed over as the targets kind does: the selection decides.
  if (p.range_given()) return p.first_range();
  const Workbook& wb = *(*d)->wb;
  if (wb.active_sheet >= wb.sheets.size()) return Err{EngineError::no_workbook()};
  const Selection& sel = (*d)->selection;
  if (!sel.ranges.empty()) {
    const RangeRef& last = sel.ranges.back();
    // A single selected cell is not taken as the block; it falls through to the region around the
    // active cell.
    if (last.start != last.end) return last;
  }
  return selection::current_region(wb.sheet(wb.active_sheet), sel.active.row, sel.active.col);
}

bool table_name_valid(std::string_view name) {
  return table_name_usable(name);
}

std::optional<std::string> table_name_refusal(const Workbook& wb, std::string_view name,
                                              std::optional<TableAt> except) {
  if (!table_name_valid(name)) return std::string("The name that you entered is not valid.");
  bool taken = false;
  // Both loops stop at the first match. `except` is compared by sheet and table position, not by
  // name, so a table can be recased (Sales to SALES) while the same name on another table still
  // counts as taken.
  for (std::size_t s = 0; s < wb.sheets.size() && !taken; ++s) {
    const auto& tables = wb.sheet(s).tables;
    for (std::size_t t = 0; t < tables.size() && !taken; ++t)
      taken = iequals_ascii(tables[t].name, name) && !(except && *except == TableAt{s, t});
  }
  // Defined names are compared whatever their scope, and `except` does not apply to them.
  for (const DefinedName& n : wb.names) taken = taken || iequals_ascii(n.name, name);
  if (taken) return std::string("The name entered already exists. Enter a unique name.");
  return std::nullopt;
}

Result<TableAt, EngineError> find_table(const Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  // A given name decides alone: when no table has it the command fails, and the active cell is not
  // tried instead.
  if (auto name = p.text("table")) {
    if (auto at = wb.table(*name)) return *at;
    return Err{EngineError::invalid_params("table", "no table named `" + std::string(*name) + "`")};
  }
  const CellRef active = (*d)->selection.active;
  if (wb.active_sheet < wb.sheets.size()) {
    const auto& tables = wb.sheet(wb.active_sheet).tables;
    for (std::size_t t = 0; t < tables.size(); ++t)
      if (tables[t].range.contains(active)) return TableAt{wb.active_sheet, t};
  }
  return Err{EngineError::unavailable("table", "select a cell in a table")};
}

Reply insert_table(Session& s, const Params& p) {
  auto area = block(s, p);
  if (!area) return Err{std::move(area).error()};
  const std::size_t index = p.sheet();
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& before = *(*d)->wb;
  const Sheet& sh = before.sheet(index);
  const RangeRef blk = *area;

  if (auto refused = tables::table_block_refusal(sh, blk)) return Err{EngineError::message(*refused)};
  if (blk.cell_count() > max_table_cells) return Err{p.bad("range too large")};
  const std::optional<bool> given_header = p.flag("header");
  // An explicit flag wins over detection, so `header: false` puts a new row above even a row that
  // is all text.
  const bool header = given_header ? *given_header : detect_header(sh, blk);
  auto given_name = p.text("name");
  const std::string name = given_name ? std::string(*given_name) : tables::next_table_name(before);
  if (auto refused = table_name_refusal(before, name)) return Err{EngineError::message(*refused)};
  // Without a header a row must go in at the block's top, which moves cells below it in these
  // columns. For a block B5:C9, a table at C20:D25 shares column C and ends below row 5, so the
  // command is refused; a table ending in row 4 stays put and is no obstacle.
  if (!header) {
    for (const Table& t : sh.tables)
      if (t.range.end.row >= blk.start.row && shares_columns(t.range, blk))
        return Err{EngineError::message(shifts_table)};
  }
  const std::string style(p.text("style").value_or(tables::default_table_style));
  const auto id = before.next_object_id();
  if (!id) return Err{EngineError::message("The workbook holds too many objects to add a table.")};

  auto made = edit(s, [&](Ctx& c) -> Result<RangeRef, EngineError> {
    RangeRef range = blk;
    if (!header) {
      // This has to come before the names are written, otherwise they would overwrite the first
      // data row. For C5:E9 the new cells C5, D5 and E5 get Column1, Column2 and Column3.
      if (auto r = insert_header_row(c, index, blk); !r) return Err{std::move(r).error()};
      auto target = c.sheet_mut(index);
      if (!target) return Err{std::move(target).error()};
      for (std::uint32_t col = blk.start.col; col <= blk.end.col; ++col)
        (*target)->set_value(blk.start.row, col, Value::text("Column" + std::to_string(col - blk.start.col + 1)));
      // The table covers the new header and the data it moved down, so B5:C9 becomes B5:C10. The
      // minimum keeps the end on the sheet's last row.
      range.end.row = std::min(range.end.row + 1, CellRef::max_row);
    }
    auto target = c.sheet_mut(index);
    if (!target) return Err{std::move(target).error()};
    Sheet& out = **target;
    // Read after the generated names are in the cells, so both paths take the column names from
    // the sheet in the same way.
    std::vector<std::string> names = tables::header_names(out, range);
    Table table;
    table.id = *id;
    table.name = name;
    table.range = range;
    table.style = style;
    table.columns.reserve(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
      // The name is written back so that the header cell and the column record hold the same text.
      // It must happen before the next line, which moves the string out of `names`.
      out.set_value(range.start.row, range.start.col + static_cast<std::uint32_t>(k), Value::text(names[k]));
      table.columns.push_back(TableColumn{.name = std::move(names[k])});
    }
    out.tables.push_back(std::move(table));
    c.full_recalc = true;
    return range;
  });
  if (!made) return Err{std::move(made).error()};
  JsonObject result;
  // The range comes from the edit, not from `blk`, so it includes a header row that was added.
  result.set("range", Json(made->a1()));
  result.set("table", Json(name));
  return Json(std::move(result));
}

}  // namespace quorvane::cmd::insert
