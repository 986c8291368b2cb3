// The word lists of the format family's parameters, shared by its table and its handlers: each
// handler maps a word to its value by the word's position.
#pragma once

#include <string_view>

namespace quorvane::cmd::format {

// In the order of Underline: None, Single, Double, SingleAccounting, DoubleAccounting.
inline constexpr std::string_view underline_words[] = {"none", "single", "double", "singleAccounting",
                                                       "doubleAccounting"};

// In the order of Preset (borders.cpp), as the parameter description lists them.
inline constexpr std::string_view border_presets[] = {
    "bottom",    "top",          "left",      "right",          "none",           "all",
    "outside",   "thickOutside", "thickBottom", "doubleBottom", "topBottom",      "topThickBottom",
    "topDoubleBottom", "insideHorizontal", "insideVertical", "inside", "diagonalDown", "diagonalUp"};

// The line styles a caller may name; MediumDashDotDot has no name here.
inline constexpr std::string_view border_lines[] = {"thin",   "medium",       "thick",         "dashed",
                                                    "dotted", "double",       "hair",          "dashDot",
                                                    "dashDotDot", "mediumDashed", "mediumDashDot", "slantDashDot",
                                                    "none"};

// The named angles of "home.orientation", in the order of their rotations in align_cmds.cpp.
inline constexpr std::string_view angle_words[] = {"up", "down", "counterclockwise", "clockwise", "vertical"};

}  // namespace quorvane::cmd::format
