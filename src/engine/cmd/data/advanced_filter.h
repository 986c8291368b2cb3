// "data.advancedFilter": filters a list by a criteria range on the sheet, in place or copied.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::data {

Result<Json, EngineError> advanced_filter(Session& s, const Json& params);

}  // namespace quorvane::cmd::data
