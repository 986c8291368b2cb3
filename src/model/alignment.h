// Alignment: where a cell's text is placed, wrapped, shrunk, indented and turned.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "model/kept/markup.h"
#include "model/style_hash.h"

namespace quorvane {

// CenterAcross is "centerContinuous" in spreadsheet files.
enum class HAlign : std::uint8_t { General, Left, Center, Right, Fill, Justify, CenterAcross, Distributed };
inline constexpr std::array<std::string_view, 8> h_align_names = {
    "General", "Left", "Center", "Right", "Fill", "Justify", "CenterAcross", "Distributed"};

enum class VAlign : std::uint8_t { Top, Center, Bottom, Justify, Distributed };
inline constexpr std::array<std::string_view, 5> v_align_names = {"Top", "Center", "Bottom", "Justify",
                                                                  "Distributed"};

struct Alignment {
  HAlign h = HAlign::General;
  VAlign v = VAlign::Bottom;
  bool wrap = false;
  bool shrink = false;
  std::uint8_t indent = 0;     // indent level; commands keep it within 0 to 250
  std::int16_t rotation = 0;   // degrees, -90 to 90, or 255 for stacked text
  // Attributes a file set that the model does not hold (reading order, justify-last-line), as
  // written; they stay while the other fields change.
  KeptMarkup kept;

  bool operator==(const Alignment&) const = default;
  void hash(StyleHasher& h_) const {
    h_.u8(static_cast<std::uint8_t>(h));
    h_.u8(static_cast<std::uint8_t>(v));
    h_.boolean(wrap);
    h_.boolean(shrink);
    h_.u8(indent);
    h_.u16(static_cast<std::uint16_t>(rotation));
    kept.hash(h_);
  }
};

}  // namespace quorvane
