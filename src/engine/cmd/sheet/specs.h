// The sheet family: structural commands on lines, cells and sheets, and the sheet tabs.
#pragma once

#include <span>

#include "engine/bus/command.h"

namespace quorvane::cmd::sheet {

// The family's registry rows, in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace quorvane::cmd::sheet
