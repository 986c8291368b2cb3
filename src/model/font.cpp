// Font equality and hashing.
#include "model/font.h"

#include <bit>
#include <cmath>

namespace quorvane {
namespace {

// The first test alone would fail for two NaNs, as a NaN compares unequal even to itself.
bool same_size(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

std::uint32_t size_bits(float x) {
  if (x == 0.0f) return 0;  // -0 equals 0, so it must hash alike
  // One fixed pattern, because same_size takes NaNs as equal whatever their sign or payload bits.
  if (std::isnan(x)) return 0x7FC00000;
  return std::bit_cast<std::uint32_t>(x);
}

}  // namespace

bool Font::operator==(const Font& o) const {
  return name == o.name && same_size(size, o.size) && bold == o.bold && italic == o.italic &&
         underline == o.underline && strike == o.strike && color == o.color && vert == o.vert && kept == o.kept;
}

// Covers the nine fields that operator== compares; a field hashed but not compared would let equal
// fonts hash apart.
void Font::hash(StyleHasher& h) const {
  h.text(name);
  h.u32(size_bits(size));
  h.boolean(bold);
  h.boolean(italic);
  h.u8(static_cast<std::uint8_t>(underline));
  h.boolean(strike);
  color.hash(h);
  h.u8(static_cast<std::uint8_t>(vert));
  kept.hash(h);
}

}  // namespace quorvane
