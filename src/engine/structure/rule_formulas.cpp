// Conditional-format and validation formulas following a structural edit.
#include "engine/structure/rule_formulas.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/text.h"
#include "engine/rewrite/rewrite.h"
#include "engine/structure/sheet_refs.h"

namespace quorvane::structure {
namespace {

constexpr std::uint64_t last_line_index = 4'294'967'295;

// The line before an insertion of `count` lines at `at`: none for a new line.
std::optional<std::uint32_t> before_insert(std::uint32_t line, std::uint32_t at, std::uint32_t count) {
  if (line < at) return line;
  if (line - at < count) return std::nullopt;
  return line - count;
}

std::optional<std::uint32_t> before_delete(std::uint32_t line, std::uint32_t at, std::uint32_t count) {
  if (line < at) return line;
  if (std::uint64_t(line) + count > last_line_index) return std::nullopt;
  return line + count;
}

bool in_shifted_band(const CellRef& c, const RangeRef& rect, Axis axis) {
  return axis == Axis::Row ? c.col >= rect.start.col && c.col <= rect.end.col && c.row >= rect.start.row
                           : c.row >= rect.start.row && c.row <= rect.end.row && c.col >= rect.start.col;
}

// Where the cell stood before the edit, as a candidate; checked by the caller.
std::optional<CellRef> candidate_before(const CellRef& now, const Edit& edit) {
  CellRef out = now;
  const auto on = [&](Axis axis, auto step) -> std::optional<CellRef> {
    std::uint32_t& line = axis == Axis::Column ? out.col : out.row;
    auto was = step(line);
    if (!was) return std::nullopt;
    line = *was;
    return out;
  };
  return std::visit(
      [&](const auto& e) -> std::optional<CellRef> {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, Edit::InsertLines>) {
          return on(e.axis, [&](std::uint32_t l) { return before_insert(l, e.at, e.count); });
        } else if constexpr (std::is_same_v<T, Edit::DeleteLines>) {
          return on(e.axis, [&](std::uint32_t l) { return before_delete(l, e.at, e.count); });
        } else if constexpr (std::is_same_v<T, Edit::InsertCells>) {
          if (!in_shifted_band(now, e.rect, e.axis)) return now;
          const bool rows = e.axis == Axis::Row;
          const std::uint32_t at = rows ? e.rect.start.row : e.rect.start.col;
          const std::uint32_t count = rows ? e.rect.row_count() : e.rect.col_count();
          return on(e.axis, [&](std::uint32_t l) { return before_insert(l, at, count); });
        } else if constexpr (std::is_same_v<T, Edit::DeleteCells>) {
          if (!in_shifted_band(now, e.rect, e.axis)) return now;
          const bool rows = e.axis == Axis::Row;
          const std::uint32_t at = rows ? e.rect.start.row : e.rect.start.col;
          const std::uint32_t count = rows ? e.rect.row_count() : e.rect.col_count();
          return on(e.axis, [&](std::uint32_t l) { return before_delete(l, at, count); });
        } else if constexpr (std::is_same_v<T, Edit::MoveBlock>) {
          const RangeRef dest(e.dest.row, e.dest.col,
                              static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(e.dest.row) + e.source.row_count() - 1, CellRef::max_row)),
                              static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(e.dest.col) + e.source.col_count() - 1, CellRef::max_col)));
          if (!dest.contains(now)) return now;
          return CellRef{e.source.start.row + (now.row - dest.start.row), e.source.start.col + (now.col - dest.start.col)};
        } else {
          return now;
        }
      },
      edit.v);
}

// The cell the edit moved to `now`, when one did.
std::optional<CellRef> cell_before(const CellRef& now, const Edit& edit) {
  auto was = candidate_before(now, edit);
  if (!was) return std::nullopt;
  auto moved = map_range(RangeRef::cell(*was), edit);
  if (!moved || moved->start != now) return std::nullopt;
  return was;
}

// Maps the ranges, dropping those that vanish; true when any is left.
bool map_rule_ranges(std::vector<RangeRef>& ranges, const Edit& edit) {
  std::size_t kept = 0;
  for (const RangeRef& r : ranges) {
    if (auto m = map_range(r, edit)) ranges[kept++] = *m;
  }
  ranges.resize(kept);
  return kept > 0;
}

// The map for formulas written for the first cell `old_base`, now written for the first cell of
// `ranges` (already mapped): the formula is first moved to the old cell that became the new
// first cell, then follows the edit as a cell formula there would.
ExprMap rebased(const Sheet& sheet, const CellRef& old_base, const std::vector<RangeRef>& ranges, const Edit& edit) {
  CellRef from = old_base;
  if (auto was = cell_before(ranges.front().start, edit)) from = *was;
  const std::int64_t dr = std::int64_t(from.row) - old_base.row;
  const std::int64_t dc = std::int64_t(from.col) - old_base.col;
  return [&sheet, dr, dc, &edit](Expr e) {
    if (dr != 0 || dc != 0) e = shift_relative(std::move(e), dr, dc);
    return adjust(std::move(e), sheet.name, sheet.name, edit);
  };
}

}  // namespace

void carry_rules(Sheet& sheet, const Edit& edit) {
  std::erase_if(sheet.cond_formats, [&](CondFormat& cf) {
    if (cf.ranges.empty()) return true;
    const CellRef base = cf.ranges.front().start;
    if (!map_rule_ranges(cf.ranges, edit)) return true;
    remap_rule_formulas(cf.rule, rebased(sheet, base, cf.ranges, edit));
    return false;
  });
  std::erase_if(sheet.validations, [&](Validation& v) {
    if (v.ranges.empty()) return true;
    const CellRef base = v.ranges.front().start;
    if (!map_rule_ranges(v.ranges, edit)) return true;
    remap_validation_formulas(v, rebased(sheet, base, v.ranges, edit));
    return false;
  });
}

void follow_rules_elsewhere(edit::Ctx& c, std::string_view edited_sheet, const Edit& edit) {
  remap_feature_texts(
      c,
      HostedMap([&](Expr e, std::string_view host) {
        // The edited sheet's own rules moved with its ranges (carry_rules).
        if (iequals_ascii(host, edited_sheet)) return e;
        return adjust(std::move(e), host, edited_sheet, edit);
      }),
      FeatureTexts{.charts = false, .sparklines = false, .rules = true});
}

}  // namespace quorvane::structure
