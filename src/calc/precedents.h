// precedents: the areas a formula may read and whether it must be recomputed every time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/host.h"
#include "formula/ast.h"
#include "model/workbook.h"

namespace quorvane::calc {

// The working lists of a walk over a tree with range operators.
struct PrecedentsRoom {
  struct Open {
    std::size_t placeholder;
    std::size_t end = 0;
  };
  struct Step {
    const Expr* e;
    std::size_t closes;  // index into `ranges` + 1 for a closing step, else 0
  };
  PrecedentsRoom() = default;
  // A copy starts with room of its own: the lists hold nothing between walks.
  PrecedentsRoom(const PrecedentsRoom&) {}
  PrecedentsRoom& operator=(const PrecedentsRoom&) { return *this; }

  std::vector<Area> boxed_found;
  std::vector<bool> is_box;
  std::vector<Open> ranges;
  std::vector<Step> stack;  // kept at its largest size, its depth counted by the walk
  std::vector<const Expr*> kids;
};

struct Precedents {
  std::vector<Area> areas;  // in the order found; duplicates and overlaps kept
  bool volatile_ = false;
  // The walk's lists, reused when the same result is filled again (a rebuild fills one result
  // for every formula).
  PrecedentsRoom room;
};

// Looks at the tree only (nothing is evaluated); `sheet` is the formula's own sheet. Where the
// tree cannot tell which cells are read (names, structured references, OFFSET, INDIRECT,
// unknown functions, ...) the formula is marked volatile; written references still count. A tree
// shared by the cells of a formula shape is read moved by the cell's offset from it.
Precedents precedents(const Workbook& workbook, std::size_t sheet, const Expr& expr, std::int32_t row_offset = 0,
                      std::int32_t col_offset = 0);
// The same into `out`, whose storage is reused (a rebuild calls this once per formula).
void precedents(const Workbook& workbook, std::size_t sheet, const Expr& expr, Precedents& out,
                std::int32_t row_offset = 0, std::int32_t col_offset = 0);

// The precedents of the cells of formula shapes, for a rebuild that asks for every formula in
// turn: a shared tree is walked once and its references are read again at each cell's offset,
// which gives what a walk would. Trees whose areas do not simply follow one reference each
// (range operators, conditional sums) are walked per cell. Holds pointers to the trees it was
// given: use one only while the workbook stays as it is.
class ShapePrecedents {
 public:
  void get(const Workbook& workbook, std::size_t sheet, const Expr& tree, std::int32_t row_offset,
           std::int32_t col_offset, Precedents& out);

 private:
  struct Slot {
    const Expr* tree = nullptr;
    std::size_t sheet = 0;
    bool kept = false;  // whether the rest is filled in
    bool movable = false;
    bool volatile_ = false;
    std::vector<const Reference*> sources;  // per area, the reference it is the rectangle of
    std::vector<std::size_t> sheets;        // per area
  };
  // Recently seen shapes; cells of several shapes alternate along a row. A tree may sit in
  // either of two neighbouring slots, the one used longer ago making room, so that two shapes of
  // one row whose addresses fall on the same slot do not put each other out at every cell.
  std::array<Slot, 64> slots_;
  std::array<std::uint32_t, 64> used_{};  // when each slot was last read, in calls
  std::uint32_t calls_ = 0;
};

}  // namespace quorvane::calc
