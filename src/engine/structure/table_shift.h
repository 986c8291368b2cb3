// The table rule that inserting and deleting blocks of cells obey.
#pragma once

#include <vector>

#include "core/result.h"
#include "engine/engine_error.h"
#include "formula/adjust.h"
#include "model/features/table.h"

namespace quorvane::structure {

// Refuses a cell shift that would move only part of a table; other edits always pass.
Result<void, EngineError> check_table_shift(const std::vector<Table>& tables, const Edit& edit);

}  // namespace quorvane::structure
