// Inserting a table's header row: cells of the block's columns move down one row, and so does
// everything that points at them.
#include "engine/cmd/insert/header_row.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/structure/sheet_refs.h"
#include "formula/adjust.h"

namespace quorvane::cmd::insert {
namespace {

constexpr std::string_view pushed_off =
    "To prevent possible loss of data, cells can't be pushed off the end of the worksheet.";

// Cells at `row` and below in columns c1 to c2 move down one row.
struct DownShift {
  std::uint32_t row, c1, c2;

  bool moves(CellRef at) const { return at.row >= row && at.col >= c1 && at.col <= c2; }
  CellRef cell(CellRef at) const {
    return moves(at) && at.row < CellRef::max_row ? CellRef{at.row + 1, at.col} : at;
  }
  // A range wholly within the columns follows (growing when it spans the first moved row);
  // one reaching outside them stays, as references to it do. None when it leaves the sheet.
  std::optional<RangeRef> range(RangeRef r) const {
    if (r.end.row < row || r.start.col < c1 || r.end.col > c2) return r;
    if (r.start.row >= row) {
      if (r.start.row == CellRef::max_row) return std::nullopt;
      ++r.start.row;
    }
    r.end.row = std::min(r.end.row + 1, CellRef::max_row);
    return r;
  }
};

template <class V>
std::map<CellRef, V> moved_keys(std::map<CellRef, V> in, const DownShift& shift) {
  std::map<CellRef, V> out;
  for (auto& [at, v] : in) out.emplace(shift.cell(at), std::move(v));
  return out;
}

// Ranges mapped; false when none is left.
bool move_ranges(std::vector<RangeRef>& ranges, const DownShift& shift) {
  std::vector<RangeRef> out;
  out.reserve(ranges.size());
  for (const RangeRef& r : ranges)
    if (auto m = shift.range(r)) out.push_back(*m);
  ranges = std::move(out);
  return !ranges.empty();
}

void move_anchor(Anchor& a, const DownShift& shift) {
  if (a.mode != AnchorMode::Absolute) a.cell = shift.cell(a.cell);
}

std::optional<std::string> refusal(const Sheet& sh, const DownShift& shift) {
  const std::uint32_t last = CellRef::max_row;
  for (const CellEntry& e : sh.cells.row(last, shift.c1, shift.c2))
    if (e.cell.formula || !e.cell.value.is_empty()) return std::string(pushed_off);
  auto in_last_row = [&](const auto& map) {
    auto it = map.lower_bound(CellRef{last, shift.c1});
    return it != map.end() && it->first.row == last && it->first.col <= shift.c2;
  };
  if (in_last_row(sh.cell_pictures) || in_last_row(sh.comments) || in_last_row(sh.hyperlinks))
    return std::string(pushed_off);
  // An array formula must move whole or not at all.
  const RangeRef moved(shift.row, shift.c1, last, shift.c2);
  std::optional<std::string> out;
  sh.cells.for_each([&](CellRef, const Cell& cell) {
    if (!cell.formula || !cell.formula->array) return true;
    const RangeRef& area = *cell.formula->array;
    if (area.start == area.end || !area.intersection(moved)) return true;
    if (area.start.col >= shift.c1 && area.end.col <= shift.c2 && area.start.row >= shift.row) return true;
    out = "You can't change part of an array.";
    return false;
  });
  return out;
}

}  // namespace

Result<void, EngineError> insert_header_row(Ctx& c, std::size_t index, const RangeRef& block) {
  const DownShift shift{block.start.row, block.start.col, block.end.col};
  if (index >= c.wb.sheets.size()) return Err{EngineError::message("no such sheet")};
  if (auto refused = refusal(c.wb.sheet(index), shift)) return Err{EngineError::message(*refused)};

  auto target = c.sheet_mut(index);
  if (!target) return Err{std::move(target).error()};
  Sheet& sh = **target;
  sh.cells.shift_rows_in_cols(shift.c1, shift.c2, shift.row, 1);
  sh.cell_pictures = moved_keys(std::move(sh.cell_pictures), shift);
  sh.comments = moved_keys(std::move(sh.comments), shift);
  sh.hyperlinks = moved_keys(std::move(sh.hyperlinks), shift);

  // Array formulas that moved keep their area with them.
  std::vector<CellRef> arrays;
  sh.cells.for_each_in(RangeRef(shift.row, shift.c1, CellRef::max_row, shift.c2), [&](CellRef at, const Cell& cell) {
    if (cell.formula && cell.formula->array) arrays.push_back(at);
  });
  for (const CellRef& at : arrays) {
    Cell* cell = sh.cells.get_mut(at.row, at.col);
    if (!cell) continue;
    Formula f = *cell->formula;
    f.array = shift.range(*f.array);
    cell->formula = FormulaHandle::make(std::move(f));
  }

  sh.merges.erase(std::remove_if(sh.merges.begin(), sh.merges.end(),
                                 [&](RangeRef& r) {
                                   auto m = shift.range(r);
                                   if (m) r = *m;
                                   return !m;
                                 }),
                  sh.merges.end());
  std::erase_if(sh.cond_formats, [&](CondFormat& cf) { return !move_ranges(cf.ranges, shift); });
  std::erase_if(sh.validations, [&](Validation& v) { return !move_ranges(v.ranges, shift); });
  for (Chart& o : sh.charts) move_anchor(o.anchor, shift);
  for (Image& o : sh.images) move_anchor(o.anchor, shift);
  for (Shape& o : sh.shapes) move_anchor(o.anchor, shift);
  for (Slicer& o : sh.slicers) move_anchor(o.anchor, shift);
  for (Sparkline& o : sh.sparklines) o.cell = shift.cell(o.cell);
  for (Table& t : sh.tables)
    if (auto m = shift.range(t.range)) t.range = *m;

  const std::string edited = sh.name;
  const Edit edit{Edit::InsertCells{RangeRef(shift.row, shift.c1, shift.row, shift.c2), Axis::Row}};
  const structure::HostedMap rule = [&](Expr e, std::string_view host) { return adjust(std::move(e), host, edited, edit); };
  structure::remap_cell_formulas(c, rule);
  structure::remap_feature_texts(c, rule, structure::FeatureTexts{.charts = true, .sparklines = true, .rules = false});
  for (DefinedName& n : c.wb.names)
    if (auto text = structure::remap_text(n.formula, [&](Expr e) { return adjust(std::move(e), "", edited, edit); }))
      n.formula = std::move(*text);
  return {};
}

}  // namespace quorvane::cmd::insert
