// The line forms of run steps: comments, JSON objects and "id=json" lines.
#include "cli/run.h"

#include "cli/text.h"
#include "json/json_reader.h"

namespace quorvane::cli {

namespace {

// Text made up of white space alone gives an empty view. The result points into `s` and must not
// outlive it.
std::string_view trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(ascii_white);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(ascii_white);
  return s.substr(b, e - b + 1);
}

}  // namespace

// An opening brace selects the JSON object form; any other line is an id with optional parameters
// after it.
Result<std::optional<Step>, std::string> parse_command(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.starts_with('#') || line.starts_with("//")) return std::optional<Step>{};
  Step step;
  if (line.starts_with('{')) {
    auto parsed = parse_json(line);
    if (!parsed) return Err{"bad JSON: " + parsed.error().text()};
    const Json& obj = parsed.value();
    const Json* id = obj.get("command");
    // `command` wins when both members are present.
    if (!id) id = obj.get("id");
    if (!id || !id->is_string()) return Err{std::string("JSON command needs a `command` field")};
    step.id = *id->as_string();
    const Json* params = obj.get("params");
    step.params = params ? *params : Json::object();
    return std::optional<Step>(std::move(step));
  }
  // The id ends at the first "=", space or tab, so `x={"a":1}` and `x {"a":1}` give the same step.
  // Without a separator the whole line is the id and the parameters are an empty object.
  std::size_t sep = line.find_first_of("= \t");
  step.id = std::string(line.substr(0, sep));
  std::string_view rest = sep == std::string_view::npos ? std::string_view{} : trim(line.substr(sep + 1));
  if (rest.empty()) {
    step.params = Json::object();
  } else {
    auto parsed = parse_json(rest);
    if (!parsed) return Err{step.id + ": bad JSON params: " + parsed.error().text()};
    step.params = std::move(parsed).value();
  }
  return std::optional<Step>(std::move(step));
}

}  // namespace quorvane::cli
