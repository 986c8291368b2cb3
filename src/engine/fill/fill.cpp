// Autofill and fill series: the line walks, formula shifting and the writes into the sheet.
#include "engine/fill/fill.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/date.h"
#include "core/num.h"
#include "engine/edit/edit.h"
#include "engine/fill/pattern.h"
#include "engine/fill/shape_copies.h"
#include "formula/adjust.h"
#include "formula/shape.h"

namespace quorvane::fill {
namespace {

// Positions along a line and across the lines, mapped to rows and columns by the orientation.
struct Axes {
  bool vertical = true;
  CellRef at(std::uint32_t along, std::uint32_t across) const {
    return vertical ? CellRef{along, across} : CellRef{across, along};
  }
  std::uint32_t along_start(const RangeRef& r) const { return vertical ? r.start.row : r.start.col; }
  std::uint32_t along_end(const RangeRef& r) const { return vertical ? r.end.row : r.end.col; }
  std::uint32_t across_start(const RangeRef& r) const { return vertical ? r.start.col : r.start.row; }
  std::uint32_t across_end(const RangeRef& r) const { return vertical ? r.end.col : r.end.row; }
};

std::uint32_t row_count(const RangeRef& r) { return r.end.row - r.start.row + 1; }
std::uint32_t col_count(const RangeRef& r) { return r.end.col - r.start.col + 1; }

// The source cells of one line, copied out of the sheet so that writing cannot move them.
struct Line {
  std::vector<std::optional<Cell>> cells;
  std::vector<SourceCell> refs;
  std::vector<std::shared_ptr<const CellPicture>> pictures;
  std::vector<std::optional<std::optional<Expr>>> trees;  // parsed on first use
  // Made with the tree: copies of a formula share its shape's tree.
  std::vector<std::optional<ShapeCopies>> copiers;

  void load(const Sheet& sh, const Axes& axes, std::uint32_t across, std::uint32_t first, std::uint32_t last) {
    cells.clear();
    refs.clear();
    pictures.clear();
    trees.clear();
    copiers.clear();
    const std::size_t n = std::size_t{last} - first + 1;
    cells.reserve(n);
    refs.reserve(n);
    pictures.reserve(n);
    for (std::uint32_t along = first; along <= last; ++along) {
      const CellRef at = axes.at(along, across);
      const Cell* cell = sh.cell(at.row, at.col);
      cells.push_back(cell ? std::optional<Cell>(*cell) : std::nullopt);
      auto pic = sh.cell_pictures.empty() ? sh.cell_pictures.end() : sh.cell_pictures.find(at);
      pictures.push_back(pic == sh.cell_pictures.end() ? nullptr : pic->second);
    }
    for (std::size_t i = 0; i < n; ++i)
      refs.push_back(SourceCell{axes.at(first + static_cast<std::uint32_t>(i), across), cells[i] ? &*cells[i] : nullptr});
    trees.resize(n);
    copiers.resize(n);
  }
};

// In "alternate" a lone number counts on by one; every other line is copied.
Pattern alternate(Pattern detected, const Line& line) {
  if (std::holds_alternative<Pattern::Copy>(detected.kind) && line.cells.size() == 1 && line.cells[0] &&
      !line.cells[0]->formula && line.cells[0]->value.is_number()) {
    const double x = line.cells[0]->value.as_number();
    return Pattern{Pattern::Linear{x, x, 1}};
  }
  return Pattern{Pattern::Copy{}};
}

FormulaHandle shifted_formula(Line& line, std::size_t index, CellRef from, CellRef to) {
  const auto& original = line.cells[index]->formula;
  auto& tree = line.trees[index];
  auto& copies = line.copiers[index];
  if (!tree) {
    tree.emplace(original->expr());
    if (*tree && original->has_tree()) copies.emplace(original);
  }
  if (!*tree) return original;  // text that does not parse travels unchanged
  const std::int64_t dr = std::int64_t{to.row} - from.row, dc = std::int64_t{to.col} - from.col;
  // The copy keeps its offset from the shape's tree and no tree of its own. Moves off the grid
  // (#REF!) are printed from a moved tree below.
  if (copies)
    if (auto shared = copies->at(dr, dc)) return shared;
  Expr moved = shift_relative(**tree, dr, dc);
  Formula f = Formula::from_expr(std::move(moved));
  f.legacy = original->legacy;  // a copy computes the way its source does
  return FormulaHandle::make(std::move(f));
}

}  // namespace

Result<void, EngineError> fill(edit::Ctx& c, std::size_t sheet, const RangeRef& source, const RangeRef& target, Mode mode) {
  if (sheet >= c.wb.sheets.size()) return {};
  const DateSystem sys = c.wb.date_system;
  Axes axes;
  axes.vertical = row_count(target) != row_count(source) || col_count(target) == col_count(source);
  const std::uint32_t src_first = axes.along_start(source), src_last = axes.along_end(source);
  const std::uint32_t tgt_first = axes.along_start(target), tgt_last = axes.along_end(target);
  const bool forwards = src_last < tgt_last || src_first == tgt_first;
  // The run of new positions; empty when the target does not reach past the source that way.
  std::uint64_t count = 0;
  if (forwards && tgt_last > src_last) count = tgt_last - src_last;
  if (!forwards && tgt_first < src_first) count = src_first - tgt_first;
  if (count == 0) return {};

  auto writable = c.sheet_mut(sheet);
  if (!writable) return Err{std::move(writable).error()};
  Sheet& sh = **writable;
  const std::uint64_t n = std::uint64_t{src_last} - src_first + 1;
  Line line;
  // A fill may write millions of cells: it looks at the work's budgets as it goes, as every
  // loop that writes many cells does, and a stop drops the edit whole.
  edit::CellBudget budget;
  for (std::uint32_t across = axes.across_start(source); across <= axes.across_end(source); ++across) {
    line.load(sh, axes, across, src_first, src_last);
    Pattern pattern{Pattern::Copy{}};
    if (mode == Mode::Series || mode == Mode::Alternate) pattern = Pattern::detect(line.refs, c.wb);
    if (mode == Mode::Alternate) pattern = alternate(std::move(pattern), line);
    const bool copies = std::holds_alternative<Pattern::Copy>(pattern.kind);

    for (std::uint64_t k = 0; k < count; ++k) {
      if (budget.wrote()) return Err{edit::budget_stopped()};
      const auto along = static_cast<std::uint32_t>(forwards ? src_last + 1 + k : src_first - 1 - k);
      const std::size_t index = forwards ? k % n : n - 1 - k % n;
      const CellRef at = axes.at(along, across);
      const std::optional<Cell>& from = line.cells[index];
      const StyleId source_style = from ? from->style : 0;

      if (mode == Mode::Formats) {
        const Cell* old = sh.cell(at.row, at.col);
        Cell cell = old ? *old : Cell();
        cell.style = source_style;
        if (cell.is_blank())
          sh.cells.remove(at.row, at.col);
        else
          sh.cells.set(at.row, at.col, std::move(cell));
        continue;
      }

      Cell cell;
      if (mode == Mode::Values) {
        const Cell* old = sh.cell(at.row, at.col);
        cell.style = old ? old->style : 0;
      } else {
        cell.style = source_style;
      }
      if (from && from->formula) {
        cell.formula = shifted_formula(line, index, line.refs[index].at, at);
        if (cell.formula == from->formula) cell.value = from->value;
      } else if (auto v = copies ? std::nullopt : pattern.value(forwards, k, sys)) {
        cell.value = std::move(*v);
      } else if (from) {
        cell.value = from->value;
      }
      if (cell.is_blank())
        sh.remove_cell(at.row, at.col);
      else
        sh.set_cell(at.row, at.col, std::move(cell));
      if (const auto& pic = line.pictures[index]) sh.cell_pictures[at] = pic;
    }
  }
  // Every new position was written: one rectangle tells the recalculation, where a list of a
  // million cells would outweigh the cells themselves.
  const auto lo = static_cast<std::uint32_t>(forwards ? src_last + 1 : src_first - count);
  const auto hi = static_cast<std::uint32_t>(forwards ? src_last + count : src_first - 1);
  const CellRef a = axes.at(lo, axes.across_start(source)), b = axes.at(hi, axes.across_end(source));
  c.touch_area(sheet, RangeRef(a.row, a.col, b.row, b.col));
  return {};
}

namespace {

// Serials the date functions accept: 0 up to 31 December 9999.
constexpr double serial_span = 2'958'466;

bool is_date(DateSystem sys, double x) { return datetime_from_serial(sys, x).has_value(); }

// `count` weekdays (Monday to Friday) on from x, forwards or backwards. Whole weeks are
// counted at once, so a huge count costs no more than a small one; none when the walk leaves
// the serial dates.
std::optional<double> walk_weekdays(DateSystem sys, double x, std::int64_t count, int dir) {
  const std::int64_t weeks = (count - 1) / 5;
  std::int64_t rest = count - weeks * 5;  // 1 to 5
  // Seven days always hold five weekdays, wherever they start.
  if (weeks > static_cast<std::int64_t>(serial_span / 7) + 1) return std::nullopt;
  double y = x + static_cast<double>(dir) * 7.0 * static_cast<double>(weeks);
  if (!is_date(sys, y)) return std::nullopt;
  while (rest > 0) {
    y += dir;
    const auto parts = datetime_from_serial(sys, y);
    if (!parts) return std::nullopt;
    if (parts->weekday >= 1 && parts->weekday <= 5) --rest;
  }
  return y;
}

// The next value of a date series; none when a weekday walk leaves the serial dates.
std::optional<double> next_date(DateSystem sys, const SeriesSpec& spec, double first, double x, std::int64_t i) {
  const auto whole = saturating_cast<std::int64_t>(spec.step);
  if (spec.date_unit == DateUnit::Year || spec.date_unit == DateUnit::Month) {
    if (!is_date(sys, x)) return x + spec.step;
    const std::int64_t per = spec.date_unit == DateUnit::Year ? 12 : 1;
    std::int64_t months = 0;
    if (__builtin_mul_overflow(i, per, &months) || __builtin_mul_overflow(months, whole, &months)) return x;
    return add_months_clamped(sys, first, months).value_or(x);
  }
  if (spec.date_unit == DateUnit::Weekday) {
    if (!is_date(sys, x)) return x + spec.step;
    const auto count = saturating_cast<std::int64_t>(std::fabs(spec.step));
    if (count <= 0) return x;
    return walk_weekdays(sys, x, count, spec.step < 0 ? -1 : 1);
  }
  return x + spec.step;
}

}  // namespace

Result<void, EngineError> series(edit::Ctx& c, std::size_t sheet, const RangeRef& range, const SeriesSpec& spec) {
  if (sheet >= c.wb.sheets.size()) return {};
  const DateSystem sys = c.wb.date_system;
  Axes axes;
  axes.vertical = !spec.rows;
  const std::uint32_t first = axes.along_start(range), last = axes.along_end(range);
  if (first == last) return {};
  auto writable = c.sheet_mut(sheet);
  if (!writable) return Err{std::move(writable).error()};
  Sheet& sh = **writable;
  const bool growth = spec.type == SeriesType::Growth;
  const bool date = spec.type == SeriesType::Date;
  edit::CellBudget budget;
  for (std::uint32_t across = axes.across_start(range); across <= axes.across_end(range); ++across) {
    const CellRef start = axes.at(first, across);
    const Value v = sh.value(start.row, start.col);
    if (!v.is_number()) continue;
    const StyleId style = sh.style_id(start.row, start.col);
    const double origin = v.as_number();
    double x = origin;
    for (std::uint32_t along = first + 1; along <= last; ++along) {
      if (budget.wrote()) return Err{edit::budget_stopped()};
      const CellRef at = axes.at(along, across);
      const std::int64_t i = along - first;
      std::optional<double> next = growth ? x * spec.step : date ? next_date(sys, spec, origin, x, i) : x + spec.step;
      if (!next) {
        sh.set_cell(at.row, at.col, Cell(Value::error(CellError::Num), style));
        c.touch(sheet, at.row, at.col);
        break;
      }
      if (spec.stop && (spec.step >= 0 ? *next > *spec.stop : *next < *spec.stop)) break;
      sh.set_cell(at.row, at.col, Cell(rounded_value(*next), style));
      c.touch(sheet, at.row, at.col);
      x = *next;
    }
  }
  return {};
}

}  // namespace quorvane::fill
