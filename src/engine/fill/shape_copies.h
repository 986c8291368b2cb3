// Copies of one formula at other cells that share its parsed tree, for the commands that write a
// formula over many cells (fills, ranges filled with one input).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "formula/shape.h"
#include "model/cell.h"
#include "model/formula_batch.h"

namespace quorvane::fill {

// A copy holds the origin's shape tree and its own offset, and its text is written from the
// origin's text when first asked for; a formula without relative references is the origin
// itself at every cell. Copies are batched as formulas read from files are: a filled or pasted
// block's copies live and go together, and a count per copy would be a quarter of its bytes.
class ShapeCopies {
 public:
  explicit ShapeCopies(FormulaHandle origin);

  // The origin moved by (row_offset, col_offset); null where a copy needs a tree of its own (a
  // reference leaving the grid, whole rows or columns, an array formula, a text whose addresses
  // are not its tree's): the caller moves the tree itself there.
  FormulaHandle at(std::int64_t row_offset, std::int64_t col_offset) const;

 private:
  FormulaHandle origin_;
  SharedCopier copier_;
  std::optional<CopyRoom> room_;
  // Handing out a copy changes only where the next one goes, not what the copies are.
  mutable FormulaBatch batch_;
  bool relative_ = false;
};

}  // namespace quorvane::fill
