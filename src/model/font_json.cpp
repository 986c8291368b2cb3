// Reading and writing fonts and fills as JSON.
#include "model/font_json.h"

#include <cmath>

#include "model/color_json.h"

namespace quorvane {

// The argument only picks the overload. Each table must keep its enum's order, since to_json below
// indexes it by the enum's value.
std::span<const std::string_view> json_variant_names(Underline) { return underline_names; }
std::span<const std::string_view> json_variant_names(VertAlign) { return vert_align_names; }
std::span<const std::string_view> json_variant_names(PatternType) { return pattern_type_names; }

// `kept` has no JSON field, so `out` keeps the markup it came with; the eight others are read
// straight into it.
JsonStatus read_json(JsonReader& r, Font& out) {
  return read_record(r, "Font", json::required("name", out.name), json::required("size", out.size),
                     json::required("bold", out.bold), json::required("italic", out.italic),
                     json::required("underline", out.underline), json::required("strike", out.strike),
                     json::required("color", out.color), json::required("vert", out.vert));
}

// A fill's fields have no outside references, so they are read into a plain FillFields first.
JsonStatus read_json(JsonReader& r, Fill& out) {
  FillFields f;
  const JsonStatus st =
      read_record(r, "Fill", json::required("pattern", f.pattern), json::required("fg", f.fg), json::required("bg", f.bg));
  // Assigned whatever the status, so a failed read also replaces the caller's fill. The new fill
  // holds no file element, even if the old one did.
  out = Fill(f.pattern, f.fg, f.bg);
  return st;
}

void write_json(JsonWriter& w, const Font& f) {
  w.begin_object();
  w.field("name", f.name);
  w.field("size", f.size);  // 32-bit float text; null when not finite
  w.field("bold", f.bold);
  w.field("italic", f.italic);
  w.field("underline", f.underline);
  w.field("strike", f.strike);
  w.field("color", f.color);
  w.field("vert", f.vert);
  w.end_object();
}

// Only the three fields go out: a fill kept as a file's gradient is written as the pattern and
// colours it shows as.
void write_json(JsonWriter& w, const Fill& f) {
  w.begin_object();
  w.field("pattern", f.pattern());
  w.field("fg", f.fg());
  w.field("bg", f.bg());
  w.end_object();
}

// The kinds are looked up by value: Underline::Double is 2 and gives underline_names[2], "Double".
Json to_json(const Font& f) {
  return JsonObject{
      {"name", Json(f.name)},
      {"size", std::isfinite(f.size) ? Json(static_cast<double>(f.size)) : Json()},
      {"bold", Json(f.bold)},
      {"italic", Json(f.italic)},
      {"underline", Json(underline_names[static_cast<std::size_t>(f.underline)])},
      {"strike", Json(f.strike)},
      {"color", to_json(f.color)},
      {"vert", Json(vert_align_names[static_cast<std::size_t>(f.vert)])},
  };
}

Json to_json(const Fill& f) {
  return JsonObject{
      {"pattern", Json(pattern_type_names[static_cast<std::size_t>(f.pattern())])},
      {"fg", to_json(f.fg())},
      {"bg", to_json(f.bg())},
  };
}

}  // namespace quorvane
