// Automatic row heights from font sizes, line breaks and wrapped text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/workbook.h"

namespace quorvane {

// Re-fits one row to its contents unless its height was set by hand; nothing for a bad sheet. A
// wrapped cell counts the lines the page breaks its text into (text_measure.h), so the row holds
// them when it prints.
void auto_row_height(Workbook& wb, std::size_t sheet, std::uint32_t row);

// Whether the cell's effective number format is exactly "checkbox".
bool is_checkbox_cell(const StyleTable& styles, const Sheet& sheet, std::uint32_t row, std::uint32_t col);

}  // namespace quorvane
