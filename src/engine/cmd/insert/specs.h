// The insert family: tables, charts, sparklines, pictures, shapes, links, notes and comments,
// symbols and conditional-format rules.
#pragma once

#include <span>

#include "engine/bus/command.h"

namespace quorvane::cmd::insert {

// The table rows, which stand before the chart family's Insert tab rows in the registry.
std::span<const CommandSpec> table_specs();
// The family's other registry rows, in their fixed order: sparklines, pictures, shapes, objects,
// links, notes and comments, symbols and conditional formats.
std::span<const CommandSpec> specs();

// The id of the first row that runs the handler: how code beside a handler names its command.
std::string_view id_of(Call handler);

// Resize Table and a table's Remove Duplicates.
std::span<const CommandSpec> table_tool_specs();
// Insert Checkbox and the toggle of a checkbox cell.
std::span<const CommandSpec> checkbox_specs();

}  // namespace quorvane::cmd::insert
