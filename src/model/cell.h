// Cell, Formula (with its ArrayBlock) and CellPicture: what a sheet stores for one cell.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "core/value.h"
#include "formula/ast.h"
#include "formula/shape.h"
#include "model/formula_handle.h"
#include "model/style.h"

namespace quorvane {

// An array formula's block, kept apart from the formula: few formulas have one, and every
// formula of a large sheet would otherwise carry its room. Reads as a std::optional<RangeRef>.
class ArrayBlock {
 public:
  ArrayBlock() = default;
  ArrayBlock(std::nullopt_t) {}
  ArrayBlock(const RangeRef& r) : range_(std::make_unique<RangeRef>(r)) {}
  ArrayBlock(const std::optional<RangeRef>& r) : range_(r ? std::make_unique<RangeRef>(*r) : nullptr) {}
  ArrayBlock(const ArrayBlock& other) : ArrayBlock(other.get()) {}
  ArrayBlock(ArrayBlock&&) noexcept = default;
  ArrayBlock& operator=(const ArrayBlock& other) {
    if (this != &other) range_ = other.range_ ? std::make_unique<RangeRef>(*other.range_) : nullptr;
    return *this;
  }
  ArrayBlock& operator=(ArrayBlock&&) noexcept = default;

  bool has_value() const { return range_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const RangeRef& operator*() const { return *range_; }
  const RangeRef* operator->() const { return range_.get(); }
  std::optional<RangeRef> get() const { return range_ ? std::optional<RangeRef>(*range_) : std::nullopt; }
  operator std::optional<RangeRef>() const { return get(); }

  friend bool operator==(const ArrayBlock& a, const ArrayBlock& b) { return a.get() == b.get(); }
  friend bool operator==(const ArrayBlock& a, const std::optional<RangeRef>& b) { return a.get() == b; }
  friend bool operator==(const ArrayBlock& a, const RangeRef& b) { return a.range_ && *a.range_ == b; }
  friend bool operator==(const ArrayBlock& a, std::nullopt_t) { return !a.range_; }

 private:
  std::unique_ptr<RangeRef> range_;
};

namespace detail {

// A formula's own text, or, for a copy of a shape whose text was not asked for yet, the shape's
// copier to write it from: one word, since a copy never needs both (its text, once written, is
// kept and the copier let go). A copy of a shape costs this one word; copied with its formula.
class FormulaText {
 public:
  FormulaText() = default;
  FormulaText(const FormulaText& other);
  FormulaText(FormulaText&& other) noexcept : word_(std::exchange(other.word_, 0)) {}
  FormulaText& operator=(const FormulaText& other) {
    if (this != &other) *this = FormulaText(other);
    return *this;
  }
  FormulaText& operator=(FormulaText&& other) noexcept {
    if (this != &other) {
      clear();
      word_ = std::exchange(other.word_, 0);
    }
    return *this;
  }
  ~FormulaText() { clear(); }

  // No text held (a copier waiting to write one counts as none).
  bool empty() const { return !word_ || (word_ & copier_bit) || text()->empty(); }
  const std::string& get() const;
  // The copier the text is to be written from, or null.
  const FormulaCopier* copier() const { return (word_ & copier_bit) ? &SharedCopier::peek(copier_word()) : nullptr; }
  // The copier held, counted once more; empty when none.
  SharedCopier shared_copier() const;
  // The text to write into, made empty; a copier held is let go.
  std::string& fresh();
  void set(std::string text);
  void set_copier(SharedCopier copier);
  void clear() noexcept;

 private:
  static constexpr std::uintptr_t copier_bit = 1;
  std::string* text() const { return reinterpret_cast<std::string*>(word_); }
  const void* copier_word() const { return reinterpret_cast<const void*>(word_ & ~copier_bit); }
  // A std::string* (aligned, tag clear), a released SharedCopier with the tag set, or 0.
  std::uintptr_t word_ = 0;
};

}  // namespace detail

// What a file wrote of a formula beside its text, written back while the formula is the one read
// (a formula typed, filled or rewritten by an edit is a new one, without marks): the array form of a
// dynamic-array formula, which the writer otherwise gives only to a formula that can return several
// values, and the calculation flags as the file set them.
struct FormulaMarks {
  bool read : 1 = false;     // the marks are a file's: a flag it left out stays out
  bool dynamic : 1 = false;  // written as a dynamic-array formula (t="array" and the cell's "cm")
  bool aca : 1 = false;      // "aca": an array formula calculated every time
  bool ca : 1 = false;       // "ca": calculated on every recalculation

  friend bool operator==(const FormulaMarks&, const FormulaMarks&) = default;
};

// A formula: its canonical text (without "="), the block of an array formula, and the parsed
// tree kept beside the text so evaluation never parses again. Immutable once shared, but for the
// text of a copy, which is written out the first time it is asked for.
// A large sheet holds one per formula cell, so the members are laid out to fill 48 bytes and no
// more: with its count a pooled formula takes a 64-byte block.
struct Formula {
  ArrayBlock array;
  // Present only when built from parseable text or from a tree; then `text` is its A1 print.
  // Formulas of one shape (a formula copied down a column) share the tree of the first one read,
  // and each keeps its offset from that cell: this formula's own tree is the shape tree with
  // every relative coordinate moved by (row_offset, col_offset). The calculation reads the shape
  // tree with the offset; other readers take tree().
  std::shared_ptr<const Expr> shape_tree;
  std::int32_t row_offset = 0;
  std::int32_t col_offset = 0;
  // Read from a file as an ordinary cell formula: computed the way programs without dynamic
  // arrays compute it (a range where one value is expected is intersected with the formula's
  // row or column, and an array result shows its top-left value without spilling). Typing the
  // formula makes it dynamic; moving or copying it keeps the mode.
  bool legacy = false;
  // In the padding after `legacy`; no part of the formula's equality (how a file wrote it, not
  // what it computes).
  FormulaMarks marks;

 private:
  // In the padding after `marks`: a column offset fits 16 bits.
  std::int16_t copier_col_ = 0;
  std::int32_t copier_row_ = 0;
  mutable detail::FormulaText text_;

 public:
  Formula() = default;
  // Drops one leading "=" and parses; text that does not parse is kept as given, without a tree.
  explicit Formula(std::string_view text);
  static Formula from_expr(Expr expr);
  // Text exactly as stored, no tree (the JSON workbook form).
  static Formula unparsed(std::string text, std::optional<RangeRef> array = std::nullopt);

  bool has_tree() const { return shape_tree != nullptr; }
  // Whether the shape tree is read with an offset.
  bool is_moved() const { return row_offset != 0 || col_offset != 0; }
  // This formula's own tree: the shape tree itself, or a moved copy made now (not kept); none
  // when the formula has no tree.
  std::shared_ptr<const Expr> tree() const;

  // An owned copy of the tree, parsing the text when there is none (nothing is cached).
  std::optional<Expr> expr() const;
  // The shared tree, or one parsed now from the text and not kept.
  std::shared_ptr<const Expr> expr_arc() const;

  // The canonical text. A copy's text is made from its shape's text on the first call (the
  // program runs on one thread), so a sheet of copies that is only calculated holds no texts.
  const std::string& text() const {
    if (text_.copier()) write_copied_text();
    return text_.get();
  }
  // The text without keeping a copy's: written into `scratch` then, for a reader that visits every
  // formula once (a save) and would otherwise leave a text behind in each.
  std::string_view text_in(std::string& scratch) const;
  void set_text(std::string text) { text_.set(std::move(text)); }
  // The text is the copier's text with its addresses moved by (row_offset, col_offset), which the
  // caller has checked stay on the grid; it is written when first asked for.
  void set_copied_text(SharedCopier copier, std::int32_t row_offset, std::int32_t col_offset);

  // Whether copy words may name this formula as their record: a copy of a shape (a tree, no
  // array, the text still its copier's) made alone. A record's text is never written, so that
  // every copy word finds the copier there.
  bool can_record() const { return shape_tree && !array && text_.copier(); }

  // Same text, trees both absent or equal (as moved to their cells), same array range and mode.
  friend bool operator==(const Formula& a, const Formula& b);

 private:
  friend class FormulaView;
  void write_copied_text() const;
};

// A formula as its readers see it: the formula object itself, or a copy word's record moved by
// the copy's offset from it, with the members and readers of a Formula, so that every reader
// reads both alike. Made where a handle is read (`handle->text()`, `*handle`) and valid while
// that handle lives; a copy's text, having nowhere else to go, is written into the view.
class FormulaView {
 public:
  // Always inlined: a view is made wherever a handle is read, and inlined only the members read
  // are loaded.
  [[gnu::always_inline]] FormulaView(const Formula& f) : FormulaView(f, 0, 0, false) {}

  const ArrayBlock& array;
  const std::shared_ptr<const Expr>& shape_tree;
  std::int32_t row_offset;
  std::int32_t col_offset;
  bool legacy;
  FormulaMarks marks;

  const FormulaView* operator->() const { return this; }
  bool has_tree() const { return shape_tree != nullptr; }
  bool is_moved() const { return row_offset != 0 || col_offset != 0; }
  // Whether other formulas read this one's shape tree, so that work done once on the tree serves
  // them all: a tree held more than once, or a copy word's (its record holds the tree once for
  // all of its copies).
  bool shares_shape() const { return shape_tree && (copy_ || shape_tree.use_count() > 1); }
  // As Formula's.
  std::shared_ptr<const Expr> tree() const;
  std::optional<Expr> expr() const;
  std::shared_ptr<const Expr> expr_arc() const;
  const std::string& text() const {
    if (!copy_) return f_->text();
    if (!own_) {
      own_ = std::make_unique<std::string>();
      write_copy_text(*own_);
    }
    return *own_;
  }
  std::string_view text_in(std::string& scratch) const {
    if (!copy_) return f_->text_in(scratch);
    write_copy_text(scratch);
    return scratch;
  }
  // The formula as an object of its own: a copy word's is made now (its text still the copier's).
  Formula formula() const;
  explicit operator Formula() const { return formula(); }
  // The copier the text is made from and the offset to make it at (`FormulaCopier::text_at`,
  // false there only where text() falls back to the tree); null when the text is held whole.
  const FormulaCopier* text_copier(std::int64_t& row_offset, std::int64_t& col_offset) const;

 private:
  friend class FormulaPtr;
  friend class FormulaHandle;
  [[gnu::always_inline]] explicit FormulaView(detail::FormulaWord w)
      : FormulaView(*w.formula(), w.row_delta(), w.col_delta(), w.is_copy()) {}
  [[gnu::always_inline]] FormulaView(const Formula& f, std::int32_t row_delta, std::int32_t col_delta, bool copy)
      : array(f.array),
        shape_tree(f.shape_tree),
        row_offset(f.row_offset + row_delta),
        col_offset(f.col_offset + col_delta),
        legacy(f.legacy),
        marks(f.marks),
        f_(&f),
        row_delta_(row_delta),
        col_delta_(col_delta),
        copy_(copy) {}
  void write_copy_text(std::string& out) const;

  const Formula* f_;
  std::int32_t row_delta_;
  std::int32_t col_delta_;
  bool copy_;
  // A copy word's text once asked for; apart, so that a view read for its tree alone makes and
  // drops nothing.
  mutable std::unique_ptr<std::string> own_;
};

// Same text, trees both absent or equal (as moved to their cells), same array range and mode.
bool operator==(const FormulaView& a, const FormulaView& b);

[[gnu::always_inline]] inline FormulaView FormulaPtr::operator*() const { return FormulaView(word_); }
[[gnu::always_inline]] inline FormulaView FormulaPtr::operator->() const { return FormulaView(word_); }
inline void FormulaPtr::prefetch() const {
  const char* at = reinterpret_cast<const char*>(word_.formula());
  __builtin_prefetch(at);
  __builtin_prefetch(at + sizeof(Formula) - 1);
}
inline void FormulaPtr::prefetch_shape() const {
  const Formula* f = word_.formula();
  __builtin_prefetch(&f->shape_tree);
  __builtin_prefetch(&f->col_offset);
}
[[gnu::always_inline]] inline FormulaView FormulaHandle::operator*() const { return FormulaView(word_); }
[[gnu::always_inline]] inline FormulaView FormulaHandle::operator->() const { return FormulaView(word_); }

// A stored cell. Blank (value Empty, no formula, style 0) cells are never stored.
struct Cell {
  Value value;
  FormulaHandle formula;  // shared between copies of the cell
  StyleId style = 0;

  Cell() = default;
  explicit Cell(Value v, StyleId s = 0) : value(std::move(v)), style(s) {}
  // A cell holding the formula, with an Empty value and style 0.
  static Cell with_formula(Formula f);
  static Cell with_formula(FormulaHandle f);

  bool is_blank() const { return value.is_empty() && !formula && style == 0; }
  // The text a user edits: "=" and the formula text, else the value's display text.
  std::string input_text() const;
  // The formula-bar text: the edit text, in "{...}" for an array formula.
  std::string bar_text() const;

  // Equal values (strict), equal formulas (or both none), same style.
  friend bool operator==(const Cell& a, const Cell& b);
};

// A picture placed in a cell: the image file's bytes, its media type and alternative text.
struct CellPicture {
  std::vector<std::uint8_t> data;
  std::string mime;
  std::string alt;
  bool operator==(const CellPicture&) const = default;
};

}  // namespace quorvane
