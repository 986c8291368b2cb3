// What the passes of one block share: the block's merges with an index for testing cells against
// them, the runs of hidden columns, and the drawing of one cell's text or picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cell_ref.h"
#include "engine/print/layout.h"
#include "engine/print/look.h"

namespace quorvane::pdf {
class Page;
}

namespace quorvane::print {

// The merged ranges that share a cell with a block, built once per block. Cells of the block's
// rows are tested through per-row column intervals; other rows fall back to the merge list.
class BlockMerges {
 public:
  BlockMerges(const Sheet& sheet, const Block& block);

  const std::vector<RangeRef>& list() const { return merges_; }
  // Whether the cell lies inside one of the block's merges.
  bool covers(std::uint32_t row, std::uint32_t col) const;

 private:
  struct Span {
    std::uint32_t first = 0, last = 0;
    std::uint32_t reach = 0;  // the largest `last` of this span and every span before it
  };
  std::vector<RangeRef> merges_;
  std::uint32_t first_row_ = 0;
  std::uint32_t last_row_ = 0;
  std::vector<std::uint32_t> row_start_;  // per block row, its first span; one more at the end
  std::vector<Span> spans_;               // per block row, sorted by first column
};

// The runs of columns that take no width (hidden or sized 0), for walks that pass them in one step.
class ZeroColumns {
 public:
  explicit ZeroColumns(const Sheet& sheet);
  // The last column of the run starting at `col`, or none when `col` has width.
  std::optional<std::uint32_t> run_end(std::uint32_t col) const;
  // The first column of the run ending at `col`, or none when `col` has width.
  std::optional<std::uint32_t> run_start(std::uint32_t col) const;

 private:
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs_;  // sorted, disjoint, not touching
};

// Everything the text and picture drawing of one block reads besides the cell itself.
struct BlockContext {
  const Block& block;
  const BlockMerges& merges;
  const ZeroColumns& zero_cols;
  std::string scratch;  // reused text buffer
};

// The data bar of a cell: inset 1.5 sheet pixels, growing from the left by the fraction (held
// between 0 and 1; NaN gives none).
Block::Rect data_bar_rect(const Block::Rect& r, double fraction, double unit);

// The text of one cell in its rectangle (that of the whole range for a merged cell).
void draw_cell_text(pdf::Page& page, BlockContext& ctx, std::uint32_t row, std::uint32_t col, const Block::Rect& r,
                    bool merged, const Look& look);

// Pixels for a printed length in points: 150 per inch, rounded up, held between 1 and 4,000.
std::uint32_t print_pixels(double points);

// The picture placed in a cell, fitted and centred inside the rectangle; nothing when it cannot
// be shown.
void draw_cell_picture(pdf::Page& page, const Block& block, const Block::Rect& r, std::string_view bytes);

}  // namespace quorvane::print
