// Border presets drawn inside a running edit: each cell of a range gets the lines its place in
// the range calls for, so a preset draws the same whether one command or another asks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "model/style.h"

namespace quorvane::cmd {

class Ctx;

// The presets, in the order of border_preset_words.
enum class BorderPreset : std::uint8_t {
  Bottom, Top, Left, Right, None, All, Outside, ThickOutside, ThickBottom, DoubleBottom, TopBottom, TopThickBottom,
  TopDoubleBottom, InsideHorizontal, InsideVertical, Inside, DiagonalDown, DiagonalUp,
};

// The presets as callers name them.
inline constexpr std::string_view border_preset_words[] = {
    "bottom",    "top",          "left",      "right",          "none",           "all",
    "outside",   "thickOutside", "thickBottom", "doubleBottom", "topBottom",      "topThickBottom",
    "topDoubleBottom", "insideHorizontal", "insideVertical", "inside", "diagonalDown", "diagonalUp"};

// The line styles a caller may name; MediumDashDotDot has no name here.
inline constexpr std::string_view border_line_words[] = {"thin",   "medium",       "thick",         "dashed",
                                                         "dotted", "double",       "hair",          "dashDot",
                                                         "dashDotDot", "mediumDashed", "mediumDashDot", "slantDashDot",
                                                         "none"};

// The line style of the word at `index` of border_line_words.
BorderStyle border_line_style(std::size_t index);

// More cells than this in one drawing are refused, counted over all its ranges.
inline constexpr std::uint64_t max_border_cells = 2'000'000;

// Draws the preset with the line over the ranges of one sheet of the context. "None" also takes
// away the facing lines of the cells just outside each range. More than max_border_cells cells
// fail with "selection too large" before anything is drawn.
Result<void, EngineError> draw_borders(Ctx& c, std::size_t sheet, const std::vector<RangeRef>& ranges,
                                       BorderPreset preset, BorderLine line);

}  // namespace quorvane::cmd
