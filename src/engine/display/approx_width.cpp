// Text widths estimated from a fixed table of character widths.
#include "engine/display/approx_width.h"

#include "core/text.h"

namespace quorvane {
namespace {

float ems(char32_t c) {
  switch (c) {
    case 'M': case 'W': case 'm': case 'w': return 0.85f;
    case ' ': case '(': case ')': case '-': case 'I': case 'f': case 'r': case 't': return 0.38f;
    case '!': case '\'': case ',': case '.': case ':': case ';': case 'i': case 'j': case 'l': case '|': return 0.28f;
    default: break;
  }
  if (c >= 'A' && c <= 'Z') return 0.65f;
  if (c >= '0' && c <= '9') return 0.56f;
  return c < 128 ? 0.52f : 1.0f;
}

}  // namespace

float approx_text_width(std::string_view text, float size, bool bold) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      sum += ems(b);
      ++i;
      continue;
    }
    // A byte that starts no character counts as one character of its own.
    const Utf8Char d = utf8_decode(text, i);
    sum += ems(d.valid ? d.cp : 0xFFFD);
    i += d.len > 0 ? d.len : 1;
  }
  return sum * size * (bold ? 1.07f : 1.0f) * 96.0f / 72.0f;
}

}  // namespace quorvane
