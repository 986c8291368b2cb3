// Plain references read from their cells.
#include "chart/ref_read.h"

#include <algorithm>
#include <vector>

#include "calc/evaluator.h"
#include "chart/resolve.h"
#include "core/text.h"
#include "formula/parser.h"

namespace quorvane::detail {
namespace {

// The values of one reference, positioned row by row from its area's top-left corner.
struct Target {
  // Points into the refs passed to read_refs, so those must stay in place while a Target is used.
  const RangeRef* area;
  NumList* out;
  std::size_t count;  // entries kept: the area's cells, at most 100,000
};

// Every entry starts as missing, so a cell the walk never writes keeps that value.
void fill_missing(Target& t) { t.out->assign(t.count, missing_num); }

}  // namespace

std::optional<PlainRef> plain_ref(const Workbook& wb, std::size_t sheet, std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  // Cheap refusals first: formulas and lists are the common texts that are no reference.
  if (text.empty() || text.find_first_of("(){},\"") != std::string_view::npos) return std::nullopt;
  auto tree = parse_syntax(text, false);
  if (!tree) return std::nullopt;
  const auto* ref = tree->as<Expr::Ref>();
  if (!ref) return std::nullopt;
  // A reference without a sheet name reads the caller's sheet; a named one must exist, and any
  // other sheet form is refused.
  std::size_t at = sheet;
  if (const auto* named = ref->ref.sheet.as_sheet()) {
    const auto index = wb.sheet_index(named->name);
    if (!index) return std::nullopt;
    at = *index;
  } else if (!ref->ref.sheet.is_none()) {
    return std::nullopt;
  }
  if (at >= wb.sheets.size()) return std::nullopt;
  const Sheet& s = wb.sheet(at);
  // read_refs looks only at the sheet's own cells, so a sheet with spilled values is left to the
  // evaluator.
  if (!s.spilled_values.empty()) return std::nullopt;
  RangeRef area = ref->ref.range();
  // Only the end moves and never before the start: A1:A20000 on a sheet used down to C500 becomes
  // A1:A500. An unused sheet leaves the start cell alone.
  if (area.cell_count() > calc::trim_to_used_cells) {
    const auto used = s.used_range();
    area.end = used ? CellRef{std::clamp(used->end.row, area.start.row, area.end.row),
                              std::clamp(used->end.col, area.start.col, area.end.col)}
                    : area.start;
  }
  // Tested after the cut, so a very long reference over few used cells can still pass.
  if (area.cell_count() > calc::max_array_cells) return std::nullopt;
  return PlainRef{at, area};
}

void read_refs(const Workbook& wb, std::span<const PlainRef> refs, std::span<NumList* const> out) {
  // By sheet: single columns share a walk over their rows; wider areas walk their own.
  std::vector<std::size_t> order(refs.size());
  for (std::size_t i = 0; i < refs.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return refs[a].sheet < refs[b].sheet; });
  std::vector<Target> columns;
  std::vector<std::vector<Target*>> by_col;
  for (std::size_t i = 0; i < order.size();) {
    const std::size_t sheet = refs[order[i]].sheet;
    const CellStore& cells = wb.sheet(sheet).cells;
    columns.clear();
    // The bounds start inverted, so the first single column sets them all.
    std::uint32_t first_row = CellRef::max_row, last_row = 0, first_col = CellRef::max_col, last_col = 0;
    for (; i < order.size() && refs[order[i]].sheet == sheet; ++i) {
      const PlainRef& r = refs[order[i]];
      Target t{&r.area, out[order[i]], std::size_t(std::min<std::uint64_t>(r.area.cell_count(), max_chart_values))};
      fill_missing(t);
      if (r.area.col_count() != 1) {
        const std::uint64_t w = r.area.col_count();
        cells.for_each_in(r.area, [&](CellRef at, const Cell& c) {
          // For B2:D4, w is 3 and cell C3 gets k = 1 * 3 + 1 = 4.
          const std::uint64_t k = std::uint64_t(at.row - r.area.start.row) * w + (at.col - r.area.start.col);
          // In a row-major walk k only grows, so the first one past the count ends the walk.
          if (k >= t.count) return false;
          (*t.out)[k] = to_num(c.value);
          return true;
        });
        continue;
      }
      columns.push_back(t);
      // The rows this reference keeps: its first 100,000.
      first_row = std::min(first_row, r.area.start.row);
      last_row = std::max(last_row, std::uint32_t(r.area.start.row + t.count - 1));
      first_col = std::min(first_col, r.area.start.col);
      last_col = std::max(last_col, r.area.start.col);
    }
    // With no single column the bounds are still inverted, and the subtraction below would wrap.
    if (columns.empty()) continue;
    by_col.assign(last_col - first_col + 1, {});
    // Pointers are taken only once columns has stopped growing, as a later push_back could move
    // the Targets.
    for (Target& t : columns) by_col[t.area->start.col - first_col].push_back(&t);
    cells.for_each_in(RangeRef(first_row, first_col, last_row, last_col), [&](CellRef at, const Cell& c) {
      const auto& here = by_col[at.col - first_col];
      // The rectangle also covers columns between the references that nobody asked for.
      if (here.empty()) return;
      const double v = to_num(c.value);
      for (Target* t : here) {
        // The shared walk may start above this reference: with A1:A10 and B5:B8, cell B3 is
        // visited but belongs to neither.
        if (at.row < t->area->start.row) continue;
        const std::size_t k = at.row - t->area->start.row;
        if (k < t->count) (*t->out)[k] = v;
      }
    });
  }
}

}  // namespace quorvane::detail
