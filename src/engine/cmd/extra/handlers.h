// The handlers of the extra family's rows, one topic per source file; only the family's table
// and its tests name them.
#pragma once

#include "engine/command.h"

namespace quorvane {
// Declares the functions that the extra family's table points at. They share one signature, which
// lets the table keep them in a single column: the Session is open to change, the Params are
// read-only, and the outcome comes back as a Reply. The table's chart, arrange and import handlers
// are declared in other headers, and do_nothing in extra.h.
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::extra {

// menus.cpp
Reply add_ins(Session& s, const Params& p);
Reply financial(Session& s, const Params& p);
Reply logical(Session& s, const Params& p);
Reply text(Session& s, const Params& p);
Reply date_time(Session& s, const Params& p);
Reply lookup_reference(Session& s, const Params& p);
Reply math_trig(Session& s, const Params& p);
// The only one of the menu handlers whose row declares an argument, an optional category.
Reply more_functions(Session& s, const Params& p);

// scripts.cpp
Reply new_script(Session& s, const Params& p);
// Serves two rows, view.macros and automate.allScripts, so both give the same answer.
Reply all_scripts(Session& s, const Params& p);
Reply run_script(Session& s, const Params& p);
Reply delete_script(Session& s, const Params& p);
Reply record_actions(Session& s, const Params& p);

// views.cpp
Reply custom_views(Session& s, const Params& p);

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

// watch.cpp
Reply watch_window(Session& s, const Params& p);

// checkbox.cpp
Reply insert_checkbox(Session& s, const Params& p);
Reply toggle_checkbox(Session& s, const Params& p);

// theme.cpp
Reply theme_colors(Session& s, const Params& p);
Reply theme_fonts(Session& s, const Params& p);
Reply background(Session& s, const Params& p);

// cell_styles.cpp
Reply draw_border(Session& s, const Params& p);
Reply new_cell_style(Session& s, const Params& p);
// Its row demands a name, so a call without one is not valid.
Reply use_in_formula(Session& s, const Params& p);

// recently_used.cpp
Reply recently_used(Session& s, const Params& p);

}  // namespace quorvane::cmd::extra
