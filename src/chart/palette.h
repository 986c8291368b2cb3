// The automatic colours of series and points: the six theme accents, then the same accents
// lighter and darker in rounds of six.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "chart/prim.h"

namespace quorvane::detail {

// Colour i of the palette over a theme's twelve colours: accent (i mod 6) + 1 with the tint of
// round (i div 6) mod 6, alpha 255. The palette repeats after 36 colours.
render::Rgba palette_color(const std::array<std::uint32_t, 12>& theme_colors, std::size_t i);

// An 0xRRGGBB colour with a tint (−1 to 1) applied, alpha 255.
render::Rgba tinted(std::uint32_t rgb, double tint);

}  // namespace quorvane::detail
