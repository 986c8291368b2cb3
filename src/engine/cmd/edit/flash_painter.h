// Flash fill and the format painter commands.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::edit {

Result<Json, EngineError> flash_fill(Session& s, const Json& params);
// Picks up the selection's formats, or with `apply` paints them onto a range.
Result<Json, EngineError> format_painter(Session& s, const Json& params);

}  // namespace quorvane::edit
