// The Table Design tab's tools: resizing a table and removing its duplicates.
#pragma once

#include "engine/cmd/data/duplicates.h"
#include "engine/bus/command.h"

namespace quorvane::cmd::insert {

// Parameter rows, read by the handlers in the order the commands report faults.
inline constexpr Param resize_args[] = {param::text("table"), param::text("range")};
// The Data tab's parameters, and the table whose block stands for `range`.
inline constexpr Param table_duplicates_args[] = {param::text("table"), param::records("columns", data::column_item).or_one(), param::flag("header"),
                                                  param::range("range")};

// Resize Table.
Reply table_resize(Session& s, const Params& p);
// Remove Duplicates of a table.
Reply table_remove_duplicates(Session& s, const Params& p);

}  // namespace quorvane::cmd::insert
