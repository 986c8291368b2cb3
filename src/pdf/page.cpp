// The drawing operations of one PDF page, each appended to the page's content stream.
#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf/document.h"
#include "pdf/encode.h"

namespace quorvane::pdf {
namespace {

// Builds the PDF operators for a page's drawing. Each drawing method formats its colour, state and
// path into one piece and hands it to draw, which appends it whole or, once the content is past
// its limit, drops it. Callers measure y downward from the top of the page while PDF measures it
// upward, so y is flipped on the way. Colour, line width and dash persist in the stream from piece
// to piece, so a method sets the ones it relies on. save and restore bypass draw and share depth
// to keep q and Q paired.
constexpr double max_text_size = 10'000.0;
constexpr double bezier_k = 0.5522848;  // control distance of a quarter circle, per radius

// An empty span gives "[]", a solid line. Entries past the eighth are dropped and negative ones
// become 0, so 3 and -1 are written as 3 and 0.
std::string dash_list(std::span<const float> dash) {
  std::string out = "[";
  const std::size_t count = std::min<std::size_t>(dash.size(), 8);
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += n(std::max(static_cast<double>(dash[i]), 0.0));
  }
  return out + "]";
}

// With neither flag set this would still stroke, so polygon and circle return early in that case.
std::string paint_op(bool fill, bool stroke) { return fill && stroke ? " B" : fill ? " f" : " S"; }

}  // namespace

void Page::draw(const std::string& piece) {
  // Testing before the append lets the content pass max_content by one piece, but never cuts a
  // piece in the middle.
  if (content.size() > max_content) return;
  content += piece;
  content += '\n';
}

void Page::fill_rect(double x, double y, double w, double h, Rgba color) {
  // The negated form also turns away NaN, which would pass a test for w <= 0.
  if (!(w > 0) || !(h > 0)) return;
  // The re operator starts from the lower-left corner, so the rectangle's bottom edge y + h is
  // what gets flipped.
  draw(rgb_op(color, Paint::Fill) + "\n" + n(x) + " " + n(py(y + h)) + " " + n(w) + " " + n(h) + " re f");
}

void Page::rect_stroke(double x, double y, double w, double h, double line_width, Rgba color) {
  // The empty dash array cancels a pattern left in force by an earlier dashed line.
  draw(rgb_op(color, Paint::Stroke) + "\n" + n(line_width) + " w [] 0 d\n" + n(x) + " " + n(py(y + h)) + " " + n(w) +
       " " + n(h) + " re S");
}

void Page::stroke_line(double x1, double y1, double x2, double y2, double line_width, Rgba color) {
  stroke_line_dashed(x1, y1, x2, y2, line_width, color, {});
}

void Page::stroke_line_dashed(double x1, double y1, double x2, double y2, double line_width, Rgba color,
                              std::span<const float> dash) {
  draw(rgb_op(color, Paint::Stroke) + "\n" + n(line_width) + " w " + dash_list(dash) + " 0 d\n" + n(x1) + " " +
       n(py(y1)) + " m " + n(x2) + " " + n(py(y2)) + " l S");
}

namespace {
std::string path(std::span<const Point> points, double height, bool closed) {
  std::string out;
  for (std::size_t i = 0; i < points.size(); ++i) {
    out += n(points[i].x) + " " + n(height - points[i].y) + (i == 0 ? " m " : " l ");
  }
  if (closed) out += "h";
  return out;
}
}  // namespace

void Page::polyline(std::span<const Point> points, double line_width, Rgba color, std::span<const float> dash) {
  if (points.size() < 2) return;
  // 1 j selects round joins, so sharp corners do not grow long spikes.
  draw(rgb_op(color, Paint::Stroke) + "\n" + n(line_width) + " w " + dash_list(dash) + " 0 d 1 j\n" +
       path(points, height, false) + " S");
}

void Page::polygon(std::span<const Point> points, std::optional<Rgba> fill, std::optional<Stroke> stroke) {
  if (points.size() < 2 || (!fill && !stroke)) return;
  std::string piece;
  if (fill) piece += rgb_op(*fill, Paint::Fill) + "\n";
  if (stroke) piece += rgb_op(stroke->color, Paint::Stroke) + "\n" + n(stroke->width) + " w [] 0 d 1 j\n";
  draw(piece + path(points, height, true) + paint_op(fill.has_value(), stroke.has_value()));
}

void Page::circle(double cx, double cy, double r, std::optional<Rgba> fill, std::optional<Stroke> stroke) {
  if (!(r > 0) || (!fill && !stroke)) return;
  std::string piece;
  if (fill) piece += rgb_op(*fill, Paint::Fill) + "\n";
  if (stroke) piece += rgb_op(stroke->color, Paint::Stroke) + "\n" + n(stroke->width) + " w [] 0 d\n";
  const double y = py(cy);
  const double k = bezier_k * r;
  // The start point, then four quarter arcs of two control points and an end point each: 2 + 4 * 6
  // = 26 numbers. With r = 100 the control points lie 55.22848 from the axis points. The last arc
  // reads v[20] to v[25] and ends on the start point.
  const double v[26] = {cx + r, y,                                              //
                        cx + r, y + k, cx + k, y + r, cx, y + r,               //
                        cx - k, y + r, cx - r, y + k, cx - r, y,               //
                        cx - r, y - k, cx - k, y - r, cx, y - r,               //
                        cx + k, y - r, cx + r, y - k, cx + r, y};
  piece += n(v[0]) + " " + n(v[1]) + " m";
  for (int arc = 0; arc < 4; ++arc) {
    for (int j = 0; j < 6; ++j) piece += " " + n(v[2 + arc * 6 + j]);
    piece += " c";
  }
  draw(piece + " h" + paint_op(fill.has_value(), stroke.has_value()));
}

void Page::clip_rect(double x, double y, double w, double h) {
  // A negative size becomes zero instead of causing an early return, since skipping the clip would
  // leave later drawing unclipped.
  w = std::max(w, 0.0);
  h = std::max(h, 0.0);
  draw(n(x) + " " + n(py(y + h)) + " " + n(w) + " " + n(h) + " re W n");
}

void Page::save() {
  // Written without draw's limit, because a dropped q or Q would leave the pairs unbalanced.
  content += "q\n";
  if (depth < std::numeric_limits<std::uint32_t>::max()) ++depth;
}

void Page::restore() {
  // A Q without an open q is invalid in PDF, so a surplus restore does nothing.
  if (depth == 0) return;
  content += "Q\n";
  --depth;
}

void Page::text(double x, double y, double size, Font font, Rgba color, std::string_view text) {
  text_rotated(x, y, size, font, color, text, 0);
}

void Page::text_rotated(double x, double y, double size, Font font, Rgba color, std::string_view text, double angle) {
  if (text.empty() || !std::isfinite(size) || !(size > 0)) return;
  const auto face = static_cast<std::size_t>(font);
  fonts_used[face] = true;
  // The angle is in radians; a non-finite one draws the text upright.
  const double c = std::isfinite(angle) ? std::cos(angle) : 1.0;
  const double s = std::isfinite(angle) ? std::sin(angle) : 0.0;
  // With -s in second place a positive angle turns the text clockwise: at a quarter turn the
  // matrix is 0 -1 1 0 and the baseline runs down the page.
  draw("BT\n" + rgb_op(color, Paint::Fill) + "\n/F" + std::to_string(face + 1) + " " + n(std::min(size, max_text_size)) +
       " Tf\n" + n(c) + " " + n(-s) + " " + n(s) + " " + n(c) + " " + n(x) + " " + n(py(y)) + " Tm\n" +
       pdf_string(text) + " Tj\nET");
}

void Page::image_rgba(double x, double y, double w, double h, std::span<const std::uint8_t> rgba,
                      std::uint32_t pixel_width, std::uint32_t pixel_height) {
  // Widened first, since 65,536 by 65,536 would wrap to 0 in 32 bits.
  const std::uint64_t pixels = std::uint64_t{pixel_width} * pixel_height;
  if (pixels == 0 || pixels > max_image_pixels || rgba.size() / 4 < pixels || !(w > 0) || !(h > 0)) return;
  ImageData img;
  img.width = pixel_width;
  img.height = pixel_height;
  std::vector<std::uint8_t> rgb(pixels * 3);
  std::vector<std::uint8_t> alpha(pixels);
  bool opaque = true;
  for (std::uint64_t i = 0; i < pixels; ++i) {
    rgb[i * 3] = rgba[i * 4];
    rgb[i * 3 + 1] = rgba[i * 4 + 1];
    rgb[i * 3 + 2] = rgba[i * 4 + 2];
    alpha[i] = rgba[i * 4 + 3];
    opaque = opaque && alpha[i] == 255;
  }
  img.rgb = run_length_text(rgb);
  // The alpha plane is kept only if some pixel is not fully opaque.
  if (!opaque) img.alpha = run_length_text(alpha);
  images.push_back(std::move(img));
  // Image names count from 1, so the size after the push is this image's number. The q and Q
  // confine the scaling matrix to this image.
  draw("q " + n(w) + " 0 0 " + n(h) + " " + n(x) + " " + n(py(y + h)) + " cm /Im" + std::to_string(images.size()) +
       " Do Q");
}

}  // namespace quorvane::pdf
