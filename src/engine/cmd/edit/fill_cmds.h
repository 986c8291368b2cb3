// The fill commands: Fill Down, Right, Up and Left, the fill-handle drag and the Series dialog.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::edit {

Result<Json, EngineError> fill_down(Session& s, const Json& params);
Result<Json, EngineError> fill_right(Session& s, const Json& params);
Result<Json, EngineError> fill_up(Session& s, const Json& params);
Result<Json, EngineError> fill_left(Session& s, const Json& params);
Result<Json, EngineError> auto_fill(Session& s, const Json& params);
Result<Json, EngineError> fill_series(Session& s, const Json& params);

}  // namespace quorvane::edit
