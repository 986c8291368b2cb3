// An in-memory PDF 1.7 document: pages of drawing operations in top-left page coordinates,
// turned into the bytes of one file by PdfDoc::finish. Nothing here reports an error: bad input
// is clamped or skipped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart/measure.h"
#include "chart/prim.h"

namespace quorvane::pdf {

using render::Font;
using render::Point;
using render::Rgba;  // the alpha byte is not used by the writer
using render::Stroke;

// A page's content stream takes no drawing operation once it is longer than this.
inline constexpr std::size_t max_content = 64u << 20;
// A picture with more pixels than this is not placed.
inline constexpr std::uint64_t max_image_pixels = 40'000'000;

struct Info {
  std::string title;
  std::string author;
  std::string creator;  // empty: "Quorvane"
};

// A picture as the file holds it: its pixels are run-length encoded as they are placed, so a page
// keeps them only in their written form, which finishing moves into the file without a copy.
struct ImageData {
  std::string rgb;                  // 3 bytes a pixel, rows top to bottom, run-length encoded
  std::optional<std::string> alpha;  // 1 byte a pixel, encoded alike; absent when every pixel is opaque
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One page. Coordinates are points from the top-left corner, y downward; every operation turns
// them into PDF space (origin bottom-left) itself.
class Page {
 public:
  Page(float width, float height) : width(width), height(height) {}

  void fill_rect(double x, double y, double w, double h, Rgba color);
  void rect_stroke(double x, double y, double w, double h, double line_width, Rgba color);
  void stroke_line(double x1, double y1, double x2, double y2, double line_width, Rgba color);
  // At most the first 8 dash lengths are used; negative ones count as 0.
  void stroke_line_dashed(double x1, double y1, double x2, double y2, double line_width, Rgba color,
                          std::span<const float> dash);
  void polyline(std::span<const Point> points, double line_width, Rgba color, std::span<const float> dash);
  void polygon(std::span<const Point> points, std::optional<Rgba> fill, std::optional<Stroke> stroke);
  void circle(double cx, double cy, double r, std::optional<Rgba> fill, std::optional<Stroke> stroke);
  void clip_rect(double x, double y, double w, double h);
  void save();
  void restore();  // nothing when no save is open
  // (x, y) is the start of the baseline.
  void text(double x, double y, double size, Font font, Rgba color, std::string_view text);
  // A positive angle (radians) turns the text clockwise on the page.
  void text_rotated(double x, double y, double size, Font font, Rgba color, std::string_view text, double angle);
  // `rgba` holds 4 bytes a pixel, rows top to bottom.
  void image_rgba(double x, double y, double w, double h, std::span<const std::uint8_t> rgba, std::uint32_t pixel_width,
                  std::uint32_t pixel_height);

  std::string content;
  std::vector<ImageData> images;  // numbered from 1 in this order
  std::array<bool, render::font_count> fonts_used{};
  float width;
  float height;
  std::uint32_t depth = 0;  // saves not yet restored

 private:
  double py(double y) const { return static_cast<double>(height) - y; }
  // Appends one drawing operation and a line feed, unless the content is already over the bound.
  void draw(const std::string& piece);
};

// A finished file as consecutive pieces: the pages' content streams are pieces of their own,
// moved in as drawn, so a large document is never held twice while it is finished or written.
struct PdfFile {
  std::vector<std::string> pieces;
  std::uint64_t size() const;
  std::vector<std::uint8_t> joined() const;
};

class PdfDoc {
 public:
  // Appends a page: a size that is not finite becomes Letter's, others are clamped to 3 through
  // 14,400 points. The page stays valid while the document lives.
  Page& add_page(float width, float height);
  std::size_t page_count() const { return pages_.size(); }
  Info info;

  // The bytes of the whole file; a document without pages gets one blank Letter page.
  std::vector<std::uint8_t> finish() &&;
  // The same file in pieces, each page's drawing moved into it rather than copied.
  PdfFile finish_in_pieces() &&;

 private:
  std::deque<Page> pages_;  // a deque, so that pages handed out never move
};

}  // namespace quorvane::pdf
