// PivotTables through structural edits: a report moves whole with the cells before it, goes
// whole with its cells, and refuses an edit that would cut through it; its source is a reference
// text and follows every edit as a formula does.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/sheet_name.h"
#include "core/text.h"
#include "engine/edit/edit.h"
#include "engine/rewrite/rewrite.h"
#include "engine/structure/entries.h"

namespace quorvane::structure::entry {
namespace {

constexpr std::uint64_t last_line_index = 4'294'967'295;

// What an edit does to a report's cells: leaves them, moves them all alike, deletes them all, or
// cuts through them (moves or deletes some of them only).
enum class Fate : std::uint8_t { Stays, Moves, Deleted, Cut };

struct Span {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
};
Span rows_of(const RangeRef& r) { return {r.start.row, r.end.row}; }
Span cols_of(const RangeRef& r) { return {r.start.col, r.end.col}; }
bool overlap(Span a, Span b) { return a.lo <= b.hi && b.lo <= a.hi; }
bool within(Span a, Span outer) { return outer.lo <= a.lo && a.hi <= outer.hi; }

// Lines inserted before `at`: a report spanning it is cut.
Fate inserted(Span r, std::uint64_t at) {
  if (r.lo < at && at <= r.hi) return Fate::Cut;
  return at <= r.lo ? Fate::Moves : Fate::Stays;
}

// Lines `gone` deleted.
Fate deleted(Span r, Span gone) {
  if (!overlap(r, gone)) return gone.hi < r.lo ? Fate::Moves : Fate::Stays;
  return within(r, gone) ? Fate::Deleted : Fate::Cut;
}

// A block shifted along one axis: `across` is the report's span across the shift, `band` the
// block's; `along` the report's span along the shift and `block` the block's.
Fate shifted(Span across, Span band, Span along, Span block, bool inserting) {
  if (!overlap(across, band) || along.hi < block.lo) return Fate::Stays;
  if (!within(across, band)) return Fate::Cut;
  if (inserting) return inserted(along, block.lo);
  return deleted(along, block);
}

Fate fate_of(const RangeRef& r, const Edit& edit) {
  return std::visit(
      [&](const auto& e) -> Fate {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, Edit::InsertLines>) {
          return inserted(e.axis == Axis::Column ? cols_of(r) : rows_of(r), e.at);
        } else if constexpr (std::is_same_v<T, Edit::DeleteLines>) {
          const Span gone{e.at, std::min<std::uint64_t>(std::uint64_t(e.at) + e.count, last_line_index + 1) - 1};
          return deleted(e.axis == Axis::Column ? cols_of(r) : rows_of(r), gone);
        } else if constexpr (std::is_same_v<T, Edit::InsertCells> || std::is_same_v<T, Edit::DeleteCells>) {
          const bool inserting = std::is_same_v<T, Edit::InsertCells>;
          if (e.axis == Axis::Row) return shifted(cols_of(r), cols_of(e.rect), rows_of(r), rows_of(e.rect), inserting);
          return shifted(rows_of(r), rows_of(e.rect), cols_of(r), cols_of(e.rect), inserting);
        } else if constexpr (std::is_same_v<T, Edit::MoveBlock>) {
          if (e.source.contains(r)) return Fate::Moves;
          if (e.source.intersection(r)) return Fate::Cut;
          // The block lands on part of the report, or on all of it: its cells are written over.
          const std::uint64_t last_row = std::min<std::uint64_t>(std::uint64_t(e.dest.row) + e.source.row_count() - 1, CellRef::max_row);
          const std::uint64_t last_col = std::min<std::uint64_t>(std::uint64_t(e.dest.col) + e.source.col_count() - 1, CellRef::max_col);
          const RangeRef dest(e.dest, CellRef{static_cast<std::uint32_t>(last_row), static_cast<std::uint32_t>(last_col)});
          return dest.intersection(r) ? Fate::Cut : Fate::Stays;
        } else {
          if (e.source.contains(r)) return Fate::Moves;
          return e.source.intersection(r) ? Fate::Cut : Fate::Stays;
        }
      },
      edit.v);
}

// The cells a report stands on: where it was last written (its page filters above the anchor
// among them), and its anchor.
RangeRef report_of(const PivotTable& p) {
  if (!p.last_range) return RangeRef::cell(p.anchor);
  const RangeRef& r = *p.last_range;
  return RangeRef(std::min(r.start.row, p.anchor.row), std::min(r.start.col, p.anchor.col),
                  std::max(r.end.row, p.anchor.row), std::max(r.end.col, p.anchor.col));
}

EngineError cut_through(std::string_view name, std::string_view sheet, const RangeRef& report) {
  return EngineError::message("Cannot change this part of a PivotTable report: the change would cut through " +
                              std::string(name) + " (" + quote_sheet(sheet) + "!" + report.a1() + ").");
}

// Where a range on the edited sheet stands after the edit: its rectangle, and the sheet it went to
// when a cut block took it to another; none when the edit deleted it.
struct Place {
  RangeRef range;
  std::optional<std::string> sheet;
};
std::optional<Place> placed(const RangeRef& r, const Edit& edit) {
  Reference ref{SheetSel::none(), RefKind{RefKind::Range{RefAnchor{r.start.row, r.start.col}, RefAnchor{r.end.row, r.end.col}}}};
  auto out = adjust_ref(ref, edit);
  if (!out) return std::nullopt;
  Place p{out->range(), std::nullopt};
  if (const auto* s = out->sheet.as_sheet()) p.sheet = s->name;
  return p;
}

// The value of the `ref` attribute of a kept definition's `location` element: where it starts and
// ends in the text; none when the definition has no such attribute.
std::optional<std::pair<std::size_t, std::size_t>> location_ref(const std::string& definition) {
  const std::size_t loc = definition.find("<location ");
  if (loc == std::string::npos) return std::nullopt;
  const std::size_t close = definition.find('>', loc);
  const std::size_t key = definition.find(" ref=\"", loc);
  if (key == std::string::npos || key > close) return std::nullopt;
  const std::size_t from = key + 6;
  const std::size_t to = definition.find('"', from);
  if (to == std::string::npos || to > close) return std::nullopt;
  return std::pair{from, to};
}

std::optional<RangeRef> kept_report(const PivotParts& parts) {
  auto at = location_ref(parts.definition);
  if (!at) return std::nullopt;
  return RangeRef::parse(std::string_view(parts.definition).substr(at->first, at->second - at->first));
}

// The kept table's name, for messages.
std::string kept_name(const PivotParts& parts) {
  const std::size_t at = parts.definition.find(" name=\"");
  if (at == std::string::npos) return "a PivotTable";
  const std::size_t from = at + 7;
  const std::size_t to = parts.definition.find('"', from);
  return to == std::string::npos ? "a PivotTable" : parts.definition.substr(from, to - from);
}

// A name no other PivotTable of the sheet bears: the name, else the name numbered from 2.
std::string free_name(const Sheet& sheet, const std::string& name) {
  const auto taken = [&](std::string_view n) {
    return std::any_of(sheet.pivots.begin(), sheet.pivots.end(), [&](const PivotTable& p) { return iequals_ascii(p.name, n); });
  };
  if (!taken(name)) return name;
  for (std::uint64_t k = 2;; ++k)
    if (std::string candidate = name + std::to_string(k); !taken(candidate)) return candidate;
}

}  // namespace

std::optional<EngineError> refuse_pivots(const Workbook& wb, std::size_t sheet, const Edit& edit) {
  if (sheet >= wb.sheets.size()) return std::nullopt;
  const Sheet& sh = wb.sheet(sheet);
  for (const PivotTable& p : sh.pivots) {
    const RangeRef report = report_of(p);
    if (fate_of(report, edit) == Fate::Cut) return cut_through(p.name, sh.name, report);
  }
  // A cut block pasted on another sheet may land on a report there.
  if (const auto* to = std::get_if<Edit::MoveToSheet>(&edit.v)) {
    const auto index = wb.sheet_index(to->sheet);
    if (!index) return std::nullopt;
    const Sheet& dest = wb.sheet(*index);
    const RangeRef landing(to->dest, CellRef{static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(to->dest.row) + to->source.row_count() - 1, CellRef::max_row)),
                                             static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(to->dest.col) + to->source.col_count() - 1, CellRef::max_col))});
    for (const PivotTable& p : dest.pivots)
      if (landing.intersection(report_of(p))) return cut_through(p.name, dest.name, report_of(p));
  }
  return std::nullopt;
}

std::optional<EngineError> refuse_kept_pivots(const Workbook& wb, std::size_t sheet, const Edit& edit) {
  if (sheet >= wb.sheets.size()) return std::nullopt;
  const Sheet& sh = wb.sheet(sheet);
  for (const auto& kept : sh.kept_pivots) {
    auto report = kept_report(*kept);
    if (!report) continue;
    const Fate fate = fate_of(*report, edit);
    // A table kept as read goes back into its own sheet's parts: it cannot go to another sheet.
    const bool elsewhere = std::holds_alternative<Edit::MoveToSheet>(edit.v) && fate == Fate::Moves;
    if (fate == Fate::Cut || elsewhere) return cut_through(kept_name(*kept), sh.name, *report);
  }
  return std::nullopt;
}

void follow_pivots(Carry& c) {
  struct Arrival {
    std::string sheet;
    PivotTable pivot;
  };
  std::vector<Arrival> arrivals;  // reports a cut block took to another sheet
  for (std::size_t i = 0; i < c.c.wb.sheets.size(); ++i) {
    const Sheet& now = c.c.wb.sheet(i);
    if (now.pivots.empty()) continue;
    const bool edited = c.cells_edit() && iequals_ascii(now.name, c.edited);
    std::vector<PivotTable> pivots = now.pivots;
    bool changed = false;
    std::erase_if(pivots, [&](PivotTable& p) {
      if (c.map) {
        if (auto text = remap_text(p.source, [&](Expr e) { return c.map(std::move(e), now.name); })) {
          p.source = std::move(*text);
          changed = true;
        }
      }
      if (!edited) return false;
      const RangeRef report = report_of(p);
      const Fate fate = fate_of(report, *c.edit);
      if (fate == Fate::Stays) return false;
      changed = true;
      auto place = placed(report, *c.edit);
      if (fate == Fate::Deleted || !place) {
        c.pivot_moves.push_back(PivotMove{now.name, p.name, std::nullopt});
        return true;
      }
      // The whole report moved alike: its anchor and last range by the same offset.
      const std::int64_t dr = std::int64_t(place->range.start.row) - report.start.row;
      const std::int64_t dc = std::int64_t(place->range.start.col) - report.start.col;
      const auto by = [&](CellRef at) {
        return CellRef{static_cast<std::uint32_t>(at.row + dr), static_cast<std::uint32_t>(at.col + dc)};
      };
      p.anchor = by(p.anchor);
      if (p.last_range) p.last_range = RangeRef(by(p.last_range->start), by(p.last_range->end));
      if (place->sheet && !iequals_ascii(*place->sheet, now.name)) {
        c.pivot_moves.push_back(PivotMove{now.name, p.name, *place->sheet});
        arrivals.push_back(Arrival{*place->sheet, std::move(p)});
        return true;
      }
      return false;
    });
    if (!changed) continue;
    if (auto sh = c.c.sheet_mut(i)) (*sh)->pivots = std::move(pivots);
  }
  for (Arrival& a : arrivals) {
    const auto index = c.c.wb.sheet_index(a.sheet);
    if (!index) continue;
    auto sh = c.c.sheet_mut(*index);
    if (!sh) continue;
    const std::string name = free_name(**sh, a.pivot.name);
    for (PivotMove& m : c.pivot_moves)
      if (m.to && iequals_ascii(*m.to, a.sheet) && m.name == a.pivot.name) m.renamed = name;
    a.pivot.name = name;
    (*sh)->pivots.push_back(std::move(a.pivot));
  }
}

void follow_kept_pivots(Carry& c) {
  if (!c.cells_edit()) return;
  const auto index = c.c.wb.sheet_index(c.edited);
  if (!index || c.c.wb.sheet(*index).kept_pivots.empty()) return;
  auto sh = c.c.sheet_mut(*index);
  if (!sh) return;
  std::erase_if((*sh)->kept_pivots, [&](std::shared_ptr<const PivotParts>& kept) {
    auto at = location_ref(kept->definition);
    if (!at) return false;
    auto report = RangeRef::parse(std::string_view(kept->definition).substr(at->first, at->second - at->first));
    if (!report) return false;
    const Fate fate = fate_of(*report, *c.edit);
    if (fate == Fate::Stays) return false;
    auto moved = map_range(*report, *c.edit);
    if (fate == Fate::Deleted || !moved) {
      c.dropped.emplace_back("pivotTableDefinition");
      return true;
    }
    auto next = std::make_shared<PivotParts>(*kept);
    next->definition.replace(at->first, at->second - at->first, moved->a1());
    kept = std::move(next);
    return false;
  });
}

}  // namespace quorvane::structure::entry
