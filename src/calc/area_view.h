// Area and AreaView: the rectangles the evaluator passes around, and an area as a host hands it
// out: its shape with either the stored cells to walk in place or its values as one array.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include "core/cell_ref.h"
#include "core/value.h"
#include "model/cell_store.h"

namespace quorvane::calc {

class Host;

// One rectangle on one sheet; first <= last on both axes for every area the evaluator builds.
struct Area {
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;
  std::size_t sheet = 0;

  static Area of(std::size_t sheet, const RangeRef& r) { return Area{r.start.row, r.start.col, r.end.row, r.end.col, sheet}; }
  RangeRef range() const { return RangeRef(first_row, first_col, last_row, last_col); }
  std::uint32_t rows() const { return last_row - first_row + 1; }
  std::uint32_t cols() const { return last_col - first_col + 1; }
  std::uint64_t cells() const { return std::uint64_t(rows()) * cols(); }
  bool is_cell() const { return first_row == last_row && first_col == last_col; }
  friend bool operator==(const Area&, const Area&) = default;
};

// What a reader means to do with an area, so that the host answers in the cheapest form.
enum class AreaNeed : std::uint8_t {
  // Visit the values once, cells holding nothing perhaps skipped: in place when the host can lay
  // every value it would show over the stored cells; otherwise nothing, and the reader asks for
  // Array.
  Walk,
  // Every value as one array (or the error when no array of that shape can be made). A host may
  // hand out one shared array for repeated reads of an area that cannot change.
  Array,
  // The same, for a reader that searches the array through an index kept with it (criteria and
  // exact lookups): a host sharing arrays may keep this one from its first read.
  Searched,
  // The array when every cell holds a plain value (no formula, nothing spilled or in progress
  // there), so that an element reads as the cell reads; otherwise, or when the host keeps no
  // such arrays, nothing.
  Plain,
};

// Spilled values by cell, shown where no value of a cell's own stands.
using SpillOverlay = std::map<CellRef, Value>;

// One area as a host answers it. In place: a span over the bands of a sheet's `CellStore`, with
// the sheet's spilled values laid over the cells holding nothing (the overlay), formula cells read
// through the host; nothing is copied. Materialised: the area's values as one array value (or an
// error). Neither: the host could not answer in the form asked for.
class AreaView {
 public:
  // Nothing to read in the form asked for.
  explicit AreaView(const Area& area) : area_(area) {}
  // The area's values, materialised: an array value of its shape, or an error.
  AreaView(const Area& area, Value materialised) : area_(area), value_(std::move(materialised)) {}
  // The stored cells in place. `overlay`, when given, is the sheet's spilled values; the view
  // keeps it only when one lies inside the area, so a walk without one compares nothing.
  AreaView(const Area& area, const CellStore& cells, const SpillOverlay* overlay, Host& host);
  // A few cells of the area noted already, in row order, with nothing spilled among them: the
  // walk visits them without looking them up in the store again. At most `max_noted`.
  static constexpr std::size_t max_noted = 16;
  // Left unset where the view holds none: a view of another form costs no clearing.
  struct NotedCell {
    std::uint32_t row;
    std::uint32_t col;
    const Cell* cell;
  };
  AreaView(const Area& area, std::span<const NotedCell> noted, Host& host);

  const Area& area() const { return area_; }
  std::uint32_t rows() const { return area_.rows(); }
  std::uint32_t cols() const { return area_.cols(); }
  bool in_place() const { return host_ != nullptr; }
  // The materialised value: an array, an error, or Empty for a view in place or of nothing.
  const Value& value() const& { return value_; }
  Value value() && { return std::move(value_); }
  // The materialised array; null unless the view holds one.
  std::shared_ptr<const Array> array() const { return value_.is_array() ? value_.array_ptr() : nullptr; }

  // Calls f(value) for the area's values row by row, until f answers false. In place, cells
  // holding nothing are skipped; a materialised array gives all its elements.
  template <class F>
  void walk(F&& f) const {
    if (!host_) {
      if (value_.is_array())
        for (const Value& v : value_.as_array().data())
          if (!f(v)) return;
      return;
    }
    walk_cells([&](CellRef, const Value& v) { return f(v); });
  }
  // The same in place, with each value's cell: f(cell, value) answers false to stop.
  template <class F>
  void walk_cells(F&& f) const;
  // The view's values as one array value of its shape (the view's own when materialised).
  Value to_array() const;

 private:
  // A formula cell's value, through the host.
  Value formula_value(CellRef at) const;
  // The first overlay entry at or after `it` inside the area; the overlay's end when none.
  SpillOverlay::const_iterator inside(SpillOverlay::const_iterator it) const;

  Area area_;
  Value value_;
  Host* host_ = nullptr;  // set in place
  const CellStore* cells_ = nullptr;  // in place over the store, else over the noted cells
  const SpillOverlay* overlay_ = nullptr;
  std::uint8_t noted_count_ = 0;
  std::array<NotedCell, max_noted> noted_;
};

template <class F>
void AreaView::walk_cells(F&& f) const {
  if (!host_) return;
  if (!cells_) {
    for (std::size_t i = 0; i < noted_count_; ++i) {
      const CellRef at{noted_[i].row, noted_[i].col};
      const Cell& c = *noted_[i].cell;
      if (!(c.formula ? f(at, formula_value(at)) : f(at, c.value))) return;
    }
    return;
  }
  const RangeRef r = area_.range();
  if (!overlay_) {
    cells_->for_each_in(r, [&](CellRef at, const Cell& c) { return c.formula ? f(at, formula_value(at)) : f(at, c.value); });
    return;
  }
  // The stored cells and the overlay are both in row order: merged, each spilled value goes
  // where no value of a cell's own stands, in its place in the order.
  auto spilled = inside(overlay_->lower_bound(r.start));
  bool go = true;
  cells_->for_each_in(r, [&](CellRef at, const Cell& c) {
    for (; go && spilled != overlay_->end() && spilled->first < at; spilled = inside(std::next(spilled))) go = f(spilled->first, spilled->second);
    if (!go) return false;
    const bool covered = spilled != overlay_->end() && spilled->first == at;
    if (c.formula) go = f(at, formula_value(at));
    else go = f(at, covered && c.value.is_empty() ? spilled->second : c.value);
    if (covered) spilled = inside(std::next(spilled));
    return go;
  });
  for (; go && spilled != overlay_->end(); spilled = inside(std::next(spilled))) go = f(spilled->first, spilled->second);
}

}  // namespace quorvane::calc
