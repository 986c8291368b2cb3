// The conditional-format rule commands: adding a rule, clearing rules, listing and reordering.
#pragma once

#include "core/result.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::insert {

// "home.conditionalFormat": a new rule in front of the sheet's list; {"rule": count}.
Reply add_cf(Session& s, const Params& p);
// "home.clearRules": rules off the target ranges, or off the whole sheet with `sheet` true.
Reply clear_cf(Session& s, const Params& p);
// "home.manageRules": delete, moveUp and moveDown by position, else the listing.
Reply manage_cf(Session& s, const Params& p);

}  // namespace quorvane::cmd::insert
