// Tables: the block rule shared with charts, the table-name rule, and table creation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/workbook.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::insert {

// The block a table or chart is made from: the first range of `range` when the key is there
// (A1 when it lists none), else the selection's last range when it spans more than one cell,
// else the current region around the active cell of the active sheet.
Result<RangeRef, EngineError> block(const Session& s, const Json& p);

// None when `name` may name a table, else the refusal: not valid (empty, with a space, a
// leading digit, or one whole A1 cell) or taken by a table or any defined name (ASCII case
// ignored). `except` is a table that keeps its own name out of the comparison.
std::optional<std::string> table_name_refusal(const Workbook& wb, std::string_view name,
                                              std::optional<TableAt> except = std::nullopt);

// "insert.table" and "home.formatAsTable".
Result<Json, EngineError> insert_table(Session& s, const Json& p);

}  // namespace quorvane::cmd::insert
