// Conditional-format and validation formulas following a structural edit.
#include "engine/structure/rule_formulas.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/edit/edit.h"
#include "engine/rewrite/rewrite.h"
#include "engine/structure/entries.h"
#include "engine/structure/kept_cells.h"
#include "engine/structure/sheet_refs.h"
#include "engine/tables/table_columns.h"
#include "model/sheet_weight.h"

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

}  // namespace

ExprMap rebased_map(std::string_view sheet, const CellRef& old_base, const CellRef& new_base, const Edit& edit) {
  CellRef from = old_base;
  if (auto was = cell_before(new_base, edit)) from = *was;
  const std::int64_t dr = std::int64_t(from.row) - old_base.row;
  const std::int64_t dc = std::int64_t(from.col) - old_base.col;
  return [sheet = std::string(sheet), dr, dc, &edit](Expr e) {
    if (dr != 0 || dc != 0) e = shift_relative(std::move(e), dr, dc);
    return adjust(std::move(e), sheet, sheet, edit);
  };
}

namespace entry {
namespace {

// The rule as its file wrote it goes along while it stood for the rule: its formulas, written for
// the first cell as the rule's are, follow through `f` as the rule's did. One whose formulas the
// markup did not follow is written from the model.
void carry_kept_rule(CondFormat& cf, bool as_read, const CfRule& before, const ExprMap& f) {
  if (!as_read) return;
  cf.kept = cf.kept.rewritten([&](CfSnapshot& read, CfMarkup& markup) {
    std::string xml = kept_formulas_through(markup.xml, f);
    std::string extension = kept_formulas_through(markup.extension, f);
    if (cf.rule != before && xml == markup.xml) return false;
    markup.xml = std::move(xml);
    markup.extension = std::move(extension);
    read = cf.snapshot();
    return true;
  });
}

// The rules and lists of every sheet through the edit, but on the one a cells edit moved them on
// (whose formulas moved with their ranges) only through the table columns it deleted; a sheet is
// taken for writing only when one changed.
template <class Item, class Remap>
void follow_each(Carry& c, std::vector<Item> Sheet::*list, Remap remap) {
  if (!c.map) return;
  for (std::size_t i = 0; i < c.c.wb.sheets.size(); ++i) {
    const Sheet& now = c.c.wb.sheet(i);
    if ((now.*list).empty() || !c.texts_follow_on(now.name)) continue;
    const ExprMap f = [&](Expr e) { return c.for_table(std::move(e), now.name, {}); };
    std::vector<Item> items = now.*list;
    bool changed = false;
    for (Item& item : items) {
      // Table columns deleted or renamed: a reference without a table name in a formula written
      // for a cell of a table belongs to that table.
      const Table* own = c.own_map && !item.ranges.empty() ? tables::table_holding(now, item.ranges.front().start) : nullptr;
      if (!own) {
        changed |= remap(item, f);
        continue;
      }
      const ExprMap g = [&](Expr e) { return c.for_table(std::move(e), now.name, own->name); };
      changed |= remap(item, g);
    }
    if (!changed) continue;
    if (auto sh = c.c.sheet_mut(i)) (**sh).*list = std::move(items);
  }
}

}  // namespace

void move_cond_formats(Moving& m) {
  std::erase_if(m.sheet.cond_formats, [&](CondFormat& cf) {
    if (cf.ranges.empty()) return true;
    const CellRef base = cf.ranges.front().start;
    const bool as_read = cf.kept.against(cf.snapshot()).holds;
    const CfRule before = cf.rule;
    if (!map_rule_ranges(cf.ranges, m.edit)) return true;
    const ExprMap f = rebased_map(m.sheet.name, base, cf.ranges.front().start, m.edit);
    remap_rule_formulas(cf.rule, f);
    carry_kept_rule(cf, as_read, before, f);
    return false;
  });
}

void move_validations(Moving& m) {
  std::erase_if(m.sheet.validations, [&](Validation& v) {
    if (v.ranges.empty()) return true;
    const CellRef base = v.ranges.front().start;
    if (!map_rule_ranges(v.ranges, m.edit)) return true;
    remap_validation_formulas(v, rebased_map(m.sheet.name, base, v.ranges.front().start, m.edit));
    return false;
  });
}

void follow_cond_formats(Carry& c) {
  follow_each(c, &Sheet::cond_formats, [](CondFormat& cf, const ExprMap& f) {
    const bool as_read = cf.kept.against(cf.snapshot()).holds;
    const CfRule before = cf.rule;
    if (!remap_rule_formulas(cf.rule, f)) return false;
    carry_kept_rule(cf, as_read, before, f);
    return true;
  });
}

void follow_validations(Carry& c) {
  follow_each(c, &Sheet::validations, [](Validation& v, const ExprMap& f) { return remap_validation_formulas(v, f); });
}

void copy_cond_formats(Copying& c) {
  if (c.tables.empty()) return;
  auto copy = c.c.sheet_mut(c.copy);
  if (!copy) return;
  const ExprMap rule = [&](Expr e) { return rename_tables(std::move(e), c.tables); };
  for (CondFormat& cf : (*copy)->cond_formats) {
    if (work::piece(item_bytes(cf))) break;
    const bool as_read = cf.kept.against(cf.snapshot()).holds;
    const CfRule before = cf.rule;
    if (remap_rule_formulas(cf.rule, rule)) carry_kept_rule(cf, as_read, before, rule);
  }
}

void copy_validations(Copying& c) {
  if (c.tables.empty()) return;
  auto copy = c.c.sheet_mut(c.copy);
  if (!copy) return;
  const ExprMap rule = [&](Expr e) { return rename_tables(std::move(e), c.tables); };
  for (Validation& v : (*copy)->validations)
    if (!work::piece(item_bytes(v))) remap_validation_formulas(v, rule);
}

}  // namespace entry
}  // namespace quorvane::structure
