// The pivot command family: creating, describing, shaping, refreshing and deleting pivot
// tables, and the charts bound to them.
#pragma once

#include <span>

#include "engine/bus/command.h"

namespace quorvane::cmd::pivot {

// The rows that make pivot tables, and the calculated field, which stand before the chart
// family's pivot chart row in the registry.
std::span<const CommandSpec> create_specs();
// The family's other rows, in registry order.
std::span<const CommandSpec> specs();

}  // namespace quorvane::cmd::pivot
