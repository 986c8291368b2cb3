// What a slicer selects and how the selection reaches the sheet's AutoFilter: finding a slicer,
// the values of its column, toggling, selecting all, deleting, and re-filtering.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/text.h"
#include "engine/cmd/data/filter_eval.h"
#include "engine/cmd/slicer/handlers.h"
#include "engine/display/display.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::slicer {
namespace {

// ASCII letter case is ignored, as in the searches of `toggled`, so "east" finds "East".
bool holds(const std::vector<std::string>& list, std::string_view value) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& t) { return iequals_ascii(t, value); });
}

// The selection after toggling `value`: none stands for every value.
std::optional<std::vector<std::string>> toggled(const std::optional<std::vector<std::string>>& selected,
                                                const std::vector<std::string>& values, std::string_view value,
                                                bool multi) {
  // A plain click selects the value alone, whatever was selected before. Clicking the sole
  // selected value again lifts the filter: with {"East"} selected, "east" gives none.
  if (!multi) {
    if (selected && selected->size() == 1 && iequals_ascii(selected->front(), value)) return std::nullopt;
    return std::vector<std::string>{std::string(value)};
  }
  // With no selection every value counts as selected, so the first multi toggle takes one away: of
  // East, West and North, toggling East leaves West and North.
  std::vector<std::string> list = selected ? *selected : values;
  const auto hit = std::find_if(list.begin(), list.end(), [&](const std::string& t) { return iequals_ascii(t, value); });
  if (hit != list.end())
    list.erase(hit);
  else
    list.emplace_back(value);
  // Both tests are needed, since a stored selection may hold texts the column no longer shows.
  // {"East", "Old"} is as long as the values {"East", "West"} but lacks West, so it stays an
  // explicit list.
  const bool every = list.size() == values.size() &&
                     std::all_of(values.begin(), values.end(), [&](const std::string& v) { return holds(list, v); });
  if (every) return std::nullopt;
  // The list may be empty: toggling off the only selected value leaves {}, which selects nothing,
  // whereas none selects everything. `reapply_slicer` still writes a criterion for {}.
  return list;
}

// Sets the slicer's selection and re-filters, in one edit that recalculates everything: hidden
// rows change what SUBTOTAL and AGGREGATE count.
Reply select(Session& s, const SlicerAt& at, std::optional<std::vector<std::string>> selection) {
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(at.sheet);
    if (!sheet) return Err{std::move(sheet).error()};
    // Found by id in the edit's own sheet; the selection is moved out, so the loop ends at the
    // first match.
    for (Slicer& sl : (*sheet)->slicers)
      if (sl.id == at.id) {
        sl.selected = std::move(selection);
        break;
      }
    // Must follow the assignment above, since `reapply_slicer` takes no selection but reads it
    // from the stored slicer. Its error is passed on, so that a selection whose filter could not
    // be written is not kept.
    if (auto r = reapply_slicer(c, at.sheet, at.id); !r) return r;
    c.full_recalc = true;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace

const Table* table_named(const Sheet& sheet, std::string_view name) {
  for (const Table& t : sheet.tables)
    if (iequals_ascii(t.name, name)) return &t;
  return nullptr;
}

// An id that matches no slicer is an error and never falls back to the latest one. The returned
// `index` holds only while the sheet's slicer list is unchanged; steps inside an edit go by `id`.
Result<SlicerAt, EngineError> find_slicer(const Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  const std::size_t index = wb.active_sheet;
  const auto none = [&] { return EngineError::invalid_params("slicer", "no slicer on this sheet"); };
  if (index >= wb.sheets.size()) return Err{none()};
  const std::vector<Slicer>& list = wb.sheet(index).slicers;
  if (const auto id = p.whole("slicer")) {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].id == *id) return SlicerAt{index, i, *id};
    return Err{none()};
  }
  if (list.empty()) return Err{none()};
  // `insert_slicer` appends, so the last in the list is the latest.
  return SlicerAt{index, list.size() - 1, list.back().id};
}

std::vector<std::string> column_values(const Workbook& wb, std::size_t sheet_index, std::string_view table,
                                       std::string_view column) {
  std::vector<std::string> out;
  if (sheet_index >= wb.sheets.size()) return out;
  const Sheet& sheet = wb.sheet(sheet_index);
  const Table* t = table_named(sheet, table);
  if (!t) return out;
  const auto index = t->column_index(column);
  if (!index) return out;
  // Added in 64 bits, so that a large start column cannot wrap round and pass the limit check
  // below.
  const std::uint64_t col = std::uint64_t{t->range.start.col} + *index;
  if (col > CellRef::max_col) return out;
  const std::uint64_t first = std::uint64_t{t->range.start.row} + (t->header_row ? 1 : 0);
  // Signed, because a total row at row 0 would give -1. With rows 4 to 9, a header and a total
  // row, the data runs from 5 to 8; a header alone at row 4 gives 5 to 4, hence no values.
  const std::int64_t last = std::int64_t{t->range.end.row} - (t->totals_row ? 1 : 0);
  if (static_cast<std::int64_t>(first) > last) return out;
  std::unordered_set<std::string> seen;
  for (std::uint64_t row = first; static_cast<std::int64_t>(row) <= last; ++row) {
    std::string text =
        display::cell_text(wb, sheet, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col));
    if (text.empty()) continue;
    // The lower-cased text is only the key; the list keeps the first spelling. "East", "EAST",
    // "West" give East and West.
    if (seen.insert(to_lower_full(text)).second) out.push_back(std::move(text));
  }
  return out;
}

// Worked out from the names at each call, so it follows a table that has moved: a table starting
// at column 3 puts its third column (place 2) at 5.
std::optional<std::uint32_t> slicer_column(const Sheet& sheet, const Slicer& slicer) {
  const Table* t = table_named(sheet, slicer.table);
  if (!t) return std::nullopt;
  const auto index = t->column_index(slicer.column);
  if (!index) return std::nullopt;
  const std::uint64_t col = std::uint64_t{t->range.start.col} + *index;
  if (col > CellRef::max_col) return std::nullopt;
  return static_cast<std::uint32_t>(col);
}

Reply slicer_toggle(Session& s, const Params& p) {
  auto at = find_slicer(s, p);
  if (!at) return Err{std::move(at).error()};
  const auto value = p.text("value");
  if (!value) return Err{p.bad("missing `value`")};
  const bool multi = p.flag("multi").value_or(false);
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  const Slicer& slicer = wb.sheet(at->sheet).slicers[at->index];
  const std::vector<std::string> values = column_values(wb, at->sheet, slicer.table, slicer.column);
  // Without this check a multi toggle would append an unknown text to the selection, since
  // `toggled` adds whatever it does not find.
  if (!holds(values, *value)) return Err{p.bad("value is not in the column")};
  return select(s, *at, toggled(slicer.selected, values, *value, multi));
}

Reply slicer_select_all(Session& s, const Params& p) {
  auto at = find_slicer(s, p);
  if (!at) return Err{std::move(at).error()};
  // No selection makes `reapply_slicer` remove the column's criterion; those on other columns
  // stay.
  return select(s, *at, std::nullopt);
}

// The slicer's criterion goes with it; a filter that does not span its column holds none of its
// criteria, so then only the slicer goes.
Reply slicer_delete(Session& s, const Params& p) {
  auto at = find_slicer(s, p);
  if (!at) return Err{std::move(at).error()};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  // A copy, since the edit erases the slicer before `drop_slicer_criterion` reads its table and
  // column names.
  const Slicer gone = (*d)->wb->sheet(at->sheet).slicers[at->index];
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(at->sheet);
    if (!sheet) return Err{std::move(sheet).error()};
    std::erase_if((*sheet)->slicers, [&](const Slicer& sl) { return sl.id == at->id; });
    drop_slicer_criterion(c, at->sheet, gone);
    c.full_recalc = true;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::slicer
