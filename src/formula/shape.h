// Formula shapes: a formula copied down a column or across a row is parsed once, and every copy
// is the parsed tree moved by the offset between the cells.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "formula/ast.h"

namespace quorvane {

// Texts longer than this have no shape: their key would take several times their size (a
// hostile file's formula of tens of megabytes, hundreds), and formulas that long are not filled
// down in numbers that sharing a tree would pay for.
inline constexpr std::size_t max_shaped_bytes = std::size_t{1} << 16;

// The shape of a formula text written at `at`, into `key` (cleared first): its tokens as written,
// except that every cell address is kept as its offset from `at` where it has no "$". Texts of one
// shape lex to the same tokens but for addresses moved by one offset, so they parse to trees that
// differ by that offset alone. `addresses` receives the number of cell addresses. False when the
// text does not lex, or is longer than max_shaped_bytes.
bool formula_shape(std::string_view text, CellRef at, std::string& key, std::size_t& addresses);

// Moves the relative coordinates of every reference of the tree in place, as a copy of its formula
// at the offset has them; false (the tree partly moved) when a reference covers whole rows or
// columns or would leave the grid.
bool move_relative_in_place(Expr& tree, std::int64_t row_offset, std::int64_t col_offset);

// The offsets at which a copy of a tree keeps every relative corner of its references on the
// grid.
struct CopyRoom {
  std::int64_t min_row = 0, max_row = 0, min_col = 0, max_col = 0;
  bool fits(std::int64_t row_offset, std::int64_t col_offset) const {
    return row_offset >= min_row && row_offset <= max_row && col_offset >= min_col && col_offset <= max_col;
  }
};
// None when a reference covers whole rows or columns.
std::optional<CopyRoom> copy_room(const Expr& tree);

// The corners of every reference of the tree, each with its reference, in the order a walk of the
// tree meets them (the same order for a copy of the tree); false when a reference covers whole
// rows or columns.
struct TreeCorner {
  RefAnchor* anchor = nullptr;
  const Reference* ref = nullptr;
};
bool tree_corners(Expr& tree, std::vector<TreeCorner>& out);

// A parsed formula and its canonical text, ready to give copies of itself at other cells without
// parsing: a copy's tree has the relative references moved, its text the addresses rewritten.
class FormulaCopier {
 public:
  // None when the tree holds whole rows or columns, or when the text's cell addresses are not its
  // references' corners one for one, in order, as the printer writes them.
  static std::optional<FormulaCopier> make(std::string_view text, const Expr& tree);

  // Number of cell addresses in the text.
  std::size_t addresses() const { return spans_.size(); }

  // The text of the copy moved by (row_offset, col_offset), written into `out`; false (output
  // unspecified) when a reference would leave the grid. The tree is not needed: a cell that
  // shares the shape's tree keeps only this text and its offset.
  bool text_at(std::int64_t row_offset, std::int64_t col_offset, std::string& out) const;
  // The same text written at `out`, which has room for max_text_bytes(); its length, or npos
  // when a reference would leave the grid.
  std::size_t put_text_at(std::int64_t row_offset, std::int64_t col_offset, char* out) const;
  std::size_t max_text_bytes() const;
  // The same, noting in `row_ends` (room for addresses()) where each moved row number ends, for
  // next_row_text; their count in `rows`.
  std::size_t put_text_at(std::int64_t row_offset, std::int64_t col_offset, char* out, std::uint32_t* row_ends,
                          std::size_t& rows) const;
  // Turns `text`, written by put_text_at at (row_offset, col_offset) with its row ends, into the
  // text at (row_offset + 1, col_offset) by adding one to each moved row number: the next copy
  // down a column without writing it again. False (the text then spoilt) when a row number
  // gains a digit or would leave the grid.
  bool next_row_text(std::int64_t row_offset, char* text, const std::uint32_t* row_ends, std::size_t rows) const;

  // This copier with every piece of its text between two addresses passed through `map`, which
  // appends the piece as it is to be written, the addresses as they are: the copies' texts as a
  // writer puts them, escaped once for all copies, where the characters of an address never need
  // escaping. None when the text grows past four gigabytes. Its texts are not compared with
  // is_text_at.
  std::optional<FormulaCopier> mapped(void (*map)(std::string& out, std::string_view piece)) const;

  // Whether `text` is exactly the text of the copy moved by (row_offset, col_offset), compared in
  // place. When the copier's text is the file text its tree was read from, such a text lexes to
  // the same tokens but for the moved addresses (every address starts a token of its own), so it
  // reads as the copy's tree without lexing it; false when the addresses could run into their
  // neighbours.
  bool is_text_at(std::string_view text, std::int64_t row_offset, std::int64_t col_offset) const;

  // Working storage of copy, kept by a caller that makes many copies so that only the copies
  // themselves allocate.
  struct Scratch {
    std::vector<std::pair<const Expr*, bool>> stack;
    std::vector<Expr> done;
    std::vector<const Expr*> kids;
    std::vector<RefAnchor> anchors;
  };

  // The tree moved by (row_offset, col_offset) and its canonical text; false (outputs unspecified)
  // when a reference would leave the grid. `tree` is the tree the copier was made from.
  bool copy(const Expr& tree, std::int64_t row_offset, std::int64_t col_offset, Expr& out_tree,
            std::string& out_text, Scratch& scratch) const;
  bool copy(const Expr& tree, std::int64_t row_offset, std::int64_t col_offset, Expr& out_tree,
            std::string& out_text) const {
    Scratch scratch;
    return copy(tree, row_offset, col_offset, out_tree, out_text, scratch);
  }

 private:
  struct Span {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
  };
  std::string text_;
  std::vector<Span> spans_;        // the addresses in the text, in order
  std::vector<RefAnchor> anchors_;  // the references' corners, one per address
  bool apart_ = true;               // no address follows a character that could join its token
};

// A FormulaCopier shared by every copy of its shape, counted in one word: each formula of a large
// sheet keeps one in place of its text until the text is asked for, and a std::shared_ptr would
// take two words there.
class SharedCopier {
 public:
  SharedCopier() = default;
  static SharedCopier make(FormulaCopier copier);
  SharedCopier(const SharedCopier& other) noexcept : block_(other.block_) { retain(block_); }
  SharedCopier(SharedCopier&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  SharedCopier& operator=(SharedCopier other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~SharedCopier() { drop(block_); }

  explicit operator bool() const { return block_ != nullptr; }
  const FormulaCopier& operator*() const { return block_->copier; }
  const FormulaCopier* operator->() const { return &block_->copier; }
  const FormulaCopier* get() const { return block_ ? &block_->copier : nullptr; }

  // The handle as one aligned word, for a holder packing it with a tag: release() hands over this
  // handle's count (leaving it empty), adopt() takes a released word back with its count, and
  // peek() reads the copier behind a word still held.
  const void* release() noexcept { return std::exchange(block_, nullptr); }
  static SharedCopier adopt(const void* word) noexcept {
    SharedCopier out;
    out.block_ = static_cast<const Block*>(word);
    return out;
  }
  static const FormulaCopier& peek(const void* word) noexcept { return static_cast<const Block*>(word)->copier; }
  static void retain_word(const void* word) noexcept { retain(static_cast<const Block*>(word)); }

 private:
  struct Block {
    explicit Block(FormulaCopier c) : copier(std::move(c)) {}
    mutable std::atomic<std::uint32_t> refs{1};
    FormulaCopier copier;
  };
  static void retain(const Block* b) noexcept {
    if (b) b->refs.fetch_add(1, std::memory_order_relaxed);
  }
  static void drop(const Block* b) noexcept {
    if (b && b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete b;
  }
  const Block* block_ = nullptr;
};

}  // namespace quorvane
