// The pivot command family: creating, describing, shaping, refreshing and deleting pivot
// tables, and the charts bound to them.
#pragma once

#include <span>

#include "engine/command.h"

namespace quorvane::cmd::pivot {

// The family's rows in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace quorvane::cmd::pivot
