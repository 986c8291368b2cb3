// The data family: sorting and filtering commands of the Data tab.
#pragma once

#include <span>

#include "engine/command.h"

namespace quorvane::cmd::data {

// The family's registry rows, in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace quorvane::cmd::data
