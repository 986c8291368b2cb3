// The what-if family: goal seek, scenarios and data tables, each evaluated on a trial copy of
// the workbook, with the advanced filter and consolidation of the Data tab.
#pragma once

#include <span>

#include "engine/bus/command.h"

namespace quorvane::cmd::whatif {

// The family's registry rows, in their fixed order.
std::span<const CommandSpec> specs();

}  // namespace quorvane::cmd::whatif
