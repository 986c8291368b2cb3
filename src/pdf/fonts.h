// The standard faces' metrics: choosing a family for a spreadsheet font name, text widths, and
// PdfMeasure, through which chart text is measured with the same widths.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "chart/measure.h"

namespace quorvane::pdf {

using render::Font;

enum class Family : std::uint8_t { Helvetica, Times, Courier };

// The family a font name prints with: monospaced names ("courier", "consolas", "mono", "code",
// ...) Courier, serif names ("times", "georgia", "serif", "book", ...) Times unless the name also
// says "sans", everything else Helvetica. Letter case is ignored.
Family family_for(std::string_view font_name);

// The family's face: its first face, plus 1 for bold, plus 2 for italic.
Font face_of(Family family, bool bold, bool italic);

// The width in points of a UTF-8 text. Oblique and italic faces measure as their upright face;
// Courier is 600 thousandths a character whatever it is.
float text_width(Font face, float size, std::string_view text);
// The same width in thousandths of the size, as an exact integer: widths of pieces add up to the
// width of their joined text, so wrapping can measure a line word by word.
std::uint64_t text_units(Font face, std::string_view text);
// text_units of the one character `c` (a Unicode scalar value).
std::uint32_t char_units(Font face, char32_t c);
// The widths of the characters 32 to 126 in a face, in thousandths of the size, for callers that
// walk a text themselves; none for the Courier faces, whose every character is 600.
const std::array<std::uint16_t, 95>* ascii_widths(Font face);

namespace metrics {

// The ASCII character whose width stands in for a non-ASCII one (é measures as e), or none.
std::optional<char> fold(char32_t c);

// Widths of the characters 32 to 126 in thousandths of the size.
extern const std::array<std::uint16_t, 95> helvetica_widths;
extern const std::array<std::uint16_t, 95> helvetica_bold_widths;
extern const std::array<std::uint16_t, 95> times_roman_widths;
extern const std::array<std::uint16_t, 95> times_bold_widths;

}  // namespace metrics

// The print side's chart text measurer: text_width of the given face, unchanged.
class PdfMeasure final : public render::Measure {
 public:
  float text_width(std::string_view text, float size, Font face) const override;
};

}  // namespace quorvane::pdf
