// Reading and writing colours and themes as JSON.
#include "model/color_json.h"

#include <array>
#include <cmath>
#include <string_view>

namespace quorvane {
namespace {

// The position of a name is the case number in the switch of read_json, so the two must change
// together.
constexpr std::array<std::string_view, 3> color_names = {"Auto", "Rgb", "Theme"};

constexpr std::string_view theme_tuple = "tuple variant Color::Theme";
constexpr std::string_view theme_tuple_len = "tuple variant Color::Theme with 2 elements";

// [index, tint]: exactly two integers, index 0..255 and tint -32768..32767.
JsonStatus read_theme_ref(JsonReader& r, Color::Theme& out) {
  if (auto st = r.begin_array(theme_tuple); !st) return st;
  for (std::size_t i = 0; i < 2; ++i) {
    auto more = r.next_element();
    if (!more) return Err{std::move(more).error()};
    // The index doubles as the number of elements found: [5] ends at i = 1 and is reported as
    // length 1.
    if (!*more) return Err{r.invalid_length(i, theme_tuple_len)};
    // The two elements have different integer types, and each goes to the overload for its own
    // type, which is why one loop can hold both to their ranges.
    auto st = i == 0 ? read_json(r, out.index) : read_json(r, out.tint);
    if (!st) return st;
  }
  return r.end_array();
}

// Exactly twelve colours; fewer is a length error, more is trailing characters.
JsonStatus read_theme_colors(JsonReader& r, std::array<std::uint32_t, 12>& out) {
  constexpr std::string_view expected = "an array of length 12";
  if (auto st = r.begin_array(expected); !st) return st;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto more = r.next_element();
    if (!more) return Err{std::move(more).error()};
    if (!*more) return Err{r.invalid_length(i, expected)};
    if (auto st = read_json(r, out[i]); !st) return st;
  }
  return r.end_array();
}

// JSON has no notation for NaN or infinity, so a width that is not finite becomes null.
Json width_json(float w) { return std::isfinite(w) ? Json(static_cast<double>(w)) : Json(); }

}  // namespace

JsonStatus read_json(JsonReader& r, Color& out) {
  // `out` is assigned even when reading the content fails, so its value means something only after
  // a successful status.
  return read_variant(r, color_names, [&](std::size_t i, VariantForm form) -> JsonStatus {
    switch (i) {
      case 0:
        out = Color::auto_();
        return read_unit(r, form);
      case 1: {
        std::uint32_t v = 0;
        auto st = read_content(r, form, v);
        out = Color::rgb(v);
        return st;
      }
      default: {
        // A bare "Theme" string has no content to follow. It is refused before read_theme_ref
        // runs, which would otherwise look for the array in whatever comes next in the input.
        if (form == VariantForm::Bare) return Err{r.error("invalid type: unit variant, expected tuple variant")};
        Color::Theme t;
        auto st = read_theme_ref(r, t);
        out = Color(t);
        return st;
      }
    }
  });
}

JsonStatus read_json(JsonReader& r, Theme& out) {
  // All four fields are required. The colours go through read_theme_colors because the array has a
  // fixed length that must be matched exactly.
  return read_record(r, "Theme", json::required("name", out.name), json::required("colors", out.colors, read_theme_colors),
                     json::required("major_font", out.major_font), json::required("minor_font", out.minor_font));
}

// The number is the whole stored value, top byte included, in decimal: 0xFF8000 is written as
// 16744448. Whatever is neither Rgb nor Theme is Auto, the last alternative left.
void write_json(JsonWriter& w, const Color& c) {
  if (const auto* rgb = std::get_if<Color::Rgb>(&c.variant())) {
    w.begin_object();
    w.field("Rgb", rgb->value);
    w.end_object();
  } else if (const auto* t = std::get_if<Color::Theme>(&c.variant())) {
    w.begin_object();
    w.key("Theme");
    w.begin_array();
    w.write(t->index);
    w.write(t->tint);
    w.end_array();
    w.end_object();
  } else {
    w.string("Auto");
  }
}

// The output is written as it goes, so the order of these calls is the order of the fields in the
// file, and the array has to open directly after its key.
void write_json(JsonWriter& w, const Theme& t) {
  w.begin_object();
  w.field("name", t.name);
  w.key("colors");
  w.begin_array();
  for (auto c : t.colors) w.write(c);
  w.end_array();
  w.field("major_font", t.major_font);
  w.field("minor_font", t.minor_font);
  w.end_object();
}

// The width goes to the writer as a float, without the finiteness test that the to_json form makes
// through width_json.
void write_json(JsonWriter& w, const std::pair<Color, float>& c) {
  w.begin_array();
  w.write(c.first);
  w.write(c.second);
  w.end_array();
}

Json to_json(const Color& c) {
  if (const auto* rgb = std::get_if<Color::Rgb>(&c.variant())) return JsonObject{{"Rgb", Json(rgb->value)}};
  // The index and tint are widened from their small integer types so that both become plain
  // numbers: index 4 with tint -250 gives {"Theme": [4, -250]}.
  if (const auto* t = std::get_if<Color::Theme>(&c.variant()))
    return JsonObject{{"Theme", JsonArray{Json(unsigned(t->index)), Json(int(t->tint))}}};
  return Json("Auto");
}

Json to_json(const std::optional<Color>& c) { return c ? to_json(*c) : Json(); }

Json to_json(const Theme& t) {
  JsonArray colors;
  for (auto c : t.colors) colors.emplace_back(c);
  return JsonObject{{"name", Json(t.name)},
                    {"colors", Json(std::move(colors))},
                    {"major_font", Json(t.major_font)},
                    {"minor_font", Json(t.minor_font)}};
}

// Null can appear at two levels: an absent pair is null as a whole, while a present pair with an
// infinite width is [colour, null].
Json to_json(const std::optional<std::pair<Color, float>>& c) {
  if (!c) return Json();
  return JsonArray{to_json(c->first), width_json(c->second)};
}

}  // namespace quorvane
