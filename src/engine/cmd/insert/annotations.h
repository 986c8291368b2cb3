// The insert family's cell annotations: hyperlinks, appended symbols, notes and threaded
// comments. Only the family's table and its tests name these handlers.
#pragma once

#include <vector>

#include <string_view>

#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/typed/params.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/style.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::insert {

// links.cpp
// Whether a link target may be stored: no scheme (a place in the workbook, a relative path, a
// drive-letter path) or one of http, https, ftp, mailto and file, in any case, after leading
// white space and control characters. Script-bearing targets never reach exported files.
bool link_target_allowed(std::string_view target);
// The link look of a style: theme colour 10 without tint, single underline, all else kept.
void apply_link_look(Style& style);
Reply insert_link(Session& s, const Params& p);
// Adding a link needs its cell unlocked on a protected sheet.
std::vector<NeedsOn> link_needs(const Session& s, const Params& p);
Reply insert_symbol(Session& s, const Params& p);

// comments.cpp
Reply new_note(Session& s, const Params& p);
Reply new_comment(Session& s, const Params& p);
Reply reply_comment(Session& s, const Params& p);
Reply resolve_comment(Session& s, const Params& p);
Reply delete_comment(Session& s, const Params& p);
Reply show_note(Session& s, const Params& p);

}  // namespace quorvane::cmd::insert
