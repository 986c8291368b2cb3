// The estimated width of a text from a fixed table of character widths, for fitting columns
// without any font files.
#pragma once

#include <string_view>

namespace quorvane {

// The width in pixels (72 points make 96 pixels) of `text` at `size` points: each character's
// width in ems (wide letters 0.85; spaces, brackets, "-", "I", "f", "r", "t" 0.38; thin marks and
// "i", "j", "l" 0.28; other capitals 0.65; digits 0.56; everything else below 128 0.52; any
// character from 128 on a whole em), times the size, 1.07 times that in bold. Computed in 32-bit
// floats in that order, so that a width is the same wherever it is estimated.
float approx_text_width(std::string_view text, float size, bool bold);

}  // namespace quorvane
