// The forecast sheet itself: headers, the copied history, the live forecast and bound formulas,
// the statistics block, the table over the data and the chart, inserted before the active sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "engine/bus/services.h"
#include "engine/cmd/forecast/options.h"
#include "engine/cmd/forecast/source.h"
#include "engine/engine_error.h"

namespace quorvane::cmd::forecast {

struct SheetPlan {
  const History* history = nullptr;
  std::vector<double> future;  // the timeline values of the forecast steps
  ForecastOptions options;
  std::string sheet_name;
  std::string table_name;
  std::uint32_t chart_id = 0;  // the table takes the next id
};

// The table's column headers: the two labels (a repeat of an earlier header, letter case
// ignored, numbered from 2), the forecast and, with the interval, the two bounds.
std::vector<std::string> column_headers(const History& h, bool interval);

// Builds the sheet in the edit and inserts it; returns the position it was inserted at.
std::size_t build_sheet(cmd::Ctx& c, const SheetPlan& plan);

}  // namespace quorvane::cmd::forecast
