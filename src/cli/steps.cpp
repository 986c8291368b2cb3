// The front end's steps into the engine and the subcommands that open, evaluate, print and run.
#include "cli/steps.h"

#include <algorithm>
#include <vector>

#include "cli/args.h"
#include "cli/text.h"
#include "core/delimited_field.h"
#include "core/text.h"
#include "core/work_budget.h"
#include "engine/bus/command.h"
#include "engine/bus/session.h"
#include "engine/engine_error.h"
#include "engine/file/file_io.h"
#include "engine/file/fs.h"
#include "formats/file_kind.h"
#include "mcp/command_names.h"

namespace quorvane::cli {

namespace {

// Digits only, one leading "+" allowed, and the value fits 64 bits.
std::optional<std::uint64_t> plain_index(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // Covers both an empty argument and a lone "+".
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so `v` never wraps. With 1844674407370955161 read so far, a next
    // digit of 5 still fits, giving the largest 64-bit value, and a 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// Output kinds by extension, lower-cased; used before anything is read.
std::unique_ptr<Session> blank_session() {
  auto s = std::make_unique<Session>();
  s->new_workbook();
  return s;
}

// Character count in Unicode scalar values of UTF-8 text.
std::size_t char_count(std::string_view s) {
  // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx). "é" is the bytes C3
  // A9: the second is skipped, so it counts as one.
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

namespace {

// exec with the engine's own failure, for the callers that word one their own way.
Result<Json, EngineError> run_step(Session& session, std::string_view id, Json params) {
  // Each step runs under its own budget: a calculation past it stops with error values and the
  // step fails with the reason.
  WorkBudget budget(limits().max_seconds);
  // Declared after the budget it is given, so it is destroyed first.
  WorkScope scope(budget);
  auto res = session.execute_headless(id, std::move(params));
  // The budget is asked before the result: a stopped calculation may still return an answer, one
  // holding error values, and that must not pass as a success.
  if (budget.stopped() != StopReason::None) return Err{EngineError::message(budget.stop_message())};
  if (!res) return Err{std::move(res).error()};
  // An open's warnings are written here, so both `open` and a file_open step in a script show
  // them. The run loop skips them for that command, or they would appear twice.
  if (id == commands::file_open) print_warnings(res.value());
  return std::move(res).value();
}

}  // namespace

// Writes the string entries of the answer's `warnings` member to standard error. An answer that is
// not an object, such as null, has none and writes nothing. `where` goes in front of the text, so
// it has to bring its own separator, as in "step 2 (...): ".
void print_warnings(const Json& result, std::string_view where) {
  const Json* warnings = result.is_object() ? result.get("warnings") : nullptr;
  if (!warnings || !warnings->is_array()) return;
  for (const Json& w : *warnings->as_array())
    if (w.is_string()) write_stderr("Warning: " + std::string(where) + *w.as_string() + "\n");
}

// These are the warnings kept on the session, not those inside a command's answer; a caller that
// wants both calls print_warnings as well.
void print_told(const Session& session, std::string_view where) {
  for (const std::string& w : session.warnings) write_stderr("Warning: " + std::string(where) + w + "\n");
}

// Reduces the failure to its text. A caller that has to tell causes apart, as `open` does for a
// missing password, uses run_step instead.
Result<Json, std::string> exec(Session& session, std::string_view id, Json params) {
  auto res = run_step(session, id, std::move(params));
  if (!res) return Err{res.error().text()};
  return std::move(res).value();
}

// Each call makes a session of its own, which is destroyed again if the open fails. The password
// is passed on only when there is one, so the engine can tell a missing password from a given one.
Result<std::unique_ptr<Session>, std::string> open(const std::string& path, const std::optional<std::string>& password) {
  auto session = std::make_unique<Session>();
  JsonObject params{{"path", Json(path)}};
  if (password) params.set("password", Json(*password));
  auto res = run_step(*session, commands::file_open, Json(std::move(params)));
  if (!res) return Err{open_refusal(res.error(), path)};
  return session;
}

std::string open_refusal(const EngineError& error, std::string_view path) {
  // The engine's refusal asks a person at a dialog; here the password comes with an option.
  if (error.cause == EngineError::Cause::PasswordNeeded)
    return "'" + std::string(path) + "' is password-protected. Give its password with --password.";
  return error.text();
}

// There are three outcomes: an error, success without a password, and success with one. Callers
// therefore test the result first and then pass the optional inside it on to `open`.
Result<std::optional<std::string>, std::string> password_option(const Args& args) {
  auto given = args.opt("password");
  auto file = args.opt("password-file");
  if (given && file) return Err{std::string("give --password or --password-file, not both")};
  if (given) return given;
  if (!file) return std::optional<std::string>();
  auto bytes = io::read_file(*file);
  if (!bytes) return Err{*file + ": " + bytes.error().text()};
  std::string_view text = *bytes;
  // The first line, without its line end: a file written by `echo` ends in one.
  text = text.substr(0, text.find_first_of("\r\n"));
  // Copied into a string because the view points into the bytes read, which end with this
  // function.
  return std::optional<std::string>(std::string(text));
}

// A sheet can be given by name or by number, and a name wins: with a sheet called "2" in the
// workbook, "2" means that sheet, and otherwise index 2. Without a sheet the active one is left
// alone.
Outcome activate_sheet(Session& session, const std::optional<std::string>& sheet) {
  if (!sheet) return {};
  Json param(*sheet);
  if (auto index = plain_index(*sheet)) {
    bool named = false;
    // The sheet names are needed only for text that reads as a number. If the inspection fails,
    // the text is taken as an index and the activation below reports what is wrong with it.
    if (auto inspected = session.execute_headless(commands::inspect_document, Json::object())) {
      const Json* sheets = inspected.value().get("sheets");
      if (sheets && sheets->is_array()) {
        for (const Json& s : *sheets->as_array()) {
          const Json* name = s.get("name");
          if (name && name->is_string() && iequals_ascii(*name->as_string(), *sheet)) named = true;
        }
      }
    }
    if (!named) param = Json(*index);
  }
  Json params = JsonObject{{"sheet", std::move(param)}};
  auto res = exec(session, commands::activate_sheet, std::move(params));
  if (!res) return Err{std::move(res).error()};
  return {};
}

// Lays out two reads of the same range: `shown` supplies the text, and `raw` tells which cells are
// numbers, which the formatted text no longer shows. CSV uses just `shown`.
std::string range_text(const Json& raw, const Json& shown, bool formulas, bool csv) {
  std::vector<std::vector<std::string>> table;
  if (const Json* values = shown.get("values"); values && values->is_array()) {
    for (const Json& row : *values->as_array()) {
      auto& cells = table.emplace_back();
      // A row that is not an array stays in the table as an empty one, so the row numbers still
      // match those of `raw`.
      if (!row.is_array()) continue;
      for (const Json& cell : *row.as_array()) {
        cells.push_back(cell.is_string() ? *cell.as_string() : value_text(cell));
      }
    }
  }
  // Returns before the tabs and line feeds are replaced below, so CSV fields keep them. Widths and
  // alignment play no part here.
  if (csv) {
    std::string out;
    for (const auto& row : table) {
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (c) out += ',';
        append_delimited_field(out, row[c], ",");
      }
      out += '\n';
    }
    return out;
  }
  const JsonArray* raw_rows = nullptr;
  if (const Json* values = raw.get("values"); values && values->is_array()) raw_rows = values->as_array();
  // Says whether a cell is aligned to the right. With formulas shown, everything is aligned to the
  // left. The bounds are checked because the two reads need not have the same shape.
  auto raw_is_number = [&](std::size_t r, std::size_t c) {
    if (formulas || !raw_rows || r >= raw_rows->size()) return false;
    const JsonArray* cells = (*raw_rows)[r].as_array();
    return cells && c < cells->size() && (*cells)[c].is_number();
  };
  std::vector<std::size_t> widths;
  for (auto& row : table) {
    // Rows may differ in length; the widths grow to the longest one.
    if (row.size() > widths.size()) widths.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) {
      // A tab or line feed inside a cell would break the columns, so each becomes one space. This
      // is done before measuring.
      std::replace(row[c].begin(), row[c].end(), '\t', ' ');
      std::replace(row[c].begin(), row[c].end(), '\n', ' ');
      widths[c] = std::max(widths[c], char_count(row[c]));
    }
  }
  std::string out;
  for (std::size_t r = 0; r < table.size(); ++r) {
    std::string line;
    for (std::size_t c = 0; c < table[r].size(); ++c) {
      if (c) line += "  ";
      const std::string& text = table[r][c];
      // The subtraction cannot go below zero, since the width is the largest count in the column.
      // In a column 5 wide, "12" gets 3 spaces: in front if the raw cell is a number, behind if it
      // is not.
      std::string pad(widths[c] - char_count(text), ' ');
      line += raw_is_number(r, c) ? pad + text : text + pad;
    }
    // Cuts the padding after the last text. A row with nothing but white space becomes an empty
    // line, so the output still has one line for each row.
    std::size_t keep = line.find_last_not_of(ascii_white);
    line.resize(keep == std::string::npos ? 0 : keep + 1);
    out += line;
    out += '\n';
  }
  return out;
}

// Reads the range twice, first with plain values and then as formatted text or formulas, because
// range_text needs both. The parameters are copied into each call, so the second read adds to the
// same object and covers the same range and sheet.
Outcome print_range(Session& session, const std::optional<std::string>& range,
                    const std::optional<std::string>& sheet, bool formulas, bool csv) {
  JsonObject params;
  if (range) params.set("range", Json(*range));
  if (sheet) params.set("sheet", Json(*sheet));
  auto raw = exec(session, commands::read_range, Json(params));
  if (!raw) return Err{std::move(raw).error()};
  params.set("formatted", Json(true));
  params.set("formulas", Json(formulas));
  auto shown = exec(session, commands::read_range, Json(params));
  if (!shown) return Err{std::move(shown).error()};

  write_stdout(range_text(raw.value(), shown.value(), formulas, csv));
  return {};
}

// Gives up the session without destroying it, which saves the time of freeing a large workbook.
// The memory stays taken until the process ends, so call this only as the last use of a session.
void keep_until_exit(std::unique_ptr<Session> session) {
#if defined(__SANITIZE_ADDRESS__)
  // Address sanitizer builds can report memory left at exit, so there the session is really
  // destroyed. The release below then finds a null pointer and does nothing.
  session.reset();
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  session.reset();
#endif
#endif
  static_cast<void>(session.release());
}

// Stops at the first id the engine does not have and names it. Subcommands call this before
// opening a file, so a build without the command says so at once.
Outcome require_commands(std::string_view subcommand, std::span<const std::string_view> ids) {
  for (std::string_view id : ids) {
    if (!find_command(id)) {
      return Err{"`" + std::string(subcommand) + "` is not available in this build (the engine has no `" +
                 std::string(id) + "` command yet)"};
    }
  }
  return {};
}

// There are two ways out: .pdf goes through the export command, and the other formats go to the
// file writer directly. Both work on the sheet that activate_sheet made active, so that call has
// to come before either.
Outcome convert(std::span<const std::string> args) {
  static constexpr std::string_view values[] = {"sheet", "sheets", "password", "password-file"};
  auto parsed = Args::parse(args, values, {});
  if (!parsed) return Err{std::move(parsed).error()};
  const Args& a = parsed.value();
  static constexpr std::string_view names[] = {"<in>", "<out>"};
  if (auto ok = a.expect_positionals(names); !ok) return ok;
  const std::string& out_path = a.positionals[1];
  // The output kind is checked before the input is read.
  const bool pdf = ascii_lower(path_extension(out_path)) == "pdf";
  // PDF is tested apart from FileKind, which is asked only about the other extensions. The
  // extension is lowered for the PDF test, so "Report.PDF" counts too.
  if (!pdf && !FileKind::from_path(out_path)) {
    return Err{out_path + ": unknown output format (use .xlsx, .xlsm, .csv, .tsv, .json, .html or .pdf)"};
  }
  const auto sheets = a.opt("sheets");
  if (sheets && *sheets != "all" && *sheets != "active") return Err{"--sheets takes all or active, not `" + *sheets + "`"};
  if (sheets && !pdf) {
    return Err{std::string("--sheets is for .pdf output (.csv and .tsv write one sheet, chosen with --sheet; the "
                           "other formats write every sheet)")};
  }
  auto password = password_option(a);
  if (!password) return Err{std::move(password).error()};
  auto session = open(a.positionals[0], *password);
  if (!session) return Err{std::move(session).error()};
  if (auto ok = activate_sheet(**session, a.opt("sheet")); !ok) return ok;
  if (pdf) {
    // A PDF is a print of the active sheet, or of every sheet, each with its own page setup.
    JsonObject params{{"path", Json(out_path)}};
    // Passed on only when given; without it the command's own default applies.
    if (sheets) params.set("sheets", Json(*sheets));
    auto res = exec(**session, commands::export_pdf, Json(std::move(params)));
    if (!res) return Err{std::move(res).error()};
    // Written here rather than through print_warnings, because the one about a single sheet is
    // dropped or gets a hint about the options.
    if (const Json* warnings = res->get("warnings"); warnings && warnings->is_array()) {
      for (const Json& w : *warnings->as_array()) {
        if (!w.is_string()) continue;
        // The sheets left out are named unless a sheet was chosen.
        const bool one_sheet = w.as_string()->starts_with("only the active sheet, `");
        if (one_sheet && a.opt("sheet")) continue;
        write_stderr("Warning: " + *w.as_string() +
                     (one_sheet ? " (print them all with --sheets all, or choose one with --sheet)" : "") + "\n");
      }
    }
    const Json* bytes = res->get("bytes");
    write_stderr("wrote " + out_path + " (" + (bytes ? bytes->dump() : std::string("null")) + " bytes)\n");
    keep_until_exit(std::move(*session));
    return {};
  }
  // The one place a subcommand hands the workbook to the file writer itself.
  auto doc = (*session)->doc();
  if (!doc) return Err{doc.error().text()};
  std::vector<std::string> warnings;
  // Writing a page of HTML walks the sheet: it runs under the step's budget like any command.
  WorkBudget budget(limits().max_seconds);
  // save_file is called without run_step, which would have set up a budget, so one is made here
  // from the same limit.
  WorkScope scope(budget);
  auto size = io::save_file(*(*doc)->wb, out_path, &warnings);
  if (!size) return Err{size.error().text()};
  for (const std::string& w : warnings) {
    // Here the sheet written is chosen with an option: the warning names it, unless it was chosen.
    const bool one_sheet = w.find("; only the active sheet, `") != std::string::npos;
    if (one_sheet && a.opt("sheet")) continue;
    write_stderr("Warning: " + w + (one_sheet ? " (choose another with --sheet)" : "") + "\n");
  }
  write_stderr("wrote " + out_path + " (" + std::to_string(*size) + " bytes)\n");
  // Comes last, since the document just written belongs to this session.
  keep_until_exit(std::move(*session));
  return {};
}

// Evaluates one formula against the workbook of --in, or against a new blank one, so a formula
// that needs no file works alone. The sheet is activated first and --cell is passed along with the
// formula.
Outcome eval(std::span<const std::string> args) {
  static constexpr std::string_view values[] = {"in", "sheet", "cell", "password", "password-file"};
  static constexpr std::string_view flags[] = {"json"};
  auto parsed = Args::parse(args, values, flags);
  if (!parsed) return Err{std::move(parsed).error()};
  const Args& a = parsed.value();
  static constexpr std::string_view names[] = {"<formula>"};
  if (auto ok = a.expect_positionals(names); !ok) return ok;
  static constexpr std::string_view needed[] = {commands::evaluate};
  if (auto ok = require_commands("eval", needed); !ok) return ok;

  auto password = password_option(a);
  if (!password) return Err{std::move(password).error()};
  std::unique_ptr<Session> session;
  if (auto in = a.opt("in")) {
    auto opened = open(*in, *password);
    if (!opened) return Err{std::move(opened).error()};
    session = std::move(opened).value();
  } else {
    session = blank_session();
  }
  if (auto ok = activate_sheet(*session, a.opt("sheet")); !ok) return ok;
  std::string formula = a.positionals[0];
  // The equals sign is optional on the command line: "1+2" is sent as "=1+2".
  if (!formula.starts_with('=')) formula.insert(0, "=");
  JsonObject params{{"formula", Json(formula)}};
  if (auto cell = a.opt("cell")) params.set("cell", Json(*cell));
  auto res = exec(*session, commands::evaluate, Json(std::move(params)));
  if (!res) return Err{std::move(res).error()};
  write_stdout((a.has("json") ? res.value().dump() : value_text(res.value())) + "\n");
  keep_until_exit(std::move(session));
  return {};
}

// Prints a range of a file through print_range, the same path as --print of the run subcommand, so
// both give the same layout.
Outcome cat(std::span<const std::string> args) {
  static constexpr std::string_view values[] = {"range", "sheet", "password", "password-file"};
  static constexpr std::string_view flags[] = {"formulas", "csv"};
  auto parsed = Args::parse(args, values, flags);
  if (!parsed) return Err{std::move(parsed).error()};
  const Args& a = parsed.value();
  static constexpr std::string_view names[] = {"<file>"};
  if (auto ok = a.expect_positionals(names); !ok) return ok;
  static constexpr std::string_view needed[] = {commands::file_open, commands::read_range};
  if (auto ok = require_commands("cat", needed); !ok) return ok;
  auto password = password_option(a);
  if (!password) return Err{std::move(password).error()};
  auto session = open(a.positionals[0], *password);
  if (!session) return Err{std::move(session).error()};
  Outcome printed = print_range(*session.value(), a.opt("range"), a.opt("sheet"), a.has("formulas"), a.has("csv"));
  // Only a successful print skips the teardown; after a failure the session is destroyed in the
  // usual way on return.
  if (printed) keep_until_exit(std::move(*session));
  return printed;
}

}  // namespace quorvane::cli
