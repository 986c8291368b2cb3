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
#include "engine/typed/param.h"
#include "model/style.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::style {

// The presets; Unlisted, which callers cannot name, stands for a preset the caller named wrong
// and draws no line.
enum class BorderPreset : std::uint8_t {
  Bottom, Top, Left, Right, None, All, Outside, ThickOutside, ThickBottom, DoubleBottom, TopBottom, TopThickBottom,
  TopDoubleBottom, InsideHorizontal, InsideVertical, Inside, DiagonalDown, DiagonalUp, Unlisted,
};

// The presets as callers name them.
inline constexpr auto border_presets = choices<BorderPreset>({
    {BorderPreset::Bottom, "bottom"},
    {BorderPreset::Top, "top"},
    {BorderPreset::Left, "left"},
    {BorderPreset::Right, "right"},
    {BorderPreset::None, "none"},
    {BorderPreset::All, "all"},
    {BorderPreset::Outside, "outside"},
    {BorderPreset::ThickOutside, "thickOutside"},
    {BorderPreset::ThickBottom, "thickBottom"},
    {BorderPreset::DoubleBottom, "doubleBottom"},
    {BorderPreset::TopBottom, "topBottom"},
    {BorderPreset::TopThickBottom, "topThickBottom"},
    {BorderPreset::TopDoubleBottom, "topDoubleBottom"},
    {BorderPreset::InsideHorizontal, "insideHorizontal"},
    {BorderPreset::InsideVertical, "insideVertical"},
    {BorderPreset::Inside, "inside"},
    {BorderPreset::DiagonalDown, "diagonalDown"},
    {BorderPreset::DiagonalUp, "diagonalUp"},
});

// The line styles a caller may name; MediumDashDotDot has no name here.
inline constexpr auto border_lines = choices<BorderStyle>({
    {BorderStyle::Thin, "thin"},
    {BorderStyle::Medium, "medium"},
    {BorderStyle::Thick, "thick"},
    {BorderStyle::Dashed, "dashed"},
    {BorderStyle::Dotted, "dotted"},
    {BorderStyle::Double, "double"},
    {BorderStyle::Hair, "hair"},
    {BorderStyle::DashDot, "dashDot"},
    {BorderStyle::DashDotDot, "dashDotDot"},
    {BorderStyle::MediumDashed, "mediumDashed"},
    {BorderStyle::MediumDashDot, "mediumDashDot"},
    {BorderStyle::SlantDashDot, "slantDashDot"},
    {BorderStyle::None, "none"},
});

// More cells than this in one drawing are refused, counted over all its ranges.
inline constexpr std::uint64_t max_border_cells = 2'000'000;

// Draws the preset with the line over the ranges of one sheet of the context. "None" also takes
// away the facing lines of the cells just outside each range. More than max_border_cells cells
// fail with "selection too large" before anything is drawn.
Result<void, EngineError> draw_borders(edit::Ctx& c, std::size_t sheet, const std::vector<RangeRef>& ranges,
                                       BorderPreset preset, BorderLine line);

}  // namespace quorvane::style
