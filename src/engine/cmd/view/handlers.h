// The handlers of the view family's rows, one topic per source file; only the family's table
// and its tests name them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/bus/command.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::view {

// sheet_view.cpp
Reply freeze_panes(Session& s, const Params& p);
// Stores the active sheet's frozen rows and columns (none unfreezes): {"freeze": [rows, cols]}.
Reply set_freeze(Session& s, std::optional<std::pair<std::uint32_t, std::uint32_t>> freeze);
Reply freeze_top_row(Session& s, const Params& p);
Reply freeze_first_column(Session& s, const Params& p);
Reply unfreeze_panes(Session& s, const Params& p);
// Sets (`on` given) or toggles one flag of the active sheet: "gridlines", "headings", "zeros",
// "rtl", "printGridlines" or "printHeadings". {"on": value}.
Reply sheet_flag(Session& s, const Params& p, std::string_view flag);
Reply gridlines(Session& s, const Params& p);
Reply headings(Session& s, const Params& p);
Reply show_zeros(Session& s, const Params& p);
Reply right_to_left(Session& s, const Params& p);
Reply print_gridlines(Session& s, const Params& p);
Reply print_headings(Session& s, const Params& p);
// Stores a zoom percent, clamped to 10..400 and truncated, on the active sheet: {"zoom": percent}.
Reply zoom_to(Session& s, double percent);
Reply zoom(Session& s, const Params& p);
Reply zoom100(Session& s, const Params& p);
Reply zoom_selection(Session& s, const Params& p);
Reply formula_bar(Session& s, const Params& p);

// windows.cpp
Reply normal_view(Session& s, const Params& p);
Reply page_layout_view(Session& s, const Params& p);
Reply page_break_view(Session& s, const Params& p);
Reply split(Session& s, const Params& p);
Reply new_window(Session& s, const Params& p);
Reply hide_window(Session& s, const Params& p);
Reply unhide_window(Session& s, const Params& p);
Reply switch_windows(Session& s, const Params& p);
Reply ruler(Session& s, const Params& p);

// custom_views.cpp
Reply custom_views(Session& s, const Params& p);

}  // namespace quorvane::cmd::view
