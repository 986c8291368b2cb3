// The automatic palette of series and points.
#include "chart/palette.h"

#include "model/color.h"

namespace quorvane::detail {

namespace {
// Maps a palette index to an opaque colour: the index picks one of six theme accents, and its
// round picks the tint applied to it.
constexpr double round_tints[6] = {0.0, 0.4, -0.25, 0.6, -0.5, 0.2};
}  // namespace

render::Rgba tinted(std::uint32_t rgb, double tint) {
  const RgbTriple base{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                       static_cast<std::uint8_t>(rgb)};
  const RgbTriple t = tint == 0 ? base : apply_tint(base, tint);
  return render::Rgba{t.r, t.g, t.b, 255};
}

render::Rgba palette_color(const std::array<std::uint32_t, 12>& theme_colors, std::size_t i) {
  // Index 8 gives theme_colors[6] with tint 0.4; index 36 is back at theme_colors[4] untinted.
  return tinted(theme_colors[4 + i % 6], round_tints[(i / 6) % 6]);
}

}  // namespace quorvane::detail
