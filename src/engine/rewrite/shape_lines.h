// Line edits carried through copies of one formula shape without a tree per cell.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formula/adjust.h"
#include "formula/shape.h"
#include "model/cell.h"
#include "engine/rewrite/shape_copy.h"

namespace quorvane {

// Inserting or deleting lines moves each corner of a reference along the edit's axis by the
// same amount or not at all, as long as no corner lies in deleted lines or leaves the grid. A
// copy of a shape (its tree at an offset) then comes out as another tree at the same offset: the
// shape tree with the moved corners moved. Copies whose corners move alike (one pattern) share
// that new tree, its copier and so their texts' source; the common case, a column of copies
// below or above the edit, makes one new tree for the whole column or none at all.
class ShapeLineMover {
 public:
  // `edit` is a line insertion or deletion, or a block of cells inserted or deleted, made on
  // `edited_sheet`; other edits are never moved here.
  ShapeLineMover(std::string_view edited_sheet, const Edit& edit);

  // Starts the formulas of another sheet (references without a sheet point into it).
  void start_sheet(std::string_view own_sheet);

  enum class Outcome : std::uint8_t { Unchanged, Moved, Declined, Along };
  // The formula after the edit into `out` (when Moved). Declined: the caller adjusts the tree
  // itself (an array formula, a shape used once, whole rows or columns, a range the deletion
  // shrinks, a corner pushed off the grid, a reference whose corners would swap). A cell in
  // deleted lines, or a range wholly in them, is a corner lost: the moved tree holds #REF! there. Along: every reference moves
  // and all are relative, so the formula after the edit is its own shape at its offset moved by
  // `along_rows()`, `along_cols()`: the copy a cell that many lines on mostly holds already (a
  // column of copies moving with the cells it reads), which `lends` tells; else `finish` makes it.
  Outcome move(const FormulaView& f, FormulaHandle& out);
  std::int32_t along_rows() const { return rows_ ? delta() : 0; }
  std::int32_t along_cols() const { return rows_ ? 0 : delta(); }
  // Whether `other` is the formula `f` becomes, as move answered Along for `f`.
  bool lends(const FormulaView& f, const FormulaView& other) const;
  // After move answered Along for `f`: the formula after the edit made on the moved shape, as
  // Moved, or Declined.
  Outcome finish(const FormulaView& f, FormulaHandle& out);

 private:
  struct CornerAt {
    std::uint32_t along = 0;  // the coordinate along the edit's axis in the shape tree
    bool abs = false;
    bool follows = false;  // the reference points into the edited sheet
    std::uint8_t pair = 0;  // 0: a cell; 1 and 2: a range's first and second corner
    std::uint32_t across = 0;  // the coordinate across the edit's axis in the shape tree
    bool across_abs = false;
  };
  // The records a pattern's moved copies are copy words of: a few at once, for copies of a shape
  // over several columns (met by turns along a row) or far apart, each at its offset from the
  // pattern's tree. Once the mover is gone the copy words alone hold them, so no record's text is
  // ever written.
  using Records = CopyWords<4>;
  struct Pattern {
    std::vector<std::uint8_t> moved;  // each corner's state
    RewrittenShape shape;  // no tree: copies of this pattern are declined
    // The offset along the edit's axis the moved tree is written at: 0, or, when a corner of
    // the shape tree itself would leave the grid (a relative row moved up from the shape's first
    // rows by a deletion), the offset of the first copy met, whose corners all stay on the grid.
    // Copies take their offsets less this.
    std::int64_t base = 0;
    // A moved tree without relative references (`=#REF!*2`, every cell the copies read deleted)
    // is the same formula at every copy: one object for all of them, plain and legacy, as a fill
    // makes one for a column.
    bool relative = true;
    FormulaHandle alike[2];
    // The records the pattern's copies are copy words of, plain and legacy.
    Records records[2];
  };
  // Where whole lines move, a copy's corners move by its offset along the edit's axis alone, and
  // each corner's state changes only where its line crosses the edit's first line, the line past
  // it or the grid's end: the copies of a shape at offsets along between two such places (a
  // column of copies for a column edit, the copies on one side of a row edit) come out alike, and
  // the shape keeps the answer of the last offset asked with the offsets it holds for.
  struct Answer {
    bool known = false;
    Outcome outcome = Outcome::Declined;  // Moved: the copy is made on `pattern`
    std::int64_t first = 0, last = 0;  // the offsets along the answer holds for
    std::size_t pattern = 0;
  };
  struct ShapeInfo {
    bool usable = false;
    std::vector<CornerAt> corners;
    std::vector<Pattern> patterns;
    Answer last;
  };

  // A corner's state in a pattern: stays (0), moves (1), or lost with its cells.
  static constexpr std::uint8_t lost_corner = 2;
  // A lost corner's coordinate in the tree being moved, until its reference is made #REF!: no
  // reference of a tree lies there.
  static constexpr std::uint32_t lost_mark = UINT32_MAX;
  std::int32_t delta() const { return insert_ ? static_cast<std::int32_t>(count_) : -static_cast<std::int32_t>(count_); }
  ShapeInfo& info_of(const std::shared_ptr<const Expr>& tree);
  Pattern& pattern_of(ShapeInfo& info, const Expr& tree, std::int64_t offset);
  // Each corner's state for the copy `f` at `offset` along into `moved_`: Unchanged, Along,
  // Declined, or Moved when the copy is to be made on the pattern of `moved_`.
  Outcome corner_states(const ShapeInfo& info, const FormulaView& f, std::int64_t offset);
  // The offsets along around `offset` at which every comparison corner_states makes for whole
  // lines comes out as at `offset`.
  void alike_offsets(const ShapeInfo& info, std::int64_t offset, std::int64_t& first, std::int64_t& last) const;
  // The copy `f` made on pattern `p`: Moved into `out`, or Declined when the pattern has no tree.
  Outcome made_on(Pattern& p, const FormulaView& f, FormulaHandle& out);
  // The copy `f` at the offset given from pattern `p`'s tree, as a copy word of one of its records.
  static FormulaHandle copy_word(Pattern& p, const FormulaView& f, std::int32_t row_offset, std::int32_t col_offset);
  // A block of cells shifted along `axis`: only the strip across it moves.
  void from_block(const RangeRef& block, Axis axis);

  std::string_view edited_;
  std::string_view own_;
  bool edited_own_ = false;
  bool rows_ = true;
  bool insert_ = true;
  std::uint32_t at_ = 0, count_ = 0;
  std::int64_t last_ = 0;
  bool whole_ = true;  // whole lines move; else only the strip across from strip_first_ to strip_last_
  std::int64_t strip_first_ = 0, strip_last_ = 0;
  std::unordered_map<const Expr*, ShapeInfo> shapes_;
  // The shapes asked for lately and their entries (which stay where they are in the map), by a
  // hash of the tree's address: the copies of a few shapes mostly come by turns along a row,
  // each shape down its own column.
  struct Recent {
    const Expr* tree = nullptr;
    ShapeInfo* info = nullptr;
  };
  static std::size_t recent_place(const Expr* tree) {
    const auto a = reinterpret_cast<std::uintptr_t>(tree);
    return (a >> 4 ^ a >> 9) & 15;
  }
  std::array<Recent, 16> recent_{};
  std::vector<std::uint8_t> moved_;  // the pattern of the formula at hand, a state a corner
};

}  // namespace quorvane
