// The AutoFilter commands on the active sheet. Each runs as one edit, so a refused command
// leaves the workbook as it was.
#include <optional>
#include <string>
#include <utility>

#include "engine/cmd/data/block.h"
#include "engine/cmd/data/filter_eval.h"
#include "engine/cmd/data/handlers.h"
#include "engine/bus/services.h"
#include "engine/edit/entry.h"
#include "engine/state/selection.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::data {
namespace {

// The block a new AutoFilter covers: a single row without `range` reaches down to the end of
// the current region around its first cell.
RangeRef reach_down(const Session& s, RangeRef block) {
  auto d = s.doc();
  // Without a document the block goes back unchanged; the callers have already met and reported
  // that error by then.
  if (!d || block.row_count() != 1) return block;
  const Workbook& wb = *(*d)->wb;
  const RangeRef region = selection::current_region(wb.sheet(wb.active_sheet), block.start.row, block.start.col);
  // Only the last row moves, and only downward: A1:C1 in a region A1:E20 becomes A1:C20, with the
  // columns as selected.
  if (region.end.row > block.end.row) block.end.row = region.end.row;
  return block;
}

// A range given by the caller is kept exactly, even a single row; only a block found from the
// selection is stretched.
Result<RangeRef, EngineError> filter_block(const Session& s, const Params& p) {
  auto block = data_range(s, p);
  if (!block) return Err{block.error()};
  if (p.given("range")) return *block;
  return reach_down(s, *block);
}

// Returns the index and not the sheet, because each edit must fetch its own writable sheet.
// Success also proves that a document is open, which is why callers use s.doc() afterwards without
// testing it.
Result<std::size_t, EngineError> active_sheet(const Session& s) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  return (*d)->wb->active_sheet;
}

// Counts the hidden rows of the whole sheet, including those hidden by hand, so "hiddenRows" can
// exceed what one filter hid.
std::uint64_t hidden_rows(const Sheet& sheet) {
  std::uint64_t n = 0;
  for (const auto& [row, entry] : sheet.rows) n += entry.hidden;
  return n;
}

std::string input_of(const Json* value) { return value ? edit::json_to_input(*value) : std::string(); }

// The criterion of a column filter, from the first of `clear`, `values`, `custom`, `top` and
// `aboveAverage` given; none clears the column.
std::optional<FilterCriterion> read_criterion(const Params& p) {
  // Comparing with true lets both a missing flag and an explicit false go on to the other
  // criteria.
  if (p.flag("clear") == true) return std::nullopt;
  if (const Json* values = p.json("values")) {
    FilterCriterion::Values v;
    for (const Json& item : *values->as_array()) v.values.push_back(edit::json_to_input(item));
    v.blanks = p.flag("blanks").value_or(false);
    return FilterCriterion(std::move(v));
  }
  if (p.given("custom")) {
    const Params& custom = p.records("custom").front();
    FilterCriterion::Custom c;
    // The operator is stored as written, so an unknown one survives. value_or evaluates its
    // argument even when a spelling exists, so word("op") must have a value; the Equal default in
    // custom_filter_members provides it.
    c.a = {std::string(custom.spelling("op").value_or(*custom.word("op"))), input_of(custom.json("value"))};
    // "op2" decides whether there is a second condition; "value2" alone is dropped. The two are
    // joined by AND unless "and" is false.
    if (auto op2 = custom.spelling("op2")) c.b = std::make_pair(std::string(*op2), input_of(custom.json("value2")));
    c.and_ = custom.flag("and").value_or(true);
    return FilterCriterion(std::move(c));
  }
  if (p.given("top")) {
    const Params& top = p.records("top").front();
    FilterCriterion::Top10 t;
    t.count = top.whole("count").value_or(10);
    t.bottom = top.flag("bottom").value_or(false);
    t.percent = top.flag("percent").value_or(false);
    return FilterCriterion(t);
  }
  // An explicit false is a criterion too and is passed on as such; only a missing flag means none.
  if (auto above = p.flag("aboveAverage")) return FilterCriterion(FilterCriterion::AboveAverage{*above});
  return std::nullopt;
}

// The filtered column of "data.filterBy" as an offset into `range`: letters name a sheet column,
// a number counts from the range's first column.
Result<std::uint32_t, EngineError> column_offset(const Params& p, const RangeRef& range) {
  std::optional<std::uint32_t> col;
  if (const auto given = p.column("column")) {
    if (given->form == ColumnPick::Form::Letters) {
      col = given->index;
    } else if (given->form == ColumnPick::Form::Offset) {
      const std::uint64_t offset = given->index;
      // Compared in 64 bits before narrowing: an offset of 4294967296 cast straight to 32 bits
      // would become 0 and pick the first column.
      if (offset <= CellRef::max_col - range.start.col) col = static_cast<std::uint32_t>(range.start.col + offset);
      else col = CellRef::max_col + 1;  // past the grid: outside any range
    }
  }
  // A header name ends here as well, since only letters and offsets set the column.
  if (!col) return Err{p.bad("missing `column`")};
  // For a range B1:D9, "C" and the number 1 both give 1, while "E" and 3 are refused.
  if (*col < range.start.col || *col > range.end.col) return Err{p.bad("column outside the filter range")};
  return *col - range.start.col;
}

// "data.filterBy" on a column of a table: the criterion goes to the table's own filter (its
// buttons shown), which hides the data rows that fail it; the header and totals rows stay.
Reply filter_table(Session& s, const Params& p, std::size_t index, const Table& table) {
  if (!table.header_row) return Err{EngineError::message("no filter")};
  RangeRef range = table.range;
  // The totals row is left out so that it is never tested: A1:C10 with totals filters A1:C9. The
  // comparison keeps the end from passing the start.
  if (table.totals_row && range.end.row > range.start.row) --range.end.row;
  auto offset = column_offset(p, range);
  if (!offset) return Err{std::move(offset).error()};
  std::optional<FilterCriterion> criterion = read_criterion(p);
  // The writable sheet holds its own tables, so the edit finds this one again by name.
  const std::string name = table.name;
  auto hidden = edit(s, [&](Ctx& c) -> Result<std::uint64_t, EngineError> {
    auto sh = c.sheet_mut(index);
    if (!sh) return Err{std::move(sh).error()};
    // A temporary filter with the table's range; the sheet's own AutoFilter is not touched.
    AutoFilter applied{range, {}};
    for (Table& t : (*sh)->tables) {
      if (t.name != name) continue;
      t.filter_button = true;
      // The old criterion of this column goes first, so a column has at most one and the others
      // stay in force.
      std::erase_if(t.filter, [&](const FilterEntry& e) { return e.first == *offset; });
      if (criterion) t.filter.emplace_back(*offset, std::move(*criterion));
      applied.criteria = t.filter;
      break;
    }
    apply_filter(c, index, applied);
    c.full_recalc = true;
    return hidden_rows(c.wb.sheet(index));
  });
  if (!hidden) return Err{std::move(hidden).error()};
  JsonObject out;
  out.set("hiddenRows", Json(*hidden));
  return Json(std::move(out));
}

}  // namespace

// Three cases, tested in order: a table under the active cell toggles its buttons, an existing
// sheet filter is removed, and otherwise a new one is made. "range" matters only in the last.
Reply toggle_filter(Session& s, const Params& p) {
  auto index = active_sheet(s);
  if (!index) return Err{std::move(index).error()};
  auto d = s.doc();
  const Workbook& wb = *(*d)->wb;
  const Sheet& sheet = wb.sheet(*index);
  const CellRef active = (*d)->selection.active;

  if (const Table* t = sheet.table_at(active.row, active.col)) {
    const std::string name = t->name;
    auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
      auto sh = c.sheet_mut(*index);
      if (!sh) return Err{std::move(sh).error()};
      for (Table& table : (*sh)->tables) {
        if (table.name != name) continue;
        table.filter_button = !table.filter_button;
        if (!table.filter_button) {
          table.filter.clear();
          table.filter_buttons.clear();
        }
        break;
      }
      return {};
    });
    if (!done) return Err{std::move(done).error()};
    return Json();
  }

  if (sheet.autofilter) {
    auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
      auto sh = c.sheet_mut(*index);
      if (!sh) return Err{std::move(sh).error()};
      (*sh)->autofilter.reset();
      // Every row shows again, also rows hidden by hand outside the former range.
      for (auto& [row, entry] : (*sh)->rows) entry.hidden = false;
      c.full_recalc = true;
      return {};
    });
    if (!done) return Err{std::move(done).error()};
    JsonObject out;
    out.set("filter", Json(false));
    return Json(std::move(out));
  }

  auto block = filter_block(s, p);
  if (!block) return Err{std::move(block).error()};
  // The new filter has no criteria, so no row is hidden and no recalculation is asked for.
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(*index);
    if (!sh) return Err{std::move(sh).error()};
    (*sh)->autofilter = AutoFilter{*block, {}};
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("filter", Json(true));
  out.set("range", Json(block->a1()));
  return Json(std::move(out));
}

Reply filter_by(Session& s, const Params& p) {
  auto index = active_sheet(s);
  if (!index) return Err{std::move(index).error()};
  auto d = s.doc();
  const Workbook& wb = *(*d)->wb;
  const Sheet& sheet = wb.sheet(*index);

  // A column of a table filters through the table's own AutoFilter.
  const CellRef active = (*d)->selection.active;
  if (const Table* table = sheet.table_at(active.row, active.col)) return filter_table(s, p, *index, *table);

  // Without an AutoFilter one is turned on in the same edit, so a refusal below changes
  // nothing.
  std::optional<RangeRef> fresh;
  RangeRef range;
  if (sheet.autofilter) {
    range = sheet.autofilter->range;
  } else {
    auto block = default_block(s);
    if (!block) return Err{std::move(block).error()};
    fresh = reach_down(s, *block);
    range = *fresh;
  }

  // Column and criterion are read before the edit starts, so a bad column is refused without
  // opening one.
  auto offset = column_offset(p, range);
  if (!offset) return Err{std::move(offset).error()};
  std::optional<FilterCriterion> criterion = read_criterion(p);

  auto hidden = edit(s, [&](Ctx& c) -> Result<std::uint64_t, EngineError> {
    auto sh = c.sheet_mut(*index);
    if (!sh) return Err{std::move(sh).error()};
    // Must come before the next line, which dereferences the AutoFilter.
    if (fresh) (*sh)->autofilter = AutoFilter{*fresh, {}};
    auto& criteria = (*sh)->autofilter->criteria;
    std::erase_if(criteria, [&](const FilterEntry& e) { return e.first == *offset; });
    if (criterion) criteria.emplace_back(*offset, std::move(*criterion));
    // Runs after the list is complete, so the rows are judged by the criteria of all columns
    // together.
    apply_filter(c, *index);
    c.full_recalc = true;
    return hidden_rows(c.wb.sheet(*index));
  });
  if (!hidden) return Err{std::move(hidden).error()};
  JsonObject out;
  out.set("hiddenRows", Json(*hidden));
  return Json(std::move(out));
}

// The AutoFilter stays on the sheet, unlike in toggle_filter, which removes it. A sheet without
// one is no error.
Reply clear_filter(Session& s, const Params&) {
  auto index = active_sheet(s);
  if (!index) return Err{std::move(index).error()};
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    if (c.wb.sheet(*index).autofilter) {
      auto sh = c.sheet_mut(*index);
      if (!sh) return Err{std::move(sh).error()};
      (*sh)->autofilter->cleared();
      apply_filter(c, *index);
    }
    c.full_recalc = true;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Reply reapply(Session& s, const Params&) {
  auto index = active_sheet(s);
  if (!index) return Err{std::move(index).error()};
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    // The criteria stay as they are; they are only tested again, against the cells as they are
    // now.
    apply_filter(c, *index);
    c.full_recalc = true;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::data
