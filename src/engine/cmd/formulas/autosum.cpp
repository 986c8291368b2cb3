// AutoSum: a total under or beside a run of numbers for one cell, or one total per column under
// a block, each entered as typed in one edit.
#include "engine/cmd/formulas/handlers.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/bus/services.h"
#include "engine/edit/entry.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::formulas {
namespace {

bool number_at(const Sheet& sheet, std::int64_t row, std::int64_t col) {
  if (row < 0 || col < 0) return false;
  return sheet.value(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col)).is_number();
}

bool empty_at(const Sheet& sheet, std::int64_t row, std::int64_t col) {
  if (row < 0 || col < 0) return false;
  return sheet.value(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col)).is_empty();
}

// Whether the stored cell holds anything but a look: a formula or a value.
bool filled(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  const Cell* cell = sheet.cell(row, col);
  return cell && (cell->formula || !cell->value.is_empty());
}

std::string total(std::string_view function, const RangeRef& range) {
  return "=" + std::string(function) + "(" + range.a1() + ")";
}

// The numbers directly above the cell (single empty cells stepped over), else directly to its
// left; none when neither neighbour is a number.
std::optional<RangeRef> run_beside(const Sheet& sheet, CellRef at) {
  const std::int64_t r = at.row, c = at.col;
  if (number_at(sheet, r - 1, c)) {
    std::int64_t top = r - 1;
    for (;;) {
      if (number_at(sheet, top - 1, c)) {
        --top;
      } else if (empty_at(sheet, top - 1, c) && number_at(sheet, top - 2, c)) {
        top -= 2;
      } else {
        break;
      }
    }
    return RangeRef(static_cast<std::uint32_t>(top), at.col, at.row - 1, at.col);
  }
  if (number_at(sheet, r, c - 1)) {
    std::int64_t leftmost = c - 1;
    while (number_at(sheet, r, leftmost - 1)) --leftmost;
    return RangeRef(at.row, static_cast<std::uint32_t>(leftmost), at.row, at.col - 1);
  }
  return std::nullopt;
}

// The total is entered as typed at the cell; without `enter` the user interface is asked to start
// editing the cell with it instead.
Reply single_cell(Session& s, const Sheet& sheet, std::size_t sheet_index, CellRef at, const std::string& function,
                  bool enter) {
  const auto range = run_beside(sheet, at);
  if (!range) {
    s.requests.push_back(UiRequest{UiRequest::BeginEdit{"=" + function + "()"}});
    return Json();
  }
  const std::string formula = total(function, *range);
  if (!enter) {
    s.requests.push_back(UiRequest{UiRequest::BeginEdit{formula}});
  } else {
    auto done = edit(s, [&](Ctx& c) { return edit::set_input(c, sheet_index, at, formula); });
    if (!done) return Err{done.error()};
  }
  JsonObject out;
  out.set("formula", Json(formula));
  return Json(std::move(out));
}

Reply block(Session& s, const Sheet& sheet, std::size_t sheet_index, const RangeRef& target,
            const std::string& function) {
  const auto used = sheet.cells.used_range();
  if (!used) return Json();
  const std::uint32_t last_col = std::min(target.end.col, used->end.col);
  if (target.start.col > last_col) return Json();
  bool last_row_filled = false;
  for (std::uint32_t col = target.start.col; col <= last_col && !last_row_filled; ++col)
    last_row_filled = filled(sheet, target.end.row, col);
  // A one-row block with nothing in it has no data rows: each total would sum its own cell.
  if (!last_row_filled && target.start.row == target.end.row) return Json();
  const std::uint64_t totals_row = std::uint64_t{target.end.row} + (last_row_filled ? 1 : 0);
  if (totals_row > CellRef::max_row)
    return Err{EngineError::message("There's no room below the selection for the totals.")};
  const std::uint32_t row = static_cast<std::uint32_t>(totals_row);
  const std::uint32_t last_summed = last_row_filled ? target.end.row : target.end.row - 1;
  const std::uint32_t first = std::min(target.start.row, last_summed), last = std::max(target.start.row, last_summed);

  std::vector<std::pair<std::uint32_t, std::string>> totals;
  totals.reserve(last_col - target.start.col + 1);
  for (std::uint32_t col = target.start.col; col <= last_col; ++col)
    totals.emplace_back(col, total(function, RangeRef(first, col, last, col)));

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    for (const auto& [col, formula] : totals)
      if (auto r = edit::set_input(c, sheet_index, CellRef{row, col}, formula); !r) return r;
    return {};
  });
  if (!done) return Err{done.error()};
  return Json();
}

}  // namespace

// `function` is any function name, upper-cased.
Reply auto_sum(Session& s, const Params& p) {
  auto target = active_block(s, p, Pick::Last);
  if (!target) return Err{target.error()};
  auto d = s.doc();
  if (!d) return Err{d.error()};
  // The snapshot is held: the edit replaces the document's pointer, not this workbook.
  const WorkbookSnapshot wb = (*d)->wb;
  if (wb->active_sheet >= wb->sheets.size()) return Err{EngineError::no_workbook()};
  const std::string function = ascii_upper(p.text("function").value_or("SUM"));
  const Sheet& sheet = wb->sheet(wb->active_sheet);
  if (target->is_single())
    return single_cell(s, sheet, wb->active_sheet, target->start, function, p.flag("enter").value_or(true));
  return block(s, sheet, wb->active_sheet, *target, function);
}

}  // namespace quorvane::cmd::formulas
