// The insert family: tables, charts, sparklines, pictures, shapes, links, notes and comments,
// symbols and conditional-format rules.
#pragma once

#include <span>

#include "engine/command.h"

namespace quorvane::cmd::insert {

// The family's registry rows, in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace quorvane::cmd::insert
