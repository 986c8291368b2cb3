// The hidden-name store: reading and writing the quoted JSON literal of one defined name.
#include "engine/names/stash.h"

#include <algorithm>
#include <string>
#include <utility>

namespace quorvane {
namespace {

// The text between the outer quotes with each pair of quotes read as one, left to right.
std::string unquote(std::string_view literal) {
  std::string out;
  out.reserve(literal.size());
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    out.push_back(literal[i]);
    // The first quote of a pair was just copied, so its twin is skipped. The bound on `i + 2`
    // keeps the closing quote from counting as a twin: `"a""b"` gives a"b.
    if (literal[i] == '"' && i + 2 < literal.size() && literal[i + 1] == '"') ++i;
  }
  return out;
}

}  // namespace

Json stash_get(const Workbook& wb, std::string_view key) {
  const auto at = std::find_if(wb.names.begin(), wb.names.end(), [&](const DefinedName& n) { return n.name == key; });
  if (at == wb.names.end()) return Json::object();
  const std::string& formula = at->formula;
  // The length is tested first because a lone quote would otherwise pass as both the opening and
  // the closing one.
  if (formula.size() < 2 || formula.front() != '"' || formula.back() != '"') return Json::object();
  auto parsed = parse_json(unquote(formula));
  if (!parsed) return Json::object();
  return std::move(*parsed);
}

void stash_set(Workbook& wb, std::string_view key, const Json& value) {
  const std::string json = value.dump();
  std::string formula;
  formula.reserve(json.size() + json.size() / 8 + 2);
  formula.push_back('"');
  for (const char c : json) {
    if (c == '"') formula.push_back('"');
    formula.push_back(c);
  }
  formula.push_back('"');
  // All matches go before the new name is appended: stash_get takes the first match, so an older
  // name left in place would hide the new value.
  std::erase_if(wb.names, [&](const DefinedName& n) { return n.name == key; });
  wb.names.push_back(DefinedName{std::string(key), std::nullopt, std::move(formula), std::string(), true});
}

std::optional<JsonObject> stash_object_for_change(const Workbook& wb, std::string_view key) {
  Json held = stash_get(wb, key);
  // An absent or unreadable store already comes back from stash_get as an empty object, so this
  // case is for a stored JSON null.
  if (held.is_null()) return JsonObject{};
  if (JsonObject* o = held.as_object()) return std::move(*o);
  return std::nullopt;
}

EngineError damaged_stash(std::string_view what, std::string_view key) {
  return EngineError::message("The workbook's " + std::string(what) + " can't be changed: its hidden name `" +
                              std::string(key) + "` holds JSON that is not an object.");
}

}  // namespace quorvane
