// The command registry, command descriptions and the common availability checks.
#include "engine/bus/command.h"

#include <algorithm>

#include "core/assert.h"
#include "engine/bus/session.h"
#include "engine/typed/describe.h"
#include "engine/typed/params.h"

namespace quorvane {

// Places left empty are skipped wherever they stand, so a path holding a tab and a group with two
// empty places gives a list of two entries.
std::vector<std::string> MenuPath::list() const {
  std::vector<std::string> out;
  for (std::string_view item : items)
    if (!item.empty()) out.emplace_back(item);
  return out;
}

// Copies the row's fixed texts into owned strings and asks the row's availability check about this
// session, so the enabled state holds only for the session as it is at the call.
CommandInfo CommandSpec::info(const Session& s) const {
  CommandInfo out;
  out.id = std::string(id);
  out.label = std::string(label);
  out.menu = menu.list();
  if (!shortcut.empty()) out.shortcut = std::string(shortcut);
  out.params = params_text();
  out.parameters = params_json(args);
  for (Need n : all_needs)
    if (needs.has(n)) out.needs.emplace_back(need_name(n));
  // A row without a check keeps the default of enabled with no reason. Otherwise a returned text
  // means the command is unavailable, and that text becomes the reason.
  if (enabled) {
    if (auto reason = enabled(s)) {
      out.enabled = false;
      out.disabled_reason = std::move(*reason);
    }
  }
  return out;
}

Json CommandInfo::to_json() const {
  JsonArray items;
  for (const std::string& m : menu) items.emplace_back(m);
  JsonObject o;
  o.set("id", id);
  o.set("label", label);
  o.set("menu", std::move(items));
  // A missing shortcut is written as null, so the key is present either way, while disabled_reason
  // is left out altogether when there is none.
  o.set("shortcut", shortcut ? Json(*shortcut) : Json());
  o.set("params", params);
  o.set("parameters", parameters);
  JsonArray need_list;
  for (const std::string& n : needs) need_list.emplace_back(n);
  o.set("needs", Json(std::move(need_list)));
  o.set("enabled", enabled);
  if (disabled_reason) o.set("disabled_reason", *disabled_reason);
  return Json(std::move(o));
}

// Only an empty text asks for the generated one. A row that keeps the field's default of "{}" is
// not empty and is described as "{}", whatever its args hold.
std::string CommandSpec::params_text() const {
  if (params.empty()) return quorvane::params_text(args);
  return std::string(params);
}

CommandRegistry CommandRegistry::build(std::span<const CommandFamily> families) {
  CommandRegistry r;
  for (const CommandFamily& f : families) {
    if (!f.specs) continue;
    for (const CommandSpec& spec : f.specs()) {
      QV_ASSERT(spec.call != nullptr, "a command row has a handler");
      r.rows_.push_back(spec);
    }
  }
  // The index is filled once all rows are in place and stores positions, not pointers, so moving
  // the registry out leaves it valid. Its keys view the id texts, which must outlive the registry.
  r.index_.reserve(r.rows_.size());
  for (std::size_t i = 0; i < r.rows_.size(); ++i)
    QV_ASSERT(r.index_.emplace(r.rows_[i].id, i).second, "two command rows share one id");
  return r;
}

// The pointer leads into the registry's own rows and lasts as long as they do; an unknown id gives
// null.
const CommandSpec* CommandRegistry::find(std::string_view id) const {
  const auto it = index_.find(id);
  return it == index_.end() ? nullptr : &rows_[it->second];
}

const CommandRegistry& command_registry() {
  // A function-local static is built exactly once, even when two callers race for it.
  static const CommandRegistry registry = CommandRegistry::build(command_families());
  return registry;
}

std::span<const CommandSpec> command_specs() { return command_registry().rows(); }

const CommandSpec* find_command(std::string_view id) { return command_registry().find(id); }

Result<Params, EngineError> read_params(const SessionState& s, const CommandSpec& spec, const Json& params) {
  return read_params(s, RowArgs{spec.id, spec.subject(), spec.args, spec.required}, params);
}

std::optional<std::string> has_doc(const Session& s) {
  if (!s.has_document()) return std::string("no workbook open");
  return std::nullopt;
}

std::optional<std::string> always(const Session&) { return std::nullopt; }

Reply do_nothing(Session&, const Params&) { return Json(); }

// The document test must come first, since the undo list is reached by indexing documents with the
// active position.
std::optional<std::string> can_undo(const Session& s) {
  if (!s.has_document()) return std::string("no workbook open");
  if (s.documents[s.active].undo.empty()) return std::string("nothing to undo");
  return std::nullopt;
}

std::optional<std::string> can_redo(const Session& s) {
  if (!s.has_document()) return std::string("no workbook open");
  if (s.documents[s.active].redo.empty()) return std::string("nothing to redo");
  return std::nullopt;
}

// With neither a workbook nor a clipboard, the missing workbook is the reason reported.
std::optional<std::string> has_clipboard(const Session& s) {
  if (!s.has_document()) return std::string("no workbook open");
  if (!s.clipboard) return std::string("the clipboard is empty");
  return std::nullopt;
}

}  // namespace quorvane
