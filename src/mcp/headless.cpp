// Headless: backend methods answered by an in-process session.
#include "mcp/headless.h"

#include <utility>

#include "core/text.h"
#include "core/work_budget.h"

namespace quorvane {
namespace {

// Answers backend requests from an engine session in the same process. Headless::call handles the
// listing, journal and ping methods itself, turns UI methods away, and sends commands to execute,
// whether wrapped in `engine.execute` or named directly as the method. The session's state carries
// over between calls, and warnings from successful commands gather in told_ until take_warnings
// empties it. For a search, call lower-cases the text once and matches compares it with each
// folded description.
bool contains_folded(std::string_view text, const std::string& needle) {
  return ascii_lower(text).find(needle) != std::string::npos;
}

bool matches(const CommandInfo& info, const std::string& needle) {
  if (contains_folded(info.id, needle) || contains_folded(info.label, needle)) return true;
  for (const std::string& level : info.menu) {
    if (contains_folded(level, needle)) return true;
  }
  return false;
}

bool is_ui_method(std::string_view method) {
  return method.starts_with("ui.") || method.starts_with("app.screenshot");
}

}  // namespace

Headless::Headless(std::unique_ptr<Session> session) : session_(std::move(session)) {}

std::string Headless::describe() const { return "headless (in-process engine, no window)"; }

Result<Json, std::string> Headless::execute(std::string_view id, Json params) {
  // A request whose budget has already run out must not start a command that could change the
  // session.
  if (work::stopped()) return Err{work::current->stop_message()};
  auto result = session_->execute_headless(id, std::move(params));
  // Work stopped by its budget (or a cancel) left error values where it stopped; the caller
  // learns why instead of a result that looks whole.
  if (work::stopped()) return Err{work::current->stop_message()};
  if (!result) return Err{result.error().text()};
  for (std::string& w : session_->warnings) told_.push_back(std::move(w));
  return std::move(result).value();
}

Json Headless::commands(const std::optional<std::string>& search) const {
  JsonArray rows;
  for (const CommandInfo& info : session_->commands()) {
    if (search && !matches(info, *search)) continue;
    rows.push_back(info.to_json());
  }
  return Json(std::move(rows));
}

Result<Json, std::string> Headless::call(std::string_view method, Json params) {
  // Absent parameters become an empty object, so a command named directly gets the same input as
  // one sent with `{}`.
  if (params.is_null()) params = Json::object();
  if (method == "engine.commands") {
    std::optional<std::string> search;
    // A `search` that is not a string is ignored, and the full list is returned.
    if (const Json* s = params.is_object() ? params.get("search") : nullptr; s && s->is_string()) {
      search = ascii_lower(*s->as_string());
    }
    return commands(search);
  }
  if (method == "engine.execute") {
    const Json* command = params.is_object() ? params.get("command") : nullptr;
    if (!command || !command->is_string()) return Err{std::string("engine.execute: missing `command`")};
    const std::string id = *command->as_string();
    Json inner = Json::object();
    if (const Json* p = params.get("params")) {
      // Null counts as absent and leaves inner as the empty object; an array or a number is
      // refused before the command runs.
      if (!p->is_null() && !p->is_object()) {
        return Err{"engine.execute: `params` of `" + id + "` must be an object"};
      }
      // Taken over rather than copied: the call owns its parameters.
      if (Json* taken = params.as_object()->find("params"); taken && !taken->is_null()) inner = std::move(*taken);
    }
    return execute(id, std::move(inner));
  }
  if (method == "engine.journal") {
    JsonArray entries;
    for (const JournalEntry& e : session_->journal) {
      // Each entry has the same two keys that `engine.execute` reads, so it can be sent back as
      // that method's parameters.
      entries.push_back(Json(JsonObject{{"command", Json(e.id)}, {"params", e.params}}));
    }
    return Json(std::move(entries));
  }
  if (method == "ping") return Json("pong");
  // Tested before the registry lookup, so these names get the hint about starting the app rather
  // than `unknown method`.
  if (is_ui_method(method)) {
    return Err{std::string(method) +
               ": no UI in headless mode: start the app with `quorvane --control 7979` and run the MCP server "
               "with `quorvane-cli mcp --connect 7979`"};
  }
  // The session's own registry, so that a session over a test registry answers its own ids.
  if (session_->registry().find(method) != nullptr) return execute(method, std::move(params));
  return Err{"unknown method `" + std::string(method) + "`"};
}

}  // namespace quorvane
