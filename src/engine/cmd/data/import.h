// The Get & Transform commands: importing delimited text, JSON or a block of the workbook into a
// new sheet as a table, and listing the imported tables.
#pragma once

#include "engine/bus/command.h"

namespace quorvane::cmd::data {

// Parameter rows. The handlers check what they read in the order the commands report faults, so
// most values arrive unchecked: a value of another JSON type reads as absent.
inline constexpr Param import_args[] = {param::text("text"), param::text("path"), param::text("delimiter"),
                                        param::text("sheet")};
inline constexpr Param from_range_args[] = {param::targets()};

// "From Text/CSV" and "Get Data".
Reply from_csv(Session& s, const Params& p);
// "From Table/Range".
Reply from_table_range(Session& s, const Params& p);
// "Queries & Connections".
Reply queries(Session& s, const Params& p);

}  // namespace quorvane::cmd::data
