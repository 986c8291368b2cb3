// Adding a slicer to a table column.
#include <algorithm>
#include <string>
#include <utility>

#include "core/text.h"
#include "engine/cmd/slicer/handlers.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::slicer {
namespace {

// The gap between a slicer and its cell's corner, in pixels.
constexpr float corner_gap = 4;

const Table* table_under(const Sheet& sheet, CellRef at) {
  for (const Table& t : sheet.tables)
    if (t.range.contains(at)) return &t;
  return nullptr;
}

}  // namespace

// The table and column come from the parameters, else from under the active cell; the panel
// stands two columns right of the table unless `at` places it.
Reply insert_slicer(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  const std::size_t index = p.sheet();
  const Sheet& sheet = wb.sheet(index);
  const CellRef active = (*d)->selection.active;

  const auto table_name = p.text("table");
  const Table* table = table_name ? table_named(sheet, *table_name) : table_under(sheet, active);
  if (!table) return Err{EngineError::message("Select a cell inside a table first, or pass `table`.")};

  std::size_t column = 0;
  if (const auto name = p.text("column")) {
    const auto found = table->column_index(*name);
    if (!found) return Err{p.bad("table has no column `" + std::string(*name) + "`")};
    column = *found;
  } else {
    if (table->columns.empty()) return Err{p.bad("the table has no columns")};
    if (active.col >= table->range.start.col && active.col - table->range.start.col < table->columns.size())
      column = active.col - table->range.start.col;
  }
  const TableColumn& named = table->columns[column];

  CellRef at{table->range.start.row, std::min(table->range.end.col + 2, CellRef::max_col)};
  if (const auto given = p.cell("at")) at = *given;
  const auto id = wb.next_object_id();
  if (!id) return Err{EngineError::message("The workbook holds too many objects to add a slicer.")};

  Slicer made;
  made.id = *id;
  made.table = table->name;
  made.column = named.name;
  made.caption = named.name;
  made.anchor = Anchor{at, corner_gap, corner_gap, static_cast<float>(*p.number("width")),
                       static_cast<float>(*p.number("height")), AnchorMode::MoveOnly};
  made.columns = *p.whole("columns");

  // No filter is written and no row changes, so nothing needs recalculating.
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto target = c.sheet_mut(index);
    if (!target) return Err{std::move(target).error()};
    (*target)->slicers.push_back(std::move(made));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("slicer", Json(*id));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::slicer
