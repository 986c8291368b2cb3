// The AutoFilter commands: turn it on and off (or a table's buttons), filter a column, clear and
// reapply.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::data {

Result<Json, EngineError> toggle_filter(Session& s, const Json& params);
Result<Json, EngineError> filter_by(Session& s, const Json& params);
Result<Json, EngineError> clear_filter(Session& s, const Json& params);
Result<Json, EngineError> reapply(Session& s, const Json& params);

}  // namespace quorvane::cmd::data
