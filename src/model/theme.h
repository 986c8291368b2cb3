// Theme: the workbook's twelve theme colours and its major and minor fonts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quorvane {

struct Theme {
  // Theme-index order: light 1, dark 1, light 2, dark 2, accents 1 to 6, hyperlink, followed hyperlink.
  static constexpr std::array<std::uint32_t, 12> default_colors = {
      0xFFFFFF, 0x000000, 0xE8E8E8, 0x0E2841, 0x156082, 0xE97132,
      0x196B24, 0x0F9ED5, 0xA02B93, 0x4EA72E, 0x467886, 0x96607D};

  std::string name = "Craft";
  std::array<std::uint32_t, 12> colors = default_colors;  // each 0xRRGGBB
  std::string major_font = "Calibri";
  std::string minor_font = "Calibri";

  bool operator==(const Theme&) const = default;
};

}  // namespace quorvane
