// Inspection subcommands: info, commands and functions.
#include <string>

#include "cli/args.h"
#include "core/text.h"
#include "mcp/command_names.h"
#include "cli/steps.h"
#include "cli/text.h"
#include "engine/bus/command.h"
#include "engine/bus/session.h"

namespace quorvane::cli {

namespace {

// The member's text when it is there and a string, else the fallback. A missing member and one of
// another type are treated alike, so the listings below stay complete when a field is null or a
// number. The result is a copy and does not depend on `obj` or `fallback` staying alive.
std::string text_or(const Json& obj, std::string_view key, std::string_view fallback) {
  const Json* v = obj.get(key);
  return v && v->is_string() ? *v->as_string() : std::string(fallback);
}

// --search wins over a positional word. Only the first positional is read, so further words have
// no effect on the search.
std::optional<std::string> search_text(const Args& a) {
  if (auto s = a.opt("search")) return s;
  if (!a.positionals.empty()) return a.positionals[0];
  return std::nullopt;
}

}  // namespace

// Builds the readable form of the inspect_document answer. Each member is checked for presence and
// type before it is used, so a part that is missing or has an unexpected type is left out or shown
// by a placeholder, and the rest is still listed.
std::string info_text(const Json& doc, std::string_view file) {
  std::string out = text_or(doc, "title", file) + "\n";
  std::optional<std::uint64_t> active;
  // Stays empty when the member is missing or not an integer; then no sheet gets the star.
  if (const Json* v = doc.get("activeSheet"); v && v->is_integer()) active = v->as_u64();
  if (const Json* sheets = doc.get("sheets"); sheets && sheets->is_array()) {
    std::uint64_t pos = 0;
    for (const Json& sheet : *sheets->as_array()) {
      std::string visibility;
      // The visibility is shown just for sheets that are not plainly visible, so ordinary lines
      // stay short.
      if (const Json* v = sheet.get("visibility"); v && v->is_string() && *v->as_string() != "Visible") {
        visibility = " (" + *v->as_string() + ")";
      }
      std::uint64_t cells = 0;
      if (const Json* v = sheet.get("cells"); v && v->is_integer() && v->as_u64()) cells = *v->as_u64();
      // `pos` counts from 0, so an `activeSheet` of 1 puts the star on the second sheet. The other
      // sheets get a space, which keeps the names in one column.
      out += (active && *active == pos ? "*" : " ");
      out += " " + text_or(sheet, "name", "?") + visibility + ": used " + text_or(sheet, "usedRange", "(empty)") +
             ", " + std::to_string(cells) + " cells\n";
      if (const Json* tables = sheet.get("tables"); tables && tables->is_array()) {
        for (const Json& t : *tables->as_array()) {
          out += "    table " + text_or(t, "name", "?") + " " + text_or(t, "range", "?") + " (" +
                 text_or(t, "style", "") + ")\n";
        }
      }
      if (const Json* charts = sheet.get("charts"); charts && charts->is_array()) {
        for (const Json& c : *charts->as_array()) {
          std::string title;
          if (const Json* t = c.get("title"); t && t->is_string()) title = " \"" + *t->as_string() + "\"";
          // `series` is printed as the JSON it holds, whatever its type, and a missing member
          // prints as null.
          const Json* series = c.get("series");
          out += "    chart " + text_or(c, "kind", "?") + title + " at " + text_or(c, "at", "?") + ", " +
                 (series ? series->dump() : std::string("null")) + " series\n";
        }
      }
      if (const Json* f = sheet.get("autofilter"); f && f->is_string()) out += "    filter " + *f->as_string() + "\n";
      // Must advance for each sheet, whatever was printed for it, or the star lands on the wrong
      // one.
      ++pos;
    }
  }
  // The heading is written only when at least one name follows it.
  if (const Json* names_list = doc.get("names"); names_list && names_list->is_array() && !names_list->as_array()->empty()) {
    out += "names:\n";
    for (const Json& n : *names_list->as_array()) {
      out += "  " + text_or(n, "name", "?") + " " + text_or(n, "refersTo", "") + "\n";
    }
  }
  return out;
}

// Everything that can be refused cheaply comes first: the options, the file argument, the commands
// this build needs and the password. Only then is the workbook opened, which may take long.
Outcome info(std::span<const std::string> args) {
  static constexpr std::string_view values[] = {"password", "password-file"};
  static constexpr std::string_view flags[] = {"json"};
  auto parsed = Args::parse(args, values, flags);
  if (!parsed) return Err{std::move(parsed).error()};
  const Args& a = parsed.value();
  static constexpr std::string_view names[] = {"<file>"};
  if (auto ok = a.expect_positionals(names); !ok) return ok;
  static constexpr std::string_view needed[] = {commands::file_open, commands::inspect_document};
  if (auto ok = require_commands("info", needed); !ok) return ok;
  auto password = password_option(a);
  if (!password) return Err{std::move(password).error()};
  auto session = open(a.positionals[0], *password);
  if (!session) return Err{std::move(session).error()};
  auto res = exec(*session.value(), commands::inspect_document, Json::object());
  if (!res) return Err{std::move(res).error()};
  const Json& doc = res.value();
  // With --json the answer is printed as the engine gave it; otherwise info_text falls back to the
  // path as given when the document has no title.
  write_stdout(a.has("json") ? pretty(doc) + "\n" : info_text(doc, a.positionals[0]));
  keep_until_exit(std::move(*session));
  return {};
}

// Two passes: the first finds the longest id, the second pads each id to that width. With ids of 4
// and 9 bytes, the shorter gets 5 spaces and then the 2 that separate the columns. Parameters go
// on a line of their own, indented by the width plus 4.
std::string commands_text(const std::vector<CommandInfo>& kept) {
  std::size_t width = 0;
  for (const CommandInfo& info : kept) width = std::max(width, info.id.size());
  std::string out;
  for (const CommandInfo& info : kept) {
    // A copy, because trailing ellipses are cut from it for display while the JSON listing keeps
    // the label whole.
    std::string label = info.label;
    while (label.ends_with("\u2026")) label.resize(label.size() - std::string_view("\u2026").size());
    out += info.id + std::string(width - info.id.size(), ' ') + "  " + label;
    if (!info.menu.empty()) {
      out += " (";
      for (std::size_t i = 0; i < info.menu.size(); ++i) out += (i ? " > " : "") + info.menu[i];
      out += ")";
    }
    if (info.shortcut) out += " [" + *info.shortcut + "]";
    out += "\n" + std::string(width + 4, ' ') + info.params + "\n";
  }
  return out;
}

namespace {

// The count after a listing, on standard error, apart from the listing by a blank line: where both
// streams end up in one place the last description and the count stay apart whatever the reader
// does with line ends.
std::string count_line(std::size_t n, std::string_view noun) {
  return (n > 0 ? "\n" : "") + count_text(n, noun) + "\n";
}

}  // namespace

// Lists the commands of a fresh session, so no workbook is opened. The filtering is done here,
// unlike in `functions`, where the search goes to the engine.
Outcome commands(std::span<const std::string> args) {
  static constexpr std::string_view values[] = {"search"};
  static constexpr std::string_view flags[] = {"json"};
  auto parsed = Args::parse(args, values, flags);
  if (!parsed) return Err{std::move(parsed).error()};
  const Args& a = parsed.value();
  std::optional<std::string> search = search_text(a);
  // Lowered once here; the id, label and menu levels are lowered as they are compared, so case is
  // ignored for ASCII letters.
  if (search) *search = ascii_lower(*search);
  Session session;
  std::vector<CommandInfo> kept;
  for (CommandInfo& info : session.commands()) {
    bool keep = !search;
    if (search) {
      // A match anywhere in the id, the label or a single menu level is enough. Levels are tested
      // one at a time, so a search containing the " > " of the printed path does not match across
      // two of them.
      keep = ascii_lower(info.id).find(*search) != std::string::npos ||
             ascii_lower(info.label).find(*search) != std::string::npos;
      for (const std::string& level : info.menu) {
        if (ascii_lower(level).find(*search) != std::string::npos) keep = true;
      }
    }
    // The move empties `info`, so it has to come after all the matching.
    if (keep) kept.push_back(std::move(info));
  }
  // The JSON form returns before the count is written, and a command without a shortcut still has
  // the member, as null.
  if (a.has("json")) {
    JsonArray rows;
    for (const CommandInfo& info : kept) {
      JsonArray menu(info.menu.begin(), info.menu.end());
      JsonObject row{{"id", Json(info.id)},
                     {"label", Json(info.label)},
                     {"menu", Json(std::move(menu))},
                     {"params", Json(info.params)},
                     {"shortcut", info.shortcut ? Json(*info.shortcut) : Json()}};
      // Each row also lists its parameters and the permissions it needs on a protected sheet.
      row.set("parameters", info.parameters);
      row.set("needs", Json(JsonArray(info.needs.begin(), info.needs.end())));
      rows.push_back(std::move(row));
    }
    write_stdout(pretty(Json(std::move(rows))) + "\n");
    return {};
  }
  write_stdout(commands_text(kept));
  write_stderr(count_line(kept.size(), "command"));
  return {};
}

// The search and the category are passed on as parameters, and just when given, so the engine
// decides what matches.
Outcome functions(std::span<const std::string> args) {
  static constexpr std::string_view values[] = {"search", "category"};
  static constexpr std::string_view flags[] = {"json"};
  auto parsed = Args::parse(args, values, flags);
  if (!parsed) return Err{std::move(parsed).error()};
  const Args& a = parsed.value();
  static constexpr std::string_view needed[] = {commands::functions};
  if (auto ok = require_commands("functions", needed); !ok) return ok;
  JsonObject params;
  if (auto s = search_text(a)) params.set("search", Json(*s));
  if (auto c = a.opt("category")) params.set("category", Json(*c));
  Session session;
  auto res = exec(session, commands::functions, Json(std::move(params)));
  if (!res) return Err{std::move(res).error()};
  if (a.has("json")) {
    write_stdout(pretty(res.value()) + "\n");
    return {};
  }
  // A category it did not know lists nothing and says so where the count goes.
  print_told(session);
  // Null when the answer is not an array; the count is then 0 and functions_text gives no lines.
  const JsonArray* list = res.value().as_array();
  write_stdout(functions_text(res.value()));
  write_stderr(count_line(list ? list->size() : 0, "function"));
  return {};
}

// Two lines for each function: its signature, or its name when it has no signature, then the
// indented category and description.
std::string functions_text(const Json& list) {
  std::string out;
  if (const JsonArray* rows = list.as_array()) {
    for (const Json& f : *rows) {
      out += text_or(f, "signature", text_or(f, "name", "?")) + "\n    " + text_or(f, "category", "") + ": " +
             text_or(f, "description", "") + "\n";
    }
  }
  return out;
}

}  // namespace quorvane::cli
