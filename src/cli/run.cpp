// The run subcommand: open or create a workbook, apply steps, save and print.
#include "cli/run.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "mcp/command_names.h"
#include "cli/args.h"
#include "cli/help.h"
#include "cli/steps.h"
#include "core/work_budget.h"
#include "engine/bus/session.h"

namespace quorvane::cli {

namespace {

// A script is read a block at a time, each block noted against the memory budget as it arrives,
// and so are its steps as they are parsed (a step's parsed form takes about this many times its
// line): a script of hundreds of megabytes stops at the budget with its message instead of
// taking several times its size first.
constexpr std::size_t script_block = std::size_t{1} << 20;
constexpr std::uint64_t step_cost = 4;

std::string over_budget(const std::string& where) {
  return where + ": " + memory_budget::exceeded_text() + " (--max-memory)";
}

Result<std::string, std::string> read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Err{path + ": " + std::strerror(errno)};
  std::string text;
  // Room for the whole file at once where its size is known, so that growing never copies it;
  // the pages are the machine's only as blocks fill them.
  in.seekg(0, std::ios::end);
  if (const std::streamoff size = in.tellg(); size > 0) text.reserve(static_cast<std::size_t>(size));
  in.seekg(0, std::ios::beg);
  in.clear();
  for (;;) {
    if (!memory_budget::allow(script_block)) return Err{over_budget(path)};
    const std::size_t had = text.size();
    text.resize(had + script_block);
    in.read(text.data() + had, static_cast<std::streamsize>(script_block));
    text.resize(had + static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) return Err{path + ": " + std::strerror(errno)};
  return text;
}

}  // namespace

Outcome run(std::span<const std::string> args) {
  static constexpr std::string_view values[] = {"in",    "sample", "cmd",      "script",       "out",
                                                "print", "sheet",  "password", "password-file"};
  static constexpr std::string_view flags[] = {"quiet", "csv", "formulas"};
  // Without a single argument nothing would happen: show what it takes instead.
  if (args.empty()) {
    std::string help = subcommand_help("run").value_or("");
    while (help.ends_with('\n')) help.pop_back();
    return Err{"run needs something to do\n" + help};
  }
  auto parsed = Args::parse(args, values, flags);
  if (!parsed) return Err{std::move(parsed).error()};
  const Args& a = parsed.value();
  if (!a.positionals.empty()) return Err{"unexpected argument `" + a.positionals[0] + "`"};
  auto password = password_option(a);
  if (!password) return Err{std::move(password).error()};
  auto in = a.opt("in");
  auto sample = a.opt("sample");
  if (in && sample) return Err{std::string("give --in or --sample, not both")};

  std::unique_ptr<Session> session;
  if (sample) {
    session = std::make_unique<Session>();
    auto res = exec(*session, commands::file_new, JsonObject{{"sample", Json(*sample)}});
    if (!res) return Err{std::move(res).error()};
  } else if (in) {
    auto opened = open(*in, *password);
    if (!opened) return Err{std::move(opened).error()};
    session = std::move(opened).value();
  } else {
    session = std::make_unique<Session>();
    session->new_workbook();
  }
  const bool quiet = a.has("quiet");
  std::size_t step_number = 0;
  for (const auto& [name, value] : a.options) {
    std::vector<Step> steps;
    if (name == "cmd") {
      auto step = parse_command(value);
      if (!step) return Err{std::move(step).error()};
      if (!step.value()) continue;
      step.value()->source = "--cmd";
      steps.push_back(std::move(*step.value()));
    } else if (name == "script") {
      auto text = read_text_file(value);
      if (!text) return Err{std::move(text).error()};
      std::string_view rest = text.value();
      std::size_t line_no = 0;
      while (!rest.empty()) {
        std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        ++line_no;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!memory_budget::allow(line.size() * step_cost)) return Err{over_budget(value + ":" + std::to_string(line_no))};
        auto step = parse_command(line);
        if (!step) return Err{value + ":" + std::to_string(line_no) + ": " + step.error()};
        if (!step.value()) continue;
        step.value()->source = value + ":" + std::to_string(line_no);
        steps.push_back(std::move(*step.value()));
      }
    } else {
      continue;
    }
    for (Step& step : steps) {
      ++step_number;
      auto res = exec(*session, step.id, std::move(step.params));
      if (!res) {
        return Err{"step " + std::to_string(step_number) + " (" + step.source + ", " + step.id + "): " + res.error()};
      }
      // What the step took without refusing it is told on standard error, naming the step as a
      // failure would (an open's own warnings already were), and beside its answer, whose shape
      // stays the command's own: a step that answers null prints a line only to tell something.
      const std::string where =
          "step " + std::to_string(step_number) + " (" + step.source + ", " + step.id + "): ";
      if (step.id != commands::file_open) print_warnings(res.value(), where);
      print_told(*session, where);
      if (!quiet && (!res.value().is_null() || !session->warnings.empty())) {
        JsonObject line{{"command", Json(step.id)}, {"result", std::move(res).value()}};
        if (!session->warnings.empty()) {
          JsonArray told;
          for (const std::string& w : session->warnings) told.emplace_back(w);
          line.set("warnings", Json(std::move(told)));
        }
        write_stdout(Json(std::move(line)).dump() + "\n");
      }
    }
  }
  if (auto out = a.opt("out")) {
    auto res = exec(*session, commands::file_save, JsonObject{{"path", Json(*out)}});
    if (!res) return Err{std::move(res).error()};
    const Json* bytes = res.value().get("bytes");
    print_warnings(res.value());
    print_told(*session);
    write_stderr("wrote " + *out + " (" + (bytes ? bytes->dump() : std::string("null")) + " bytes)\n");
  }
  for (const auto& [name, value] : a.options) {
    if (name != "print") continue;
    std::optional<std::string> range;
    if (!value.empty() && value != "used") range = value;
    if (auto ok = print_range(*session, range, a.opt("sheet"), a.has("formulas"), a.has("csv")); !ok) return ok;
  }
  // The process ends next: the workbook and its history need not be taken apart cell by cell.
  keep_until_exit(std::move(session));
  return {};
}

}  // namespace quorvane::cli
