// The command bus: running one command, its journal entry and its undo step.
#include "engine/bus/session.h"

#include <exception>
#include <utility>

#include "engine/bus/nearest_ids.h"
#include "engine/state/history_bytes.h"
#include "engine/typed/params.h"

namespace quorvane {
namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // "…"

bool is_password_key(std::string_view key) {
  constexpr std::string_view suffix = "Password";
  return key == "password" ||
         (key.size() >= suffix.size() && key.substr(key.size() - suffix.size()) == suffix);
}

// A row's run: its parameters read and checked, its needs checked, then its handler. A parameter
// fault keeps the subject it names (a shared reader's `sheet`, a lookup's `chart`); a service
// that names none reports for the row's subject. What reading took without refusing (a word it
// did not know, taken as the row says) is told beside the result, before what the handler tells.
Reply run_command(Session& s, const CommandSpec& spec, const Json& params) {
  auto args = read_params(s, spec, params);
  if (!args) return Err{std::move(args).error()};
  if (auto refusal = check_needs(s, spec, *args)) return Err{std::move(*refusal)};
  for (const std::string& w : args->warnings()) s.tell(w);
  Reply out = spec.call(s, *args);
  if (!out && out.error().kind == EngineError::Kind::InvalidParams && out.error().first.empty()) {
    EngineError e = std::move(out).error();
    e.first = std::string(spec.subject());
    return Err{std::move(e)};
  }
  return out;
}

}  // namespace

Json journal_params(const Json& params) {
  Json out = params;
  // Secrets may sit at any depth, and depth comes from the caller, so the walk keeps its own
  // stack. Pointers stay valid: a container is changed before its children are pushed, and
  // never again afterwards.
  std::vector<Json*> stack{&out};
  while (!stack.empty()) {
    Json* j = stack.back();
    stack.pop_back();
    if (JsonObject* o = j->as_object()) {
      std::vector<std::string> drop;
      for (const auto& [key, value] : *o)
        if (is_password_key(key)) drop.push_back(key);
      for (const std::string& key : drop) o->erase(key);
      for (auto& member : *o) stack.push_back(&member.second);
    } else if (JsonArray* a = j->as_array()) {
      for (Json& item : *a) stack.push_back(&item);
    }
  }
  return out;
}

std::string undo_label(std::string_view label) {
  while (label.size() >= ellipsis.size() && label.substr(label.size() - ellipsis.size()) == ellipsis)
    label.remove_suffix(ellipsis.size());
  return std::string(label);
}

Session::Session() : registry_(&command_registry()) {}
Session::Session(const CommandRegistry& registry) : registry_(&registry) {}

std::vector<CommandInfo> Session::commands() const {
  std::vector<CommandInfo> out;
  for (const CommandSpec& row : registry_->rows()) out.push_back(row.info(*this));
  return out;
}

void Session::tell(std::string text) {
  if (telling_) telling_->push_back(std::move(text));
}

Result<Json, EngineError> Session::execute(std::string_view id, Json params) {
  warnings.clear();
  const CommandSpec* spec = registry_->find(id);
  if (!spec) {
    std::vector<std::string_view> ids;
    ids.reserve(registry_->rows().size());
    for (const CommandSpec& row : registry_->rows()) ids.push_back(row.id);
    std::string near;
    for (const std::string& n : nearest_ids(id, ids)) near += (near.empty() ? "`" : ", `") + n + "`";
    return Err{EngineError::unknown_command(id, near)};
  }
  if (spec->enabled) {
    if (auto reason = spec->enabled(*this)) return Err{EngineError::unavailable(id, *reason)};
  }

  struct Snapshot {
    std::uint64_t uid;
    WorkbookSnapshot wb;
    Selection selection;
  };
  std::optional<Snapshot> before;
  if (has_document()) {
    const DocState& d = documents[active];
    before = Snapshot{d.uid, d.wb, d.selection};
  }
  auto find_doc = [this](std::uint64_t uid) -> DocState* {
    for (DocState& d : documents)
      if (d.uid == uid) return &d;
    return nullptr;
  };

  if (params.is_null()) params = Json::object();

  std::optional<Result<Json, EngineError>> result;
  std::optional<std::string> fault;
  // This command's warnings; a command it runs tells into its own list and hands this one back.
  std::vector<std::string> told;
  std::vector<std::string>* outer = std::exchange(telling_, &told);
  // The one place besides main that catches everything: a handler's fault must not take the
  // session down, and the document goes back to how it was.
  try {
    result.emplace(run_command(*this, *spec, params));
  } catch (const std::exception& e) {
    fault = e.what();
  } catch (...) {
    fault = "panic";
  }
  telling_ = outer;
  // A command run inside this one left its own warnings; the caller hears this command's.
  warnings.clear();
  if (!fault && *result) warnings = std::move(told);
  if (fault) {
    if (before) {
      if (DocState* d = find_doc(before->uid)) {
        d->wb = before->wb;
        d->selection = before->selection;
        d->calc->rebuild(*d->wb);
      }
    }
    return Err{EngineError::internal(id, *fault)};
  }

  if (spec->journaled() && *result) {
    const bool trim = journal.size() >= journal_limit;
    journal.push_back(JournalEntry{std::string(id), journal_params(params)});
    if (trim) {
      journal.erase(journal.begin(), journal.begin() + journal_trim);
      // The recording mark is a journal position: it moves with the entries it points at.
      if (recording) *recording = *recording >= journal_trim ? *recording - journal_trim : 0;
    }
    if (recording && *recording > journal.size()) recording = journal.size();
  }

  if (spec->undoable() && before) {
    DocState* d = find_doc(before->uid);
    if (d && d->wb != before->wb) {
      if (d->undo.size() >= DocState::max_undo) d->undo.erase(d->undo.begin());
      const std::uint64_t bytes = held_bytes(*before->wb, *d->wb);
      d->undo.push_back(
          HistoryEntry{undo_label(spec->label), std::move(before->selection), std::move(before->wb), bytes});
      // The history holds at most a step count and a byte budget: large steps push out old ones.
      trim_history(d->undo, history_budget());
      d->redo.clear();
      ++d->edit_count;
    }
  }
  return std::move(*result);
}

Result<Json, EngineError> Session::execute_headless(std::string_view id, Json params) {
  auto result = execute(id, std::move(params));
  const CommandSpec* spec = registry_->find(id);
  std::vector<UiRequest> taken = std::move(requests);
  requests.clear();
  if (result) {
    for (const UiRequest& r : taken) {
      const auto* dialog = std::get_if<UiRequest::Dialog>(&r.v);
      if (dialog && (dialog->name == "open" || dialog->name == "saveAs")) {
        return Err{EngineError::invalid_params(
            id, "missing " + std::string(spec ? spec->asks : "`path`") + ": programmatic calls never open dialogs")};
      }
    }
  }
  return result;
}

}  // namespace quorvane
