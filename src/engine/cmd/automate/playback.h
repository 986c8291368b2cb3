// Playback of a stored script: its steps run one after another through the command bus, under
// the budgets of the work that started it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::scripts {

// A run takes at most this many steps, skipped ones included; the rest are left out.
inline constexpr std::size_t max_steps = 100'000;

// Steps of the script commands themselves ("automate." ids) never run inside a script: a script
// cannot run, record, create or delete scripts.
bool is_script_command(std::string_view id);
// A step's command id: its "command" member when that is text, else "".
std::string_view step_id(const Json& step);

struct Played {
  std::size_t ran = 0;                // steps that ran and succeeded
  std::vector<std::string> warnings;  // steps passed over that the caller should hear of
};

// Why a run ended early: the failing step (0-based) and its command's error, or, with no step,
// the work's budget (time, memory or a cancel) with its message.
struct Stopped {
  std::optional<std::size_t> step;
  EngineError error;
};

// Runs the first max_steps of `steps` (which the run takes apart: a step's parameters are moved
// to the command that runs it) through Session::execute, as a caller sending them one after
// another would; a script longer than that is told in a warning. Script commands are skipped; a
// step of `run_command` (the command that runs scripts, whose row names it) is named in a
// warning, a run of the script itself (`name`) noted as such. Between steps the time budget and a cancel are
// checked, and the memory budget every few steps; calculations inside a step check them on
// their own.
Result<Played, Stopped> play(Session& s, std::string_view run_command, std::string_view name, JsonArray& steps);

}  // namespace quorvane::scripts
