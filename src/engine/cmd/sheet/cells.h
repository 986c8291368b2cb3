// Inserting and deleting blocks of cells, and moving whole columns.
#pragma once

#include <vector>

#include "core/result.h"
#include "engine/engine_error.h"
#include "formula/adjust.h"
#include "json/json.h"
#include "model/features/table.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::sheet {

// "home.insertCells" and "home.deleteCells": the block shifts its neighbours down or right
// (up or left), or the whole rows or columns of the block are inserted (deleted).
Result<Json, EngineError> insert_cells(Session& s, const Json& params);
Result<Json, EngineError> delete_cells(Session& s, const Json& params);

// Refuses a cell shift that would move only part of a table; other edits always pass.
Result<void, EngineError> check_table_shift(const std::vector<Table>& tables, const Edit& edit);

// "sheet.moveColumns": the columns go before another column, with everything in them.
Result<Json, EngineError> move_columns(Session& s, const Json& params);

}  // namespace quorvane::cmd::sheet
