// Font: the character format of a cell's text, with its underline and vertical-position kinds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/color.h"
#include "model/kept/markup.h"
#include "model/style_hash.h"

namespace quorvane {

enum class Underline : std::uint8_t { None, Single, Double, SingleAccounting, DoubleAccounting };
inline constexpr std::array<std::string_view, 5> underline_names = {"None", "Single", "Double", "SingleAccounting",
                                                                    "DoubleAccounting"};

enum class VertAlign : std::uint8_t { Baseline, Superscript, Subscript };
inline constexpr std::array<std::string_view, 3> vert_align_names = {"Baseline", "Superscript", "Subscript"};

struct Font {
  std::string name = "Calibri";  // empty: the file named no face, and readers draw their own
  float size = 11.0f;  // points
  bool bold = false;
  bool italic = false;
  Underline underline = Underline::None;
  bool strike = false;
  Color color;
  VertAlign vert = VertAlign::Baseline;
  // Flags a file set that the model does not hold (outline, shadow, condensed, extended), as their
  // elements; they stay while the other fields change.
  KeptMarkup kept;

  // Sizes compare as floats (11 and 11.0 are one size, 0 and -0 too); every NaN equals every
  // NaN so that a style with a broken size still finds itself in the style table.
  bool operator==(const Font& o) const;
  void hash(StyleHasher& h) const;
};

}  // namespace quorvane
