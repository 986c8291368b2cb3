// The needs check of the bus: a row's needs, and those its rule finds, against the protection of
// the sheets and the workbook they apply to.
#include <algorithm>
#include <string>

#include "engine/bus/command.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/refusals.h"
#include "engine/typed/params.h"

namespace quorvane {
namespace {

// Whether the sheet's protection allows what the need names.
bool allowed(const SheetProtection& p, Need n) {
  switch (n) {
    case Need::FormatCells: return p.format_cells;
    case Need::FormatColumns: return p.format_columns;
    case Need::FormatRows: return p.format_rows;
    case Need::InsertColumns: return p.insert_columns;
    case Need::InsertRows: return p.insert_rows;
    case Need::DeleteColumns: return p.delete_columns;
    case Need::DeleteRows: return p.delete_rows;
    case Need::Sort: return p.sort;
    case Need::AutoFilter: return p.autofilter;
    case Need::EditObjects: return false;
    case Need::Structure: return true;      // a workbook matter, checked on its own
    case Need::UnlockedCells: return true;  // a matter of the cells, checked on its own
  }
  return false;
}

bool locked(const Workbook& wb, std::optional<StyleId> style) {
  return wb.styles.get(style.value_or(StyleId{})).protection.locked;
}

// Whether whole lines may go: every line and every stored cell in them unlocked. Lines without
// an entry take style 0, so the walk stops at the first gap when that style is locked.
bool lines_unlocked(const Workbook& wb, const Sheet& sheet, const NeedsOn::Lines& lines) {
  const std::uint32_t first = lines.first;
  const std::uint32_t last = std::min(lines.last, lines.cols ? CellRef::max_col : CellRef::max_row);
  const LineMap& entries = lines.cols ? sheet.cols : sheet.rows;
  const bool default_locked = locked(wb, std::nullopt);
  std::uint64_t expected = first;
  for (auto it = entries.lower_bound(first); it != entries.end() && it->first <= last; ++it) {
    if (it->first != expected && default_locked) return false;
    if (locked(wb, it->second.style)) return false;
    expected = std::uint64_t(it->first) + 1;
  }
  if (expected <= last && default_locked) return false;
  bool found = false;
  const RangeRef area = lines.cols ? RangeRef::cols(first, last) : RangeRef::rows(first, last);
  sheet.cells.for_each_in(area, [&](CellRef, const Cell& cell) {
    found = locked(wb, cell.style);
    return !found;
  });
  return !found;
}

std::optional<EngineError> refusal_on(const SessionState& s, const NeedsOn& on) {
  const DocState& d = s.documents[s.active];
  const Workbook& wb = *d.wb;
  if (on.needs.has(Need::Structure) && wb.protected_structure) return EngineError::message(refusal::protected_workbook);
  if (on.sheet >= wb.sheets.size()) return std::nullopt;
  const Sheet& sheet = wb.sheet(on.sheet);
  if (!sheet.protection) return std::nullopt;
  const std::string_view refused = on.refusal.empty() ? refusal::protected_sheet : on.refusal;
  for (Need n : all_needs)
    if (on.needs.has(n) && !allowed(*sheet.protection, n)) return EngineError::message(refused);
  if (!on.needs.has(Need::UnlockedCells)) return std::nullopt;
  if (on.lines) {
    if (!lines_unlocked(wb, sheet, *on.lines)) return EngineError::message(refused);
    return std::nullopt;
  }
  const CellRef at = on.cell.value_or(d.selection.active);
  if (!wb.styles.get(sheet.style_id(at.row, at.col)).protection.locked) return std::nullopt;
  if (auto refused = cmd::locked_cell_error(sheet, at.row, at.col, d.unlocked_ranges))
    return EngineError::message(on.refusal.empty() ? std::string_view(*refused) : on.refusal);
  return std::nullopt;
}

}  // namespace

std::optional<EngineError> check_needs(const Session& s, const CommandSpec& spec, const Params& args) {
  if (!s.has_document()) return std::nullopt;
  if (!spec.needs.empty()) {
    // A cell given to the command is where a need for unlocked cells applies.
    NeedsOn own{args.sheet(), spec.needs, std::nullopt, std::nullopt};
    for (const Param& p : spec.args)
      if (p.kind == ParamKind::Cell && args.given(p.name)) {
        own.cell = args.cell(p.name);
        break;
      }
    if (!own.cell && spec.needs.has(Need::UnlockedCells) && !args.ranges().empty() &&
        std::any_of(spec.args.begin(), spec.args.end(), [&](const Param& p) { return p.kind == ParamKind::Targets && args.given(p.name); }))
      own.cell = args.first_range().start;
    if (auto refused = refusal_on(s, own)) return refused;
  }
  if (spec.needs_found)
    for (const NeedsOn& on : spec.needs_found(s, args))
      if (auto refused = refusal_on(s, on)) return refused;
  return std::nullopt;
}

}  // namespace quorvane
