// CellRef and RangeRef: A1 text in both directions, moving cells and rectangle operations.
#include "core/cell_ref.h"

#include <algorithm>
#include <charconv>

#include "core/text.h"

namespace quorvane {
namespace {

// Converts between A1 text and zero-based row and column numbers, and moves and combines the
// rectangles built from them. Cell texts, alone or as sides of a range, go through
// parse_a1_prefix, which leaves the letters to letters_to_col. Text outside the grid gives an
// empty optional, and so does a move off it, except that offset_clamped stops at the edge. The two
// limits are the last valid indexes, so one-based numbers are compared with the limit plus one.
constexpr std::uint32_t row_limit = CellRef::max_row;
constexpr std::uint32_t col_limit = CellRef::max_col;

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::uint32_t clamp_add(std::uint32_t v, std::int64_t d, std::uint32_t limit) {
  // v ≤ 2^32 and |d| < 2^63: the sum can only overflow near the ends of the i64 range.
  std::int64_t r;
  if (__builtin_add_overflow(static_cast<std::int64_t>(v), d, &r)) r = d < 0 ? INT64_MIN : INT64_MAX;
  if (r < 0) return 0;
  if (r > static_cast<std::int64_t>(limit)) return limit;
  return static_cast<std::uint32_t>(r);
}

// Refuses where clamp_add would stop at the edge; the limit itself is still a valid result.
std::optional<std::uint32_t> checked_add(std::uint32_t v, std::int64_t d, std::uint32_t limit) {
  std::int64_t r;
  if (__builtin_add_overflow(static_cast<std::int64_t>(v), d, &r)) return std::nullopt;
  if (r < 0 || r > static_cast<std::int64_t>(limit)) return std::nullopt;
  return static_cast<std::uint32_t>(r);
}

// Whole-column side of a range text: leading "$"s, then one to three letters within XFD.
std::optional<std::uint32_t> column_part(std::string_view s) {
  while (!s.empty() && s.front() == '$') s.remove_prefix(1);
  return letters_to_col(s);
}

// Whole-row side of a range text: leading "$"s, then a 32-bit decimal from 1 to 1,048,576.
std::optional<std::uint32_t> row_part(std::string_view s) {
  while (!s.empty() && s.front() == '$') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Digits must fill the whole side, so "3x" is refused, as is a number too large for 32 bits.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  if (v < 1 || v > row_limit + 1) return std::nullopt;
  return v - 1;
}

}  // namespace

// Reads one cell from the front of the text and hands back what follows: "$B$12+1" gives column 1
// and row 11, both marked absolute, with "+1" as the rest.
std::optional<A1Prefix> parse_a1_prefix(std::string_view text) {
  A1Prefix out;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '$') {
    out.col_abs = true;
    ++i;
  }
  std::size_t letters_start = i;
  while (i < text.size() && is_ascii_letter(text[i]) && i - letters_start < 4) ++i;
  // The scan takes up to four letters, one more than letters_to_col accepts, so an overlong run is
  // refused here, like a missing column.
  auto col = letters_to_col(text.substr(letters_start, i - letters_start));
  if (!col) return std::nullopt;
  out.col = *col;
  if (i < text.size() && text[i] == '$') {
    out.row_abs = true;
    ++i;
  }
  std::size_t digits_start = i;
  while (i < text.size() && is_ascii_digit(text[i]) && i - digits_start < 8) ++i;
  std::size_t ndigits = i - digits_start;
  // Scanning up to eight digits lets a number that is too long be refused instead of split into a
  // row and a rest. Leading zeros count: A0000001 is A1, but one more zero fails. Seven digits
  // also keep the sum below within 32 bits.
  if (ndigits == 0 || ndigits > 7) return std::nullopt;
  std::uint32_t row = 0;
  for (std::size_t k = digits_start; k < i; ++k) row = row * 10 + std::uint32_t(text[k] - '0');
  if (row < 1 || row > row_limit + 1) return std::nullopt;
  out.row = row - 1;
  out.rest = text.substr(i);
  return out;
}

bool whole_a1_cell(std::string_view text) {
  auto p = parse_a1_prefix(text);
  return p && p->rest.empty();
}

std::optional<std::uint32_t> letters_to_col(std::string_view letters) {
  if (letters.empty() || letters.size() > 3) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : letters) {
    if (!is_ascii_letter(c)) return std::nullopt;
    // Letters are digits from 1 to 26 with no zero, and setting bit 0x20 folds upper case to
    // lower. "AB" is 1 * 26 + 2 = 28, so index 27.
    n = n * 26 + std::uint32_t((c | 0x20) - 'a' + 1);
  }
  if (n > col_limit + 1) return std::nullopt;
  return n - 1;
}

void append_col_letters(std::string& out, std::uint32_t col) {
  char buf[8];
  int len = 0;
  // Widened before adding one, so that the largest 32-bit column does not wrap to zero and yield
  // no letters.
  std::uint64_t n = std::uint64_t(col) + 1;
  while (n > 0) {
    // Taking one off first maps 1..26 to A..Z. Column 27 starts as 28, giving B and then A, so the
    // letters come out last first and are appended in reverse.
    buf[len++] = char('A' + (n - 1) % 26);
    n = (n - 1) / 26;
  }
  while (len > 0) out += buf[--len];
}

std::string col_to_letters(std::uint32_t col) {
  std::string out;
  append_col_letters(out, col);
  return out;
}

std::optional<CellRef> CellRef::parse(std::string_view text) {
  auto p = parse_a1_prefix(text);
  if (!p || !p->rest.empty()) return std::nullopt;
  // The "$" marks are accepted but dropped: "$B$3" and "B3" give the same cell.
  return CellRef{p->row, p->col};
}

std::string CellRef::a1() const {
  std::string s = col_to_letters(col);
  char buf[16];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, std::uint64_t(row) + 1);
  s.append(buf, p);
  return s;
}

std::optional<CellRef> CellRef::offset(std::int64_t d_row, std::int64_t d_col) const {
  auto r = checked_add(row, d_row, row_limit);
  auto c = checked_add(col, d_col, col_limit);
  if (!r || !c) return std::nullopt;
  return CellRef{*r, *c};
}

CellRef CellRef::offset_clamped(std::int64_t d_row, std::int64_t d_col) const {
  return CellRef{clamp_add(row, d_row, row_limit), clamp_add(col, d_col, col_limit)};
}

// Sorts rows and columns separately, so any two opposite corners give the same rectangle: D2 and
// B5 become B2:D5. The other operations rely on start never lying past end.
RangeRef::RangeRef(CellRef a, CellRef b)
    : start{std::min(a.row, b.row), std::min(a.col, b.col)}, end{std::max(a.row, b.row), std::max(a.col, b.col)} {}

RangeRef::RangeRef(std::uint32_t row_a, std::uint32_t col_a, std::uint32_t row_b, std::uint32_t col_b)
    : RangeRef(CellRef{row_a, col_a}, CellRef{row_b, col_b}) {}

RangeRef RangeRef::rows(std::uint32_t a, std::uint32_t b) { return RangeRef(a, 0, b, col_limit); }
RangeRef RangeRef::cols(std::uint32_t a, std::uint32_t b) { return RangeRef(0, a, row_limit, b); }
RangeRef RangeRef::all() { return RangeRef(0, 0, row_limit, col_limit); }

// Both sides must have the same form, tried as cells, then columns, then rows; "A1:B" matches
// none. Without a colon only a single cell is accepted, so "B" alone is refused.
std::optional<RangeRef> RangeRef::parse(std::string_view text) {
  text = trim(text);
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    auto c = CellRef::parse(text);
    if (!c) return std::nullopt;
    return RangeRef::cell(*c);
  }
  std::string_view left = text.substr(0, colon);
  std::string_view right = text.substr(colon + 1);
  if (auto a = CellRef::parse(left)) {
    if (auto b = CellRef::parse(right)) return RangeRef(*a, *b);
  }
  if (auto a = column_part(left)) {
    if (auto b = column_part(right)) return RangeRef::cols(*a, *b);
  }
  if (auto a = row_part(left)) {
    if (auto b = row_part(right)) return RangeRef::rows(*a, *b);
  }
  return std::nullopt;
}

// Whole columns are written as "B:D" and whole rows as "3:5". The full sheet would fit both forms,
// so it is written by its corners.
std::string RangeRef::a1() const {
  if (!spans_all_cols()) {
    if (spans_all_rows()) return col_to_letters(start.col) + ":" + col_to_letters(end.col);
    if (is_single()) return start.a1();
    return start.a1() + ":" + end.a1();
  }
  if (!spans_all_rows()) return std::to_string(start.row + 1) + ":" + std::to_string(end.row + 1);
  return "A1:XFD1048576";
}

// The smallest rectangle around both, which may take in cells of neither: A1 and C3 give A1:C3.
RangeRef RangeRef::union_(const RangeRef& other) const {
  return RangeRef(std::min(start.row, other.start.row), std::min(start.col, other.start.col),
                  std::max(end.row, other.end.row), std::max(end.col, other.end.col));
}

std::optional<RangeRef> RangeRef::intersection(const RangeRef& other) const {
  std::uint32_t r1 = std::max(start.row, other.start.row);
  std::uint32_t c1 = std::max(start.col, other.start.col);
  std::uint32_t r2 = std::min(end.row, other.end.row);
  std::uint32_t c2 = std::min(end.col, other.end.col);
  // Must come before the constructor, which would sort crossed corners into a real rectangle: for
  // A1:B2 and D4:E5 it would return B2:D4 instead of nothing.
  if (r1 > r2 || c1 > c2) return std::nullopt;
  return RangeRef(r1, c1, r2, c2);
}

// Walks left to right, then down: A1:B2 goes A1, B1, A2, B2. The end is a flag, not a position
// past the range, so pos_ stays on the last cell and further steps change nothing.
RangeCells::iterator& RangeCells::iterator::operator++() {
  if (done_) return *this;
  if (pos_.col < range_.end.col) {
    ++pos_.col;
  } else if (pos_.row < range_.end.row) {
    ++pos_.row;
    pos_.col = range_.start.col;
  } else {
    done_ = true;
  }
  return *this;
}

}  // namespace quorvane
