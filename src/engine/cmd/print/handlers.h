// The handlers of the print family's rows; only the family's table and its tests name them.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::print {

using Outcome = Result<Json, EngineError>;

// preview.cpp
Outcome print_preview(Session& s, const Json& params);

// page_setup.cpp
Outcome page_setup(Session& s, const Json& params);

}  // namespace quorvane::cmd::print
