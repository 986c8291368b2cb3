// A sheet's floating objects on one page: sparklines, pictures, shapes and charts, over the
// page's body block and clipped to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "chart/prim.h"
#include "engine/image/decode.h"
#include "engine/print/layout.h"

namespace quorvane {
struct Chart;
struct Sheet;
namespace pdf {
class Page;
}
}  // namespace quorvane

namespace quorvane::print {

// A source picture with more pixels than this is not printed.
inline constexpr std::uint64_t max_source_pixels = 60'000'000;

// What the pages of one sheet share within one export: pictures decoded and charts rendered once,
// however many pages they reach. Serves one sheet of one workbook snapshot only.
class ObjectCache {
 public:
  // The picture shrunk to fit within max_width × max_height; none when it cannot be printed.
  const image::Pixels* picture(std::size_t index, std::string_view bytes, std::uint32_t max_width,
                               std::uint32_t max_height);
  // The chart's display list in a box of width × height sheet pixels.
  const render::PrimList& chart(const Workbook& wb, std::size_t sheet, std::size_t index, const Chart& chart,
                                float width, float height);

 private:
  struct Picture {
    std::uint32_t max_width = 0, max_height = 0;
    std::optional<image::Pixels> pixels;
  };
  std::unordered_map<std::size_t, Picture> pictures_;
  std::uint64_t picture_bytes_ = 0;  // pixels held; past a bound the cache starts again
  std::unordered_map<std::size_t, render::PrimList> charts_;
};

// An object's box in sheet pixels: left, top, width and height (sizes not below 0).
struct PixelBox {
  double x = 0, y = 0, w = 0, h = 0;
};

// Draws the sheet's sparklines, then its pictures, shapes and charts in their stacking order (hidden
// ones left out), those that reach into `body`, clipped to it.
void draw_objects(pdf::Page& page, const Block& body, ObjectCache& cache);

}  // namespace quorvane::print
