// Standard-font metrics: the generated width tables, folding, faces and family choice.
#include <string>

#include <gtest/gtest.h>

#include "pdf/fonts.h"

namespace quorvane::pdf {
namespace QV_UNITY_ID {

std::uint16_t width(const std::array<std::uint16_t, 95>& table, char c) { return table[static_cast<std::size_t>(c - 32)]; }

TEST(PdfFonts, TablesAgreeWithTheStandardMetrics) {
  struct Row {
    char c;
    std::uint16_t helvetica, helvetica_bold, times, times_bold;
  } rows[] = {
      {' ', 278, 278, 250, 250},   {'0', 556, 556, 500, 500}, {'9', 556, 556, 500, 500},
      {'i', 222, 278, 278, 278},   {'m', 833, 889, 778, 833}, {'W', 944, 944, 944, 1000},
      {'@', 1015, 975, 921, 930},  {'%', 889, 889, 833, 1000}, {'|', 260, 280, 200, 220},
      {'\'', 191, 238, 180, 278},  {'`', 333, 333, 333, 333},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.c);
    EXPECT_EQ(width(metrics::helvetica_widths, r.c), r.helvetica);
    EXPECT_EQ(width(metrics::helvetica_bold_widths, r.c), r.helvetica_bold);
    EXPECT_EQ(width(metrics::times_roman_widths, r.c), r.times);
    EXPECT_EQ(width(metrics::times_bold_widths, r.c), r.times_bold);
  }
}

TEST(PdfFonts, TextWidths) {
  // H 722, e 556, l 222 twice and o 556 add up to 2278 thousandths; times 10 that is 22.78. The
  // oblique face measures the same.
  EXPECT_FLOAT_EQ(text_width(Font::Helvetica, 10, "Hello"), 22.78f);
  EXPECT_FLOAT_EQ(text_width(Font::HelveticaOblique, 10, "Hello"), 22.78f);
  // Each character is 600 thousandths wide, so five at size 12 give 36. The second string has five
  // characters but more bytes, which shows that characters are counted.
  for (Font f : {Font::Courier, Font::CourierBold, Font::CourierOblique, Font::CourierBoldOblique}) {
    EXPECT_FLOAT_EQ(text_width(f, 12, "abcde"), 36.0f);
    EXPECT_FLOAT_EQ(text_width(f, 12, "éü中日x"), 36.0f);
  }
  EXPECT_EQ(text_width(Font::TimesItalic, 11, "Quite a text"), text_width(Font::TimesRoman, 11, "Quite a text"));
  EXPECT_EQ(text_width(Font::TimesBoldItalic, 11, "Bold"), text_width(Font::TimesBold, 11, "Bold"));
  EXPECT_EQ(text_width(Font::Helvetica, 10, "é"), text_width(Font::Helvetica, 10, "e"));
  EXPECT_FLOAT_EQ(text_width(Font::Helvetica, 1000, "—…‰™"), 4000.0f);
  EXPECT_FLOAT_EQ(text_width(Font::TimesRoman, 1000, "—"), 1000.0f);
  // A character with no width and no fold of its own measures as "0", 556 here. In Times Bold that
  // is 500, and the control character counts the same, hence 1000 for the two.
  EXPECT_FLOAT_EQ(text_width(Font::Helvetica, 1000, "中"), 556.0f);
  EXPECT_FLOAT_EQ(text_width(Font::TimesBold, 1000, "中\x01"), 1000.0f);
  EXPECT_FLOAT_EQ(text_width(Font::Helvetica, 1000, "–€"), 1112.0f);  // both measure as "0"
  EXPECT_EQ(text_width(Font::Helvetica, 10, ""), 0.0f);
  const PdfMeasure m;
  // Called through the base interface, whose arguments run text, size, font, the reverse of the
  // free function.
  const render::Measure& measure = m;
  EXPECT_EQ(measure.text_width("Hello", 10, Font::HelveticaBold), text_width(Font::HelveticaBold, 10, "Hello"));
}

// A fold yields one ASCII character, even for ligatures: U+0152 gives W and U+00E6 gives m. Plain
// ASCII has no fold, so an empty result does not mean that the character is unmeasurable.
TEST(PdfFonts, Folding) {
  struct Case {
    char32_t c;
    std::optional<char> want;
  } cases[] = {
      {0x00E9, 'e'}, {0x00C5, 'A'}, {0x00D8, 'O'}, {0x00F8, 'o'}, {0x00DF, 'b'}, {0x0152, 'W'}, {0x00D7, '+'},
      {0x2019, '\''}, {0x201E, '"'}, {0x00A0, ' '}, {0x0161, 's'}, {0x00B7, '.'}, {0x00BF, '?'}, {0x00D7, '+'},
      {0x00E6, 'm'}, {0x4E2D, std::nullopt}, {0x00A9, std::nullopt}, {'a', std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
    EXPECT_EQ(metrics::fold(c.c), c.want);
  }
}

// Matching ignores case, and the more telling word wins: "Sans Mono" is Courier despite "Sans",
// and "Plain Sans Serif" stays Helvetica despite "Serif". Unknown and empty names fall back to
// Helvetica.
TEST(PdfFonts, FamilyForFontNames) {
  struct Case {
    const char* name;
    Family want;
  } cases[] = {
      {"Calibri", Family::Helvetica},       {"", Family::Helvetica},           {"Arial", Family::Helvetica},
      {"Old Book Face", Family::Times},     {"Times New Roman", Family::Times}, {"Georgia", Family::Times},
      {"Report Code", Family::Courier},     {"COURIER NEW", Family::Courier},  {"Plain Sans", Family::Helvetica},
      {"Plain Sans Serif", Family::Helvetica}, {"Sans Mono", Family::Courier}, {"Lucida Console", Family::Courier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(family_for(c.name), c.want);
  }
  // The flags are bold, then italic.
  EXPECT_EQ(face_of(Family::Times, true, true), Font::TimesBoldItalic);
  EXPECT_EQ(face_of(Family::Courier, false, true), Font::CourierOblique);
  EXPECT_EQ(face_of(Family::Helvetica, true, false), Font::HelveticaBold);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::pdf
