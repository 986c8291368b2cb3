// UTF-8 handling, character classes, trimming and full case mapping.
#include "core/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane {
namespace {

// Checks text helpers on raw UTF-8 bytes: decoding and repair, trimming, character classes, case
// mapping and UTF-16 counting. Tables pair each input with its expected results, and ill-formed
// bytes run through several of them, since these helpers must accept such input. Full case mapping
// is also compared with a slower reference over the whole code point range.
TEST(Utf8, DecodesAndValidates) {
  struct Case { std::string_view label, bytes; bool valid; std::string_view lossy; };
  const Case cases[] = {
      {"ascii", "abc", true, "abc"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, "é€😀"},
      {"lone continuation", "a\x80" "b", false, "a\uFFFDb"},
      {"overlong slash", "\xC0\xAF", false, "\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated at end", "x\xE2\x82", false, "x\uFFFD"},
      {"truncated before ascii", "\xF0\x9F\x98z", false, "\uFFFDz"},
      {"empty", "", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(utf8_valid(c.bytes), c.valid);
    // The number of replacements depends on where a sequence breaks. ED A0 80 gives three, as A0
    // can't follow ED; E2 82 at the end is a proper beginning cut short and gives one.
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy);
    EXPECT_EQ(utf8_length(c.bytes), utf8_length(c.lossy));
  }
}

TEST(Utf8, IteratesCodePointsWithOffsets) {
  std::string_view s = "aé😀";
  std::vector<char32_t> cps;
  std::vector<std::size_t> offsets;
  // Each CodePoints(s) is a separate temporary, so iterators must outlive their range and compare
  // equal across ranges over the same text.
  for (auto it = CodePoints(s).begin(); it != CodePoints(s).end(); ++it) {
    cps.push_back(*it);
    offsets.push_back(it.offset());
  }
  EXPECT_EQ(cps, (std::vector<char32_t>{U'a', U'é', U'😀'}));
  // Offsets count bytes: "a" takes one and "é" two, so the emoji starts at 3.
  EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 1, 3}));
}

TEST(Utf8, EncodesAndReplacesInvalidScalars) {
  EXPECT_EQ(utf8_encode(0x24), "$");
  EXPECT_EQ(utf8_encode(0x10FFFF), "\xF4\x8F\xBF\xBF");
  // Surrogates and values past 0x10FFFF have no UTF-8 form, so U+FFFD is written instead.
  EXPECT_EQ(utf8_encode(0xD800), "\uFFFD");
  EXPECT_EQ(utf8_encode(0x110000), "\uFFFD");
}

TEST(Trim, UsesUnicodeWhiteSpace) {
  struct Case { std::string_view in, both, start, end; };
  const Case cases[] = {
      {"  a b  ", "a b", "a b  ", "  a b"},
      {"\t\n\v\f\r x \u0085", "x", "x \u0085", "\t\n\v\f\r x"},
      {"\u00A0\u2003\u3000y\u202F\u205F\u2028\u2029", "y", "y\u202F\u205F\u2028\u2029", "\u00A0\u2003\u3000y"},
      {"\u200Bz\u200B", "\u200Bz\u200B", "\u200Bz\u200B", "\u200Bz\u200B"},  // zero width space is not White_Space
      {"   ", "", "", ""},
      {"", "", "", ""},
      {" \xE2\x80", "\xE2\x80", "\xE2\x80", " \xE2\x80"},  // broken tail is kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(trim(c.in), c.both);
    EXPECT_EQ(trim_start(c.in), c.start);
    EXPECT_EQ(trim_end(c.in), c.end);
  }
}

TEST(CharClasses, AlphabeticAndNumeric) {
  EXPECT_TRUE(is_alphabetic(U'a'));
  EXPECT_TRUE(is_alphabetic(U'ß'));
  EXPECT_TRUE(is_alphabetic(U'中'));
  EXPECT_TRUE(is_alphabetic(U'Ⅻ'));  // letter numbers are alphabetic too
  EXPECT_FALSE(is_alphabetic(U'1'));
  EXPECT_FALSE(is_alphabetic(U'_'));
  EXPECT_TRUE(is_numeric(U'7'));
  EXPECT_TRUE(is_numeric(U'٣'));
  EXPECT_TRUE(is_numeric(U'½'));
  // The classes overlap: this letter number is alphabetic above and numeric here.
  EXPECT_TRUE(is_numeric(U'Ⅻ'));
  EXPECT_FALSE(is_numeric(U'x'));
  EXPECT_TRUE(is_white_space(0x2009));
  EXPECT_FALSE(is_white_space(0x200B));
}

TEST(CaseMapping, FullMappingPerCodePoint) {
  struct Case { std::string_view in, lower, upper; };
  const Case cases[] = {
      {"İ", "i\u0307", "İ"},
      {"ǅ", "ǆ", "Ǆ"},
      {"Straße", "straße", "STRASSE"},
      {"ΣΑΣ", "σασ", "ΣΑΣ"},  // no final sigma: the mapping ignores context
      {"ﬃ", "ﬃ", "FFI"},
      {"Hello, World", "hello, world", "HELLO, WORLD"},
      {"a\xFF", "a\uFFFD", "A\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(to_lower_full(c.in), c.lower);
    EXPECT_EQ(to_upper_full(c.in), c.upper);
  }
  // A full mapping can yield three code points, as "ﬃ" does in upper case, so the buffer has three
  // slots; the return value says how many were filled.
  char32_t out[3];
  ASSERT_EQ(lower_full(U'İ', out), 2);
  EXPECT_EQ(out[0], U'i');
  EXPECT_EQ(out[1], 0x307u);
}

TEST(CaseMapping, FastLowerMatchesIcuForEveryCodePoint) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates aren't characters and are skipped, which leaves 1,112,064 code points to compare.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    char32_t fast[3], slow[3];
    int nf = lower_full(cp, fast), ns = lower_full_slow(cp, slow);
    // Equal counts must be asserted first, since the loop below reads both buffers up to nf.
    // Stopping at the first mismatch also avoids a flood of failures.
    ASSERT_EQ(nf, ns) << std::hex << static_cast<std::uint32_t>(cp);
    for (int i = 0; i < nf; ++i) ASSERT_EQ(fast[i], slow[i]) << std::hex << static_cast<std::uint32_t>(cp);
  }
}

TEST(AsciiCase, LeavesOtherBytesAlone) {
  // Only A to Z change: the two bytes of "À" pass through, while "B" is lowered.
  EXPECT_EQ(ascii_lower("ÀBc"), "Àbc");
  EXPECT_EQ(ascii_upper("àbC"), "àBC");
  EXPECT_TRUE(iequals_ascii("TrUe", "true"));
  EXPECT_FALSE(iequals_ascii("true ", "true"));
  EXPECT_TRUE(starts_with_ascii_ci("_XLFN.SUM", "_xlfn."));
}

TEST(Utf16Units, CountedAndCutWithoutSplittingAPair) {
  // "a", "é" and "€" take one unit each, "😀" two; an ill-formed byte counts as one.
  EXPECT_EQ(utf16_length("aé€😀"), 5u);
  EXPECT_EQ(utf16_length("\xFF😀"), 3u);
  struct Case {
    std::size_t units;
    std::string_view kept;
  };
  // Two units after "a" hold no pair: it is left out whole.
  for (const Case& c : {Case{0, ""}, Case{1, "a"}, Case{2, "a"}, Case{3, "a😀"}, Case{4, "a😀b"}, Case{5, "a😀b"},
                        Case{6, "a😀b😀"}, Case{9, "a😀b😀"}}) {
    SCOPED_TRACE(c.units);
    // With 5 units, "a", the pair and "b" use 4, and the one left can't hold the next pair. A
    // limit past the end, such as 9, keeps the whole text.
    EXPECT_EQ(first_utf16_units("a😀b😀", c.units), c.kept);
  }
}

}  // namespace
}  // namespace quorvane
