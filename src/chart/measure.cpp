// The fixed test measurer.
#include "chart/measure.h"

#include "core/text.h"

namespace quorvane::render {

float TestMeasure::text_width(std::string_view text, float size, Font) const {
  return static_cast<float>(utf8_length(text)) * size * 0.5f;
}

}  // namespace quorvane::render
