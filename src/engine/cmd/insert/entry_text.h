// The text of a cell as the in-cell editor shows it: typing it back in gives the same value and
// kind. Commands that build an entry from a cell's content (appending a symbol, correcting a
// word) start from it rather than from the display text, which loses digits and kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/workbook.h"

namespace quorvane::cmd::insert {

// The entry of the stored cell at (sheet, row, col): "=" and the formula text for a formula
// cell; the shortest text that reads back as the same number; a text value as `text_entry`
// gives it; TRUE or FALSE; an error's literal. A cell that is not stored gives the empty text.
std::string entry_text(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col);

// The entry that stores `text` as a text value at (sheet, row, col): `text` itself, or with a
// leading apostrophe when typing it would give a number, date, truth value, error or formula,
// or would lose a leading apostrophe. A text-formatted ("@") cell takes every entry as text.
std::string text_entry(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col,
                       std::string_view text);

}  // namespace quorvane::cmd::insert
