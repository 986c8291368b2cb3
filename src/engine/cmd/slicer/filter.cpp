// Where a slicer's selection filters: its table's own AutoFilter, as the AutoFilter commands filter
// a table, so a saved file holds the criterion that explains the hidden rows and the total row
// stays in view; the sheet's AutoFilter only for a table without a header row.
#include <algorithm>
#include <optional>
#include <utility>

#include "core/text.h"
#include "engine/bus/services.h"
#include "engine/cmd/data/filter_eval.h"
#include "engine/cmd/slicer/handlers.h"

namespace quorvane::cmd::slicer {
namespace {

// The rows a table's filter covers: its header row and data rows, not its total row.
RangeRef filtered_rows(const Table& t) {
  RangeRef range = t.range;
  if (t.totals_row && range.end.row > range.start.row) --range.end.row;
  return range;
}

Table* table_mut(Sheet& sheet, std::string_view name) {
  for (Table& t : sheet.tables)
    if (iequals_ascii(t.name, name)) return &t;
  return nullptr;
}

// Replaces the criterion at `offset` by `criterion` (none clears it).
void set_criterion(std::vector<FilterEntry>& criteria, std::uint32_t offset, std::optional<FilterCriterion> criterion) {
  std::erase_if(criteria, [&](const FilterEntry& e) { return e.first == offset; });
  if (criterion) criteria.emplace_back(offset, std::move(*criterion));
}

// The criterion on the table's own filter, and the table's rows filtered again.
Result<void, EngineError> through_table(Ctx& c, std::size_t index, const std::string& name, std::uint32_t col,
                                        std::optional<FilterCriterion> criterion) {
  auto target = c.sheet_mut(index);
  if (!target) return Err{std::move(target).error()};
  Table* t = table_mut(**target, name);
  if (!t) return {};
  t->filter_button = true;
  set_criterion(t->filter, col - t->range.start.col, std::move(criterion));
  const AutoFilter applied{filtered_rows(*t), t->filter};
  data::apply_filter(c, index, applied);
  return {};
}

}  // namespace

Result<void, EngineError> reapply_slicer(Ctx& c, std::size_t index, std::uint32_t id) {
  if (index >= c.wb.sheets.size()) return {};
  const Sheet& view = c.wb.sheet(index);
  const auto found = std::find_if(view.slicers.begin(), view.slicers.end(), [&](const Slicer& s) { return s.id == id; });
  if (found == view.slicers.end()) return {};
  const auto col = slicer_column(view, *found);
  if (!col) return {};
  const Table& table = *table_named(view, found->table);
  std::optional<FilterCriterion> criterion;
  if (found->selected) criterion = FilterCriterion::Values{*found->selected, false};
  if (table.header_row) return through_table(c, index, table.name, *col, std::move(criterion));

  // A filter beside the column would put the selection on some other column of it.
  if (view.autofilter && (*col < view.autofilter->range.start.col || *col > view.autofilter->range.end.col))
    return Err{EngineError::message(uncovered_column)};
  const RangeRef table_range = table.range;
  auto target = c.sheet_mut(index);
  if (!target) return Err{std::move(target).error()};
  Sheet& sh = **target;
  if (!sh.autofilter) sh.autofilter = AutoFilter{table_range, {}};
  set_criterion(sh.autofilter->criteria, *col - sh.autofilter->range.start.col, std::move(criterion));
  data::apply_filter(c, index);
  return {};
}

void drop_slicer_criterion(Ctx& c, std::size_t index, const Slicer& slicer) {
  if (index >= c.wb.sheets.size()) return;
  const Sheet& view = c.wb.sheet(index);
  const auto col = slicer_column(view, slicer);
  if (!col) {
    data::apply_filter(c, index);
    return;
  }
  const Table& table = *table_named(view, slicer.table);
  if (table.header_row) {
    (void)through_table(c, index, table.name, *col, std::nullopt);
    return;
  }
  if (view.autofilter && *col >= view.autofilter->range.start.col && *col <= view.autofilter->range.end.col) {
    auto target = c.sheet_mut(index);
    if (!target) return;
    set_criterion((*target)->autofilter->criteria, *col - (*target)->autofilter->range.start.col, std::nullopt);
  }
  data::apply_filter(c, index);
}

}  // namespace quorvane::cmd::slicer
