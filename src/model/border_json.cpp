// Reading and writing borders, alignment and protection flags as JSON.
#include "model/border_json.h"

#include "model/color_json.h"

namespace quorvane {

// Reads border lines, borders, alignment and protection flags from JSON, writes them to a stream,
// and builds them as Json values. The readers hand a struct's own fields to read_record, the
// writers emit the same keys in the same order, and to_json builds the same objects in memory, so
// a key that is added or renamed has to change in all three. The variant name functions ignore the
// value of their argument: its type alone picks the table.
std::span<const std::string_view> json_variant_names(BorderStyle) { return border_style_names; }
std::span<const std::string_view> json_variant_names(HAlign) { return h_align_names; }
std::span<const std::string_view> json_variant_names(VAlign) { return v_align_names; }

// The fields are listed in the order the writer emits them, style and then color. They are filled
// in place, so out is meaningful only when the status is good.
JsonStatus read_json(JsonReader& r, BorderLine& out) {
  return read_record(r, "BorderLine", json::required("style", out.style), json::required("color", out.color));
}

JsonStatus read_json(JsonReader& r, Borders& out) {
  return read_record(r, "Borders", json::required("left", out.left), json::required("right", out.right),
                     json::required("top", out.top), json::required("bottom", out.bottom),
                     json::required("diag_down", out.diag_down), json::required("diag_up", out.diag_up));
}

JsonStatus read_json(JsonReader& r, Alignment& out) {
  return read_record(r, "Alignment", json::required("h", out.h), json::required("v", out.v),
                     json::required("wrap", out.wrap), json::required("shrink", out.shrink),
                     json::required("indent", out.indent), json::required("rotation", out.rotation));
}

JsonStatus read_json(JsonReader& r, Protection& out) {
  return read_record(r, "Protection", json::required("locked", out.locked), json::required("hidden", out.hidden));
}

void write_json(JsonWriter& w, const BorderLine& b) {
  w.begin_object();
  w.field("style", b.style);
  w.field("color", b.color);
  w.end_object();
}

void write_json(JsonWriter& w, const Borders& b) {
  w.begin_object();
  w.field("left", b.left);
  w.field("right", b.right);
  w.field("top", b.top);
  w.field("bottom", b.bottom);
  w.field("diag_down", b.diag_down);
  w.field("diag_up", b.diag_up);
  w.end_object();
}

// The enums go to the writer as they are, while to_json looks up their names itself.
void write_json(JsonWriter& w, const Alignment& a) {
  w.begin_object();
  w.field("h", a.h);
  w.field("v", a.v);
  w.field("wrap", a.wrap);
  w.field("shrink", a.shrink);
  w.field("indent", a.indent);
  w.field("rotation", a.rotation);
  w.end_object();
}

void write_json(JsonWriter& w, const Protection& p) {
  w.begin_object();
  w.field("locked", p.locked);
  w.field("hidden", p.hidden);
  w.end_object();
}

Json to_json(const BorderLine& b) {
  // The enumerator's number is the index of its name: a style of value 2 gives
  // border_style_names[2]. The enum and the table must therefore keep the same order and length.
  return JsonObject{{"style", Json(border_style_names[static_cast<std::size_t>(b.style)])},
                    {"color", to_json(b.color)}};
}

Json to_json(const Borders& b) {
  return JsonObject{{"left", to_json(b.left)},           {"right", to_json(b.right)},
                    {"top", to_json(b.top)},             {"bottom", to_json(b.bottom)},
                    {"diag_down", to_json(b.diag_down)}, {"diag_up", to_json(b.diag_up)}};
}

Json to_json(const Alignment& a) {
  // Both names are found by enumerator number, as for line styles. Indent and rotation are
  // converted to unsigned and int, so the Json number does not depend on the width the struct
  // stores.
  return JsonObject{{"h", Json(h_align_names[static_cast<std::size_t>(a.h)])},
                    {"v", Json(v_align_names[static_cast<std::size_t>(a.v)])},
                    {"wrap", Json(a.wrap)},
                    {"shrink", Json(a.shrink)},
                    {"indent", Json(unsigned(a.indent))},
                    {"rotation", Json(int(a.rotation))}};
}

Json to_json(const Protection& p) { return JsonObject{{"locked", Json(p.locked)}, {"hidden", Json(p.hidden)}}; }

}  // namespace quorvane
