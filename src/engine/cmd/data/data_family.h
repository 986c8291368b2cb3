// The data family: sorting and filtering commands of the Data tab.
#pragma once

#include <span>

#include "engine/bus/command.h"

namespace quorvane::cmd::data {

// The family's registry rows, in their fixed order.
std::span<const CommandSpec> specs();

// The Get & Transform rows: imports into a new sheet and the list of imported tables.
std::span<const CommandSpec> import_specs();

// Advanced Filter and Consolidate, which stand after the what-if rows in the registry.
std::span<const CommandSpec> tool_specs();

}  // namespace quorvane::cmd::data
