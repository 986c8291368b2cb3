// CellRef and RangeRef: cell and rectangle addresses of one sheet, with their A1 text.
#pragma once

#include <compare>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// One cell of a sheet. Built field by field it is not validated; every operation that reads
// text or moves a reference yields addresses inside the sheet. Orders by row, then column.
struct CellRef {
  // Last zero-based row and column of a sheet (A1 rows 1 to 1,048,576, letters A to XFD).
  static constexpr std::uint32_t max_row = 1'048'575;
  static constexpr std::uint32_t max_col = 16'383;

  std::uint32_t row = 0;
  std::uint32_t col = 0;

  // A whole A1 cell ("$" accepted and dropped, nothing trimmed); none otherwise.
  static std::optional<CellRef> parse(std::string_view text);
  // "A1" style text without "$".
  std::string a1() const;
  // Moved by the deltas; none when the result leaves the sheet.
  std::optional<CellRef> offset(std::int64_t d_row, std::int64_t d_col) const;
  // Moved by the deltas and held inside the sheet.
  CellRef offset_clamped(std::int64_t d_row, std::int64_t d_col) const;

  friend auto operator<=>(const CellRef&, const CellRef&) = default;
};

// An A1 cell read from the start of a longer text.
struct A1Prefix {
  std::uint32_t col = 0;
  std::uint32_t row = 0;
  bool col_abs = false;
  bool row_abs = false;
  std::string_view rest;  // the text after the cell, possibly empty
};

// Reads "$"? letters(1-3) "$"? digits(1-7) from the very start of the text; no white space is
// skipped and nothing is required of what follows. None when no cell inside the sheet is there.
std::optional<A1Prefix> parse_a1_prefix(std::string_view text);
// True when the whole text is one A1 cell address, nothing after it.
bool whole_a1_cell(std::string_view text);

// Bijective base-26 column letters: 0 is "A", 701 "ZZ", 16,383 "XFD"; larger indices are allowed.
std::string col_to_letters(std::uint32_t col);
// The same letters added to `out`, for writers that build a text without temporaries.
void append_col_letters(std::string& out, std::uint32_t col);

// The column index of one to three ASCII letters (any case) naming A to XFD; none otherwise.
std::optional<std::uint32_t> letters_to_col(std::string_view letters);

// A rectangle of cells; start is always the top-left corner and end the bottom-right one.
class RangeCells;
struct RangeRef {
  CellRef start;
  CellRef end;

  RangeRef() = default;
  // Any two opposite corners give the same range.
  RangeRef(CellRef a, CellRef b);
  RangeRef(std::uint32_t row_a, std::uint32_t col_a, std::uint32_t row_b, std::uint32_t col_b);
  static RangeRef cell(CellRef c) { return RangeRef(c, c); }
  // Whole rows between a and b (either order), across every column.
  static RangeRef rows(std::uint32_t a, std::uint32_t b);
  // Whole columns between a and b (either order), down every row.
  static RangeRef cols(std::uint32_t a, std::uint32_t b);
  // A1:XFD1048576.
  static RangeRef all();

  // "A1", "A1:B2", "B:D" or "3:5" forms, trimmed of Unicode white space; none otherwise.
  static std::optional<RangeRef> parse(std::string_view text);
  // "B2", "A1:B2", "B:D", "3:3" or "A1:XFD1048576"; parse reads every such text back.
  std::string a1() const;

  // The bounding rectangle of both (may hold cells of neither).
  RangeRef union_(const RangeRef& other) const;
  // The common cells, or none when the ranges are disjoint.
  std::optional<RangeRef> intersection(const RangeRef& other) const;
  // The cells row by row, produced lazily.
  RangeCells iter() const;

  std::uint32_t row_count() const { return end.row - start.row + 1; }
  std::uint32_t col_count() const { return end.col - start.col + 1; }
  std::uint64_t cell_count() const { return std::uint64_t(row_count()) * col_count(); }
  bool is_single() const { return start == end; }
  bool spans_all_rows() const { return start.row == 0 && end.row == CellRef::max_row; }
  bool spans_all_cols() const { return start.col == 0 && end.col == CellRef::max_col; }
  bool contains(CellRef c) const {
    return c.row >= start.row && c.row <= end.row && c.col >= start.col && c.col <= end.col;
  }
  bool contains(const RangeRef& r) const { return contains(r.start) && contains(r.end); }

  friend bool operator==(const RangeRef&, const RangeRef&) = default;
};

// The lazy, never-empty sequence of a range's cells, row by row. It keeps only the position,
// so walking a whole column (a million cells) or the whole sheet is up to the caller to bound.
class RangeCells {
 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = CellRef;
    using difference_type = std::ptrdiff_t;
    using pointer = const CellRef*;
    using reference = const CellRef&;

    iterator() = default;
    const CellRef& operator*() const { return pos_; }
    const CellRef* operator->() const { return &pos_; }
    iterator& operator++();
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) {
      return a.done_ == b.done_ && (a.done_ || a.pos_ == b.pos_);
    }

   private:
    friend class RangeCells;
    iterator(RangeRef range, CellRef pos, bool done) : range_(range), pos_(pos), done_(done) {}
    RangeRef range_;
    CellRef pos_;
    bool done_ = true;
  };

  explicit RangeCells(RangeRef range) : range_(range) {}
  iterator begin() const { return iterator(range_, range_.start, false); }
  iterator end() const { return iterator(range_, range_.start, true); }
  // The cells from `from` on (from must lie in the range), for callers that skip ahead.
  iterator from(CellRef pos) const { return iterator(range_, pos, false); }

 private:
  RangeRef range_;
};

inline RangeCells RangeRef::iter() const { return RangeCells(*this); }

}  // namespace quorvane
