// The page layout command family: the theme's parts and the sheet background.
#pragma once

#include <span>

#include "engine/command.h"

namespace quorvane::cmd::page_layout {

// The theme's colours, fonts and effects, and the background picture.
std::span<const CommandSpec> theme_specs();

// theme_parts.cpp
Reply theme_colors(Session& s, const Params& p);
Reply theme_fonts(Session& s, const Params& p);
Reply background(Session& s, const Params& p);

}  // namespace quorvane::cmd::page_layout
