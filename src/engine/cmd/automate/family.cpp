// The automate family's command table, in the family's fixed order; the handlers live in
// scripts.cpp.
#include "engine/cmd/automate/automate.h"

namespace quorvane::cmd::automate {
namespace {

constexpr MenuPath scripting{{"Automate", "Scripting Tools"}};

constexpr auto undoable = Record::JournalUndo;
constexpr auto neither = Record::Neither;

constexpr Param record_args[] = {param::flag("stop"), param::text("name")};
constexpr Param new_script_args[] = {param::text("name").needed(), param::array("commands")};
constexpr Param name_args[] = {param::text("name").needed()};

constexpr CommandSpec table[] = {
    //  id                          label                 available needs     args               run               record     menu            params                                                                                   shortcut
    // Saving the recording changes the workbook in this command's own edit, so it is undone as one step.
    row("automate.recordActions",   "Record Actions",     has_doc,  no_needs, record_args,       record_actions,   undoable,  scripting,      "{stop?: bool, name?: script name when stopping}",                                       ""),
    row("automate.newScript",       "New Script",         has_doc,  no_needs, new_script_args,   new_script,       undoable,  scripting,      "{name, commands: [{command, params}] }",                                                ""),
    row("automate.allScripts",      "All Scripts",        has_doc,  no_needs, {},                all_scripts,      neither,   scripting,      "{} → saved scripts",                                                                    ""),
    row("automate.runScript",       "Run Script",         has_doc,  no_needs, name_args,         run_script,       undoable,  {},             "{name}",                                                                                ""),
    row("automate.deleteScript",    "Delete Script",      has_doc,  no_needs, name_args,         delete_script,    undoable,  {},             "{name}",                                                                                ""),
};

}  // namespace

std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::automate
