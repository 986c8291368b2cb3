// The chart command family: every command that makes, changes or removes a chart, in rows that
// stand at their places in the registry's order.
#pragma once

#include <span>

#include "engine/bus/command.h"

namespace quorvane::cmd::chart {

// The Insert tab's chart rows and the chart properties: make, recommend, change, switch, delete.
std::span<const CommandSpec> specs();
// The chart bound to a pivot table's report.
std::span<const CommandSpec> pivot_specs();
// The Chart Design and Format tab rows: elements, layouts, colours, data, type, place, and the
// shape styles.
std::span<const CommandSpec> design_specs();

}  // namespace quorvane::cmd::chart
