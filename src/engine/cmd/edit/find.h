// Find and Replace: the "edit.find" and "edit.replace" handlers.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::edit {

// The next match after the active cell (selected, its sheet made active), or with `all` every match.
Result<Json, EngineError> find(Session& s, const Json& params);
// Replaces in the edit text of matching cells and re-enters them as typed; {"replaced": count}.
Result<Json, EngineError> replace(Session& s, const Json& params);

}  // namespace quorvane::edit
