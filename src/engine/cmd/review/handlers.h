// The handlers of the review family's rows, one topic per source file; only the family's table
// and its tests name them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/bus/command.h"
#include "engine/typed/params.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::review {

// protection.cpp
Reply protect_sheet(Session& s, const Params& p);
Reply unprotect_sheet(Session& s, const Params& p);
Reply protect_workbook(Session& s, const Params& p);

// edit_ranges.cpp: what Allow Edit Ranges does with the sheet's ranges.
enum class RangeAction : std::uint8_t { List, Add, Modify, Delete, Unlock };
Reply allow_edit_ranges(Session& s, const Params& p);
std::vector<NeedsOn> edit_ranges_needs(const Session& s, const Params& p);

// report.cpp
Reply stats(Session& s, const Params& p);
Reply accessibility(Session& s, const Params& p);

// comment_nav.cpp
Reply previous_comment(Session& s, const Params& p);
Reply next_comment(Session& s, const Params& p);
Reply show_comments(Session& s, const Params& p);
Reply show_all_notes(Session& s, const Params& p);
Reply convert_notes(Session& s, const Params& p);

}  // namespace quorvane::cmd::review
