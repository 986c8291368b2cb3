// Image and Shape: floating pictures and drawing shapes, with ShapeFormat and its enumerations.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"
#include "model/color.h"
#include "model/features/anchor.h"
#include "model/preserved.h"

namespace quorvane {

// Picture bytes, shared between copies of a sheet and never changed in place.
using ImageBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

ImageBytes make_image_bytes(std::vector<std::uint8_t> bytes);

struct ImageAsRead;

// The drawing element a picture was read from, if any, and its place among the drawing's objects
// (counted from 1 in drawing order, the first at the back; 0 for a picture no file placed). It is
// no part of what the picture is.
struct ImageOrigin {
  std::shared_ptr<const ImageAsRead> parts;
  std::uint32_t drawn = 0;
};

struct Image {
  std::uint32_t id = 0;
  Anchor anchor;
  ImageBytes data = make_image_bytes({});  // never null
  std::string mime;                        // "image/png", "image/jpeg", ...
  std::string alt;
  ImageOrigin origin;

  std::span<const std::uint8_t> bytes() const;
  // Equal content, whether or not the bytes are shared.
  bool operator==(const Image& other) const;
};

enum class ShapeKind : std::uint8_t {
  Rectangle,
  RoundedRectangle,
  Ellipse,
  Triangle,
  Line,
  Arrow,
  TextBox,
  Icon,  // text names the icon, fill colours it
  Ink,   // text holds the stroke's points, fill's red channel the pen width, line the pen colour
};
enum class ShapeTextAlign : std::uint8_t { Left, Center, Right };
enum class ShapeTextAnchor : std::uint8_t { Top, Middle, Bottom };

std::span<const std::string_view> json_variant_names(ShapeKind);
std::span<const std::string_view> json_variant_names(ShapeTextAlign);
std::span<const std::string_view> json_variant_names(ShapeTextAnchor);
// The kind's name, as the selection pane and the ink recogniser show it.
std::string_view label(ShapeKind k);

struct ShapeFormat {
  bool no_line = false;
  std::optional<float> font_size;  // points; none prints at 11
  bool bold = false;
  bool italic = false;
  std::optional<std::string> font;
  std::optional<Color> text_color;
  std::optional<std::pair<Color, float>> text_outline;  // colour and width in points
  std::optional<ShapeTextAlign> align;
  std::optional<ShapeTextAnchor> anchor;  // vertical text position, not an Anchor

  bool operator==(const ShapeFormat&) const = default;
};

// An element of a drawing part as written, with the drawing's relationships it names (ids as
// read), the parts those reach, and the namespaces the drawing declared for its elements.
struct DrawnAsRead {
  std::shared_ptr<const std::string> xml;
  std::vector<PreservedRel> rels;
  std::vector<PreservedPart> parts;
  std::vector<std::pair<std::string, std::string>> namespaces;  // prefix, namespace
};

struct ShapeAsRead;

// The drawing element a shape was read from, if any, and its place among the drawing's objects
// (as for pictures). It is no part of what the shape is: shapes equal in all else are equal
// whatever their origins.
struct ShapeOrigin {
  std::shared_ptr<const ShapeAsRead> parts;
  std::uint32_t drawn = 0;
  bool operator==(const ShapeOrigin&) const { return true; }
};

struct Shape {
  std::uint32_t id = 0;
  ShapeKind kind = ShapeKind::Rectangle;
  Anchor anchor;
  Color fill;  // Auto: no fill of its own
  Color line;  // Auto: no outline of its own
  std::string text;
  ShapeFormat format;
  ShapeOrigin origin;

  bool operator==(const Shape&) const = default;
  // Equal in all its element holds: the id and the anchor live elsewhere.
  bool same_element(const Shape& other) const;
};

// A shape as read with its element, which a save writes as read (text runs, effects, alt text and
// all) while the shape stays as it was read.
struct ShapeAsRead {
  Shape shape;  // as read, without an origin
  DrawnAsRead element;
};

// A picture as read with its element, which a save writes as read (its name, title, hidden flag,
// crop, effects and the parts they name) whatever becomes of the picture: what the model holds
// of it (the bytes, the alternative text, the size) is set into the element where it changed.
struct ImageAsRead {
  Image image;  // as read, without an origin
  // The xdr:pic element; its relationships leave out `embed`, the one naming the picture's bytes,
  // which the model holds.
  DrawnAsRead element;
  std::string embed;
};

// A drawing object the model holds no record for (a group, a picture linked rather than embedded,
// a diagram, the shape of a control): its anchor element as read, written back into the sheet's
// drawing and moved with the cells it hangs from.
struct KeptDrawingObject {
  Anchor anchor;  // where it stands now
  Anchor placed;  // where its element says it stands
  DrawnAsRead element;
  std::uint32_t drawn = 0;  // its place among the drawing's objects as read, from 1
};

// "data" is base64 text; "invalid base64" when it does not decode.
JsonStatus read_json(JsonReader& r, Image& out);
void write_json(JsonWriter& w, const Image& i);
Json to_json(const Image& i);

// Every key optional; an array may stop after any element.
JsonStatus read_json(JsonReader& r, ShapeFormat& out);
void write_json(JsonWriter& w, const ShapeFormat& f);
Json to_json(const ShapeFormat& f);

// A missing "format" reads as the default format.
JsonStatus read_json(JsonReader& r, Shape& out);
void write_json(JsonWriter& w, const Shape& s);
Json to_json(const Shape& s);

}  // namespace quorvane
