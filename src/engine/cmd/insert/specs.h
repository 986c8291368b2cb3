// The insert family: tables, charts, sparklines, pictures, shapes, links, notes and comments,
// symbols and conditional-format rules.
#pragma once

#include <span>

#include "engine/command.h"

namespace quorvane::cmd::insert {

// The family's registry rows, in their fixed order.
std::span<const CommandSpec> specs();

// The id of the first row that runs the handler: how code beside a handler names its command.
std::string_view id_of(Call handler);

// Resize Table and a table's Remove Duplicates.
std::span<const CommandSpec> table_tool_specs();
// Insert Checkbox and the toggle of a checkbox cell.
std::span<const CommandSpec> checkbox_specs();

}  // namespace quorvane::cmd::insert
