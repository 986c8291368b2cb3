// Text measured as the page prints it: the face a cell font prints with, widths in sheet pixels,
// the room a cell leaves for its text, and the lines a wrapped text breaks into.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "chart/measure.h"
#include "model/font.h"

namespace quorvane {

// The standard face a cell font prints with: the family its name maps to, bold and italic.
render::Font printed_face(const Font& font);

// The size a cell font prints at, in points: 1 to 409, and 11 for a size that is not a number.
double printed_size(float points);

// The width in sheet pixels (72 points make 96 pixels) of one line of text in a face at a size
// in points: the standard faces' widths, as the page and the charts measure it.
float text_width_px(std::string_view text, render::Font face, float points);

// The room for text in a cell `width` long, in the same unit as `width`, given how long one
// sheet pixel is in that unit: 2 pixels of inset on each side and 9 pixels an indent level.
double text_room(double width, double unit, unsigned indent);

// A wrapped text breaks into at most this many lines (and one more that says it was cut).
inline constexpr std::size_t max_wrapped_lines = 2'000;

// The lines of a cell text in one face at `size` points, each at most `width` points wide where
// its words allow; every line is a piece of `text`. Line feeds end paragraphs, and every
// paragraph gives at least one line. Stops after 2,000 lines.
std::vector<std::string_view> wrap_lines(std::string_view text, render::Font face, double size, double width);

// How many lines wrap_lines gives, without listing them.
std::size_t wrapped_line_count(std::string_view text, render::Font face, double size, double width);

}  // namespace quorvane
