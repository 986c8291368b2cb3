// The edit family: typed cell entry, writing blocks of values, undo and redo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/cell.h"
#include "model/workbook.h"

namespace quorvane::cmd {

// The cell that typing `text` into (sheet, row, col) stores; none when nothing is stored there.
// Styles it derives are added to wb's style table; nothing else in wb changes.
Result<std::optional<Cell>, EngineError> input_to_cell(Workbook& wb, std::size_t sheet, std::uint32_t row,
                                                       std::uint32_t col, std::string_view text);
// A JSON parameter value as the text a user would type for it.
std::string json_to_input(const Json& value);

}  // namespace quorvane::cmd

namespace quorvane::cmd::edit_cmds {

// The family's registry rows, in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace quorvane::cmd::edit_cmds
