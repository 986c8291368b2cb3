// Insert Copied Cells: making room for the clipboard's contents and pasting them in one step.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::sheet {

// "home.insertCopiedCells": whole copied rows or columns insert whole lines, a block shifts the
// cells at `at` down or right; a cut of whole lines from this document is moved. One undo step;
// on failure the document, selection, clipboard and journal are as before.
Result<Json, EngineError> insert_copied_cells(Session& s, const Json& params);

}  // namespace quorvane::cmd::sheet
