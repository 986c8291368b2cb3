// "data.subtotal": subtotal rows after each run of equal keys, and a grand total.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::data {

// Runs row insertion, cell entry, bold and grouping as a caller would; when one of them fails
// the document returns to its state before the command and that error is answered.
Result<Json, EngineError> subtotal(Session& s, const Json& params);

}  // namespace quorvane::cmd::data
