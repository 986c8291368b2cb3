// Line edits on formula shapes: corner patterns, one moved tree per pattern.
#include "engine/rewrite/shape_lines.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/block_pool.h"
#include "core/text.h"
#include "engine/rewrite/shape_copy.h"
#include "formula/printer.h"

namespace quorvane {

ShapeLineMover::ShapeLineMover(std::string_view edited_sheet, const Edit& edit) : edited_(edited_sheet) {
  if (const auto* e = std::get_if<Edit::InsertLines>(&edit.v)) {
    rows_ = e->axis == Axis::Row;
    at_ = e->at;
    count_ = e->count;
  } else if (const auto* e = std::get_if<Edit::DeleteLines>(&edit.v)) {
    rows_ = e->axis == Axis::Row;
    insert_ = false;
    at_ = e->at;
    count_ = e->count;
  } else if (const auto* e = std::get_if<Edit::InsertCells>(&edit.v)) {
    from_block(e->rect, e->axis);
  } else if (const auto* e = std::get_if<Edit::DeleteCells>(&edit.v)) {
    insert_ = false;
    from_block(e->rect, e->axis);
  } else {
    count_ = 0;  // declines everything
  }
  last_ = rows_ ? CellRef::max_row : CellRef::max_col;
}

void ShapeLineMover::from_block(const RangeRef& block, Axis axis) {
  rows_ = axis == Axis::Row;
  at_ = rows_ ? block.start.row : block.start.col;
  count_ = rows_ ? block.row_count() : block.col_count();
  whole_ = false;
  strip_first_ = rows_ ? block.start.col : block.start.row;
  strip_last_ = rows_ ? block.end.col : block.end.row;
}

void ShapeLineMover::start_sheet(std::string_view own_sheet) {
  own_ = own_sheet;
  edited_own_ = iequals_ascii(own_sheet, edited_);
  shapes_.clear();
  recent_.fill(Recent{});
}

ShapeLineMover::ShapeInfo& ShapeLineMover::info_of(const std::shared_ptr<const Expr>& tree) {
  // The copies of one shape mostly follow each other down a column, or a few shapes by turns
  // along a row: those shapes are at hand.
  Recent& recent = recent_[recent_place(tree.get())];
  if (recent.tree == tree.get()) return *recent.info;
  auto [it, fresh] = shapes_.try_emplace(tree.get());
  ShapeInfo& info = it->second;
  recent = Recent{tree.get(), &info};  // entries of the map stay where they are
  if (!fresh) return info;
  Expr copy(*tree);
  std::vector<TreeCorner> corners;
  if (!tree_corners(copy, corners)) return info;
  info.corners.reserve(corners.size());
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const TreeCorner& c = corners[i];
    CornerAt at;
    at.along = rows_ ? c.anchor->row : c.anchor->col;
    at.abs = rows_ ? c.anchor->row_abs : c.anchor->col_abs;
    at.across = rows_ ? c.anchor->col : c.anchor->row;
    at.across_abs = rows_ ? c.anchor->col_abs : c.anchor->row_abs;
    const SheetSel& sel = c.ref->sheet;
    if (sel.is_none()) {
      at.follows = edited_own_;
    } else if (const auto* named = sel.as_sheet()) {
      at.follows = iequals_ascii(named->name, edited_);
    }
    const bool range = std::holds_alternative<RefKind::Range>(c.ref->kind.v);
    at.pair = !range ? 0 : (i > 0 && corners[i - 1].ref == c.ref && info.corners.back().pair == 1) ? 2 : 1;
    info.corners.push_back(at);
  }
  info.usable = true;
  return info;
}

ShapeLineMover::Pattern& ShapeLineMover::pattern_of(ShapeInfo& info, const Expr& tree, std::int64_t offset) {
  for (Pattern& p : info.patterns)
    if (p.moved == moved_) return p;
  Pattern& p = info.patterns.emplace_back();
  p.moved = moved_;
  const std::int64_t delta = insert_ ? std::int64_t{count_} : -std::int64_t{count_};
  // The shape tree's corners moved by `delta` where the pattern moves them, every relative one
  // first moved to the base; false when one would leave the grid.
  bool lost = false;
  const auto moved_at = [&](std::int64_t base, Expr& out) {
    std::vector<TreeCorner> corners;
    if (!tree_corners(out, corners) || corners.size() != moved_.size()) return false;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      std::uint32_t& v = rows_ ? corners[i].anchor->row : corners[i].anchor->col;
      if (moved_[i] == lost_corner) {
        v = lost_mark;
        lost = true;
        continue;
      }
      const bool abs = rows_ ? corners[i].anchor->row_abs : corners[i].anchor->col_abs;
      const std::int64_t next = std::int64_t{v} + (abs ? 0 : base) + (moved_[i] ? delta : 0);
      if (next < 0 || next > last_) return false;
      v = static_cast<std::uint32_t>(next);
    }
    return true;
  };
  Expr out(tree);
  if (!moved_at(0, out)) {
    // The copy at hand has every corner on the grid after the edit (move checked it): the tree
    // written at its offset does too, and so does every other copy's at its own.
    out = Expr(tree);
    if (offset == 0 || !moved_at(offset, out)) return p;
    p.base = offset;
  }
  if (lost) {
    // A reference whose cells the deletion took is #REF!, as the adjustment of a single formula
    // writes it (without its sheet).
    const bool rows = rows_;
    out = std::move(out).map([rows](Expr e) {
      const auto* r = e.as<Expr::Ref>();
      if (!r) return e;
      const auto marked = [rows](const RefAnchor& a) { return (rows ? a.row : a.col) == lost_mark; };
      if (const auto* c = std::get_if<RefKind::Cell>(&r->ref.kind.v); c && marked(c->anchor))
        return Expr::error(CellError::Ref);
      if (const auto* g = std::get_if<RefKind::Range>(&r->ref.kind.v); g && (marked(g->first) || marked(g->second)))
        return Expr::error(CellError::Ref);
      return e;
    });
  }
  p.relative = has_relative_refs(out);
  p.shape = rewritten_shape(std::move(out));
  return p;
}

ShapeLineMover::Outcome ShapeLineMover::move(const FormulaView& f, FormulaHandle& out) {
  // A tree of one formula is as quick to move on its own.
  if (count_ == 0 || f.array || !f.shares_shape())
    return Outcome::Declined;
  ShapeInfo& info = info_of(f.shape_tree);
  if (!info.usable) return Outcome::Declined;
  const std::int64_t offset = rows_ ? f.row_offset : f.col_offset;
  Answer& last = info.last;
  if (whole_ && last.known && last.first <= offset && offset <= last.last) {
    if (last.outcome == Outcome::Moved) return made_on(info.patterns[last.pattern], f, out);
    // finish, after Along, makes the copy on the pattern moving every corner.
    if (last.outcome == Outcome::Along) moved_.assign(info.corners.size(), 1);
    return last.outcome;
  }
  Outcome outcome = corner_states(info, f, offset);
  std::size_t pattern = 0;
  if (outcome == Outcome::Moved) {
    Pattern& p = pattern_of(info, *f.shape_tree, offset);
    pattern = static_cast<std::size_t>(&p - info.patterns.data());
    outcome = made_on(p, f, out);
  }
  if (whole_) {
    last = Answer{true, outcome, offset, offset, pattern};
    alike_offsets(info, offset, last.first, last.last);
  }
  return outcome;
}

void ShapeLineMover::alike_offsets(const ShapeInfo& info, std::int64_t offset, std::int64_t& first,
                                   std::int64_t& last) const {
  first = INT64_MIN;
  last = INT64_MAX;
  // The comparisons may come out otherwise below `from` than from it on.
  const auto split = [&](std::int64_t from) {
    if (offset >= from) {
      first = std::max(first, from);
    } else {
      last = std::min(last, from - 1);
    }
  };
  const std::int64_t end = std::int64_t{at_} + count_;
  // Past this line an inserted corner leaves the grid; from this one on a deleted corner moves.
  const std::int64_t beyond = insert_ ? std::int64_t{last_} - count_ + 1 : end;
  for (std::size_t i = 0; i < info.corners.size(); ++i) {
    const CornerAt& c = info.corners[i];
    const std::int64_t along = c.along;
    if (!c.abs) {
      split(std::int64_t{at_} - along);
      split(beyond - along);
    }
    // A range's corners swap where a relative one passes a fixed one.
    if (c.pair == 2 && i > 0) {
      const CornerAt& a = info.corners[i - 1];
      if (!a.abs && c.abs) split(along - std::int64_t{a.along} + 1);
      if (a.abs && !c.abs) split(std::int64_t{a.along} - along);
    }
  }
}

ShapeLineMover::Outcome ShapeLineMover::corner_states(const ShapeInfo& info, const FormulaView& f, std::int64_t offset) {
  const std::int64_t end = std::int64_t{at_} + count_;
  moved_.resize(info.corners.size());
  // A block's shift moves a reference only when it lies across within the strip, both corners
  // of a range together.
  if (!whole_) {
    const std::int64_t across_offset = rows_ ? f.col_offset : f.row_offset;
    for (std::size_t i = 0; i < info.corners.size(); ++i) {
      const CornerAt& c = info.corners[i];
      const std::int64_t w = c.across_abs ? std::int64_t{c.across} : std::int64_t{c.across} + across_offset;
      moved_[i] = w >= strip_first_ && w <= strip_last_;
    }
    for (std::size_t i = 0; i < info.corners.size(); ++i) {
      if (info.corners[i].pair != 1 || i + 1 >= info.corners.size()) continue;
      const bool both = moved_[i] && moved_[i + 1];
      moved_[i] = moved_[i + 1] = both;
    }
  }
  bool any = false, all_along = true;
  std::int64_t first = 0;
  for (std::size_t i = 0; i < info.corners.size(); ++i) {
    const CornerAt& c = info.corners[i];
    const std::int64_t v = c.abs ? std::int64_t{c.along} : std::int64_t{c.along} + offset;
    // Corners of a range keep their order, or the edit would sort them.
    if (c.pair == 1) first = v;
    if (c.pair == 2 && first > v) return Outcome::Declined;
    std::uint8_t state = 0;
    if (c.follows && (whole_ || moved_[i])) {
      if (insert_) {
        state = v >= at_ ? 1 : 0;
        if (state && v + count_ > last_) return Outcome::Declined;
      } else if (v >= at_ && v < end) {
        // A cell in the deleted lines, or a range lying wholly in them, is lost; a range the
        // deletion shrinks ends on a line of the sheet, not of the copy.
        if (c.pair == 2 && moved_[i - 1] != lost_corner) return Outcome::Declined;
        state = lost_corner;
      } else {
        if (c.pair == 2 && moved_[i - 1] == lost_corner) return Outcome::Declined;
        state = v >= end ? 1 : 0;
      }
    } else if (c.pair == 2 && moved_[i - 1] == lost_corner) {
      return Outcome::Declined;
    }
    moved_[i] = state;
    any = any || state != 0;
    all_along = all_along && state == 1 && !c.abs;
  }
  if (!any) return Outcome::Unchanged;
  if (all_along) return Outcome::Along;
  return Outcome::Moved;
}

bool ShapeLineMover::lends(const FormulaView& f, const FormulaView& other) const {
  return other.shape_tree == f.shape_tree && !other.array && other.legacy == f.legacy &&
         std::int64_t{other.row_offset} == std::int64_t{f.row_offset} + along_rows() &&
         std::int64_t{other.col_offset} == std::int64_t{f.col_offset} + along_cols();
}

ShapeLineMover::Outcome ShapeLineMover::finish(const FormulaView& f, FormulaHandle& out) {
  ShapeInfo& info = info_of(f.shape_tree);
  return made_on(pattern_of(info, *f.shape_tree, rows_ ? f.row_offset : f.col_offset), f, out);
}

ShapeLineMover::Outcome ShapeLineMover::made_on(Pattern& p, const FormulaView& f, FormulaHandle& out) {
  if (!p.shape.tree) return Outcome::Declined;
  if (!p.relative) {
    FormulaHandle& alike = p.alike[f.legacy ? 1 : 0];
    if (!alike) alike = copy_on_shape(f, p.shape, 0, 0);
    out = alike;
    return Outcome::Moved;
  }
  const std::int64_t row_offset = rows_ ? f.row_offset - p.base : f.row_offset;
  const std::int64_t col_offset = rows_ ? f.col_offset : f.col_offset - p.base;
  out = copy_word(p, f, static_cast<std::int32_t>(row_offset), static_cast<std::int32_t>(col_offset));
  return Outcome::Moved;
}

FormulaHandle ShapeLineMover::copy_word(Pattern& p, const FormulaView& f, std::int32_t row_offset,
                                        std::int32_t col_offset) {
  // The copy at its own offset, made alone, is a new record: its cell takes a copy word of it too.
  return p.records[f.legacy ? 1 : 0].at(row_offset, col_offset,
                                        [&] { return formula_on_shape(f, p.shape, row_offset, col_offset); });
}

}  // namespace quorvane
