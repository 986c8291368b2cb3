// The `check` subcommand: options, the list of files, one report per file and the exit status.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

#include <unistd.h>

#include "cli/args.h"
#include "cli/check.h"
#include "cli/steps.h"
#include "core/num.h"
#include "core/text.h"
#include "engine/file/file_io.h"
#include "engine/file/fs.h"
#include "formats/package/utf8.h"
#include "formats/read_workbook.h"

namespace quorvane::check {
namespace {

namespace fs = std::filesystem;

int usage_error(const std::string& message) {
  cli::write_stderr(std::string(cli::error_prefix) + message + "\n" + std::string(cli::usage_text()) + "\n");
  return 2;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Optional sign, digits with an optional fraction, an optional exponent; nothing else.
std::optional<double> parse_decimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp;
    if (exp == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  std::string_view body = s;
  if (!body.empty() && body[0] == '+') body.remove_prefix(1);  // from_chars takes no "+"
  double x = 0;
  auto res = std::from_chars(body.data(), body.data() + body.size(), x);
  // Out of range gives an infinity or a zero, decided below like any other value.
  if (res.ec == std::errc::result_out_of_range) x = body[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) return std::nullopt;
  return x;
}

std::optional<u64> parse_count(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || !std::all_of(s.begin(), s.end(), is_digit)) return std::nullopt;
  u64 x = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), x);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return x;
}

// The extension in lower case, with its dot; empty when the name has none.
std::string extension_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return ascii_lower(name.substr(dot));
}

// Every workbook format the check opens; XLSB and ODS files are read for their values only.
bool is_workbook_extension(std::string_view ext) {
  static constexpr std::string_view kinds[] = {".xlsx", ".xlsm", ".xltx", ".xltm", ".xls", ".xlsb", ".ods"};
  return std::find(std::begin(kinds), std::end(kinds), ext) != std::end(kinds);
}

// Shows which file is being checked, on one line of a terminal that each file overwrites.
class Progress {
 public:
  explicit Progress(std::size_t total) : total_(total), on_(total > 0 && ::isatty(STDERR_FILENO) == 1) {}
  void show(std::size_t done, const std::string& path) {
    if (!on_) return;
    std::string line = "\r\x1b[K[" + std::to_string(done + 1) + "/" + std::to_string(total_) + "] " + path;
    cli::write_stderr(line);
  }
  ~Progress() {
    if (on_) cli::write_stderr("\r\x1b[K");
  }

 private:
  std::size_t total_;
  bool on_;
};

// A password-protected package decrypted with the run's password, so that every reader of the
// check (the workbook's and the raw package's) sees the plain package. Other files pass as they
// are; a failed decryption is the file's error, in the words an open gives.
Result<std::string, std::string> plain_bytes(const std::string& path, std::string bytes,
                                             const std::optional<std::string>& password) {
  if (!password) return bytes;
  auto plain = decrypted_package(std::move(bytes), path, *password);
  if (!plain) return Err{std::move(plain).error().text};
  return std::move(*plain);
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(fs::status(p, ec));
}

}  // namespace

void walk(const std::string& dir, int depth, std::vector<std::string>& list, std::size_t& dirs_visited,
          std::map<std::string, u64>* skipped) {
  if (depth > max_walk_depth || list.size() >= max_inputs || dirs_visited >= max_walk_dirs) return;
  ++dirs_visited;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  std::vector<fs::path> paths;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  for (const fs::path& p : paths) {
    const std::string name = p.filename().string();
    if (name.starts_with(".") || name.starts_with("~$")) continue;
    if (is_dir(p)) {
      walk(p.string(), depth + 1, list, dirs_visited, skipped);
      if (list.size() > max_inputs - 1) return;
      continue;
    }
    if (const std::string ext = extension_of(name); !is_workbook_extension(ext)) {
      if (skipped) ++(*skipped)[ext.empty() ? "(no extension)" : ext];
      continue;
    }
    list.push_back(p.string());
    if (list.size() >= max_inputs) return;
  }
}

std::vector<std::string> collect_inputs(std::span<const std::string> positionals, std::map<std::string, u64>* skipped) {
  std::vector<std::string> list;
  std::size_t dirs_visited = 0;
  for (const std::string& p : positionals) {
    if (is_dir(p)) walk(p, 0, list, dirs_visited, skipped);
    else list.push_back(p);
    if (list.size() >= max_inputs) {
      list.resize(max_inputs);
      break;
    }
  }
  return list;
}

int exit_status(std::span<const FileReport> reports) {
  for (const FileReport& r : reports) {
    if (r.error || r.calc.mismatched > 0) return 1;
    if (r.roundTrip && (r.roundTrip->error || !r.roundTrip->differing().empty())) return 1;
  }
  return 0;
}

int main(std::span<const std::string> words) {
  static constexpr std::string_view values[] = {"tolerance", "max-report", "password", "password-file"};
  static constexpr std::string_view flags[] = {"json"};
  auto parsed = cli::Args::parse(words, values, flags);
  if (!parsed) return usage_error(parsed.error());
  const cli::Args& args = *parsed;
  if (args.positionals.empty()) return usage_error("missing <file-or-dir>");
  Options o;
  if (auto t = args.opt("tolerance")) {
    auto x = parse_decimal(*t);
    if (!x || !std::isfinite(*x) || *x < 0) return usage_error("--tolerance needs a number ≥ 0, not `" + *t + "`");
    o.tolerance = unsigned_zero(*x);
  }
  if (auto m = args.opt("max-report")) {
    auto x = parse_count(*m);
    if (!x) return usage_error("--max-report needs a whole number, not `" + *m + "`");
    o.max_report = *x;
  }
  o.json = args.has("json");
  auto password = cli::password_option(args);
  if (!password) return usage_error(password.error());

  std::map<std::string, u64> skipped;
  const std::vector<std::string> inputs = collect_inputs(args.positionals, &skipped);
  if (!skipped.empty()) {
    // Named once, before the work, so that a folder that seems to hold fewer files says why.
    std::string list;
    u64 count = 0;
    for (const auto& [ext, n] : skipped) {
      list += (list.empty() ? "" : ", ") + ext + " " + std::to_string(n);
      count += n;
    }
    cli::write_stderr("check: skipped " + std::to_string(count) + (count == 1 ? " file" : " files") +
                      " that check does not open (" + list + ")\n");
  }
  std::vector<FileReport> reports;
  reports.reserve(inputs.size());
  Progress progress(inputs.size());
  for (const std::string& path : inputs) {
    const std::string text = xlsx_detail::lossy(path);
    progress.show(reports.size(), text);
    auto bytes = io::read_file(path);
    if (!bytes) {
      reports.push_back(failed_report(text, bytes.error().text()));
      continue;
    }
    auto plain = plain_bytes(text, std::move(*bytes), *password);
    if (!plain) {
      reports.push_back(failed_report(text, std::move(plain).error()));
      continue;
    }
    FileReport report = check_isolated(text, *plain, o.tolerance, o.max_report);
    reports.push_back(std::move(report));
  }
  if (o.json) report_json(reports, o.tolerance);
  else print_human(reports, o.max_report);
  return exit_status(reports);
}

}  // namespace quorvane::check
