// Fill: the pattern behind a cell and its two colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/color.h"
#include "model/kept.h"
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

// What a fill's fields were when a file's fill element was read.
struct FillFields {
  PatternType pattern = PatternType::None;
  Color fg;
  Color bg;
  bool operator==(const FillFields&) const = default;
};

struct Fill {
  PatternType pattern = PatternType::None;
  Color fg;  // the colour of a Solid fill
  Color bg;
  // A fill element a file wrote that the fields cannot say (a gradient; a rule's fill that clears
  // the cell's own), written in place of the fields while they still read as they were read (a
  // gradient shows as its first colour here). A command that sets the fill ends it, so the file
  // gets the fill the command gave even when that is the colour read.
  Kept<FillFields> kept;

  FillFields fields() const { return FillFields{pattern, fg, bg}; }
  // The kept element while it still holds, else null.
  const std::string* kept_xml() const { return kept.markup_if(fields()); }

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
