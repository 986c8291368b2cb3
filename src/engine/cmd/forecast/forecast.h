// The forecast family: "Forecast Sheet", a new sheet of live exponential-smoothing forecasts over
// a historical series, with its table and chart.
#pragma once

#include <span>

#include "engine/bus/command.h"

namespace quorvane::cmd::forecast {

// The family's registry rows.
std::span<const CommandSpec> specs();

// The command's handler: every check, then one edit that inserts the sheet.
Reply forecast_sheet(Session& s, const Params& p);

}  // namespace quorvane::cmd::forecast
