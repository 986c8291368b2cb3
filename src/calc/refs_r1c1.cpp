// R1C1 to A1 conversion of reference text.
#include "calc/refs_r1c1.h"

#include <limits>

#include "core/cell_ref.h"
#include "core/sheet_name.h"
#include "core/text.h"

namespace quorvane::calc {

namespace {

// Text is taken apart into an optional sheet prefix and one or two cells, and each cell into a row
// part and a column part. Each part becomes a zero-based index, with a flag that later decides
// whether it gets a `$`. Relative parts count from the caller's cell, and a single part that fails
// leaves the whole conversion without a result.
struct Part {
  std::uint32_t index = 0;
  bool abs = false;
};

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// With base 5, an empty part gives 5 and "[-2]" gives 3, both relative; a bare "7" counts from one
// and gives 6, absolute. An index outside 0 to max gives none.
std::optional<Part> read_part(std::string_view s, std::uint32_t base, std::uint32_t max) {
  if (s.empty()) return Part{base, false};
  if (s.front() == '[') {
    if (s.size() < 2 || s.back() != ']') return std::nullopt;
    std::string_view in = s.substr(1, s.size() - 2);
    bool neg = false;
    if (!in.empty() && (in.front() == '+' || in.front() == '-')) {
      neg = in.front() == '-';
      in.remove_prefix(1);
    }
    if (!all_digits(in)) return std::nullopt;
    std::int64_t off = 0;
    for (char c : in) {
      if (off > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
      off = off * 10 + (c - '0');
    }
    if (neg) off = -off;
    const std::int64_t idx = std::int64_t(base) + off;
    if (idx < 0 || idx > std::int64_t(max)) return std::nullopt;
    return Part{std::uint32_t(idx), false};
  }
  if (s.front() == '+') s.remove_prefix(1);
  if (!all_digits(s)) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    n = n * 10 + std::uint64_t(c - '0');
    // Stopping here, digit by digit, keeps the next multiplication by ten from wrapping, however
    // long the text is.
    if (n > 0xFFFFFFFFull) return std::nullopt;
  }
  if (n == 0 || n - 1 > max) return std::nullopt;
  return Part{std::uint32_t(n - 1), true};
}

std::optional<std::string> one_cell(std::string_view text, std::uint32_t row, std::uint32_t col) {
  const std::string up = ascii_upper(text);
  if (up.empty() || up.front() != 'R') return std::nullopt;
  const auto c = up.find('C', 1);
  if (c == std::string::npos) return std::nullopt;
  auto r = read_part(std::string_view(up).substr(1, c - 1), row, CellRef::max_row);
  auto k = read_part(std::string_view(up).substr(c + 1), col, CellRef::max_col);
  if (!r || !k) return std::nullopt;
  // A1 order puts the column first: "R2C[1]" read from column 0 becomes "B$2".
  std::string out;
  if (k->abs) out += '$';
  out += col_to_letters(k->index);
  if (r->abs) out += '$';
  out += std::to_string(r->index + 1);
  return out;
}

}  // namespace

std::optional<std::string> r1c1_to_a1(std::string_view text, std::uint32_t row, std::uint32_t col) {
  std::string prefix;
  if (const SheetPrefix p = split_sheet_prefix(text); p.sheet) {
    prefix = std::string(text.substr(0, p.sheet->size() + 1));
    text = p.rest;
  }
  // Only the first colon splits; a second one ends up in the latter half and fails there as a
  // non-digit.
  if (auto colon = text.find(':'); colon != std::string_view::npos) {
    auto a = one_cell(text.substr(0, colon), row, col);
    auto b = one_cell(text.substr(colon + 1), row, col);
    if (!a || !b) return std::nullopt;
    return prefix + *a + ":" + *b;
  }
  auto a = one_cell(text, row, col);
  if (!a) return std::nullopt;
  return prefix + *a;
}

}  // namespace quorvane::calc
