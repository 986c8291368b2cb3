// The automate command family: stored scripts, their playback, and the action recorder.
#pragma once

#include <span>

#include "engine/bus/command.h"

namespace quorvane::cmd::automate {

// The family's rows in registry order.
std::span<const CommandSpec> specs();

// scripts.cpp
Reply new_script(Session& s, const Params& p);
// The saved scripts; also the View tab's Macros list.
Reply all_scripts(Session& s, const Params& p);
Reply run_script(Session& s, const Params& p);
Reply delete_script(Session& s, const Params& p);
Reply record_actions(Session& s, const Params& p);

}  // namespace quorvane::cmd::automate
