// precedents: the areas a formula may read and whether it must be recomputed every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/host.h"
#include "formula/ast.h"
#include "model/workbook.h"

namespace quorvane::calc {

struct Precedents {
  std::vector<Area> areas;  // in the order found; duplicates and overlaps kept
  bool volatile_ = false;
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

}  // namespace quorvane::calc
