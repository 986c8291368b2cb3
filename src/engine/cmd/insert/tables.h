// Tables: the block rule shared with charts, the table-name rule, and table creation.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/workbook.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::insert {

// The block a table or chart is made from: the first range of `range` when the key is there
// (A1 when it lists none), else the selection's last range when it spans more than one cell,
// else the current region around the active cell of the active sheet.
Result<RangeRef, EngineError> block(const Session& s, const Params& p);

// The form a table name must have: one a formula can name (table_name_usable), the same test by
// which a reader renames a table it reads.
bool table_name_valid(std::string_view name);

// None when `name` may name a table, else the refusal: not valid (table_name_valid) or taken
// by a table or any defined name (ASCII case ignored). `except` is a table that keeps its own name out of the comparison.
std::optional<std::string> table_name_refusal(const Workbook& wb, std::string_view name,
                                              std::optional<TableAt> except = std::nullopt);

// "insert.table" and "home.formatAsTable".
Reply insert_table(Session& s, const Params& p);

// The table a command acts on: `table` by name (any ASCII case), else the first table of the
// active sheet under the active cell.
Result<TableAt, EngineError> find_table(const Session& s, const Params& p);

// table_options.cpp: the style options, the style name and the total row.
Reply table_total_row(Session& s, const Params& p);
Reply table_banded_rows(Session& s, const Params& p);
Reply table_banded_columns(Session& s, const Params& p);
Reply table_header_row(Session& s, const Params& p);
Reply table_first_column(Session& s, const Params& p);
Reply table_last_column(Session& s, const Params& p);
Reply table_style(Session& s, const Params& p);
Reply table_total_fn(Session& s, const Params& p);
// The total row's cells written from the table record; nothing without a total row.
void write_totals(Sheet& sheet, std::size_t table);

// table_rename.cpp and table_convert.cpp.
Reply table_rename(Session& s, const Params& p);
Reply table_convert(Session& s, const Params& p);

}  // namespace quorvane::cmd::insert
