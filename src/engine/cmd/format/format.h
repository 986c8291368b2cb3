// The format command family: restyling cells (fonts, colours, alignment, number formats).
#pragma once

#include <span>

#include "engine/bus/command.h"

namespace quorvane::cmd::format {

// The family's rows in their fixed order.
std::span<const CommandSpec> specs();

// Draw Border, New Cell Style and Add-ins.
std::span<const CommandSpec> style_specs();

}  // namespace quorvane::cmd::format
