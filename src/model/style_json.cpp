// Reading and writing styles and style tables as JSON.
#include "model/style_json.h"

#include "model/border_json.h"
#include "model/color_json.h"
#include "model/font_json.h"

namespace quorvane {

// Only the code text is in the JSON, so a format made by NumFmt::builtin comes back with file_id 0
// and compares unequal to the one written.
JsonStatus read_json(JsonReader& r, NumFmt& out) {
  auto text = r.read_string("a string");
  if (!text) return Err{std::move(text).error()};
  out = NumFmt(*text);
  return {};
}

// All six fields are required, so a partial style has to be laid over a complete one before it
// comes here.
JsonStatus read_json(JsonReader& r, Style& out) {
  return read_record(r, "Style", json::required("font", out.font), json::required("fill", out.fill),
                     json::required("borders", out.borders), json::required("align", out.align),
                     json::required("num_fmt", out.num_fmt), json::required("protection", out.protection));
}

// Written by hand rather than with read_record for the singular in "with 1 element".
JsonStatus read_json(JsonReader& r, StyleTable& out) {
  std::vector<Style> styles;
  bool seen = false;
  // True means the object form {"styles": [...]}, false the array form [[...]], whose single
  // element is the list.
  auto form = detail::begin_record(r, "StyleTable");
  if (!form) return Err{std::move(form).error()};
  if (*form) {
    std::string_view key;
    for (;;) {
      auto more = r.next_key(key);
      if (!more) return Err{std::move(more).error()};
      if (!*more) break;
      if (key != "styles") {
        // Unknown keys are passed over with their values.
        if (auto st = r.skip(); !st) return st;
        continue;
      }
      // A second "styles" is refused before its value is read, so it can't add to or replace the
      // first list.
      if (seen) return Err{r.duplicate_field(key)};
      seen = true;
      if (auto st = read_json(r, styles); !st) return st;
    }
    if (!seen) return Err{r.missing_field("styles")};
  } else {
    auto more = r.next_element();
    if (!more) return Err{std::move(more).error()};
    if (!*more) return Err{r.invalid_length(0, "struct StyleTable with 1 element")};
    if (auto st = read_json(r, styles); !st) return st;
    if (auto st = r.end_array(); !st) return st;
  }
  // `out` is set only here, so a failed read leaves the caller's table as it was. The list goes in
  // as read, equal styles included, because an id is a position: dropping a twin at 3 would turn
  // id 4 into 3.
  out = StyleTable::from_list(std::move(styles));
  return {};
}

void write_json(JsonWriter& w, const NumFmt& f) { w.string(f.text()); }

void write_json(JsonWriter& w, const Style& s) {
  w.begin_object();
  w.field("font", s.font);
  w.field("fill", s.fill);
  w.field("borders", s.borders);
  w.field("align", s.align);
  w.field("num_fmt", s.num_fmt);
  w.field("protection", s.protection);
  w.end_object();
}

// The index is not written: its keys are drawn afresh for each index, and it can be rebuilt from
// the list.
void write_json(JsonWriter& w, const StyleTable& t) {
  w.begin_object();
  w.field("styles", t.styles());
  w.end_object();
}

// A pair becomes a two-element array, name first, the same shape the to_json of the named styles
// builds.
void write_json(JsonWriter& w, const NamedStyle& s) {
  w.begin_array();
  w.string(s.first);
  w.write(s.second);
  w.end_array();
}

Json to_json(const Style& s) {
  return JsonObject{{"font", to_json(s.font)},       {"fill", to_json(s.fill)},
                    {"borders", to_json(s.borders)}, {"align", to_json(s.align)},
                    {"num_fmt", Json(s.num_fmt.text())}, {"protection", to_json(s.protection)}};
}

Json to_json(const StyleTable& t) {
  JsonArray styles;
  styles.reserve(t.size());
  for (const auto& s : t.styles()) styles.push_back(to_json(s));
  return JsonObject{{"styles", Json(std::move(styles))}};
}

Json to_json(const std::vector<NamedStyle>& styles) {
  JsonArray out;
  out.reserve(styles.size());
  for (const auto& [name, style] : styles) out.emplace_back(JsonArray{Json(name), to_json(style)});
  return out;
}

// Goes through text so that a value in memory meets the same reader, and the same errors, as a
// style in a file.
Result<Style, JsonError> style_from_json(const Json& v) {
  const std::string text = v.dump();
  JsonReader r(text);
  Style s;
  if (auto st = read_json(r, s); !st) return Err{std::move(st).error()};
  if (auto st = r.finish(); !st) return Err{std::move(st).error()};
  return s;
}

}  // namespace quorvane
