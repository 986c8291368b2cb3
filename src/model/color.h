// Color: automatic, RGB or a theme reference with a tint; resolving through a theme and tints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "model/style_hash.h"

namespace quorvane {

struct Theme;

// Three 8-bit channels in the order red, green, blue.
struct RgbTriple {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const RgbTriple&) const = default;
};

class Color {
 public:
  struct Auto {
    bool operator==(const Auto&) const = default;
  };
  // 0xRRGGBB; the top byte shows nowhere but is kept by equality and the JSON form.
  struct Rgb {
    std::uint32_t value = 0;
    bool operator==(const Rgb&) const = default;
  };
  // Index in theme-index order; tint in thousandths, saturating beyond ±1000.
  struct Theme {
    std::uint8_t index = 0;
    std::int16_t tint = 0;
    bool operator==(const Theme&) const = default;
  };
  using Variant = std::variant<Auto, Rgb, Theme>;

  Color() = default;  // Auto
  Color(Auto a) : v_(a) {}
  Color(Rgb c) : v_(c) {}
  Color(Theme t) : v_(t) {}
  static Color auto_() { return Color(); }
  static Color rgb(std::uint32_t value) { return Color(Rgb{value}); }
  static Color theme(std::uint8_t index, std::int16_t tint = 0) { return Color(Theme{index, tint}); }

  const Variant& variant() const { return v_; }
  // 0 for Auto, 1 for Rgb, 2 for Theme.
  std::size_t kind() const { return v_.index(); }
  bool is_auto() const { return v_.index() == 0; }

  // The colour as shown with the given theme; none for Auto.
  std::optional<RgbTriple> resolve(const quorvane::Theme& theme) const;
  // "#RRGGBB" in upper-case hexadecimal; none for Auto.
  std::optional<std::string> hex(const quorvane::Theme& theme) const;
  // An Rgb colour from "RRGGBB" or "AARRGGBB" text, with any leading "#" and surrounding
  // white space; none for anything else.
  static std::optional<Color> from_hex(std::string_view text);

  // Variant number, then content.
  void hash(StyleHasher& h) const;

  bool operator==(const Color&) const = default;

 private:
  Variant v_;
};

// Moves the HSL lightness of a colour towards black (tint < 0) or white (tint > 0); tint is a
// fraction, -1 to 1, and saturates beyond.
RgbTriple apply_tint(RgbTriple rgb, double tint);

}  // namespace quorvane
