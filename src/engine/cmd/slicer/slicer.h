// The slicer family: panels of value buttons bound to a table column, which filter the table
// through the sheet's AutoFilter.
#pragma once

#include <span>

#include "engine/bus/command.h"

namespace quorvane::cmd::slicer {

// The family's rows in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace quorvane::cmd::slicer
