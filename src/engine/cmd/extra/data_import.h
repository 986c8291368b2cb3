// The Get & Transform commands and the table commands of the extra family: importing delimited
// text, JSON or a block of the workbook into a new sheet as a table, listing tables, resizing a
// table and removing its duplicates.
#pragma once

#include "engine/cmd/data/duplicates.h"
#include "engine/command.h"

namespace quorvane::cmd::extra {

// Parameter rows. The handlers check what they read in the order the commands report faults, so
// most values arrive unchecked: a value of another JSON type reads as absent.
inline constexpr Param import_args[] = {param::text("text"), param::text("path"), param::text("delimiter"),
                                        param::text("sheet")};
inline constexpr Param from_range_args[] = {param::targets()};
inline constexpr Param resize_args[] = {param::text("table"), param::text("range")};
// The Data tab's parameters, and the table whose block stands for `range`.
inline constexpr Param table_duplicates_args[] = {param::text("table"), param::records("columns", data::column_item).or_one(), param::flag("header"),
                                                  param::range("range")};

// "data.fromTextCsv" and "data.getData".
Reply from_csv(Session& s, const Params& p);
// "data.fromTableRange".
Reply from_table_range(Session& s, const Params& p);
// "data.queriesConnections".
Reply queries(Session& s, const Params& p);
// "table.resize".
Reply table_resize(Session& s, const Params& p);
// "table.removeDuplicates".
Reply table_remove_duplicates(Session& s, const Params& p);

}  // namespace quorvane::cmd::extra
