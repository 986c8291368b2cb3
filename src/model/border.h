// Borders: the six lines around and across a cell.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "model/color.h"
#include "model/kept/markup.h"
#include "model/style_hash.h"

namespace quorvane {

enum class BorderStyle : std::uint8_t {
  None, Thin, Medium, Thick, Dashed, Dotted, Double, Hair, MediumDashed, DashDot, MediumDashDot, DashDotDot,
  MediumDashDotDot, SlantDashDot,
};
inline constexpr std::array<std::string_view, 14> border_style_names = {
    "None",   "Thin",         "Medium",  "Thick",         "Dashed",     "Dotted",           "Double",
    "Hair",   "MediumDashed", "DashDot", "MediumDashDot", "DashDotDot", "MediumDashDotDot", "SlantDashDot"};

struct BorderLine {
  BorderStyle style = BorderStyle::None;  // None: the side has no line
  Color color;                            // compared even when there is no line

  bool operator==(const BorderLine&) const = default;
  void hash(StyleHasher& h) const {
    h.u8(static_cast<std::uint8_t>(style));
    color.hash(h);
  }
};

struct Borders {
  BorderLine left;
  BorderLine right;
  BorderLine top;
  BorderLine bottom;
  BorderLine diag_down;  // top-left to bottom-right
  BorderLine diag_up;    // bottom-left to top-right
  // A differential format's border element as written where it clears sides (a side written
  // without a line takes the cell's own away), which the lines cannot say; written in their place.
  KeptMarkup kept;

  bool operator==(const Borders&) const = default;
  void hash(StyleHasher& h) const {
    for (const BorderLine* line : {&left, &right, &top, &bottom, &diag_down, &diag_up}) line->hash(h);
    kept.hash(h);
  }
};

}  // namespace quorvane
