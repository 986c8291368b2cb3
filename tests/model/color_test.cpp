// Colours: theme resolution with tints, hexadecimal text, equality and hashing.
#include "model/color.h"

#include <gtest/gtest.h>

#include "model/theme.h"

namespace quorvane {
namespace {

// Checks how a colour resolves to an RGB triple or hexadecimal text, and how it is parsed,
// compared and hashed. Theme colours take their base from the theme passed in and then apply a
// tint in thousandths. The helper resolves against a default theme and turns a missing result into
// "none", so that case shows up as a plain text mismatch.
std::string hex_of(const Color& c) { return c.hex(Theme{}).value_or("none"); }

TEST(Color, ThemeWithoutTintIsTheBaseExactly) {
  EXPECT_EQ(hex_of(Color::theme(4, 0)), "#156082");
  EXPECT_EQ(Color::theme(4, 0).resolve(Theme{}), (RgbTriple{0x15, 0x60, 0x82}));
}

TEST(Color, TintsThroughTheDefaultTheme) {
  struct Case {
    std::uint8_t index;
    std::int16_t tint;
    std::string_view want;
  };
  // White at -50 keeps 95% of 255, 242.25, which rounds to F2; black at 250 rises to 63.75, which
  // rounds to 40. Indexes past the twelve theme colours start from black and still take the tint,
  // as 12 at 500 shows. Tints beyond 1000 either way end at white or black.
  constexpr Case cases[] = {
      {0, -50, "#F2F2F2"},  {0, -150, "#D9D9D9"}, {1, 500, "#808080"},   {1, 250, "#404040"},
      {4, 400, "#46B1E1"},  {4, -250, "#104862"}, {5, 600, "#F6C6AD"},   {3, 900, "#DCEAF7"},
      {9, -500, "#275417"}, {12, 0, "#000000"},   {255, 0, "#000000"},   {12, 500, "#808080"},
      {4, 1000, "#FFFFFF"}, {4, 5000, "#FFFFFF"}, {4, -1000, "#000000"}, {7, -32768, "#000000"},
      {1, 32767, "#FFFFFF"},
  };
  for (const auto& c : cases) {
    // The cast prints the index as a number; a std::uint8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message() << int(c.index) << " at " << c.tint);
    EXPECT_EQ(hex_of(Color::theme(c.index, c.tint)), c.want);
  }
}

TEST(Color, AutoHasNoShownColour) {
  EXPECT_EQ(Color().resolve(Theme{}), std::nullopt);
  EXPECT_EQ(Color::auto_().hex(Theme{}), std::nullopt);
}

TEST(Color, RgbIgnoresTheAlphaByteWhenShown) {
  // The top byte 01 is dropped when shown, leaving FF, 80, 00.
  const Color c = Color::rgb(0x01FF8000);
  EXPECT_EQ(c.resolve(Theme{}), (RgbTriple{255, 128, 0}));
  EXPECT_EQ(Color::rgb(0x0A0B0C).hex(Theme{}), "#0A0B0C");
  // ... but equality keeps it.
  EXPECT_NE(c, Color::rgb(0xFF8000));
}

TEST(Color, ResolvesAgainstTheGivenTheme) {
  Theme t;
  t.colors[4] = 0x123456;
  EXPECT_EQ(Color::theme(4).hex(t), "#123456");
}

TEST(Color, FromHex) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> want;
  };
  // Surrounding white space goes first, including the UTF-8 forms of U+00A0 and U+3000, then
  // leading "#" signs. Six or eight bytes may remain; with eight, the first two are ignored
  // unchecked, so "zzFF0000" passes.
  const Case cases[] = {
      {"#FF0000", 0xFF0000},   {"#ff0000", 0xFF0000},      {"  #FF0000\t", 0xFF0000},
      {"##FF0000", 0xFF0000},  {"FF0000", 0xFF0000},       {"zzFF0000", 0xFF0000},
      {"80FF0000", 0xFF0000},  {"\xC2\xA0#00ff7F\xE3\x80\x80", 0x00FF7F},
      {"#F00", std::nullopt},  {"#FF00000", std::nullopt}, {"#FF00G0", std::nullopt},
      {"", std::nullopt},      {"#", std::nullopt},        {"# FF0000", std::nullopt},
      {"+FF000", std::nullopt}, {"zz\xC3\xA9" "FF00", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = Color::from_hex(c.text);
    if (c.want) {
      EXPECT_EQ(got, Color::rgb(*c.want));
    } else {
      EXPECT_EQ(got, std::nullopt);
    }
  }
}

TEST(Color, EqualityIsStructural) {
  // Both show as white under the default theme, but the kind of colour counts.
  EXPECT_NE(Color::rgb(0xFFFFFF), Color::theme(0, 0));
  EXPECT_NE(Color::theme(4, 0), Color::theme(4, 1));
  EXPECT_NE(Color::rgb(0), Color::auto_());
  EXPECT_EQ(Color::theme(4, -250), Color::theme(4, -250));
}

TEST(Color, HashSeparatesKindsAndAgreesWithEquality) {
  auto hash = [](const Color& c) {
    // Each call starts a new hasher with the same keys; otherwise equal colours could not be
    // expected to give equal hashes.
    StyleHasher h(HashKeys{1, 2});
    c.hash(h);
    return h.finish();
  };
  EXPECT_EQ(hash(Color::theme(4, 7)), hash(Color::theme(4, 7)));
  // Only the kind tells these colours apart, so it has to go into the hash along with the numbers.
  EXPECT_NE(hash(Color::rgb(0)), hash(Color::auto_()));
  EXPECT_NE(hash(Color::rgb(0)), hash(Color::theme(0, 0)));
  EXPECT_NE(hash(Color::theme(4, 0)), hash(Color::theme(4, 1)));
}

}  // namespace
}  // namespace quorvane
