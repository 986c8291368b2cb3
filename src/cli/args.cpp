// Argument parsing, the usage text and the checked writer for standard output.
#include "cli/args.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "cli/limits.h"

namespace quorvane::cli {

namespace {

// Splits a command line into positionals, valued options and flags, and writes text to the
// standard streams with raw system calls. Args::parse sorts the arguments by the name lists its
// caller passes in, and has, opt and expect_positionals then query the result. Resource limits are
// the exception: they are applied during parsing and not stored. Failures in parsing come back as
// message strings, while a failed write to stdout ends the process.
constexpr std::string_view usage =
    "usage:\n"
    "  quorvane-cli info <file> [--json]                      sheets, used ranges, tables, charts, names\n"
    "  quorvane-cli convert <in> <out> [--sheet NAME] [--sheets all]\n"
    "                     xlsx/csv/tsv/json/html/pdf by extension (--sheets all: every sheet to pdf)\n"
    "  quorvane-cli eval <formula> [--in FILE] [--sheet S] [--cell A1] [--json]\n"
    "  quorvane-cli cat <file> [--range A1:D20] [--sheet S] [--formulas] [--csv]\n"
    "  quorvane-cli check <file-or-dir>... [--json] [--tolerance 1e-9] [--max-report N]\n"
    "                     cached-value calc oracle + XLSX round-trip fidelity (exit 1 on any difference)\n"
    "  quorvane-cli run [--in FILE | --sample NAME] [--cmd 'id={json}']... [--script FILE.jsonl]\n"
    "                     [--out FILE] [--print RANGE] [--quiet]\n"
    "  quorvane-cli commands [--json] [--search X]\n"
    "  quorvane-cli help <subcommand>                         one subcommand's options and an example\n"
    "  quorvane-cli functions [--json] [--search X] [--category C]\n"
    "  quorvane-cli mcp [--connect PORT] [--in FILE | --sample NAME] [--root DIR]\n"
    "  quorvane-cli send <port> <method> [json]\n"
    "  quorvane-cli version\n"
    "every subcommand also takes --max-seconds N (calculation time per step, 0: none; default 120)\n"
    "                        and --max-memory SIZE (memory budget, such as 2G; default half the machine's)";

bool contains(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string_view usage_text() { return usage; }

Result<Args, std::string> Args::parse(std::span<const std::string> args,
                                      std::span<const std::string_view> value_names,
                                      std::span<const std::string_view> flag_names) {
  Args out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" or "--" and single-dash text such as "-5" count as positionals. "--" does not end
    // the options: later arguments are still parsed.
    if (arg.size() <= 2 || !arg.starts_with("--")) {
      out.positionals.push_back(arg);
      continue;
    }
    std::string_view body = std::string_view(arg).substr(2);
    std::size_t eq = body.find('=');
    // Splits at the first '=', so "--cmd=a=b" gives the name "cmd" and the value "a=b". Without
    // one, substr takes the whole body.
    std::string_view name = body.substr(0, eq);
    std::optional<std::string_view> inline_value;
    if (eq != std::string_view::npos) inline_value = body.substr(eq + 1);
    if (is_limit_option(name)) {
      // Every subcommand takes the limits; they apply to the whole run at once.
      std::string value;
      if (inline_value) {
        value = std::string(*inline_value);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return Err{"--" + std::string(name) + " needs a value"};
      }
      // Applied at once, before the later arguments have been looked at.
      if (auto ok = apply_limit_option(name, value); !ok) return Err{std::move(ok).error()};
    } else if (contains(value_names, name)) {
      std::string value;
      if (inline_value) {
        value = std::string(*inline_value);
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like: in "--sheet --json" the text "--json"
        // becomes the sheet's value. The increment keeps the loop from reading it again.
        value = args[++i];
      } else {
        return Err{"--" + std::string(name) + " needs a value"};
      }
      out.options.emplace_back(std::string(name), std::move(value));
    } else if (contains(flag_names, name) && !inline_value) {
      out.flags.emplace_back(name);
    } else {
      return Err{"unknown option --" + std::string(name)};
    }
  }
  return out;
}

bool Args::has(std::string_view name) const {
  return std::find(flags.begin(), flags.end(), name) != flags.end();
}

std::optional<std::string> Args::opt(std::string_view name) const {
  // Searched from the back so that the last of several repeated options wins.
  for (auto it = options.rbegin(); it != options.rend(); ++it) {
    if (it->first == name) return it->second;
  }
  return std::nullopt;
}

Result<void, std::string> Args::expect_positionals(std::span<const std::string_view> names) const {
  // The count must match exactly. Names are in positional order, so the number given is also the
  // index of the first one missing.
  if (positionals.size() < names.size()) {
    return Err{"missing " + std::string(names[positionals.size()]) + "\n" + std::string(usage)};
  }
  if (positionals.size() > names.size()) {
    return Err{"unexpected argument `" + positionals[names.size()] + "`"};
  }
  return {};
}

void stdout_failed(int error_number) {
  // A reader that closed the pipe early, as head does, counts as a normal end. Both exits use
  // _Exit, which skips destructors and atexit handlers.
  if (error_number == EPIPE) std::_Exit(0);
  write_stderr(std::string(error_prefix) + "can't write to stdout: " + std::strerror(error_number) + "\n");
  std::_Exit(1);
}

void write_stdout(std::string_view text) {
  while (!text.empty()) {
    // write may take only part of the text, so the loop drops what was written and carries on with
    // the rest.
    ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Does not return, so the negative n never reaches the cast below, where it would become a
      // huge length.
      stdout_failed(errno);
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void write_stderr(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Gives up silently, as there is no further stream to report the failure on.
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace quorvane::cli
