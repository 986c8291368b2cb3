// The clear commands: all, formats, contents (the Delete key), comments and notes, hyperlinks.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::edit {

Result<Json, EngineError> clear_all(Session& s, const Json& params);
Result<Json, EngineError> clear_formats(Session& s, const Json& params);
Result<Json, EngineError> clear_contents(Session& s, const Json& params);
Result<Json, EngineError> clear_comments(Session& s, const Json& params);
Result<Json, EngineError> clear_hyperlinks(Session& s, const Json& params);

}  // namespace quorvane::edit
