// Typed cell entry: the cell that typing a text stores, shared by every command that enters
// what a user would type, and the Ctx-level helper that enters it inside an edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/cell.h"
#include "model/workbook.h"

namespace quorvane::edit {

class Ctx;

// The cell that typing `text` into (sheet, row, col) stores; none when nothing is stored there.
// Styles it derives are added to wb's style table; nothing else in wb changes.
Result<std::optional<Cell>, EngineError> input_to_cell(Workbook& wb, std::size_t sheet, std::uint32_t row,
                                                       std::uint32_t col, std::string_view text);
// A JSON parameter value as the text a user would type for it.
std::string json_to_input(const Json& value);

// Enters `text` at the cell as a user types it, inside a running edit: the cell is stored (or
// removed when nothing is left) and recorded as changed. A formula that does not read fails, and
// so does a change of a locked cell of a protected sheet (the edit may skip the wrapper's check).
Result<void, EngineError> set_input(Ctx& c, std::size_t sheet, CellRef at, std::string_view text);

}  // namespace quorvane::edit
