// Script playback: each step through the command bus, the budgets looked at between steps.
#include "engine/cmd/automate/playback.h"

#include <algorithm>
#include <utility>

#include "core/work_budget.h"
#include "engine/bus/session.h"

namespace quorvane::scripts {
namespace {

constexpr std::string_view script_group = "automate.";

// The heap is measured once per this many steps: a measure costs a few microseconds, a step of a
// cheap command not much more.
constexpr std::size_t memory_every = 64;

constexpr std::size_t max_step_warnings = 100;

// The stop of the work's budget, if it says to stop now.
std::optional<EngineError> budget_stop(std::size_t index) {
  WorkBudget* budget = work::current;
  if (!budget) return std::nullopt;
  if (index % memory_every == 0 && memory_budget::in_use() > memory_budget::limit()) budget->stop(StopReason::Memory);
  if (!budget->check()) return std::nullopt;
  return EngineError::message(budget->stop_message());
}

std::string skipped_run(std::size_t index, const Json& step, std::string_view self) {
  const Json* params = step.get("params");
  const Json* target = params ? params->get("name") : nullptr;
  const std::string* name = target ? target->as_string() : nullptr;
  const std::string what = name && *name == self ? "runs this script itself"
                           : name                ? "runs the script \"" + *name + "\""
                                                 : "runs a script";
  return "step " + std::to_string(index + 1) + " " + what + "; a script never runs scripts, so the step was skipped";
}

}  // namespace

bool is_script_command(std::string_view id) { return id.starts_with(script_group); }

std::string_view step_id(const Json& step) {
  const Json* id = step.get("command");
  return id && id->is_string() ? std::string_view(*id->as_string()) : std::string_view();
}

Result<Played, Stopped> play(Session& s, std::string_view run_command, std::string_view name, JsonArray& steps) {
  Played out;
  const std::size_t count = std::min(steps.size(), max_steps);
  for (std::size_t i = 0; i < count; ++i) {
    if (auto stop = budget_stop(i)) return Err{Stopped{std::nullopt, std::move(*stop)}};
    Json& step = steps[i];
    const std::string_view id = step_id(step);
    if (is_script_command(id)) {
      if (id == run_command) out.warnings.push_back(skipped_run(i, step, name));
      continue;
    }
    Json params;
    if (JsonObject* object = step.as_object())
      if (Json* given = object->find("params")) params = std::move(*given);
    auto r = s.execute(id, std::move(params));
    if (!r) return Err{Stopped{i, std::move(r).error()}};
    ++out.ran;
    // What a step took without refusing it (a word it did not know) is told with its place; a
    // long script tells its first hundred.
    for (const std::string& w : s.warnings)
      if (out.warnings.size() < max_step_warnings)
        out.warnings.push_back("step " + std::to_string(i + 1) + " (`" + std::string(id) + "`): " + w);
  }
  if (auto stop = budget_stop(0)) return Err{Stopped{std::nullopt, std::move(*stop)}};
  // The steps past the limit are never looked at, but the caller must not think they ran.
  static_assert(max_steps == 100'000, "the warning names the limit");
  if (steps.size() > max_steps)
    out.warnings.push_back("the script has " + std::to_string(steps.size()) +
                           " steps and a run takes at most 100,000: the steps after step 100,000 did not run");
  return out;
}

}  // namespace quorvane::scripts
