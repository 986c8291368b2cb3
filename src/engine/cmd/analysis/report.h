// Placing a tool's report: the size guard, the output cell or a new sheet, the refusals of
// occupied or protected targets, and the one edit that writes the report as static values.
#pragma once

#include <vector>

#include <string_view>

#include "engine/cmd/analysis/grid.h"
#include "engine/bus/command.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::analysis {

// Reports beyond this many cells (rows times columns) are refused before anything is written.
inline constexpr std::uint64_t report_cell_limit = 4'000'000;

// Writes the grid where the parameters say and answers {"tool", "sheet", "range", "rows", "cols"}.
Reply write_report(Session& s, const Params& p, std::string_view tool, const Grid& grid);
// A report on a new sheet needs the workbook's structure unprotected.
std::vector<NeedsOn> report_needs(const Session& s, const Params& p);

}  // namespace quorvane::cmd::analysis
