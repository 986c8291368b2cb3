// The extra command family: the ribbon commands the other families leave out (scripts and the
// action recorder, custom views, windows and view modes, the watch window, checkbox cells, theme
// parts, backgrounds, border drawing, cell styles and the function-library menus).
#pragma once

#include <span>

#include "engine/command.h"

namespace quorvane::cmd::extra {

// The family's rows in registry order.
std::span<const CommandSpec> specs();

// The handler of the commands that answer null and change nothing.
Reply do_nothing(Session& s, const Params& p);

}  // namespace quorvane::cmd::extra
