// The services the command layer names as its own: the edit wrapper, its context and its
// protection checks, the shared parameter readers, and the structural steps the sheet family is
// built from.
//
// They live below the bus, each in its topic's namespace (edit::, typed::, structure::), so that
// a service can use another without the command layer. A handler still writes `cmd::edit(s, ...)`,
// `Ctx`, `target_sheet(...)` or `sheet::map_range(...)`, and the needs check `cmd::locked_cell_error`:
// these are the names the command layer and its design notes have always used for them, and each
// stands here once, as a using-declaration of the service it names. Only the command layer (the
// bus and the families) includes this header, and a service names another by that one's
// namespace; so does a family for every service not listed here (`style::restyle`,
// `structure::insert_lines_at`, `edit::set_input`).
#pragma once

#include "engine/edit/edit.h"
#include "engine/rewrite/rewrite.h"
#include "engine/structure/edit_wrapper.h"
#include "engine/typed/readers.h"

namespace quorvane::cmd {

// The edit and commit wrappers, the context a handler changes, and the protection checks. The
// edit wrapper stands above the register of what names cells, whose renamed table columns it
// carries after the header upkeep.
using edit::check_protection;
using edit::commit;
using edit::Ctx;
using edit::locked_cell_error;
using structure::edit;

// The shared readers of parameters and targets, and the parameter error.
using typed::anchor_mode_param;
using typed::bad;
using typed::bool_param;
using typed::cell_param_on;
using typed::cell_text_on;
using typed::color_param;
using typed::f64_param;
using typed::merge_json;
using typed::SheetSplit;
using typed::split_sheet;
using typed::str_param;
using typed::target_ranges;
using typed::target_sheet;
using typed::u32_param;

}  // namespace quorvane::cmd

namespace quorvane::cmd::sheet {

// How a stored range follows a structural edit; what an edit carries along goes through the
// register of what names cells (`structure/carry.h`).
using quorvane::map_range;

}  // namespace quorvane::cmd::sheet
