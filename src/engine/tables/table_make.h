// Making a table over a block whose first row is its header row, inside a running edit, and the
// rules every command that makes or reshapes a table shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "model/workbook.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::tables {

// The style a table gets when the caller names none.
inline constexpr std::string_view default_table_style = "TableStyleMedium2";

// None when a table may cover the block on the sheet, else the refusal: the block meets another
// table (the table at index `except` of the sheet left out), or a multi-cell array formula.
std::optional<std::string> table_block_refusal(const Sheet& sheet, const RangeRef& block,
                                               std::optional<std::size_t> except = std::nullopt);

// "Table" and the smallest n >= 1 that no table of the workbook is named (ASCII case ignored).
std::string next_table_name(const Workbook& wb);

// The column names of a table over `range`, from the texts its first row shows, made unique
// without regard to ASCII case (Sales, sales, Sales give Sales, sales2, Sales3); an empty header
// is named after its position ("Column1").
std::vector<std::string> header_names(const Sheet& sheet, const RangeRef& range);

// Adds a table over `range`, whose first row is the header row, to the sheet: the header cells
// get the column names and the edit asks for full recalculation. The caller has checked the block,
// the name and the id. Gives nothing.
Result<void, EngineError> make_table(edit::Ctx& c, std::size_t sheet, const RangeRef& range, std::string name,
                                     std::string style, std::uint32_t id);

}  // namespace quorvane::tables
