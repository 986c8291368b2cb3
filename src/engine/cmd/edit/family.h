// The edit family: typed entry, the selection, undo and redo, the clipboard, clearing, fills,
// flash fill, the format painter, find and replace.
#pragma once

#include <span>

#include "engine/bus/command.h"

namespace quorvane::cmd::edit_cmds {

// The family's registry rows, in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace quorvane::cmd::edit_cmds
