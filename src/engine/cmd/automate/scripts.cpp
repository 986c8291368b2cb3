// Stored scripts and the action recorder. A script is a named list of command steps kept in the
// workbook's "_zq_scripts" store; running one replays its steps through the command bus as if a
// caller had sent them one after another (engine/cmd/automate/playback.h), and the recorder turns
// journaled commands into one.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "engine/cmd/automate/automate.h"
#include "engine/bus/services.h"
#include "engine/cmd/automate/playback.h"
#include "engine/bus/session.h"
#include "engine/names/stash.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::automate {
namespace {

// A step with a command of this group, or a `path` parameter, reads or writes files.
constexpr std::string_view file_group = "file.";

using scripts::is_script_command;
using scripts::step_id;

// A script may come with a received workbook, so it is outside code: it may run commands, but
// it must not reach the files of whoever opens it.
bool touches_files(const Json& step, std::string_view id) {
  if (id.starts_with(file_group)) return true;
  const Json* params = step.get("params");
  return params && params->is_object() && params->get("path");
}

// Stores the steps under the name in the active document, replacing a script of that name.
Reply save_script(Session& s, const std::string& name, JsonArray steps) {
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto store = stash_object_for_change(c.wb, stash_scripts);
    if (!store) return Err{damaged_stash("scripts", stash_scripts)};
    store->set(name, Json(std::move(steps)));
    stash_set(c.wb, stash_scripts, Json(std::move(*store)));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

std::string position(std::size_t index) { return "step " + std::to_string(index + 1); }

}  // namespace

Reply new_script(Session& s, const Params& p) {
  const std::string name(*p.text("name"));
  const Json* commands = p.json("commands");
  auto saved = save_script(s, name, commands ? *commands->as_array() : JsonArray{});
  if (!saved) return saved;
  JsonObject out;
  out.set("name", name);
  return Json(std::move(out));
}

Reply all_scripts(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  JsonArray out;
  const Json store = stash_get(wb, stash_scripts);
  if (const JsonObject* scripts = store.as_object()) {
    for (const auto& [name, steps] : *scripts) {
      JsonObject entry;
      entry.set("name", name);
      entry.set("steps", Json(steps.is_array() ? steps.as_array()->size() : std::size_t{0}));
      out.push_back(Json(std::move(entry)));
    }
  }
  // The kept macro project is listed, never run.
  if (wb.vba_project) {
    JsonObject entry;
    entry.set("executed", false);
    entry.set("kind", "vba");
    entry.set("name", "(VBA)");
    entry.set("size", Json(wb.vba_project->size()));
    entry.set("steps", 0);
    out.push_back(Json(std::move(entry)));
  }
  return Json(std::move(out));
}

Reply run_script(Session& s, const Params& p) {
  const std::string name(*p.text("name"));
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  Json store = stash_get(*(*d)->wb, stash_scripts);
  Json* found = store.is_object() ? store.as_object()->find(name) : nullptr;
  if (!found || !found->is_array()) return Err{p.bad("no such script")};
  // The steps are the run's own: the steps themselves may change or delete the script.
  JsonArray steps = std::move(*found->as_array());
  const std::size_t count = std::min(steps.size(), scripts::max_steps);

  // Every step is checked before the first one runs, so a refused script changes nothing.
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view id = step_id(steps[i]);
    if (!is_script_command(id) && touches_files(steps[i], id))
      return Err{p.bad(position(i) + " (`" + std::string(id) + "`) reads or writes files, which a stored script may not do")};
  }

  auto played = scripts::play(s, p.command(), name, steps);
  if (!played) {
    scripts::Stopped& stop = played.error();
    if (!stop.step) return Err{std::move(stop.error)};
    EngineError& e = stop.error;
    // The bus names this command in every parameter fault, so the step's own would be lost.
    if (e.kind == EngineError::Kind::InvalidParams)
      return Err{p.bad(position(*stop.step) + " (`" + std::string(step_id(steps[*stop.step])) + "`): " + e.second)};
    return Err{std::move(e)};
  }
  // The run answers its count; what its steps took and what it left out is told beside it.
  for (std::string& w : played->warnings) s.tell(std::move(w));
  return Json(JsonObject{{"ran", Json(played->ran)}});
}

Reply delete_script(Session& s, const Params& p) {
  const std::string name(*p.text("name"));
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    Json store = stash_get(c.wb, stash_scripts);
    if (JsonObject* scripts = store.as_object()) scripts->erase(name);
    stash_set(c.wb, stash_scripts, store);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Reply record_actions(Session& s, const Params& p) {
  const bool stop = p.flag("stop").value_or(false);
  JsonObject out;
  if (!s.recording && !stop) {
    // The starting command is journaled at this very position once it returns.
    s.recording = s.journal.size();
    out.set("recording", true);
    return Json(std::move(out));
  }
  const std::optional<std::size_t> mark = std::exchange(s.recording, std::nullopt);
  out.set("recording", false);
  if (!mark) return Json(std::move(out));

  JsonArray steps;
  for (std::size_t i = *mark; i < s.journal.size(); ++i) {
    const JournalEntry& entry = s.journal[i];
    if (is_script_command(entry.id)) continue;
    JsonObject step;
    step.set("command", entry.id);
    step.set("params", entry.params);
    steps.push_back(Json(std::move(step)));
  }
  const std::size_t count = steps.size();
  const std::string name = p.text("name") ? std::string(*p.text("name")) : "Script " + std::to_string(*mark);
  auto saved = save_script(s, name, std::move(steps));
  if (!saved) return saved;
  out.set("saved", name);
  out.set("steps", Json(count));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::automate
