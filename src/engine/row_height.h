// Automatic row heights estimated from font sizes and a fixed table of character widths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/workbook.h"

namespace quorvane {

// The width in pixels of a text at a font size in points, from fixed per-character widths in
// ems; 1.07 times wider in bold.
float approx_text_width(std::string_view text, float points, bool bold);

// Re-fits one row to its contents unless its height was set by hand; nothing for a bad sheet.
void auto_row_height(Workbook& wb, std::size_t sheet, std::uint32_t row);

// Whether the cell's effective number format is exactly "checkbox".
bool is_checkbox_cell(const StyleTable& styles, const Sheet& sheet, std::uint32_t row, std::uint32_t col);

}  // namespace quorvane
