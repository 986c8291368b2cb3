// The format command family: restyling cells (fonts, colours, alignment, number formats).
#pragma once

#include <span>

#include "engine/command.h"

namespace quorvane::cmd::format {

// The family's rows in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace quorvane::cmd::format
