// Fill: the pattern behind a cell and its two colours.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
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

// A fill element a file wrote that the fill's fields cannot say (a gradient; a rule's fill that
// clears the cell's own), with the fields it was read as.
struct FillMarkup {
  PatternType pattern = PatternType::None;
  Color fg;
  Color bg;
  std::string xml;
};

struct Fill {
  PatternType pattern = PatternType::None;
  Color fg;  // the colour of a Solid fill
  Color bg;
  // Written in place of the fields while they still read as they were read (a gradient shows as
  // its first colour here); a command that sets the fill changes them, and the file then gets the
  // fill they say.
  std::shared_ptr<const FillMarkup> kept;

  // The kept element while it still holds, else null.
  const std::string* kept_xml() const {
    return kept && kept->pattern == pattern && kept->fg == fg && kept->bg == bg ? &kept->xml : nullptr;
  }

  // The fields, and the kept element while it holds.
  bool operator==(const Fill& o) const {
    if (pattern != o.pattern || !(fg == o.fg) || !(bg == o.bg)) return false;
    const std::string* a = kept_xml();
    const std::string* b = o.kept_xml();
    return a == b || (a && b && *a == *b);
  }
  void hash(StyleHasher& h) const {
    h.u8(static_cast<std::uint8_t>(pattern));
    fg.hash(h);
    bg.hash(h);
    const std::string* x = kept_xml();
    h.text(x ? std::string_view(*x) : std::string_view());
  }
};

}  // namespace quorvane
