// The word tables of the format family's parameters, shared by its table and its handlers.
#pragma once

#include <cstdint>

#include "engine/style/borders.h"
#include "engine/typed/param.h"
#include "model/font.h"

namespace quorvane::cmd::format {

inline constexpr auto underline_words = choices<Underline>({
    {Underline::None, "none"},
    {Underline::Single, "single"},
    {Underline::Double, "double"},
    {Underline::SingleAccounting, "singleAccounting"},
    {Underline::DoubleAccounting, "doubleAccounting"},
});

// The named angles of "home.orientation", as the text rotation each stands for (255 stacks the
// letters).
enum class NamedAngle : std::int16_t { Up = 90, Down = -90, Counterclockwise = 45, Clockwise = -45, Vertical = 255 };
inline constexpr auto angle_words = choices<NamedAngle>({
    {NamedAngle::Up, "up"},
    {NamedAngle::Down, "down"},
    {NamedAngle::Counterclockwise, "counterclockwise"},
    {NamedAngle::Clockwise, "clockwise"},
    {NamedAngle::Vertical, "vertical"},
});

}  // namespace quorvane::cmd::format
