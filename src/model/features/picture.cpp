// JSON form of floating pictures and shapes.
#include "model/features/picture.h"

#include <algorithm>
#include <tuple>

#include "model/base64_json.h"
#include "model/features/feature_json.h"

namespace quorvane {
namespace {

using feature_json::OmitEmpty;
using feature_json::table_of;

// Converts floating pictures, shapes, crops and text formats to and from JSON, and defines how
// pictures hold and compare their bytes. Crops, formats and shapes go wholly through field tables
// that serve reading and both written forms. A picture is handled partly by hand, because its
// bytes travel as base64 and sit behind a shared pointer to const data, so they are decoded into a
// vector first and wrapped once the whole record has been read. The name tables are indexed by
// enumerator value and must keep the order of their enums.
constexpr std::string_view shape_kind_names[] = {"Rectangle", "RoundedRectangle", "Ellipse", "Triangle", "Line",
                                                 "Arrow",     "TextBox",          "Icon",    "Ink"};
constexpr std::string_view align_names[] = {"Left", "Center", "Right"};
constexpr std::string_view text_anchor_names[] = {"Top", "Middle", "Bottom"};

// No field is wrapped in OmitEmpty, so all nine keys are written even when unset, although none
// has to be present on reading. font_size goes through ReadF32, which refuses a number such as
// 1e39 instead of letting it become an infinity.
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

// format may be missing on reading but is always written, whereas name, hidden and stack are left
// out when empty, false or 0. kept has no key, so the element as read does not travel through
// JSON.
auto fields(Shape& s) {
  return std::tuple{json::required("id", s.id),     json::required("kind", s.kind), json::required("anchor", s.anchor),
                    json::required("fill", s.fill), json::required("line", s.line), json::required("text", s.text),
                    json::defaulted("format", s.format),
                    json::defaulted("name", s.name, OmitEmpty<>{}),
                    json::defaulted("hidden", s.hidden, OmitEmpty<>{}),
                    json::defaulted("stack", s.stack, OmitEmpty<>{})};
}

auto fields(Crop& c) {
  return std::tuple{json::required("left", c.left), json::required("top", c.top), json::required("right", c.right),
                    json::required("bottom", c.bottom)};
}

// The keys a picture gained after its first five; left out when unset, so older files read alike.
auto later_fields(Image& i) {
  // OmitEmpty asks an optional only whether it has a value, so a crop of four zeros is still
  // written and stays distinct from no crop.
  return std::tuple{json::defaulted("name", i.name, OmitEmpty<>{}), json::defaulted("title", i.title, OmitEmpty<>{}),
                    json::defaulted("hidden", i.hidden, OmitEmpty<>{}),
                    json::defaulted("crop", i.crop, OmitEmpty<json::ReadOptional<json::ReadDefault>>{}),
                    json::defaulted("stack", i.stack, OmitEmpty<>{})};
}

}  // namespace

// The argument only selects the overload; its value is not looked at. The reply is the whole
// table, which callers index by enumerator.
std::span<const std::string_view> json_variant_names(ShapeKind) { return shape_kind_names; }
std::span<const std::string_view> json_variant_names(ShapeTextAlign) { return align_names; }
std::span<const std::string_view> json_variant_names(ShapeTextAnchor) { return text_anchor_names; }
// The index is not checked, so k must be one of the declared kinds.
std::string_view label(ShapeKind k) { return shape_kind_names[static_cast<std::size_t>(k)]; }

// Moves the vector into a new shared object. Sharing it between pictures is sound because the
// element type is const: different bytes mean a new buffer, not an edit of this one.
ImageBytes make_image_bytes(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// The view does not own the bytes and holds only while some ImageBytes keeps them alive. The null
// test matters for a moved-from Image, whose pointer is empty.
std::span<const std::uint8_t> Image::bytes() const {
  if (!data) return {};
  return *data;
}

bool Image::operator==(const Image& other) const {
  const auto a = bytes();
  const auto b = other.bytes();
  // Comparing through bytes() makes two buffers with the same content equal, and the four-iterator
  // std::equal also handles differing lengths. The id and anchor come first, so pictures that
  // differ there skip the byte scan. kept is left out, so equality speaks of the picture alone and
  // not of the element it was read with.
  return id == other.id && anchor == other.anchor && std::equal(a.begin(), a.end(), b.begin(), b.end()) &&
         mime == other.mime && alt == other.alt && name == other.name && title == other.title &&
         hidden == other.hidden && crop == other.crop && stack == other.stack;
}

JsonStatus read_json(JsonReader& r, Crop& out) {
  return feature_json::read_whole(r, "Crop", out, [](Crop& c) { return fields(c); });
}

void write_json(JsonWriter& w, const Crop& c) { feature_json::write_fields(w, fields(table_of(c))); }

Json to_json(const Crop& c) { return feature_json::value_fields(fields(table_of(c))); }

JsonStatus read_json(JsonReader& r, Image& out) {
  Image img;
  std::vector<std::uint8_t> bytes;
  // This tuple holds references into img, so img must stay in place until the read is over. It is
  // a named local because the lambda takes its fields as lvalues.
  auto later = later_fields(img);
  auto st = std::apply(
      [&](auto&... more) {
        // The order of the arguments is the order of the array form, so new keys belong at the
        // end, in later_fields.
        return read_record(r, "Image", json::required("id", img.id), json::required("anchor", img.anchor),
                           json::required("data", bytes, b64::deserialize), json::required("mime", img.mime),
                           json::required("alt", img.alt), more...);
      },
      later);
  if (!st) return st;
  // Reached only after a full read, so a failure leaves out untouched.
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
  // write_members adds to the object already open; write_fields would begin a second one inside
  // it.
  feature_json::write_members(w, later_fields(table_of(i)));
  w.end_object();
}

Json to_json(const Image& i) {
  JsonObject o{{"id", Json(i.id)},
               {"anchor", to_json(i.anchor)},
               {"data", b64::to_json(i.bytes())},
               {"mime", Json(i.mime)},
               {"alt", Json(i.alt)}};
  // A picture named "Logo" with stack 3 and nothing else set gains just name and stack here.
  feature_json::add_values(o, later_fields(table_of(i)));
  return Json(std::move(o));
}

JsonStatus read_json(JsonReader& r, ShapeFormat& out) {
  // Keys missing from the input take the defaults of a fresh ShapeFormat, not the values out held
  // before.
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
