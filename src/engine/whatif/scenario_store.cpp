// The scenario store's text: writing the list, cutting and quoting it, and reading it back.
#include "engine/whatif/scenario_store.h"

#include <algorithm>
#include <utility>

#include "core/text.h"

namespace quorvane::whatif {
namespace {

// Turns a list of scenarios into the formula text of one defined name and back. Storing runs the
// list through compact JSON, then through quoted runs, and puts the result into a fresh name;
// loading strips the quoting and parses the JSON again. Reading is all or nothing: one record that
// does not fit rejects the whole list, and the loader then answers an empty one. The functions
// share no state beyond the field order, which both record forms follow.
constexpr std::size_t run_length = 250;

// Writes no comma, so the caller places the separators between the fields.
void put_string(std::string& out, std::string_view key, std::string_view value) {
  append_json_string(out, key);
  out.push_back(':');
  append_json_string(out, value);
}

// UTF-8 continuation bytes have the form 10xxxxxx, and each other byte begins a character. "é" is
// C3 A9: C3 counts, A9 does not, so it is one character.
bool lead_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The fields of a record, in their order.
enum Field : unsigned { Name, SheetField, Changing, Values, Comment, Fields };
// Indexed by Field. The same positions are the order of the array form and the bits of `seen`, so
// moving a field changes which stored arrays can be read.
constexpr std::string_view field_names[Fields] = {"name", "sheet", "changing", "values", "comment"};

// Reads the field's value into the record; false when it has the wrong JSON type.
bool read_field(JsonReader& r, Field f, Scenario& out) {
  // The one field that is not a string. Its type is looked at before parsing, so as_array() below
  // has an array to move from.
  if (f == Values) {
    auto next = r.peek();
    if (!next || *next != JsonReader::Next::Array) return false;
    auto v = r.read_value();
    if (!v) return false;
    out.values = std::move(*v->as_array());
    return true;
  }
  auto text = r.read_string("a string");
  if (!text) return false;
  // Values has returned above, so the last branch can only be Comment.
  std::string& into = f == Name ? out.name : f == SheetField ? out.sheet : f == Changing ? out.changing : out.comment;
  into.assign(*text);
  return true;
}

// Takes the keys in any order. A repeated key refuses the record, and the value of an unknown key
// is skipped.
std::optional<Scenario> read_object(JsonReader& r) {
  if (!r.begin_object("a scenario")) return std::nullopt;
  Scenario out;
  unsigned seen = 0;
  std::vector<std::string> others;  // keys outside the record, each allowed once too
  std::string_view key;
  for (;;) {
    auto more = r.next_key(key);
    if (!more) return std::nullopt;
    if (!*more) break;
    const auto* known = std::find(std::begin(field_names), std::end(field_names), key);
    if (known == std::end(field_names)) {
      if (std::find(others.begin(), others.end(), key) != others.end()) return std::nullopt;
      others.emplace_back(key);
      if (!r.skip()) return std::nullopt;
      continue;
    }
    const auto f = static_cast<Field>(known - std::begin(field_names));
    // One bit per field: name is bit 0, comment bit 4. A bit already set means the key came twice.
    if (seen & (1u << f)) return std::nullopt;
    seen |= 1u << f;
    if (!read_field(r, f, out)) return std::nullopt;
  }
  // Bits 0 to 3, that is 15. The comment is left out, so a record without one reads with an empty
  // comment.
  const unsigned required = (1u << Name) | (1u << SheetField) | (1u << Changing) | (1u << Values);
  if ((seen & required) != required) return std::nullopt;
  return out;
}

// [name, sheet, changing, values] or the same with the comment after.
std::optional<Scenario> read_fields(JsonReader& r) {
  if (!r.begin_array("a scenario")) return std::nullopt;
  Scenario out;
  unsigned f = 0;
  for (;;) {
    auto more = r.next_element();
    if (!more) return std::nullopt;
    if (!*more) break;
    // The count is tested before the cast, so a sixth element is refused and never becomes a Field
    // out of range.
    if (f == Fields || !read_field(r, static_cast<Field>(f), out)) return std::nullopt;
    ++f;
  }
  // Comment is 4, so four elements are enough and three are refused.
  if (f < Comment) return std::nullopt;
  return out;
}

}  // namespace

std::string scenarios_json(std::span<const Scenario> list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Scenario& sc = list[i];
    if (i) out.push_back(',');
    out.push_back('{');
    put_string(out, "name", sc.name);
    out.push_back(',');
    put_string(out, "sheet", sc.sheet);
    out.push_back(',');
    put_string(out, "changing", sc.changing);
    out += ",\"values\":";
    // Values nest no deeper than the reader allows (checked where they come in), so writing
    // them recursively is bounded.
    out += Json(sc.values).dump();
    out.push_back(',');
    put_string(out, "comment", sc.comment);
    out.push_back('}');
  }
  out.push_back(']');
  return out;
}

// 600 ASCII characters without quotes become three literals of 250, 250 and 100 characters. Empty
// text gives an empty formula.
std::string quoted_runs(std::string_view json) {
  std::string out;
  out.reserve(json.size() + json.size() / 8 + 8);
  std::size_t i = 0;
  while (i < json.size()) {
    if (!out.empty()) out.push_back('&');
    out.push_back('"');
    std::size_t chars = 0;
    for (; i < json.size(); ++i) {
      // Only lead bytes are counted, so a run never ends inside a character. The 251st one breaks
      // before `i` moves on, and the next run starts with it.
      if (lead_byte(json[i]) && chars++ == run_length) break;
      // Doubling comes after counting, so a run full of quotes can hold 500 characters between its
      // outer quotes.
      if (json[i] == '"') out.push_back('"');
      out.push_back(json[i]);
    }
    out.push_back('"');
  }
  return out;
}

// `"a""b"&"c"` gives `a"bc`: the doubled quote becomes one, and the "&" falls outside the
// literals.
std::string unquoted(std::string_view formula) {
  std::string out;
  out.reserve(formula.size());
  bool inside = false;
  for (std::size_t i = 0; i < formula.size(); ++i) {
    const char c = formula[i];
    if (!inside) {
      inside = c == '"';
    } else if (c != '"') {
      out.push_back(c);
    } else if (i + 1 < formula.size() && formula[i + 1] == '"') {
      out.push_back('"');
      ++i;
    } else {
      inside = false;  // the next character is read outside
    }
  }
  return out;
}

std::optional<std::vector<Scenario>> read_scenarios(std::string_view json) {
  JsonReader r(json);
  if (!r.begin_array("a list of scenarios")) return std::nullopt;
  std::vector<Scenario> out;
  for (;;) {
    auto more = r.next_element();
    if (!more) return std::nullopt;
    if (!*more) break;
    auto next = r.peek();
    if (!next) return std::nullopt;
    // Stays empty for an element that is neither an object nor an array, which refuses the list.
    std::optional<Scenario> sc;
    if (*next == JsonReader::Next::Object) {
      sc = read_object(r);
    } else if (*next == JsonReader::Next::Array) {
      sc = read_fields(r);
    }
    if (!sc) return std::nullopt;
    out.push_back(std::move(*sc));
  }
  if (!r.finish()) return std::nullopt;
  return out;
}

// [[1]] passes at depth 2 and fails at depth 1: the outer array stands at 1, the inner one at 2,
// and the number adds no level.
bool nests_within(const Json& value, std::size_t depth) {
  // Each entry is a container and the depth it stands at.
  std::vector<std::pair<const Json*, std::size_t>> open;
  auto enter = [&](const Json& v, std::size_t at) {
    if (!v.is_array() && !v.is_object()) return true;
    if (at > depth) return false;
    open.emplace_back(&v, at);
    return true;
  };
  if (!enter(value, 1)) return false;
  while (!open.empty()) {
    // The entry is copied out before the pop, because entering its children may reallocate the
    // stack.
    const auto [v, at] = open.back();
    open.pop_back();
    if (const JsonArray* a = v->as_array()) {
      for (const Json& e : *a)
        if (!enter(e, at + 1)) return false;
    } else {
      for (const auto& [k, e] : *v->as_object())
        if (!enter(e, at + 1)) return false;
    }
  }
  return true;
}

void store_scenarios(Workbook& wb, std::span<const Scenario> list) {
  // Names scoped to a sheet stay, even when their text matches.
  std::erase_if(wb.names, [](const DefinedName& n) { return !n.scope && iequals_ascii(n.name, scenario_name); });
  if (list.empty()) return;
  wb.names.push_back(DefinedName{std::string(scenario_name), std::nullopt, quoted_runs(scenarios_json(list)),
                                 std::string(scenario_comment), true});
}

std::vector<Scenario> load_scenarios(const std::vector<DefinedName>& names) {
  for (const DefinedName& n : names) {
    if (n.scope || !iequals_ascii(n.name, scenario_name)) continue;
    const std::string json = unquoted(n.formula);
    auto list = read_scenarios(json);
    // The first match decides: when its text does not read, later matches are not tried.
    return list ? std::move(*list) : std::vector<Scenario>{};
  }
  return {};
}

}  // namespace quorvane::whatif
