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
#include "model/kept/kept.h"
#include "model/kept_content/content.h"

namespace quorvane {

// Picture bytes, shared between copies of a sheet and never changed in place.
using ImageBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

ImageBytes make_image_bytes(std::vector<std::uint8_t> bytes);

// An element of a drawing part as written, with the drawing's relationships it names (ids as
// read), the parts those reach, and the namespaces the drawing declared for its elements. A
// shape's text linked to a cell (`textlink`) is a slot of the element, found when read.
struct DrawnAsRead {
  KeptText xml;
  std::vector<KeptRel> rels;
  std::vector<KeptPart> parts;
  std::vector<std::pair<std::string, std::string>> namespaces;  // prefix, namespace
};

// A picture's element as a drawing wrote it: the xdr:pic element, whose relationships leave out
// `embed`, the one naming the picture's bytes, which the model holds.
struct PictureMarkup {
  DrawnAsRead element;
  std::string embed;
};

// What is cut off each edge of a picture, in thousandths of a percent of its width or height, as
// files state it; a negative value adds a margin.
struct Crop {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const Crop&) const = default;
};

// {"left", "top", "right", "bottom"}, each required.
JsonStatus read_json(JsonReader& r, Crop& out);
void write_json(JsonWriter& w, const Crop& c);
Json to_json(const Crop& c);

struct Image {
  std::uint32_t id = 0;
  Anchor anchor;
  ImageBytes data = make_image_bytes({});  // never null
  std::string mime;                        // "image/png", "image/jpeg", ...
  std::string alt;                         // files carry it as the picture's description
  std::string name;                        // empty: shown as "Picture {id}"
  std::string title;
  bool hidden = false;  // neither shown nor printed
  std::optional<Crop> crop;
  std::uint32_t stack = 0;  // its place in the sheet's stacking order (model/sheet_stacking.h)
  // The picture as read with its element (model/kept/kept.h). A save writes the element as read with
  // what the model holds of the picture (the bytes, the alternative text, name, title, hidden flag,
  // crop, the size) set into it where it no longer equals the snapshot; its effects, locks and the
  // parts they name stay whatever becomes of the picture.
  Kept<Image, PictureMarkup> kept;

  // What marks a picture as the sheet's background: its alternative text, and nothing else.
  static constexpr std::string_view background_alt = "Sheet background";
  bool is_background() const { return alt == background_alt; }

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

struct ShapeInElement;

struct Shape {
  std::uint32_t id = 0;
  ShapeKind kind = ShapeKind::Rectangle;
  Anchor anchor;
  Color fill;  // Auto: no fill of its own
  Color line;  // Auto: no outline of its own
  std::string text;
  ShapeFormat format;
  std::string name;  // empty: shown as its kind's name and its id
  bool hidden = false;
  std::uint32_t stack = 0;  // its place in the sheet's stacking order
  // The shape as read with its element (model/kept/kept.h), which a save writes as read (text runs,
  // effects, alt text and all) while the shape still equals the snapshot in all its element holds.
  Kept<ShapeInElement, DrawnAsRead> kept;

  bool operator==(const Shape&) const = default;
};

// What a shape's element holds of it: all but its id, its anchor and its place in the stacking
// order, which are written beside the element.
struct ShapeInElement {
  Shape shape;
  bool operator==(const Shape& now) const {
    Shape then = shape;
    then.id = now.id;
    then.anchor = now.anchor;
    then.stack = now.stack;
    return then == now;
  }
  bool operator==(const ShapeInElement& o) const { return *this == o.shape; }
};

// A drawing object the model holds no record for (a group, a picture linked rather than embedded,
// a diagram, the shape of a control): its anchor element as read, written back into the sheet's
// drawing and moved with the cells it hangs from.
struct KeptDrawingObject {
  Anchor anchor;  // where it stands now
  Anchor placed;  // where its element says it stands
  DrawnAsRead element;
  std::uint32_t stack = 0;  // its place in the sheet's stacking order
};

// "data" is base64 text; "invalid base64" when it does not decode. "name", "title", "hidden",
// "crop" and "stack" are written only when set and read as unset when missing.
JsonStatus read_json(JsonReader& r, Image& out);
void write_json(JsonWriter& w, const Image& i);
Json to_json(const Image& i);

// Every key optional; an array may stop after any element.
JsonStatus read_json(JsonReader& r, ShapeFormat& out);
void write_json(JsonWriter& w, const ShapeFormat& f);
Json to_json(const ShapeFormat& f);

// A missing "format" reads as the default format; "name", "hidden" and "stack" as for pictures.
JsonStatus read_json(JsonReader& r, Shape& out);
void write_json(JsonWriter& w, const Shape& s);
Json to_json(const Shape& s);

}  // namespace quorvane
