// Colour resolution, tints in HSL space and hexadecimal colour text.
#include "model/color.h"

#include <algorithm>
#include <cmath>

#include "core/num.h"
#include "model/theme.h"

namespace quorvane {
namespace {

RgbTriple split(std::uint32_t v) {
  return {std::uint8_t((v >> 16) & 0xFF), std::uint8_t((v >> 8) & 0xFF), std::uint8_t(v & 0xFF)};
}

// x × 255 rounded half away from zero, held to 0..255.
std::uint8_t channel(double x) { return saturating_cast<std::uint8_t>(std::round(x * 255.0)); }

// Piecewise-linear ramp of one channel round the hue circle: `t` is a position in turns, `p` the
// lowest channel value and `q` the highest. It rises from p to q over the first sixth, holds q up
// to one half, falls back to p by two thirds and stays there. A single wrap at each end is enough
// because the caller passes a hue of 0 to 1 shifted by at most a third.
double hue_channel(double p, double q, double t) {
  if (t < 0.0) t += 1.0;
  if (t > 1.0) t -= 1.0;
  if (t < 1.0 / 6.0) return (q - p) * 6.0 * t + p;
  if (t < 1.0 / 2.0) return q;
  if (t < 2.0 / 3.0) return (2.0 / 3.0 - t) * (q - p) * 6.0 + p;
  return p;
}

// Code points with the Unicode White_Space property, as UTF-8 byte sequences.
constexpr std::string_view white_space[] = {
    "\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

// Each pass drops one whole code point from an end and then starts the table again, since
// different kinds of white space may follow one another. Matching full byte sequences keeps a
// multi-byte character from being split. Text of nothing but white space ends up empty.
std::string_view trim_white_space(std::string_view s) {
  for (bool again = true; again && !s.empty();) {
    again = false;
    for (auto ws : white_space) {
      if (s.starts_with(ws)) {
        s.remove_prefix(ws.size());
        again = true;
        break;
      }
    }
  }
  for (bool again = true; again && !s.empty();) {
    again = false;
    for (auto ws : white_space) {
      if (s.ends_with(ws)) {
        s.remove_suffix(ws.size());
        again = true;
        break;
      }
    }
  }
  return s;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

RgbTriple apply_tint(RgbTriple rgb, double tint) {
  // Returning early gives an untinted colour back exactly, with no trip through floating point and
  // rounding.
  if (tint == 0.0) return rgb;
  const double r = rgb.r / 255.0;
  const double g = rgb.g / 255.0;
  const double b = rgb.b / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double l = 0.5 * (max + min);
  double s = 0.0;
  double h = 0.0;
  if (max != min) {
    const double d = max - min;
    // Neither divisor can be zero here: unequal channels within 0..1 make max + min more than 0
    // and less than 2.
    s = l > 0.5 ? d / (2.0 - max - min) : d / (max + min);
    if (max == r) {
      h = (g - b) / d;
      // With red largest and blue above green the quotient is negative; adding 6 brings the hue
      // back into the circle before it is scaled to turns.
      if (g < b) h += 6.0;
    } else if (max == g) {
      h = (b - r) / d + 2.0;
    } else {
      h = (r - g) / d + 4.0;
    }
    h /= 6.0;
  }
  // A negative tint scales the lightness down, a positive one moves it over part of the distance
  // to 1: lightness 0.8 becomes 0.4 at tint -0.5 and 0.9 at tint 0.5. The clamp below is what
  // makes tints beyond -1 and 1 saturate.
  double l2 = tint < 0.0 ? (tint + 1.0) * l : (1.0 - tint) * l + tint;
  l2 = std::clamp(l2, 0.0, 1.0);
  // A grey has no hue, so its new lightness goes straight to the three channels. Black at tint 0.5
  // gives 127.5, rounded to 128 in each.
  if (s == 0.0) {
    const std::uint8_t c = channel(l2);
    return {c, c, c};
  }
  // The two extremes lie evenly about l2. Pure red at tint 0.5 has s = 1 and l2 = 0.75, hence q =
  // 1 and p = 0.5, and comes out as 255, 128, 128.
  const double q = l2 < 0.5 ? (s + 1.0) * l2 : (s + l2) - s * l2;
  const double p = 2.0 * l2 - q;
  return {channel(hue_channel(p, q, h + 1.0 / 3.0)), channel(hue_channel(p, q, h)),
          channel(hue_channel(p, q, h - 1.0 / 3.0))};
}

std::optional<RgbTriple> Color::resolve(const quorvane::Theme& theme) const {
  if (const auto* c = std::get_if<Rgb>(&v_)) return split(c->value);
  if (const auto* t = std::get_if<Theme>(&v_)) {
    // An index past the theme's colours falls back to black, which still takes the tint.
    const std::uint32_t base = t->index < theme.colors.size() ? theme.colors[t->index] : 0;
    return apply_tint(split(base), static_cast<double>(t->tint) / 1000.0);
  }
  return std::nullopt;
}

std::optional<std::string> Color::hex(const quorvane::Theme& theme) const {
  const auto rgb = resolve(theme);
  if (!rgb) return std::nullopt;
  constexpr char digits[] = "0123456789ABCDEF";
  std::string out = "#";
  for (std::uint8_t c : {rgb->r, rgb->g, rgb->b}) {
    out += digits[c >> 4];
    out += digits[c & 0xF];
  }
  return out;
}

std::optional<Color> Color::from_hex(std::string_view text) {
  text = trim_white_space(text);
  while (text.starts_with('#')) text.remove_prefix(1);
  // Eight digits carry an alpha byte in front (the ARGB form of spreadsheet files).
  if (text.size() == 8) text.remove_prefix(2);
  // White space was trimmed before the "#" was removed, so a space between the two still counts
  // towards the length and the text is refused. Six digits also keep the value below within 24
  // bits.
  if (text.size() != 6) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + std::uint32_t(d);
  }
  return Color::rgb(v);
}

// The alternative's index goes in first, so that an Rgb and a Theme with like content feed
// different input. Every part that equality compares is fed too; a field added to an alternative
// belongs here as well. The tint goes in as its 16-bit pattern, -1 as 65535.
void Color::hash(StyleHasher& h) const {
  h.u8(static_cast<std::uint8_t>(v_.index()));
  if (const auto* c = std::get_if<Rgb>(&v_)) {
    h.u32(c->value);
  } else if (const auto* t = std::get_if<Theme>(&v_)) {
    h.u8(t->index);
    h.u16(static_cast<std::uint16_t>(t->tint));
  }
}

}  // namespace quorvane
