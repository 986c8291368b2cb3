// JSON form of floating pictures and shapes.
#include "model/features/picture.h"

#include <algorithm>
#include <tuple>

#include "model/base64_json.h"
#include "model/features/feature_json.h"

namespace quorvane {
namespace {

using feature_json::table_of;

constexpr std::string_view shape_kind_names[] = {"Rectangle", "RoundedRectangle", "Ellipse", "Triangle", "Line",
                                                 "Arrow",     "TextBox",          "Icon",    "Ink"};
constexpr std::string_view align_names[] = {"Left", "Center", "Right"};
constexpr std::string_view text_anchor_names[] = {"Top", "Middle", "Bottom"};

auto fields(ShapeFormat& f) {
  using feature_json::ReadF32;
  return std::tuple{json::defaulted("no_line", f.no_line),
                    json::defaulted("font_size", f.font_size, json::ReadOptional<ReadF32>{}),
                    json::defaulted("bold", f.bold),
                    json::defaulted("italic", f.italic),
                    json::defaulted("font", f.font, json::ReadOptional<json::ReadDefault>{}),
                    json::defaulted("text_color", f.text_color, json::ReadOptional<json::ReadDefault>{}),
                    json::defaulted("text_outline", f.text_outline,
                                    json::ReadOptional<feature_json::ReadColorWidth>{}),
                    json::defaulted("align", f.align, json::ReadOptional<json::ReadDefault>{}),
                    json::defaulted("anchor", f.anchor, json::ReadOptional<json::ReadDefault>{})};
}

auto fields(Shape& s) {
  return std::tuple{json::required("id", s.id),     json::required("kind", s.kind), json::required("anchor", s.anchor),
                    json::required("fill", s.fill), json::required("line", s.line), json::required("text", s.text),
                    json::defaulted("format", s.format)};
}

}  // namespace

std::span<const std::string_view> json_variant_names(ShapeKind) { return shape_kind_names; }
std::span<const std::string_view> json_variant_names(ShapeTextAlign) { return align_names; }
std::span<const std::string_view> json_variant_names(ShapeTextAnchor) { return text_anchor_names; }
std::string_view label(ShapeKind k) { return shape_kind_names[static_cast<std::size_t>(k)]; }

ImageBytes make_image_bytes(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

std::span<const std::uint8_t> Image::bytes() const {
  if (!data) return {};
  return *data;
}

bool Image::operator==(const Image& other) const {
  const auto a = bytes();
  const auto b = other.bytes();
  return id == other.id && anchor == other.anchor && std::equal(a.begin(), a.end(), b.begin(), b.end()) &&
         mime == other.mime && alt == other.alt;
}

bool Shape::same_element(const Shape& other) const {
  Shape a = *this;
  a.id = other.id;
  a.anchor = other.anchor;
  return a == other;
}

JsonStatus read_json(JsonReader& r, Image& out) {
  Image img;
  std::vector<std::uint8_t> bytes;
  auto st = read_record(r, "Image", json::required("id", img.id), json::required("anchor", img.anchor),
                        json::required("data", bytes, b64::deserialize), json::required("mime", img.mime),
                        json::required("alt", img.alt));
  if (!st) return st;
  img.data = make_image_bytes(std::move(bytes));
  out = std::move(img);
  return {};
}

void write_json(JsonWriter& w, const Image& i) {
  w.begin_object();
  w.field("id", i.id);
  w.field("anchor", i.anchor);
  w.key("data");
  b64::serialize(w, i.bytes());
  w.field("mime", i.mime);
  w.field("alt", i.alt);
  w.end_object();
}

Json to_json(const Image& i) {
  return Json(JsonObject{{"id", Json(i.id)},
                         {"anchor", to_json(i.anchor)},
                         {"data", b64::to_json(i.bytes())},
                         {"mime", Json(i.mime)},
                         {"alt", Json(i.alt)}});
}

JsonStatus read_json(JsonReader& r, ShapeFormat& out) {
  return feature_json::read_whole(r, "ShapeFormat", out, [](ShapeFormat& f) { return fields(f); });
}

void write_json(JsonWriter& w, const ShapeFormat& f) { feature_json::write_fields(w, fields(table_of(f))); }

Json to_json(const ShapeFormat& f) { return feature_json::value_fields(fields(table_of(f))); }

JsonStatus read_json(JsonReader& r, Shape& out) {
  return feature_json::read_whole(r, "Shape", out, [](Shape& s) { return fields(s); });
}

void write_json(JsonWriter& w, const Shape& s) { feature_json::write_fields(w, fields(table_of(s))); }

Json to_json(const Shape& s) { return feature_json::value_fields(fields(table_of(s))); }

}  // namespace quorvane
