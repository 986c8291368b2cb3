// The handlers of the review family's rows, one topic per source file; only the family's table
// and its tests name them.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::review {

using Outcome = Result<Json, EngineError>;

// protection.cpp
Outcome protect_sheet(Session& s, const Json& p);
Outcome unprotect_sheet(Session& s, const Json& p);
Outcome protect_workbook(Session& s, const Json& p);

// edit_ranges.cpp
Outcome allow_edit_ranges(Session& s, const Json& p);

// report.cpp
Outcome stats(Session& s, const Json& p);
Outcome accessibility(Session& s, const Json& p);

// comment_nav.cpp
Outcome previous_comment(Session& s, const Json& p);
Outcome next_comment(Session& s, const Json& p);
Outcome show_comments(Session& s, const Json& p);
Outcome show_all_notes(Session& s, const Json& p);
Outcome convert_notes(Session& s, const Json& p);

}  // namespace quorvane::cmd::review
