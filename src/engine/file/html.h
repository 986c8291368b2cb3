// HTML writers of a sheet: the whole page for export, and the clipboard's table of a range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/cell_ref.h"
#include "model/workbook.h"

namespace quorvane::io {

// The clipboard HTML never grows past this many bytes, nor covers more than this many cells.
inline constexpr std::size_t clipboard_html_cap = 4'194'304;
inline constexpr std::uint64_t clipboard_html_cells = 10'000;

// &, <, > and " escaped; everything else unchanged.
std::string esc(std::string_view text);
// The inline style of one cell: bold, italic, colours and the horizontal alignment.
std::string html_cell_css(const Workbook& wb, const Sheet& sheet, std::uint32_t row, std::uint32_t col);
// One page of the sheet's used range; empty text for an index that names no sheet. The page
// is left unfinished when the calling thread's work budget stops the work (work::stopped).
std::string to_html(const Workbook& wb, std::size_t sheet);
// The table copied with a range; none past the cell or byte caps or for a bad sheet.
std::optional<std::string> range_html(const Workbook& wb, std::size_t sheet, const RangeRef& range,
                                      std::size_t plain_text_bytes);

}  // namespace quorvane::io
