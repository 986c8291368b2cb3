// Text measuring for chart and sparkline drawing: the twelve standard faces and the measurer
// interface the caller supplies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvane::render {

// The twelve standard PDF faces, in their fixed order (the PDF writer numbers its font
// resources by it). A family's face is its first face, plus 1 for bold, plus 2 for italic.
enum class Font : std::uint8_t {
  Helvetica,
  HelveticaBold,
  HelveticaOblique,
  HelveticaBoldOblique,
  TimesRoman,
  TimesBold,
  TimesItalic,
  TimesBoldItalic,
  Courier,
  CourierBold,
  CourierOblique,
  CourierBoldOblique,
};

inline constexpr std::size_t font_count = 12;

// Measures one line of text: the advance width at a font size, in the units the size is given
// in. Answers that are not finite and positive are read as 0 by every caller.
class Measure {
 public:
  virtual ~Measure() = default;
  virtual float text_width(std::string_view text, float size, Font face) const = 0;
};

// A fixed measurer for tests and benchmarks: every character (Unicode scalar value) is half
// the font size wide, in every face.
class TestMeasure final : public Measure {
 public:
  float text_width(std::string_view text, float size, Font face) const override;
};

}  // namespace quorvane::render
