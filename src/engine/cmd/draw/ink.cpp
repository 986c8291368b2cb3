// Ink strokes: a stroke becomes an ink shape whose text is its path, relative to the stroke's
// box; a closed stroke is recognised as a rectangle, triangle or ellipse by the corners of its
// box that it passes near, an open one becomes a line.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/cmd/draw/draw.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::draw {
namespace {

using Point = std::pair<float, float>;

// Counts usable points, not list entries: stroke_points stops once this many have been accepted,
// so the tail of a longer stroke is dropped without an error.
constexpr std::size_t max_points = 20000;
// Used when the colour text cannot be read as hex; it is the same colour as the text stroke falls
// back on when neither the caller nor the pen gives one.
constexpr std::uint32_t default_ink = 0x1F5FC9;

// Floor for both sides of a box, so a perfectly flat or upright stroke still gets a shape with
// some extent.
constexpr float least_size = 1.0f;
// A stroke is closed when its ends lie nearer than this share of the longer side: in a 100 by 40
// box, less than 25 apart.
constexpr float closing_ratio = 0.25f;
constexpr float corner_floor = 8.0f;
constexpr float corner_ratio = 0.15f;
constexpr float top_middle = 0.5f;

// A coordinate a 32-bit float holds: finite, and not so large that it turns infinite as a float.
std::optional<float> coordinate(const Json& v) {
  const auto d = v.as_f64();
  // Written as a negated <= so that NaN, for which every such comparison is false, is refused
  // along with infinities and oversized values.
  if (!d || !(std::fabs(*d) <= static_cast<double>(FLT_MAX))) return std::nullopt;
  return static_cast<float>(*d);
}

std::vector<Point> stroke_points(const Params& p) {
  std::vector<Point> out;
  const Json* given = p.json("points");
  const JsonArray* list = given ? given->as_array() : nullptr;
  if (!list) return out;
  out.reserve(std::min(list->size(), max_points));
  for (const Json& element : *list) {
    const JsonArray* pair = element.as_array();
    // Elements beyond the second are ignored; an entry that is no array or is too short is
    // skipped, and the rest of the stroke is kept.
    if (!pair || pair->size() < 2) continue;
    const auto x = coordinate((*pair)[0]);
    const auto y = coordinate((*pair)[1]);
    if (!x || !y) continue;
    out.emplace_back(*x, *y);
    if (out.size() == max_points) break;
  }
  return out;
}

void append_offset(std::string& out, float v) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
  // snprintf returns the length the full text would need, which may exceed the buffer, so the
  // count is cut to what was really written.
  if (n > 0) out.append(buf, static_cast<std::size_t>(std::min(n, static_cast<int>(sizeof buf) - 1)));
}

// Standard decimal syntax only: sign, digits with an optional fraction, optional exponent.
std::optional<float> read_float(std::string_view text) {
  // The syntax is checked by hand first because from_chars would also take words such as "inf" and
  // "nan".
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on either side of the point are enough: "5." and ".5" pass, while "." and "-" do not.
  if (mantissa == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // from_chars does not accept a leading plus. front() is valid here because at least one digit
  // was found.
  if (text.front() == '+') text.remove_prefix(1);
  float v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Catches what the syntax check lets through, such as "1e99", which is well formed but too large
  // for a float.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

float distance(Point a, Point b) {
  const float dx = a.first - b.first;
  const float dy = a.second - b.second;
  return std::sqrt(dx * dx + dy * dy);
}

// Expects points relative to the box's top left corner, as stroke writes them. The closing test
// comes first, then rectangle before triangle, with ellipse left for any closed stroke that fits
// neither.
ShapeKind recognise(const std::vector<Point>& points, float width, float height) {
  const float w = std::max(width, least_size);
  const float h = std::max(height, least_size);
  if (points.empty() || !(distance(points.front(), points.back()) < closing_ratio * std::max(w, h)))
    return ShapeKind::Line;
  // The reach around a corner follows the shorter side: 6 for a 100 by 40 box, and never under
  // 1.2, since sides below 8 count as 8.
  const float t = corner_ratio * std::max(std::min(w, h), corner_floor);
  const auto touched = [&](Point q) {
    return std::any_of(points.begin(), points.end(), [&](Point p) { return distance(p, q) < t; });
  };
  const int corners = int(touched({0, 0})) + int(touched({w, 0})) + int(touched({0, h})) + int(touched({w, h}));
  // Three corners suffice, so one rounded or missed corner still gives a rectangle. Testing this
  // before the triangle matters: a traced rectangle usually also passes near the middle of its top
  // edge and both bottom corners.
  if (corners >= 3) return ShapeKind::Rectangle;
  if (touched({top_middle * w, 0}) && touched({0, h}) && touched({w, h})) return ShapeKind::Triangle;
  return ShapeKind::Ellipse;
}

std::string_view kind_name(ShapeKind k) {
  switch (k) {
    case ShapeKind::Rectangle: return "Rectangle";
    case ShapeKind::Triangle: return "Triangle";
    case ShapeKind::Ellipse: return "Ellipse";
    default: return "Line";
  }
}

}  // namespace

std::vector<Point> parse_points(std::string_view path) {
  std::vector<Point> out;
  std::size_t start = 0;
  // The <= lets the last piece through when the path ends in ';' or is empty; such a piece has no
  // comma and is skipped. After the final piece start is size + 1, which ends the loop.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(';', start), path.size());
    const std::string_view piece = path.substr(start, end - start);
    start = end + 1;
    const std::size_t comma = piece.find(',');
    if (comma == std::string_view::npos) continue;
    const auto x = read_float(piece.substr(0, comma));
    // Everything after the first comma must be one number, so "1,2,3" is skipped whole.
    const auto y = read_float(piece.substr(comma + 1));
    if (x && y) out.emplace_back(*x, *y);
  }
  return out;
}

Reply stroke(Session& s, const Params& p) {
  const std::vector<Point> points = stroke_points(p);
  if (points.size() < 2) return Err{p.bad("a stroke needs at least two points")};
  float left = points.front().first, top = points.front().second;
  float right = left, bottom = top;
  for (const auto& [x, y] : points) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
  // Only the origin is held at zero, not the points. A stroke from x = -5 to 20 gets left 0 and
  // width 20, and its first offset is written as -5.0. One lying wholly at negative x would get a
  // negative width, which least_size lifts to 1.
  left = std::max(left, 0.0f);
  top = std::max(top, 0.0f);

  std::string color;
  if (auto given = p.text("color"))
    color = std::string(*given);
  else if (!s.pen_color.empty())
    color = s.pen_color;
  else
    color = "#1F5FC9";
  // Clamped on the double, so any JSON number ends between 0.5 and 40 before it becomes a float.
  double width = 2.0;
  if (auto given = p.number("width"))
    width = *given;
  else if (s.pen_width > 0)
    width = s.pen_width;
  const float clamped = static_cast<float>(std::clamp(width, 0.5, 40.0));
  // Whole units from 1 to 40, as round takes 0.5 up to 1; this fits the single byte it is packed
  // into below.
  const auto units = static_cast<std::uint32_t>(std::round(clamped));

  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  const std::size_t sheet = wb.active_sheet;
  if (sheet >= wb.sheets.size()) return Err{EngineError::no_workbook()};
  const Sheet& sh = wb.sheet(sheet);
  const std::uint32_t row = sh.row_at(top);
  const std::uint32_t col = sh.col_at(left);

  Shape ink;
  const auto id = wb.next_object_id();
  if (!id) return Err{EngineError::message("The workbook holds too many objects to add a stroke.")};
  ink.id = *id;
  ink.kind = ShapeKind::Ink;
  // The anchor is the cell found at the box's corner plus the distance from that cell's own left
  // and top edges, subtracted as doubles before narrowing.
  ink.anchor = Anchor{CellRef{row, col},
                      static_cast<float>(static_cast<double>(left) - sh.col_left(col)),
                      static_cast<float>(static_cast<double>(top) - sh.row_top(row)),
                      std::max(right - left, least_size),
                      std::max(bottom - top, least_size),
                      AnchorMode::Absolute};
  // For ink, the fill holds the pen width in bits 16 to 23, not a colour: width 3 is stored as
  // 0x030000. The visible colour is in line.
  ink.fill = Color::rgb(units << 16);
  ink.line = Color::from_hex(color).value_or(Color::rgb(default_ink));
  ink.text.reserve(points.size() * 12);
  // Must stay in the format parse_points reads. Points (10,20) and (13.5,24) become
  // "0.0,0.0;3.5,4.0".
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i) ink.text += ';';
    append_offset(ink.text, points[i].first - left);
    ink.text += ',';
    append_offset(ink.text, points[i].second - top);
  }

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto target = c.sheet_mut(sheet);
    if (!target) return Err{std::move(target).error()};
    (*target)->shapes.push_back(std::move(ink));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  // Answers from id because the shape itself has been moved into the sheet.
  out.set("shape", Json(*id));
  return Json(std::move(out));
}

Reply ink_to_shape(Session& s, const Params& p) {
  const std::optional<std::uint32_t> id = p.whole("id");
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const std::size_t sheet = (*d)->wb->active_sheet;
  // Set inside the edit and read after it to name the result.
  ShapeKind made = ShapeKind::Line;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    if (sheet >= c.wb.sheets.size()) return Err{p.bad("no ink stroke to convert")};
    const auto& shapes = c.wb.sheet(sheet).shapes;
    // An index rather than a pointer: the search reads the sheet through c.wb, and the change goes
    // through the one sheet_mut hands out. A miss returns before that request.
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      if (shapes[i].kind != ShapeKind::Ink) continue;
      if (id && shapes[i].id != *id) continue;
      at = i;
      if (id) break;  // the first with the id; without one, the last ink stroke
    }
    if (!at) return Err{p.bad("no ink stroke to convert")};
    auto target = c.sheet_mut(sheet);
    if (!target) return Err{std::move(target).error()};
    Shape& shape = (*target)->shapes[*at];
    // The path has to be read before the text is cleared below. A path with no readable points
    // gives a line.
    made = recognise(parse_points(shape.text), shape.anchor.width, shape.anchor.height);
    shape.kind = made;
    shape.text.clear();
    // The fill must be replaced for every kind, since it still holds the pen width. A line takes
    // the ink colour there.
    shape.fill = made == ShapeKind::Line ? shape.line : Color::auto_();
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("kind", Json(kind_name(made)));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::draw
