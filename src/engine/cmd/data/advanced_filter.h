// "data.advancedFilter": filters a list by a criteria range on the sheet, in place or copied.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Params;
class Session;
}

namespace quorvane::cmd::data {

Result<Json, EngineError> advanced_filter(Session& s, const Params& p);

}  // namespace quorvane::cmd::data
