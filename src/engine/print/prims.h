// Painting display lists (charts, sparklines) onto a PDF page: placement, colours flattened over
// white, hairlines kept visible, wedges as polygons, text placed by anchor and baseline.
#pragma once

#include <span>
#include <vector>

#include "chart/prim.h"

namespace quorvane::pdf {
class Page;
}

namespace quorvane::print {

// Where a display list lands: a list point (x, y) is painted at (dx + scale·x, dy + scale·y).
struct Xf {
  double dx = 0;
  double dy = 0;
  double scale = 1;

  std::vector<render::Point> pts(std::span<const render::Point> points) const;
};

// A colour painted over white by its alpha, made opaque.
render::Rgba over_white(render::Rgba c);

// The outline of a wedge in list units: its outer arc from start to end, then the inner arc back
// (a ring segment) or the centre (a slice). Angles follow the display list: 0 at three o'clock,
// counter-clockwise on the page, so slices land where the renderer put their labels. One segment
// per 5 degrees of sweep, at least 2 and at most 400.
std::vector<render::Point> wedge_points(const render::Prim::Wedge& w);

void draw_prims(pdf::Page& page, std::span<const render::Prim> prims, const Xf& xf);

}  // namespace quorvane::print
