// The clipboard's HTML flavour read as a grid of cell texts and the numbers programs recorded
// for them (x:num, sdval), and the number format that reproduces a pasted text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::clipboard {

// Longer HTML is not read at all.
inline constexpr std::size_t max_html_bytes = 16'777'216;
// No row holds more positions than the sheet has columns (spanned columns included).
inline constexpr std::uint32_t max_html_row = 16'384;

struct HtmlCell {
  std::optional<double> num;  // only a finite number the cell's attribute recorded
  std::string text;           // entities decoded, white space folded
};

// One table row. A cell spanning several columns takes that many positions; the positions it
// spans after its own are empty cells, kept as a count rather than stored, so that memory follows
// the input.
struct HtmlRow {
  std::vector<std::pair<std::uint32_t, HtmlCell>> cells;  // (position, cell), positions ascending
  std::uint64_t width = 0;                                // positions, spanned ones included

  // The cell at position j: a read cell, an empty one inside a span, or null past the row.
  const HtmlCell* at(std::uint64_t j) const;
};

// The rows of the first table that has any; never fails (unreadable input gives fewer rows).
std::vector<HtmlRow> table_cells(std::string_view html);

// The value of the named attribute (ASCII case ignored) in a tag's attribute text, as written.
std::optional<std::string_view> attr(std::string_view attrs, std::string_view name);

// The comparison form of a text: no-break spaces become spaces, then runs of white space become
// single spaces and the ends are trimmed.
std::string normalized(std::string_view text);

// A number format that renders x exactly as `text` was written ("1,234.50" gives "#,##0.00");
// none when no simple format does.
std::optional<std::string> format_for(std::string_view text, double x);

}  // namespace quorvane::clipboard
