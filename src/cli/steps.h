// The front end's steps into the engine and the subcommands built on them.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/json_value.h"

namespace quorvane {
class Session;
struct EngineError;
struct CommandInfo;
}  // namespace quorvane

namespace quorvane::cli {

struct Args;
using Outcome = Result<void, std::string>;

// Runs one command as a programmatic call; the reader's warnings of "file.open" go to
// standard error.
Result<Json, std::string> exec(Session& session, std::string_view id, Json params);

// Writes "Warning: ", `where` and each text of a command result's own "warnings" list on
// standard error.
void print_warnings(const Json& result, std::string_view where = {});
// Writes "Warning: ", `where` and each warning the last command told beside its result
// (`Session::warnings`) on standard error.
void print_told(const Session& session, std::string_view where = {});

// A new session holding the opened file, decrypted with `password` when one is given. The
// refusal of an encrypted file opened without one says how to give it.
Result<std::unique_ptr<Session>, std::string> open(const std::string& path,
                                                   const std::optional<std::string>& password = std::nullopt);

// The text of a failed open of `path`: the engine's request for a password becomes the option
// that gives one; any other failure reads as the engine words it.
std::string open_refusal(const EngineError& error, std::string_view path);

// The password that --password or --password-file (its first line) gives, if any; both at once
// are refused.
Result<std::optional<std::string>, std::string> password_option(const Args& args);

// Makes the named (or, for a plain number that no sheet is called, the indexed) sheet active.
Outcome activate_sheet(Session& session, const std::optional<std::string>& sheet);

// The printed lines of two "sheet.read" answers: `shown` (displayed texts) gives the texts,
// `raw` (values) decides which cells are numbers and so align right.
std::string range_text(const Json& raw, const Json& shown, bool formulas, bool csv);

// Reads a range twice (raw and displayed) and prints it as an aligned table or as CSV.
Outcome print_range(Session& session, const std::optional<std::string>& range,
                    const std::optional<std::string>& sheet, bool formulas, bool csv);

// "`NAME` is not available in this build (...)" when the engine lacks one of the commands a
// subcommand needs, so a partly built engine refuses up front instead of half-way.
Outcome require_commands(std::string_view subcommand, std::span<const std::string_view> ids);

// Ends a one-shot subcommand's use of its session once its output is written and its files are
// closed: the process exits right after and the system takes the memory back at once, while
// freeing a large workbook piece by piece costs a noticeable share of the run. Sanitizer builds
// free it as usual, so that their leak check keeps its meaning.
void keep_until_exit(std::unique_ptr<Session> session);

Outcome convert(std::span<const std::string> args);
Outcome eval(std::span<const std::string> args);
Outcome cat(std::span<const std::string> args);
Outcome run(std::span<const std::string> args);

// The readable summary of a "document.inspect" answer; `file` stands in for a missing title.
std::string info_text(const Json& doc, std::string_view file);

// Two lines per command: the id padded to the longest id, the label without trailing
// ellipses, the menu path and shortcut; then the parameter description, indented.
std::string commands_text(const std::vector<CommandInfo>& rows);

// Two lines per function of a "formulas.functions" answer: the signature (else the name, else
// "?"), then the category and description, indented; nothing when the answer is not an array.
std::string functions_text(const Json& list);

Outcome info(std::span<const std::string> args);
Outcome commands(std::span<const std::string> args);
Outcome functions(std::span<const std::string> args);

Outcome mcp(std::span<const std::string> args);
Outcome send(std::span<const std::string> args);

// Dispatches on the first argument and returns the exit status.
int run_main(std::span<const std::string> args);

}  // namespace quorvane::cli
