// Outside text pasted as typed input: tab-separated fields read into rows, and numbers taken
// from the HTML flavour where the text alone gives text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/clipboard/clip_html.h"
#include "engine/engine_error.h"
#include "model/workbook.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::clipboard {

// Rows of fields: TAB ends a field, LF a row, CR outside quotes is dropped; a field opening with
// a double quote runs to the closing one ("" inside is one quote). No empty last row.
std::vector<std::vector<std::string>> split_text(std::string_view text);

// The pasted cell becomes the number the HTML recorded for it when the text alone left it text,
// the cell is not formatted as text "@", and both texts agree; a General cell also gets the
// format that renders the number as it was written.
void numeric_from_html(Cell& cell, std::string_view field, const HtmlCell* html, Workbook& wb);

// The edit body of the outside road: every field entered as typed at anchor + (row, field),
// fields past the grid skipped; the selection becomes the pasted area when there is one.
Result<void, EngineError> paste_fields(edit::Ctx& ctx, std::size_t sheet, CellRef anchor,
                                       const std::vector<std::vector<std::string>>& rows,
                                       const std::vector<HtmlRow>& html, std::size_t cols);

}  // namespace quorvane::clipboard
