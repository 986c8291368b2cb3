// The text family's rows and its character, case and position functions.
#include <string>

#include <gtest/gtest.h>

#include "fn_test_support.h"
#include "functions/text_shared.h"

namespace quorvane {
namespace {

using namespace testing_fn;

TEST(TextRows, FortySevenRowsInOrderWithSharedBodies) {
  // The row count is asserted, not merely expected, so that front and back are not called on a
  // list of another size, such as an empty one.
  auto rows = text::specs();
  ASSERT_EQ(rows.size(), 47u);
  EXPECT_EQ(rows.front().name, "CONCATENATE");
  EXPECT_EQ(rows.back().name, "PHONETIC");
  for (const FnSpec& r : rows) {
    SCOPED_TRACE(std::string(r.name));
    EXPECT_EQ(r.category, Category::Text);
    EXPECT_FALSE(r.volatile_);
    // Comparing addresses ties the name index to the row table: lookup must hand out the very row
    // that the index points at, not an equal one. The at call throws if a name is absent from the
    // index.
    EXPECT_EQ(registry::lookup(r.name), &registry::all().rows[registry::all().index.at(r.name)]);
  }
  // Equal function pointers mean that the byte variants run the same body and so count characters.
  // That is why LEFTB of "€x" with 1 gives the whole "€", which takes three bytes in UTF-8.
  EXPECT_EQ(registry::lookup("LEFTB")->func, registry::lookup("LEFT")->func);
  EXPECT_EQ(registry::lookup("SEARCHB")->func, registry::lookup("SEARCH")->func);
  EXPECT_EQ(registry::lookup("JIS")->func, registry::lookup("ASC")->func);
  // Positions that take whole arrays.
  EXPECT_FALSE(registry::lookup("CONCAT")->lifts(0));
  // TEXTJOIN takes its delimiters (position 0) and its items (from position 2) as whole arrays,
  // and lifts only over the flag between them. Lifting the items would give one result per cell
  // instead of one joined text.
  EXPECT_FALSE(registry::lookup("TEXTJOIN")->lifts(0));
  EXPECT_TRUE(registry::lookup("TEXTJOIN")->lifts(1));
  EXPECT_FALSE(registry::lookup("TEXTJOIN")->lifts(2));
  EXPECT_FALSE(registry::lookup("TEXTBEFORE")->lifts(1));
  EXPECT_FALSE(registry::lookup("TEXTBEFORE")->lifts(5));
  EXPECT_FALSE(registry::lookup("TEXTSPLIT")->lifts(2));
  EXPECT_TRUE(registry::lookup("TEXTSPLIT")->lifts(3));
  EXPECT_FALSE(registry::lookup("ARRAYTOTEXT")->lifts(0));
}

TEST(TextChars, PositionsAndCounts) {
  // Counts are truncated toward zero, so 2.9 takes two characters, and a count past the end takes
  // what is there. Lengths are in code points: "😀" counts 1, where UTF-16 units would give 2. In
  // REPT the limit applies to the product: "ab" 16,384 times is 32,768 characters, one too many,
  // while an empty text may be repeated 1e300 times.
  check_cases({
      {"LEFT", {t("abc")}, "\"a\""},
      {"LEFT", {t("abc"), n(0)}, "\"\""},
      {"LEFT", {t("abc"), n(2.9)}, "\"ab\""},
      {"LEFT", {t("abc"), n(-1)}, "#VALUE!"},
      {"LEFT", {t("abc"), n(1e12)}, "\"abc\""},
      {"LEFT", {t("abc"), none()}, "\"\""},  // written but empty counts as 0
      {"LEFTB", {t("€x"), n(1)}, "\"€\""},
      {"LEFT", {e(CellError::Div0), n(-1)}, "#DIV/0!"},
      {"RIGHT", {t("abc"), n(5)}, "\"abc\""},
      {"RIGHT", {t("abc"), n(2)}, "\"bc\""},
      {"MID", {t("abcdef"), n(3), n(2)}, "\"cd\""},
      {"MID", {t("abc"), n(10), n(2)}, "\"\""},
      {"MID", {t("abc"), n(0), n(2)}, "#VALUE!"},
      {"MID", {t("abc"), n(0), e(CellError::NA)}, "#VALUE!"},  // the start is checked first
      {"MID", {t("abc"), n(1.7), n(2)}, "\"ab\""},
      {"REPLACE", {t("abcdef"), n(3), n(2), t("XY")}, "\"abXYef\""},
      {"REPLACE", {t("abc"), n(10), n(1), t("Z")}, "\"abcZ\""},
      {"REPLACE", {t("abc"), n(2), n(0), t("Z")}, "\"aZbc\""},
      {"REPLACEB", {t("a😀c"), n(2), n(1), t("b")}, "\"abc\""},
      {"LEN", {t("😀")}, "1"},
      {"LEN", {t("ab€")}, "3"},
      {"LENB", {t("ab€")}, "3"},
      {"LEN", {n(12.5)}, "4"},
      {"REPT", {t("ab"), n(3)}, "\"ababab\""},
      {"REPT", {t("ab"), n(2.9)}, "\"abab\""},
      {"REPT", {t("x"), n(-1)}, "#VALUE!"},
      {"REPT", {t(""), n(1e300)}, "\"\""},
      {"REPT", {t("x"), n(32768)}, "#VALUE!"},
      {"REPT", {t("ab"), n(16384)}, "#VALUE!"},
  });
  Value v = eval("REPT", {t("x"), n(32767)});
  // The type is asserted first because the next line reads the value as text.
  ASSERT_TRUE(v.is_text());
  EXPECT_EQ(v.as_text().size(), 32767u);
}

TEST(TextChars, ResultLengthLimitIsInCharacters) {
  // 32,767 two-byte characters pass; one more fails.
  std::string s;
  // Each "é" is two bytes in UTF-8, so the text holds 65,534 bytes. A limit that counted bytes
  // would refuse it.
  for (int i = 0; i < 32767; ++i) s += "é";
  EXPECT_TRUE(eval("LEFT", {t(s), n(1e9)}).is_text());
  // Replacing zero characters at position 1 is a plain insertion, which brings the length to
  // 32,768.
  EXPECT_EQ(run("REPLACE", {t(s), n(1), n(0), t("x")}), "#VALUE!");
}

TEST(TextChars, CaseMappings) {
  // Upper case can lengthen a text, since "ß" becomes two letters, and PROPER gives "SS" for it,
  // not the "Ss" of Unicode title case. PROPER starts a new word after whatever is not a letter,
  // digits and apostrophes included, hence "2Nd O'Clock".
  check_cases({
      {"UPPER", {t("ß")}, "\"SS\""},
      {"UPPER", {t("straße")}, "\"STRASSE\""},
      {"LOWER", {t("ΟΔΟΣ")}, "\"οδος\""},  // final sigma at the end of the word
      {"LOWER", {t("ΣΑ")}, "\"σα\""},
      {"LOWER", {t("ABC Déjà")}, "\"abc déjà\""},
      {"PROPER", {t("hello WORLD")}, "\"Hello World\""},
      {"PROPER", {t("2nd o'clock")}, "\"2Nd O'Clock\""},
      {"PROPER", {t("ß")}, "\"SS\""},
      {"PROPER", {t("éCOLE")}, "\"École\""},
      {"PROPER", {t("a\u00A9b")}, "\"A\u00A9B\""},  // U+00A9 is never a letter
      {"UPPER", {b(true)}, "\"TRUE\""},
  });
}

TEST(TextChars, TrimCleanExactT) {
  // CLEAN drops the tab and the newline but keeps U+007F and U+0085. EXACT compares the arguments
  // as text, so the number 1 equals "1". T answers numbers and booleans with an empty text but
  // lets an error through.
  check_cases({
      {"TRIM", {t("  a   b  ")}, "\"a b\""},
      {"TRIM", {t("     ")}, "\"\""},
      {"TRIM", {t("\u00A0a\tb \u00A0")}, "\"\u00A0a\tb \u00A0\""},  // only U+0020 is trimmed
      {"CLEAN", {t("a\tb\nc\u0085\u007F")}, "\"abc\u0085\u007F\""},
      {"EXACT", {t("a"), t("A")}, "FALSE"},
      {"EXACT", {n(1), t("1")}, "TRUE"},
      {"T", {n(5)}, "\"\""},
      {"T", {t("x")}, "\"x\""},
      {"T", {e(CellError::Ref)}, "#REF!"},
      {"T", {b(true)}, "\"\""},
      {"ASC", {n(12.5)}, "\"12.5\""},
      {"PHONETIC", {b(true)}, "\"TRUE\""},
      {"DBCS", {e(CellError::NA)}, "#N/A"},
  });
}

TEST(TextChars, CodesAndCodePoints) {
  // CHAR and CODE follow Windows-1252, where 128 is "€" and 159 is "Ÿ"; 129 has no character there
  // and maps to U+0081 both ways. A character without a code gives 63, the question mark. UNICHAR
  // separates two failures: 55296 is the first surrogate and gives #N/A, while 1114112, one past
  // the last code point, gives #VALUE!.
  check_cases({
      {"CHAR", {n(65.9)}, "\"A\""},
      {"CHAR", {n(128)}, "\"€\""},
      {"CHAR", {n(129)}, "\"\u0081\""},
      {"CHAR", {n(159)}, "\"Ÿ\""},
      {"CHAR", {n(233)}, "\"é\""},
      {"CHAR", {n(0)}, "#VALUE!"},
      {"CHAR", {n(256)}, "#VALUE!"},
      {"CODE", {t("€uro")}, "128"},
      {"CODE", {t("Œ")}, "140"},
      {"CODE", {t("™")}, "153"},
      {"CODE", {t("\u0081")}, "129"},
      {"CODE", {t("\u0080")}, "63"},
      {"CODE", {t("Ω")}, "63"},
      {"CODE", {t("é")}, "233"},
      {"CODE", {t("")}, "#VALUE!"},
      {"UNICHAR", {n(55296)}, "#N/A"},
      {"UNICHAR", {n(0)}, "#VALUE!"},
      {"UNICHAR", {n(1114112)}, "#VALUE!"},
      {"UNICHAR", {n(128512)}, "\"😀\""},
      {"UNICODE", {t("😀")}, "128512"},
      {"UNICODE", {t("")}, "#VALUE!"},
  });
}

TEST(TextChars, ArraysLiftElementWise) {
  EXPECT_EQ(run("LEN", {arr(1, 2, {txt("ab"), txt("😀")})}), "{2,1}");
  // The single text is paired with each count in the row, and the result takes the row's shape.
  EXPECT_EQ(run("LEFT", {t("abc"), row({1, 2})}), "{\"a\",\"ab\"}");
}

}  // namespace
}  // namespace quorvane
