// The display list shared by the chart renderer, the sparkline renderer and the PDF painter:
// colours, strokes, text placement and the six drawing primitives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "chart/measure.h"

namespace quorvane::render {

// Red, green, blue and alpha bytes; the painter blends a colour over white by its alpha.
struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  // An opaque colour from 0xRRGGBB.
  static constexpr Rgba hex(std::uint32_t rgb) {
    return Rgba{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                static_cast<std::uint8_t>(rgb), 255};
  }
  bool operator==(const Rgba&) const = default;
};

// An outline: colour and width in box units.
struct Stroke {
  Rgba color;
  float width = 1;
  bool operator==(const Stroke&) const = default;
};

// Horizontal placement of a text relative to its x: it begins, is centred or ends there.
enum class Anchor : std::uint8_t { Start, Middle, End };

// Vertical placement relative to y. The painter puts the baseline 0.78·size below y for Top,
// 0.35·size below for Middle and 0.21·size above for Bottom; producers rely on that meaning.
enum class Baseline : std::uint8_t { Top, Middle, Bottom };

// A point in box units: origin at the box's top-left corner, y growing downward.
struct Point {
  float x = 0;
  float y = 0;
  bool operator==(const Point&) const = default;
};

// The primitives' fields, declared outside Prim so that their member initializers count
// where the variant is built; spelled Prim::Rect and so on.
namespace prim {

// Fill is painted before the outline; the PDF painter ignores the corner radius.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // top-left corner and size
  float radius = 0;
  std::optional<Rgba> fill;
  std::optional<Stroke> stroke;
  bool operator==(const Rect&) const = default;
};

// Open, never filled; a dashed line is painted 3 on, 2 off.
struct Polyline {
  std::vector<Point> points;
  Rgba color;
  float width = 1;
  bool dashed = false;
  bool operator==(const Polyline&) const = default;
};

// Closed implicitly; always filled.
struct Polygon {
  std::vector<Point> points;
  Rgba fill;
  std::optional<Stroke> stroke;
  bool operator==(const Polygon&) const = default;
};

// A pie slice or ring segment. An angle a places the point (cx + r·cos a, cy − r·sin a): 0 is
// three o'clock and angles grow counter-clockwise on the page. With a hole (inner > 0) the
// outer arc start→end closes with the inner arc end→start, else with the centre.
struct Wedge {
  float cx = 0, cy = 0;
  float r = 0;
  float inner = 0;
  float start = 0, end = 0;
  Rgba fill;
  std::optional<Stroke> stroke;
  bool operator==(const Wedge&) const = default;
};

struct Circle {
  float cx = 0, cy = 0, r = 0;
  std::optional<Rgba> fill;
  std::optional<Stroke> stroke;
  bool operator==(const Circle&) const = default;
};

// One line of UTF-8 text. The rotation turns it about its anchor point, positive clockwise on
// the page (−π/2 reads bottom to top). Chart text is Helvetica, bold when asked.
struct Text {
  std::string text;
  float x = 0, y = 0;
  float size = 9;
  Rgba color;
  float rotation = 0;
  bool bold = false;
  Anchor anchor = Anchor::Start;
  Baseline baseline = Baseline::Top;

  // The standard face the text is painted and measured with.
  Font face() const { return bold ? Font::HelveticaBold : Font::Helvetica; }
  bool operator==(const Text&) const = default;
};

}  // namespace prim

// One drawing primitive. Lengths are 32-bit floats in the units of the box the list was drawn
// for (points for charts on pages), angles are radians.
struct Prim {
  using Rect = prim::Rect;
  using Polyline = prim::Polyline;
  using Polygon = prim::Polygon;
  using Wedge = prim::Wedge;
  using Circle = prim::Circle;
  using Text = prim::Text;
  // The six variants in their fixed order.
  using Variant = std::variant<Rect, Polyline, Polygon, Wedge, Circle, Text>;

  Prim() = default;  // an empty rectangle
  template <class T>
    requires std::is_constructible_v<Variant, T&&>
  Prim(T&& v) : v_(std::forward<T>(v)) {}

  const Variant& variant() const { return v_; }
  Variant& variant() { return v_; }
  bool operator==(const Prim&) const = default;

 private:
  Variant v_;
};

using PrimList = std::vector<Prim>;

}  // namespace quorvane::render
