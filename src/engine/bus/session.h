// Session: the command bus over the session's state. Every change to a document, and every
// query, runs through `Session::execute`: lookup in the registry, availability, parameters,
// needs, the handler, then the journal and the undo step. The state it stands on
// (engine/state/session_state.h) is what services take.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/engine_error.h"
#include "engine/state/session_state.h"
#include "json/json.h"

namespace quorvane {

// A request from a command to a user interface; only execute_headless reads the queue.
struct UiRequest {
  struct Dialog {
    std::string name;
    Json params;
  };
  struct Notice {
    std::string text;
  };
  struct BeginEdit {
    std::optional<std::string> text;
  };
  std::variant<Dialog, Notice, BeginEdit> v;
};

struct JournalEntry {
  std::string id;
  Json params;
};

// The bus is the state's owner and its only door: handlers, availability checks and needs rules
// receive the bus (they may queue requests, read the journal or list the registry) and hand the
// state on to the services they call.
class Session : public SessionState {
 public:
  // An empty session over the process-wide command registry.
  Session();
  // A session over another registry, which must outlive it (tests build their own).
  explicit Session(const CommandRegistry& registry);

  std::vector<JournalEntry> journal;
  std::vector<UiRequest> requests;
  std::optional<std::size_t> recording;  // journal position where recording started
  // What the last command took or did without refusing it, for its caller to hear (a word it
  // did not know, taken as its row says; a step a script skipped). Each `execute` sets it. It
  // stands beside the result and never changes the result's shape; a failed command has none.
  std::vector<std::string> warnings;

  // Past journal_limit entries the oldest journal_trim are dropped.
  static constexpr std::size_t journal_limit = 10'000;
  static constexpr std::size_t journal_trim = 5'000;

  // Runs one command: lookup, availability, handler, journal and undo step.
  Result<Json, EngineError> execute(std::string_view id, Json params);
  // The same for callers without a user interface: queued requests are dropped, and a command
  // that asked for the open or save-as dialog fails for want of a path.
  Result<Json, EngineError> execute_headless(std::string_view id, Json params);

  // Adds a warning to those of the command running now (a handler's own; reading adds its own).
  // Outside a command it goes nowhere.
  void tell(std::string text) override;

  std::vector<CommandInfo> commands() const;
  const CommandRegistry& registry() const { return *registry_; }

 private:
  const CommandRegistry* registry_;
  // The warnings of the command running now; a command run by another has its own list.
  std::vector<std::string>* telling_ = nullptr;
};

// The journal's copy of a command's parameters: every key named "password" or ending in
// "Password" is left out, at any depth.
Json journal_params(const Json& params);

// The undo label of a command label: trailing ellipses removed.
std::string undo_label(std::string_view label);

}  // namespace quorvane
