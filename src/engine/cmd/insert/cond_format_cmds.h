// The conditional-format rule commands: adding a rule, clearing rules, listing and reordering.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::insert {

// "home.conditionalFormat": a new rule in front of the sheet's list; {"rule": count}.
Result<Json, EngineError> add_cf(Session& s, const Json& p);
// "home.clearRules": rules off the target ranges, or off the whole sheet with `sheet` true.
Result<Json, EngineError> clear_cf(Session& s, const Json& p);
// "home.manageRules": delete, moveUp and moveDown by position, else the listing.
Result<Json, EngineError> manage_cf(Session& s, const Json& p);

}  // namespace quorvane::cmd::insert
