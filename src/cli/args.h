// Argument parsing, the usage text and the checked writer for standard output.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace quorvane::cli {

inline constexpr std::string_view version_text = "quorvane-cli 0.5.0\n";
inline constexpr std::string_view error_prefix = "quorvane-cli: ";

// The program's usage text, without a line feed after its last line.
std::string_view usage_text();

// The parsed arguments of one subcommand; option names are kept without the leading "--".
struct Args {
  std::vector<std::string> positionals;
  std::vector<std::pair<std::string, std::string>> options;  // every occurrence, in order
  std::vector<std::string> flags;                            // every occurrence, in order

  // Value options are looked up before flags; names match exactly.
  static Result<Args, std::string> parse(std::span<const std::string> args,
                                         std::span<const std::string_view> value_names,
                                         std::span<const std::string_view> flag_names);

  bool has(std::string_view name) const;
  // The value of the last occurrence.
  std::optional<std::string> opt(std::string_view name) const;

  // Exactly the named positionals: "missing NAME\nUSAGE" for the first one absent,
  // "unexpected argument `X`" for the first surplus one.
  Result<void, std::string> expect_positionals(std::span<const std::string_view> names) const;
};

// Ends the process after a failed write to standard output: quietly with status 0 when the
// reader has gone away, otherwise with a message and status 1.
[[noreturn]] void stdout_failed(int error_number);

// Writes all of `text` to standard output, unbuffered; failures go to stdout_failed.
void write_stdout(std::string_view text);

// Best effort: nothing sensible is left to do when standard error itself fails.
void write_stderr(std::string_view text);

}  // namespace quorvane::cli
