// The tools that run more than one call or check their arguments themselves: format_range,
// sort_range, filter, save_workbook and screenshot.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"
#include "mcp/command_names.h"
#include "mcp/tools.h"

namespace quorvane::mcp {
namespace {

constexpr std::string_view no_ui_text =
    "no UI in headless mode: start the app with `quorvane --control 7979` and run the MCP server with "
    "`quorvane-cli mcp --connect 7979`";

// One command waiting to be run. format_range collects all its steps before it runs the first, so
// that a bad argument is reported while the workbook is still unchanged.
struct Step {
  std::string_view command;
  Json params;
};

// Builds the parameters of a command that takes a range and one more value: "A1:C1", "on" and true
// give {"range":"A1:C1","on":true}.
Json with_range(const std::string& range, std::string_view key, Json value) {
  return JsonObject{{"range", range}, {std::string(key), std::move(value)}};
}

// Gives text such as ["home.bold", "home.italic"] for an error message, or [] for an empty list.
// The ids are quoted but not escaped, which is enough for the plain constants passed in.
std::string id_list(const std::vector<std::string_view>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ", ";
    out += "\"" + std::string(ids[i]) + "\"";
  }
  return out + "]";
}

// Splits at Unicode white space.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  // Holds the byte offset at which the current word began, or npos between words. For " B  desc"
  // it is set at 1, cleared at 2 and set again at 4. The resulting views point into `s`, so that
  // text must outlive them.
  std::size_t start = std::string_view::npos;
  CodePoints cps(s);
  for (auto it = cps.begin(); it != cps.end(); ++it) {
    if (is_white_space(*it)) {
      if (start != std::string_view::npos) out.push_back(s.substr(start, it.offset() - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = it.offset();
    }
  }
  // A word that runs to the end of the text has no white space after it to close it, so it is
  // added here.
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

}  // namespace

// Works in two passes: the first turns the arguments into steps, the second runs them in that
// order. Every return before the second pass leaves the workbook untouched.
Result<Json, std::string> format_range(Backend& backend, const Json& a) {
  auto range_arg = req_str(a, "range");
  if (!range_arg) return Err{range_arg.error()};
  const std::string& range = *range_arg;
  std::vector<Step> steps;
  // A property that is missing or not a boolean adds no step and gives no error. False does add
  // one, because it switches the format off.
  auto flag = [&](std::string_view key, std::string_view command) {
    if (const Json* v = a.get(key); v && v->is_bool()) steps.push_back({command, with_range(range, "on", *v)});
  };
  auto text = [&](std::string_view key, std::string_view command, std::string_view param) {
    if (const Json* v = a.get(key); v && v->is_string()) steps.push_back({command, with_range(range, param, *v)});
  };
  flag("bold", commands::bold);
  flag("italic", commands::italic);
  flag("underline", commands::underline);
  text("fontName", commands::font_name, "name");
  if (const Json* v = a.get("fontSize"); v && v->is_number()) {
    steps.push_back({commands::font_size, with_range(range, "size", Json(*v->as_f64()))});
  }
  text("fontColor", commands::font_color, "color");
  text("fillColor", commands::fill_color, "color");
  text("numberFormat", commands::number_format, "format");
  // Each value selects a command instead of a parameter. An unknown word is an error, unlike a
  // value of the wrong type, which is skipped.
  if (const Json* v = a.get("horizontalAlign"); v && v->is_string()) {
    const std::string& align = *v->as_string();
    std::string_view command;
    if (align == "left") command = commands::align_left;
    else if (align == "center") command = commands::align_center;
    else if (align == "right") command = commands::align_right;
    else if (align == "justify") command = commands::justify;
    else return Err{"horizontalAlign `" + align + "` must be left, center, right or justify"};
    steps.push_back({command, JsonObject{{"range", range}}});
  }
  flag("wrapText", commands::wrap_text);
  // Null counts as not given. Any other value that is neither a string nor an object is an error.
  if (const Json* v = a.get("borders"); v && !v->is_null()) {
    if (v->is_string()) {
      steps.push_back({commands::borders, with_range(range, "preset", *v)});
    } else if (v->is_object()) {
      // The arguments are const, so the object is copied before the range is added to it. Its
      // other keys go to the command as they are.
      Json params = *v;
      params.as_object()->set("range", range);
      steps.push_back({commands::borders, std::move(params)});
    } else {
      return Err{std::string("`borders` must be a preset name or {preset, style?, color?}")};
    }
  }
  if (steps.empty()) {
    return Err{std::string(
        "nothing to apply: give at least one of bold, italic, underline, fontName, fontSize, fontColor, fillColor, "
        "numberFormat, horizontalAlign, wrapText, borders")};
  }
  std::vector<std::string_view> applied;
  // Stops at the first failure and does not undo the steps before it, so the message lists what
  // has already been applied. If bold succeeds and the font name fails, it starts with
  // home.fontName and ends with ["home.bold"].
  for (Step& step : steps) {
    auto done = exec(backend, step.command, std::move(step.params));
    if (!done) {
      return Err{std::string(step.command) + ": " + done.error() + " (applied before the failure: " +
                 id_list(applied) + ")"};
    }
    applied.push_back(step.command);
  }
  JsonArray ids;
  for (auto id : applied) ids.emplace_back(id);
  JsonObject out{{"range", range}, {"applied", std::move(ids)}};
  return Json(std::move(out));
}

// Brings every key to the form {column, order} before the command runs, so one malformed key stops
// the sort before anything moves.
Result<Json, std::string> sort_range(Backend& backend, const Json& a) {
  const Json* keys = a.get("keys");
  if (!keys || !keys->is_array()) return Err{std::string("`keys` must be an array")};
  if (keys->as_array()->empty()) return Err{std::string("`keys` needs at least one sort level")};
  JsonArray levels;
  for (const Json& k : *keys->as_array()) {
    if (const std::string* s = k.as_string()) {
      // "B desc" gives column B in descending order, and "B" alone gives ascending. Any second
      // word other than desc or descending, in upper or lower case, also means ascending, and
      // further words are ignored.
      auto w = words(*s);
      std::string_view order = "asc";
      if (w.size() > 1) {
        const std::string second = ascii_lower(w[1]);
        if (second == "desc" || second == "descending") order = "desc";
      }
      levels.push_back(JsonObject{{"column", w.empty() ? std::string_view() : w[0]}, {"order", order}});
    } else if (k.is_object()) {
      Json level = k;
      // Fills in the order only when the key is absent, so one given by the caller is kept.
      if (!level.as_object()->contains("order")) level.as_object()->set("order", "asc");
      levels.push_back(std::move(level));
    } else {
      return Err{std::string("each sort key is a column letter or {column, order}")};
    }
  }
  // `keys` is left out of the pick because the rewritten levels take its place.
  Json params = pick(a, {"range", "header"});
  params.as_object()->set("keys", std::move(levels));
  return exec(backend, commands::sort, std::move(params));
}

// The range has to be selected first, since filter_by is sent none and works from the selection.
// If selecting fails, nothing is filtered. The new selection remains afterwards, even when the
// filter itself fails.
Result<Json, std::string> filter(Backend& backend, const Json& a) {
  if (const Json* range = a.get("range"); range && range->is_string()) {
    auto selected = exec(backend, commands::select, JsonObject{{"range", *range}});
    if (!selected) return Err{selected.error()};
  }
  return exec(backend, commands::filter_by, pick(a, {"column", "values", "custom", "top", "blanks", "clear"}));
}

Result<Json, std::string> save_workbook(Backend& backend, const Json& a) {
  if (const Json* path = a.get("path"); path && path->is_string()) {
    return exec(backend, commands::file_save, pick(a, {"path"}));
  }
  // Without a path string, the workbook is asked for its own file first. Only if it has one is the
  // save run with empty parameters; otherwise the caller is told to pass a path.
  auto doc = backend.call(commands::inspect_document, Json::object());
  if (!doc) return Err{doc.error()};
  if (const Json* path = doc->get("path"); path && !path->is_null()) {
    return exec(backend, commands::file_save, Json::object());  // the document's own file
  }
  return Err{std::string(R"~(this workbook has never been saved: pass `path` (e.g. "/tmp/book.xlsx"))~")};
}

// The window is checked before the arguments, so in headless mode the caller learns that the tool
// cannot work at all instead of being asked for a path first.
Result<Json, std::string> screenshot(Backend& backend, const Json& a) {
  if (!backend.has_ui()) return Err{std::string(no_ui_text)};
  auto path = req_str(a, "path");
  if (!path) return Err{path.error()};
  return backend.call("ui.screenshot", JsonObject{{"path", *path}});
}

}  // namespace quorvane::mcp
