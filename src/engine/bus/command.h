// CommandSpec, CommandInfo and the command registry assembled from the command families.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "engine/typed/param.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {

class Params;
class Session;
class SessionState;
struct NeedsOn;

// What every command answers: a JSON value or an EngineError.
using Reply = Result<Json, EngineError>;

// None: the command may run; else the reason it may not.
using Availability = std::optional<std::string> (*)(const Session&);
// A row's handler: the bus has read and checked the parameters and the needs.
using Call = Reply (*)(Session&, const Params&);

// Needs that depend on the parameters or on what the command finds (a paste of whole rows needs
// to insert rows, one of a block does not): computed from the row's values before the handler
// runs, each on the sheet it applies to, and checked by the bus like the row's own needs.
using NeedsRule = std::vector<NeedsOn> (*)(const Session&, const Params&);

// What the bus keeps of a run: a journal entry, an undo step, both or neither.
enum class Record : std::uint8_t { JournalUndo, JournalOnly, Neither, UndoOnly };

// The ribbon path: tab, group, control; unused places are empty.
struct MenuPath {
  std::array<std::string_view, 4> items{};
  std::vector<std::string> list() const;
};

// A command's description for callers.
struct CommandInfo {
  std::string id;
  std::string label;
  std::vector<std::string> menu;
  std::optional<std::string> shortcut;
  std::string params;
  bool enabled = true;
  std::optional<std::string> disabled_reason;  // only when not enabled
  Json parameters;  // the typed parameter list
  std::vector<std::string> needs;  // the protection permissions the command needs

  // {"id", "label", "menu", "shortcut", "params", "parameters", "needs", "enabled"} and
  // "disabled_reason" when unavailable.
  Json to_json() const;
};

// One registry row (built with `row`): its handler `call`, its parameter rows and its needs. Rows
// are fixed texts of the program and never change once registered.
struct CommandSpec {
  std::string_view id;
  std::string_view label;
  Availability enabled = nullptr;
  Record record = Record::JournalUndo;
  MenuPath menu;
  std::string_view params = "{}";  // empty: the text made from the parameter rows
  std::string_view shortcut = {};  // empty: none
  Call call = nullptr;
  std::span<const Param> args{};
  Needs needs{};
  NeedsRule needs_found = nullptr;  // none: the row's needs are all it needs
  // What a dialog would have supplied, named when a headless caller gets the dialog instead.
  std::string_view asks = "`path`";
  // What its parameter faults are reported for ("invalid parameters for `{subject}`"): the id,
  // unless the row shares a subject with other rows ("edit.fill" for the four fill directions).
  std::string_view subject_{};
  // Keys of which the caller must give one, each group in turn, checked once every parameter has
  // been read.
  std::array<OneOf, 3> required{};

  bool journaled() const { return record == Record::JournalUndo || record == Record::JournalOnly; }
  bool undoable() const { return record == Record::JournalUndo || record == Record::UndoOnly; }
  std::string_view subject() const { return subject_.empty() ? id : subject_; }
  CommandInfo info(const Session& s) const;
  // The parameter description callers see: the row's text, else one made from its parameters.
  std::string params_text() const;

  constexpr CommandSpec asking(std::string_view inputs) const {
    CommandSpec out = *this;
    out.asks = inputs;
    return out;
  }
  // Parameter faults reported for another subject than the id.
  constexpr CommandSpec naming(std::string_view subject) const {
    CommandSpec out = *this;
    out.subject_ = subject;
    return out;
  }
  // One of `keys` must be given, else the call is refused with `missing` (its own text, where the
  // command has one) before the handler runs; a row requires up to three such groups.
  constexpr CommandSpec requiring(std::initializer_list<std::string_view> keys, std::string_view missing = {}) const {
    CommandSpec out = *this;
    if (keys.size() == 0 || keys.size() > 3) detail::word_table_fault("a group of one to three keys");
    for (OneOf& slot : out.required)
      if (slot.keys[0].empty()) {
        std::size_t i = 0;
        for (std::string_view key : keys) slot.keys[i++] = key;
        slot.missing = missing;
        return out;
      }
    detail::word_table_fault("a row requiring more than three groups of keys");
    return out;
  }
  // Needs found from the parameters or the workbook, besides the row's own.
  constexpr CommandSpec needing(NeedsRule rule) const {
    CommandSpec out = *this;
    out.needs_found = rule;
    return out;
  }
};

// A row, its fields in the order of the family tables' columns.
constexpr CommandSpec row(std::string_view id, std::string_view label, Availability enabled, Needs needs,
                          std::span<const Param> args, Call call, Record record, MenuPath menu,
                          std::string_view params, std::string_view shortcut) {
  CommandSpec out;
  out.id = id;
  out.label = label;
  out.enabled = enabled;
  out.record = record;
  out.menu = menu;
  out.params = params;
  out.shortcut = shortcut;
  out.call = call;
  out.args = args;
  out.needs = needs;
  return out;
}


// A family of commands: its name and the operation that gives its rows (null while the family
// does not exist yet, so that it contributes no rows).
struct CommandFamily {
  std::string_view name;
  std::span<const CommandSpec> (*specs)();
};

class CommandRegistry {
 public:
  // The rows of each family in the given order; ids must be unique.
  static CommandRegistry build(std::span<const CommandFamily> families);

  std::span<const CommandSpec> rows() const { return rows_; }
  // The row whose id equals `id` byte for byte, through a hash index.
  const CommandSpec* find(std::string_view id) const;

 private:
  std::vector<CommandSpec> rows_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

// The families' runs of rows in registry order (engine/bus/families.cpp); a family may own several
// runs, each at its place in the list.
std::span<const CommandFamily> command_families();
// The process-wide registry, built once on first use from command_families().
const CommandRegistry& command_registry();
std::span<const CommandSpec> command_specs();
const CommandSpec* find_command(std::string_view id);

// The common availability checks.
std::optional<std::string> has_doc(const Session& s);
std::optional<std::string> always(const Session& s);
std::optional<std::string> can_undo(const Session& s);
std::optional<std::string> can_redo(const Session& s);
std::optional<std::string> has_clipboard(const Session& s);

// The row's parameters read and checked against its parameter rows (engine/typed/params.h).
Result<Params, EngineError> read_params(const SessionState& s, const CommandSpec& spec, const Json& params);
// The refusal of a command whose needs (its row's, and those its row's rule finds) the protection
// of its sheet or workbook does not allow.
std::optional<EngineError> check_needs(const Session& s, const CommandSpec& spec, const Params& args);

// The handler of the commands that answer null and change nothing (a window arrangement, a
// theme's effects), shared by the families that have such rows.
Reply do_nothing(Session& s, const Params& p);

}  // namespace quorvane
