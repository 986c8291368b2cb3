// The analysis family: "Data Analysis", thirteen statistical tools that write their reports as
// static values.
#pragma once

#include <span>

#include "engine/bus/command.h"

namespace quorvane::cmd::analysis {

// The family's registry rows.
std::span<const CommandSpec> specs();

// The command's handler: the tool list, or one tool's report placed in the workbook.
Reply run(Session& s, const Params& p);

}  // namespace quorvane::cmd::analysis
