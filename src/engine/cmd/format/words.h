// The word lists of the format family's parameters, shared by its table and its handlers: each
// handler maps a word to its value by the word's position.
#pragma once

#include <string_view>

#include "engine/style/borders.h"

namespace quorvane::cmd::format {

// In the order of Underline: None, Single, Double, SingleAccounting, DoubleAccounting.
inline constexpr std::string_view underline_words[] = {"none", "single", "double", "singleAccounting",
                                                       "doubleAccounting"};

// The border presets and line styles, shared with the other commands that draw borders.
inline constexpr const auto& border_presets = border_preset_words;
inline constexpr const auto& border_lines = border_line_words;

// The named angles of "home.orientation", in the order of their rotations in align_cmds.cpp.
inline constexpr std::string_view angle_words[] = {"up", "down", "counterclockwise", "clockwise", "vertical"};

}  // namespace quorvane::cmd::format
