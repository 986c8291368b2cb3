// A picture placed in a cell: checked against the size limits, decoded and shrunk to 150 pixels
// per inch of its printed size, then fitted and centred inside the cell.
#include <algorithm>
#include <cmath>

#include "core/num.h"
#include "engine/file/file_bytes.h"
#include "engine/image/decode.h"
#include "engine/print/block.h"
#include "pdf/document.h"

namespace quorvane::print {
namespace {

constexpr std::size_t max_bytes = 16u << 20;
constexpr std::uint32_t max_side = 8'192;
constexpr std::uint64_t max_pixels = 16'000'000;
constexpr std::uint64_t decoder_memory = 64u << 20;

}  // namespace

std::uint32_t print_pixels(double points) {
  // 150 pixels per inch of printed size, at least 1 and at most 4,000.
  const double px = std::ceil(points / 72.0 * 150.0);
  return std::clamp<std::uint32_t>(saturating_cast<std::uint32_t>(px), 1, 4'000);
}

void draw_cell_picture(pdf::Page& page, const Block& block, const Block::Rect& r, std::string_view bytes) {
  const double inset = 2 * block.unit;
  const double iw = r.w - 2 * inset, ih = r.h - 2 * inset;
  if (!(iw > 0) || !(ih > 0)) return;
  if (bytes.size() > max_bytes) return;
  const auto size = io::image_size(bytes);
  if (!size) return;
  const auto [w, h] = *size;
  if (w < 1 || h < 1 || w > max_side || h > max_side || std::uint64_t{w} * h > max_pixels) return;
  const auto pixels = image::decode_rgba(bytes, image::Limits{decoder_memory, max_side}, print_pixels(iw), print_pixels(ih));
  // The header scan and the decoder must agree on the picture they describe.
  if (!pixels || pixels->source.width != w || pixels->source.height != h) return;
  const double k = std::min(iw / w, ih / h);
  const double dw = w * k, dh = h * k;
  page.image_rgba(r.x + inset + (iw - dw) / 2, r.y + inset + (ih - dh) / 2, dw, dh, pixels->rgba, pixels->width,
                  pixels->height);
}

}  // namespace quorvane::print
