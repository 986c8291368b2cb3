// Floating objects on a page: which reach into the body block, where they land, and how each
// kind is drawn.
#include "engine/print/objects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

#include "calc/evaluate.h"
#include "chart/render.h"
#include "chart/resolve.h"
#include "chart/sparkline.h"
#include "engine/file/file_bytes.h"
#include "engine/print/block.h"
#include "engine/print/look.h"
#include "engine/print/prims.h"
#include "engine/display/text_measure.h"
#include "model/sheet.h"
#include "model/sheet_stacking.h"
#include "model/workbook.h"
#include "pdf/document.h"
#include "pdf/fonts.h"

namespace quorvane::print {
namespace {

using render::Point;
using render::Rgba;
using render::Stroke;

// A source may name a very long range; values past this count are dropped from the end.
constexpr std::size_t max_spark_values = 10'000;
constexpr Rgba spark_default = Rgba::hex(0x156082);
constexpr std::size_t max_shape_lines = 500;
// Decoded pictures kept for later pages; past this the cache is emptied and starts again.
constexpr std::uint64_t picture_cache_bytes = 256u << 20;
// What a picture's decoder may take.
constexpr std::uint64_t picture_memory = 256u << 20;

// The box is the anchor cell's top-left corner plus the offset, in sheet pixels, so it follows
// column widths and row heights. Negative sizes become zero, which `Body::reaches` then turns
// down.
PixelBox box_of(const Sheet& sheet, const Anchor& a) {
  return PixelBox{sheet.col_left(a.cell.col) + a.dx, sheet.row_top(a.cell.row) + a.dy,
                  std::max(static_cast<double>(a.width), 0.0), std::max(static_cast<double>(a.height), 0.0)};
}

// Converts between sheet pixels and page points for one block. `draw_objects` fills it once, and
// objects are tested and placed through it, so an object spanning several pages lands at the
// matching offset on each.
struct Body {
  double left = 0, top = 0, right = 0, bottom = 0;  // the block in sheet pixels
  double page_x = 0, page_y = 0;                     // its top-left corner on the page
  double s = 0.75;

  bool reaches(const PixelBox& b) const {
    // The comparisons are strict, so a box that merely touches an edge stays off the page: with
    // left = 100, a box at x = 60 that is 40 wide ends at 100 and is not drawn.
    return b.y + b.h > top && b.y < bottom && b.x + b.w > left && b.x < right && b.w > 0 && b.h > 0;
  }
  Block::Rect place(const PixelBox& b) const {
    // With s = 0.75, left = 100 and page_x = 36, a box at x = 120 and 40 wide lands at 51 and is
    // 30 points wide. One starting at x = 80 lands at 21, left of the block, and the clip set in
    // `draw_objects` cuts off that part.
    return Block::Rect{page_x + s * (b.x - left), page_y + s * (b.y - top), s * b.w, s * b.h};
  }
};

std::vector<double> spark_values(const Workbook& wb, std::size_t sheet, const Sparkline& sp) {
  // The source is evaluated as a formula from the sparkline's own cell and may give an array or a
  // single value; a single value makes a series of one.
  const Value v = calc::evaluate(wb, sheet, sp.cell.row, sp.cell.col, sp.source);
  // Anything but a number becomes NaN instead of being skipped, so the values after it keep their
  // positions in the series.
  const auto number = [](const Value& x) { return x.is_number() ? x.as_number() : std::nan(""); };
  std::vector<double> out;
  if (v.is_array()) {
    const auto& data = v.as_array().data();
    const std::size_t n = std::min(data.size(), max_spark_values);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(number(data[i]));
  } else {
    out.push_back(number(v));
  }
  return out;
}

void sparklines(pdf::Page& page, const Block& b, const Body& body) {
  const Sheet& sheet = *b.sheet;
  for (const Sparkline& sp : sheet.sparklines) {
    if (sp.cell.row < b.first_row || sp.cell.row > b.last_row || sp.cell.col < b.first_col || sp.cell.col > b.last_col)
      continue;
    const std::vector<double> values = spark_values(*b.workbook, b.sheet_index, sp);
    const auto rgb = rgb_of(sp.color, b.workbook->theme);
    const Rgba color = rgb ? rgba(*rgb) : spark_default;
    const Block::Rect r = b.rect(RangeRef{sp.cell, sp.cell});
    // The size is divided by the unit to get back to sheet pixels, and `Xf` multiplies by it again
    // when drawing. A cell 48 points wide at 0.75 is rendered as 64 wide, so strokes and markers
    // shrink along with the page scale.
    const auto prims = render_sparkline(sp.kind, values, color, sp.markers, static_cast<float>(r.w / body.s),
                                        static_cast<float>(r.h / body.s));
    draw_prims(page, prims, Xf{r.x, r.y, body.s});
  }
}

// A cropped picture is drawn whole at the size that puts the part kept on its box, clipped to the
// box; a negative crop leaves a margin inside it.
void picture(pdf::Page& page, const Body& body, ObjectCache& cache, const ObjectCache::PictureKey& key,
             std::string_view data, const std::optional<Crop>& crop, const PixelBox& box) {
  // Tested before the cache is asked, so a picture that lies on other pages is not decoded for
  // this one.
  if (!body.reaches(box)) return;
  const Block::Rect r = body.place(box);
  Block::Rect whole = r;
  if (crop) {
    // Crops are in 100,000ths of the picture's size. With 25,000 off the left and the right,
    // kept_w is 0.5, so a box 100 points wide needs the whole picture 200 wide, starting 50 points
    // left of the box; its middle half then fills the box.
    const double l = crop->left / 100'000.0, t = crop->top / 100'000.0;
    const double kept_w = 1.0 - l - crop->right / 100'000.0;
    const double kept_h = 1.0 - t - crop->bottom / 100'000.0;
    // Opposite crops that add up to the full size or more would make the divisor below zero or
    // negative.
    if (!(kept_w > 1e-3) || !(kept_h > 1e-3)) return;  // nothing of the picture is left
    whole = Block::Rect{r.x - l * r.w / kept_w, r.y - t * r.h / kept_h, r.w / kept_w, r.h / kept_h};
  }
  // The pixel limits come from the whole picture's size and not the box's, so a cropped picture
  // keeps enough detail in the part that shows.
  const image::Pixels* px = cache.picture(key, data, print_pixels(whole.w), print_pixels(whole.h));
  if (!px) return;
  if (!crop) {
    page.image_rgba(r.x, r.y, r.w, r.h, px->rgba, px->width, px->height);
    return;
  }
  // Saving and restoring keeps this clip to the one picture; without it, objects stacked above
  // would be cut to the same box.
  page.save();
  page.clip_rect(r.x, r.y, r.w, r.h);
  page.image_rgba(whole.x, whole.y, whole.w, whole.h, px->rgba, px->width, px->height);
  page.restore();
}

// Ink keeps its path as "x,y;x,y;..." pixels from the box's top-left corner.
std::vector<Point> ink_path(std::string_view text, const Block::Rect& r, double s) {
  std::vector<Point> out;
  while (!text.empty()) {
    // The last pair needs no semicolon after it: a failed search is cut to the text's length, and
    // the removal below is capped there too. At s = 0.75 with the box at (36, 72), "0,0;10,5"
    // gives (36, 72) and (43.5, 75.75).
    const std::size_t semi = std::min(text.find(';'), text.size());
    const std::string_view pair = text.substr(0, semi);
    text.remove_prefix(std::min(semi + 1, text.size()));
    const std::size_t comma = pair.find(',');
    if (comma == std::string_view::npos) continue;
    float x = 0, y = 0;
    const auto px = std::from_chars(pair.data(), pair.data() + comma, x);
    const auto py = std::from_chars(pair.data() + comma + 1, pair.data() + pair.size(), y);
    // A pair that can't be read is dropped and the path joins its neighbours. `from_chars` skips
    // no leading blanks, so a space after the comma drops the pair as well.
    if (px.ec != std::errc() || py.ec != std::errc() || !std::isfinite(x) || !std::isfinite(y)) continue;
    out.push_back(Point{static_cast<float>(r.x + s * x), static_cast<float>(r.y + s * y)});
  }
  return out;
}

void shape_text(pdf::Page& page, const Shape& sh, const Block::Rect& r, double s, double z, const Theme& theme) {
  const ShapeFormat& f = sh.format;
  const double given = f.font_size && std::isfinite(*f.font_size) ? *f.font_size : 11.0;
  // The font size is already in points, so it is multiplied by the print scale `z`, while insets
  // given in sheet pixels use `s`. The clamp comes before scaling: 11 points at scale 0.5 print at
  // 5.5.
  const double size = std::clamp(given, 1.0, 4'000.0) * z;
  const render::Font face = pdf::face_of(pdf::family_for(f.font.value_or("")), f.bold, f.italic);
  const auto rgb = f.text_color ? rgb_of(*f.text_color, theme) : std::nullopt;
  const Rgba ink = rgb ? rgba(*rgb) : Rgba::hex(0x000000);
  // Leaves 2 sheet pixels on each side, but wraps to no less than one font size, so a very narrow
  // box still gives a positive width.
  const std::vector<std::string_view> lines = wrap_lines(sh.text, face, size, std::max(r.w - 4 * s, size));
  const std::size_t n = std::min(lines.size(), max_shape_lines);
  const bool box = sh.kind == ShapeKind::TextBox;
  const ShapeTextAlign align = f.align.value_or(box ? ShapeTextAlign::Left : ShapeTextAlign::Center);
  const ShapeTextAnchor anchor = f.anchor.value_or(box ? ShapeTextAnchor::Top : ShapeTextAnchor::Middle);
  // Lines are 1.2 font sizes apart, with the baseline 0.8 of a size below each line's top. Three
  // lines at size 10 make a block of 36; centred in a box 60 high it starts at 12, with baselines
  // at 20, 32 and 44. A block taller than the box runs out of it at both ends when centred.
  const double block = size * static_cast<double>(n) * 1.2;
  const double top = anchor == ShapeTextAnchor::Top      ? r.y + 2 * s
                     : anchor == ShapeTextAnchor::Middle ? r.y + (r.h - block) / 2
                                                         : r.y + r.h - 2 * s - block;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = pdf::text_width(face, static_cast<float>(size), lines[i]);
    const double x = align == ShapeTextAlign::Left     ? r.x + 2 * s
                     : align == ShapeTextAlign::Center ? r.x + (r.w - w) / 2
                                                       : r.x + r.w - 2 * s - w;
    page.text(x, top + 0.8 * size + static_cast<double>(i) * 1.2 * size, size, face, ink, lines[i]);
  }
}

void shape(pdf::Page& page, const Shape& sh, const Block::Rect& r, double s, double z, const Theme& theme) {
  const double x = r.x, y = r.y, w = r.w, h = r.h;
  const auto fill_rgb = rgb_of(sh.fill, theme);
  const auto line_rgb = rgb_of(sh.line, theme);
  // Ink has to return before the end of this function, where the text would otherwise be printed
  // as words.
  if (sh.kind == ShapeKind::Ink) {
    // The fill's red channel is the pen width and the text the path: the stroke is what prints.
    const double pen = fill_rgb ? fill_rgb->r : 2.0;
    page.polyline(ink_path(sh.text, r, s), std::max(pen * s, 0.25), line_rgb ? rgba(*line_rgb) : Rgba::hex(0x1F5FC9), {});
    return;
  }
  const std::optional<Rgba> fill = fill_rgb ? std::optional<Rgba>(rgba(*fill_rgb)) : std::nullopt;
  std::optional<Stroke> stroke;
  // The outline is 0.75 sheet pixel wide but no thinner than 0.25 point, so it stays visible on a
  // strongly reduced page.
  if (line_rgb && !sh.format.no_line) stroke = Stroke{rgba(*line_rgb), static_cast<float>(std::max(0.75 * s, 0.25))};
  const auto pt = [](double px, double py) { return Point{static_cast<float>(px), static_cast<float>(py)}; };
  switch (sh.kind) {
    case ShapeKind::Ellipse: {
      std::vector<Point> pts;
      pts.reserve(72);
      // The ellipse is a polygon with a corner every 5 degrees, starting at the right-hand end.
      for (int i = 0; i < 72; ++i) {
        const double t = i / 72.0 * 2 * std::numbers::pi;
        pts.push_back(pt(x + w / 2 + w / 2 * std::cos(t), y + h / 2 + h / 2 * std::sin(t)));
      }
      page.polygon(pts, fill, stroke);
      break;
    }
    case ShapeKind::Triangle: {
      const Point pts[] = {pt(x + w / 2, y), pt(x + w, y + h), pt(x, y + h)};
      page.polygon(pts, fill, stroke);
      break;
    }
    case ShapeKind::Line:
    case ShapeKind::Arrow: {
      // The line takes the outline's colour, then the fill's, then black. As `no_line` leaves
      // `stroke` empty, it moves the choice on to the fill and does not hide the line.
      const Rgba ink = stroke ? stroke->color : fill ? *fill : Rgba::hex(0x000000);
      page.stroke_line(x, y, x + w, y + h, std::max(s, 0.3), ink);
      if (sh.kind == ShapeKind::Arrow) {
        // The head is a triangle with its tip at the line's end and two sides of 8 sheet pixels,
        // turned 0.4 radian either way from the shaft. At s = 0.75 the sides are 6 points long and
        // reach back about 5.5 and out about 2.3.
        const double a = std::atan2(h, w), len = 8 * s;
        const double tx = x + w, ty = y + h;
        const Point head[] = {pt(tx, ty), pt(tx - len * std::cos(a + 0.4), ty - len * std::sin(a + 0.4)),
                              pt(tx - len * std::cos(a - 0.4), ty - len * std::sin(a - 0.4))};
        page.polygon(head, ink, std::nullopt);
      }
      break;
    }
    // Text boxes and kinds without a case of their own are drawn as their rectangle.
    default: {
      const Point pts[] = {pt(x, y), pt(x + w, y), pt(x + w, y + h), pt(x, y + h)};
      page.polygon(pts, fill, stroke);
      break;
    }
  }
  if (!sh.text.empty()) shape_text(page, sh, r, s, z, theme);
}

}  // namespace

// Gives the decoded pixels, or null when the picture can't be used. The pointer leads into the
// cache, where a later call may empty or replace entries, so it must be used before the next call.
const image::Pixels* ObjectCache::picture(const PictureKey& key, std::string_view bytes, std::uint32_t max_width,
                                          std::uint32_t max_height) {
  // An entry serves only the size it was decoded for; another size decodes again and replaces it.
  // Failures are stored too, so a broken picture is not tried again on each page.
  if (auto it = pictures_.find(key);
      it != pictures_.end() && it->second.max_width == max_width && it->second.max_height == max_height)
    return it->second.pixels ? &*it->second.pixels : nullptr;
  Picture p{max_width, max_height, std::nullopt};
  const auto size = io::image_size(bytes);
  // The size is read first, so an empty or oversized picture is turned down without decoding. The
  // product is taken in 64 bits because 70,000 × 70,000 would not fit in 32.
  if (size && size->first > 0 && size->second > 0 && std::uint64_t{size->first} * size->second <= max_source_pixels)
    p.pixels = image::decode_rgba(bytes, image::Limits{picture_memory, 0}, max_width, max_height);
  const std::uint64_t held = p.pixels ? p.pixels->rgba.size() : 0;
  // Room is made before the new entry goes in, so the picture just asked for survives the
  // emptying.
  if (picture_bytes_ + held > picture_cache_bytes) {
    pictures_.clear();
    picture_bytes_ = 0;
  }
  picture_bytes_ += held;
  Picture& held_now = pictures_.insert_or_assign(key, std::move(p)).first->second;
  return held_now.pixels ? &*held_now.pixels : nullptr;
}

const render::PrimList& ObjectCache::chart(const Workbook& wb, std::size_t sheet, std::size_t index, const Chart& chart,
                                           float width, float height) {
  // The index alone is the key, so the first call's size holds for later ones and the entries fit
  // one sheet only. Sizes are in sheet pixels and the caller applies the page scale, so the same
  // drawing serves each page the chart reaches.
  if (auto it = charts_.find(index); it != charts_.end()) return it->second;
  const ChartData data = resolve(wb, sheet, chart);
  const pdf::PdfMeasure measure;
  return charts_.emplace(index, render::render(chart, data, width, height, measure)).first->second;
}

// The pieces are worked out once for each object; their places are fractions of its box, so they
// don't depend on the page.
const std::vector<drawing::DrawnPiece>& ObjectCache::kept(std::size_t index, const KeptDrawingObject& object) {
  if (auto it = kept_.find(index); it != kept_.end()) return it->second;
  return kept_.emplace(index, drawing::drawn_pieces(object)).first->second;
}

void draw_objects(pdf::Page& page, const Block& b, ObjectCache& cache) {
  // The clip and the page corner below read the first and last edges, which must exist.
  if (!b.sheet || !b.workbook || b.xs.empty() || b.ys.empty()) return;
  const Sheet& sheet = *b.sheet;
  if (sheet.sparklines.empty() && sheet.images.empty() && sheet.shapes.empty() && sheet.charts.empty() &&
      sheet.kept_drawing.empty())
    return;
  Body body;
  body.left = sheet.col_left(b.first_col);
  // The left edge of the column after the last is the block's right edge; rows work the same way
  // below.
  body.right = sheet.col_left(b.last_col + 1);
  body.top = sheet.row_top(b.first_row);
  body.bottom = sheet.row_top(b.last_row + 1);
  body.page_x = b.xs.front();
  body.page_y = b.ys.front();
  body.s = b.unit;

  page.save();
  // Confines everything drawn until the final restore to the cells of this block, so an object
  // that spans pages shows only its own part here and can't run into the margins or headings.
  page.clip_rect(b.xs.front(), b.ys.front(), b.xs.back() - b.xs.front(), b.ys.back() - b.ys.front());
  // Drawn ahead of the stacking order, so floating objects cover the sparklines in the cells
  // beneath them.
  sparklines(page, b, body);
  // One stacking order over every kind, bottom first; hidden objects are not printed.
  for (const Stacked& at : stacking_order(sheet)) {
    switch (static_cast<StackList>(at.list)) {
      case StackList::Images: {
        const Image& img = sheet.images[at.index];
        if (img.hidden) break;
        const auto bytes = img.bytes();
        const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // The empty first half keeps sheet pictures apart from pictures inside kept objects, which
        // put their object's index there; equal second halves then don't clash.
        picture(page, body, cache, ObjectCache::PictureKey{std::nullopt, at.index}, data, img.crop,
                box_of(sheet, img.anchor));
        break;
      }
      case StackList::Shapes: {
        const Shape& sh = sheet.shapes[at.index];
        const PixelBox box = box_of(sheet, sh.anchor);
        if (!sh.hidden && body.reaches(box)) shape(page, sh, body.place(box), b.unit, b.scale, b.workbook->theme);
        break;
      }
      case StackList::Charts: {
        const Chart& c = sheet.charts[at.index];
        const PixelBox box = box_of(sheet, c.anchor);
        // Decided before the cache is asked, so a chart that doesn't show here is neither resolved
        // nor rendered.
        if (c.hidden || !body.reaches(box)) break;
        const Block::Rect r = body.place(box);
        const auto& prims =
            cache.chart(*b.workbook, b.sheet_index, at.index, c, static_cast<float>(box.w), static_cast<float>(box.h));
        draw_prims(page, prims, Xf{r.x, r.y, b.unit});
        break;
      }
      case StackList::Kept: {
        // A group's children (and a picture or shape the model holds no record for) in the
        // object's box, bottom to top.
        const KeptDrawingObject& kept = sheet.kept_drawing[at.index];
        const PixelBox whole = box_of(sheet, kept.anchor);
        const auto& pieces = cache.kept(at.index, kept);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
          const drawing::DrawnPiece& p = pieces[i];
          // A piece's place and size are fractions of the object's box. In a box at x = 200 and
          // 400 wide, a piece with x 0.25 and width 0.5 starts at 300 and is 200 wide. Each piece
          // is then tested against the page by itself.
          const PixelBox box{whole.x + p.x * whole.w, whole.y + p.y * whole.h, std::max(p.w * whole.w, 0.0),
                             std::max(p.h * whole.h, 0.0)};
          if (p.shape) {
            if (body.reaches(box)) shape(page, *p.shape, body.place(box), b.unit, b.scale, b.workbook->theme);
          } else if (p.picture) {
            picture(page, body, cache, ObjectCache::PictureKey{at.index, i}, *p.picture, p.crop, box);
          }
        }
        break;
      }
    }
  }
  page.restore();
}

}  // namespace quorvane::print
