// A sheet's floating objects on one page: sparklines, pictures, shapes and charts, over the
// page's body block and clipped to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <map>
#include <unordered_map>
#include <vector>

#include "chart/prim.h"
#include "engine/image/decode.h"
#include "engine/print/layout.h"
#include "formats/xlsx/drawings/drawing_pieces.h"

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
  // A picture's place: the sheet's picture `index`, or the picture that is piece `index` of the
  // drawing object kept as read `kept`.
  struct PictureKey {
    std::optional<std::size_t> kept;
    std::size_t index = 0;
    auto operator<=>(const PictureKey&) const = default;
  };
  // The picture shrunk to fit within max_width × max_height; none when it cannot be printed.
  const image::Pixels* picture(const PictureKey& key, std::string_view bytes, std::uint32_t max_width,
                               std::uint32_t max_height);
  // The chart's display list in a box of width × height sheet pixels.
  const render::PrimList& chart(const Workbook& wb, std::size_t sheet, std::size_t index, const Chart& chart,
                                float width, float height);
  // The pictures and shapes of the sheet's kept drawing object `index`, taken apart once.
  const std::vector<drawing::DrawnPiece>& kept(std::size_t index, const KeptDrawingObject& object);

 private:
  struct Picture {
    std::uint32_t max_width = 0, max_height = 0;
    std::optional<image::Pixels> pixels;
  };
  std::map<PictureKey, Picture> pictures_;
  std::uint64_t picture_bytes_ = 0;  // pixels held; past a bound the cache starts again
  std::unordered_map<std::size_t, render::PrimList> charts_;
  std::unordered_map<std::size_t, std::vector<drawing::DrawnPiece>> kept_;
};

// An object's box in sheet pixels: left, top, width and height (sizes not below 0).
struct PixelBox {
  double x = 0, y = 0, w = 0, h = 0;
};

// Draws the sheet's sparklines, then its pictures, shapes, charts and the pictures and shapes of its
// drawing objects kept as read (groups among them) in their stacking order (hidden ones left out),
// those that reach into `body`, clipped to it.
void draw_objects(pdf::Page& page, const Block& body, ObjectCache& cache);

}  // namespace quorvane::print
