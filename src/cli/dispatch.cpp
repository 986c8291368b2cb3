// Picks the subcommand by the first argument and turns its outcome into an exit status.
#include <functional>

#include "cli/args.h"
#include "mcp/command_names.h"
#include "cli/check.h"
#include "cli/help.h"
#include "cli/limits.h"
#include "cli/steps.h"
#include "engine/file/fs.h"
#include "engine/bus/session.h"
#include "mcp/confine.h"
#include "mcp/entry.h"
#include "mcp/headless.h"

namespace quorvane::cli {

Outcome mcp(std::span<const std::string> args) {
  static constexpr std::string_view values[] = {"connect", "in", "sample", "root", "password", "password-file"};
  auto parsed = Args::parse(args, values, {});
  if (!parsed) return Err{std::move(parsed).error()};
  const Args& a = parsed.value();
  if (!a.positionals.empty()) return Err{"unexpected argument `" + a.positionals[0] + "`"};
  // Every path a client names resolves inside this folder.
  auto root = mcp::root_folder(a.opt("root").value_or("."));
  if (!root) return Err{std::move(root).error()};
  ServerOptions options;
  options.max_seconds = limits().max_seconds;
  if (auto port = a.opt("connect")) {
    auto remote = mcp::connect_for_mcp(*port);
    if (!remote) return Err{std::move(remote).error()};
    mcp::Confined confined(*remote.value(), *root);
    return mcp::serve_stdio(confined, options);
  }
  auto password = password_option(a);
  if (!password) return Err{std::move(password).error()};
  std::unique_ptr<Session> session;
  if (auto path = a.opt("in")) {
    auto opened = open(*path, *password);
    if (!opened) return Err{std::move(opened).error()};
    session = std::move(opened).value();
  } else if (auto sample = a.opt("sample")) {
    session = std::make_unique<Session>();
    auto made = exec(*session, commands::file_new, Json(JsonObject{{"sample", Json(*sample)}}));
    if (!made) return Err{std::move(made).error()};
  } else {
    session = std::make_unique<Session>();
    session->new_workbook();
  }
  // The checks of the paths a client names find them inside the folder; the engine then opens
  // them beneath the folder's descriptor, so that a swap between the check and the open cannot
  // lead out of it.
  if (auto confined = io::confine_to(*root); !confined) return Err{confined.error().text()};
  Headless backend(std::move(session));
  mcp::Confined confined(backend, *root);
  return mcp::serve_stdio(confined, options);
}

Outcome send(std::span<const std::string> args) {
  auto res = mcp::send_command(args, usage_text());
  if (!res) return Err{std::move(res).error()};
  write_stdout(res.value());
  return {};
}

int run_main(std::span<const std::string> all) {
  if (all.empty()) {
    write_stderr(std::string(error_prefix) + std::string(usage_text()) + "\n");
    return 1;
  }
  const std::string& word = all[0];
  std::span<const std::string> rest = all.subspan(1);
  if (word == "version" || word == "-V" || word == "--version") {
    write_stdout(version_text);
    return 0;
  }
  if (word == "help" || word == "-h" || word == "--help") {
    // "help WORD" shows that subcommand's help, and a word that names none is refused as an
    // unknown subcommand is; alone, or before an option, the whole usage.
    if (!rest.empty() && !rest[0].starts_with('-')) {
      if (auto help = subcommand_help(rest[0])) {
        write_stdout(*help);
        return 0;
      }
      write_stderr(std::string(error_prefix) + "unknown subcommand `" + rest[0] + "`\n" + std::string(usage_text()) +
                   "\n");
      return 1;
    }
    write_stdout(std::string(usage_text()) + "\n");
    return 0;
  }
  if (asks_for_help(rest)) {
    if (auto help = subcommand_help(word)) {
      write_stdout(*help);
      return 0;
    }
  }
  // `check` decides its own exit status (0, 1 or 2).
  if (word == "check") return quorvane::check::main(rest);
  using Handler = Outcome (*)(std::span<const std::string>);
  static constexpr std::pair<std::string_view, Handler> table[] = {
      {"info", &info}, {"commands", &commands}, {"functions", &functions}, {"mcp", &mcp},  {"send", &send},
      {"convert", &convert}, {"eval", &eval}, {"cat", &cat},              {"run", &run},
  };
  for (const auto& [name, handler] : table) {
    if (word != name) continue;
    Outcome outcome = handler(rest);
    if (outcome) return 0;
    write_stderr(std::string(error_prefix) + outcome.error() + "\n");
    return 1;
  }
  write_stderr(std::string(error_prefix) + "unknown subcommand `" + word + "`\n" + std::string(usage_text()) + "\n");
  return 1;
}

}  // namespace quorvane::cli
