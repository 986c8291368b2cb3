// The conditional-format rule commands: adding a rule, clearing rules, listing and reordering.
#pragma once

#include <vector>

#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/typed/params.h"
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
// Changing the rules (any step given) needs formatting allowed; listing them does not.
std::vector<NeedsOn> manage_cf_needs(const Session& s, const Params& p);

}  // namespace quorvane::cmd::insert
