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
#include "engine/edit/entry.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/cell.h"
#include "model/workbook.h"

namespace quorvane::cmd::edit_cmds {

// The family's registry rows, in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace quorvane::cmd::edit_cmds
