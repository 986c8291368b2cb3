// Fill: the pattern behind a cell and its two colours.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "model/color.h"
#include "model/style_hash.h"

namespace quorvane {

enum class PatternType : std::uint8_t {
  None, Solid, Gray50, Gray75, Gray25, Gray125, Gray0625, DarkHorizontal, DarkVertical, DarkDown, DarkUp,
  DarkGrid, DarkTrellis, LightHorizontal, LightVertical, LightDown, LightUp, LightGrid, LightTrellis,
};
inline constexpr std::array<std::string_view, 19> pattern_type_names = {
    "None",          "Solid",           "Gray50",        "Gray75",    "Gray25",   "Gray125",   "Gray0625",
    "DarkHorizontal", "DarkVertical",   "DarkDown",      "DarkUp",    "DarkGrid", "DarkTrellis",
    "LightHorizontal", "LightVertical", "LightDown",     "LightUp",   "LightGrid", "LightTrellis"};

struct Fill {
  PatternType pattern = PatternType::None;
  Color fg;  // the colour of a Solid fill
  Color bg;

  bool operator==(const Fill&) const = default;
  void hash(StyleHasher& h) const {
    h.u8(static_cast<std::uint8_t>(pattern));
    fg.hash(h);
    bg.hash(h);
  }
};

}  // namespace quorvane
