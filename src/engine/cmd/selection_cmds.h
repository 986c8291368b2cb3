// The selection and go-to commands of the edit family: setting, moving and cycling the
// selection, Ctrl+A and whole rows/columns, Go To and Go To Special.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::selection_cmds {

Result<Json, EngineError> set(Session& s, const Json& p);
Result<Json, EngineError> move(Session& s, const Json& p);
Result<Json, EngineError> next(Session& s, const Json& p);
Result<Json, EngineError> select_all(Session& s, const Json& p);
Result<Json, EngineError> current_region(Session& s, const Json& p);
Result<Json, EngineError> whole_rows(Session& s, const Json& p);
Result<Json, EngineError> whole_columns(Session& s, const Json& p);
Result<Json, EngineError> go_to(Session& s, const Json& p);
Result<Json, EngineError> go_to_special(Session& s, const Json& p);

}  // namespace quorvane::cmd::selection_cmds
