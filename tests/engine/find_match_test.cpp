// The wildcard pattern language, the cell-text test of Find and the substitution of Replace.
#include "engine/cmd/edit/find_match.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace quorvane::edit {
namespace {

TEST(FindMatch, SearchWords) {
  struct Case {
    std::string_view text, what;
    bool match_case, whole_cell, expected;
  };
  const Case cases[] = {
      {"", "*", false, false, true},  // a styled empty cell
      {"anything", "*", false, false, true},
      {"", "?", false, false, false},
      {"x", "?", false, false, true},
      {"xa~by", "a~b", false, false, true},  // no "*" or "?": "~" is an ordinary character
      {"ab", "a~b", false, false, false},
      {"a*b", "~*", false, false, true},
      {"ab", "~*", false, false, false},
      {"bc", "b?", false, true, true},
      {"abc", "b?", false, true, false},
      {"b", "b?", false, true, false},
      {"abc", "b?", false, false, true},
      {"xbcx", "b?", false, false, true},
      {"abxyz", "ab*~", false, true, true},  // the final "~" is dropped
      {"abxyz", "ab*~", false, false, false},  // ... or escapes the "*" added after it
      {"abx*", "ab*~", false, false, true},
      {"abx*y", "ab*~", false, false, false},  // the escaped "*" ends the pattern
      {"xabcx", "ABC", false, false, true},
      {"xabcx", "ABC", true, false, false},
      {"stra\xC3\x9F" "e", "STRASSE", false, false, false},
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCF\x82", false, false, true},  // final sigma
      {"Cat", "cat", false, true, true},
      {"Cat", "cat", true, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matches(c.text, c.what, c.match_case, c.whole_cell), c.expected)
        << c.text << " / " << c.what << " case " << c.match_case << " whole " << c.whole_cell;
}

TEST(FindMatch, WildcardWorksOnCharacters) {
  EXPECT_TRUE(wildcard("stra\xC3\x9F" "e", "stra?e"));
  EXPECT_FALSE(wildcard("stra\xC3\x9F" "e", "stra??e"));
  EXPECT_TRUE(wildcard("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "?\xE6\x9C\xAC*"));
  EXPECT_TRUE(wildcard("a?c", "a~?c"));
  EXPECT_FALSE(wildcard("abc", "a~?c"));
  EXPECT_TRUE(wildcard("a~c", "a~~c"));
  EXPECT_TRUE(wildcard("aXbXc", "*b*c"));
  EXPECT_FALSE(wildcard("Apple", "a*"));  // no case folding inside the matcher
  // One backtracking point keeps long texts linear.
  EXPECT_FALSE(wildcard(std::string(100'000, 'a'), "*a*b"));
}

TEST(FindMatch, LowerCasingIsWholeText) {
  EXPECT_EQ(lower_text("ABC"), "abc");
  EXPECT_EQ(lower_text("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");  // ΟΔΟΣ → οδος
  EXPECT_EQ(lower_text("\xCE\xA3\xCE\x91"), "\xCF\x83\xCE\xB1");  // ΣΑ → σα
  EXPECT_EQ(lower_text("\xC4\xB0"), "i\xCC\x87");  // İ → i + combining dot
}

TEST(FindMatch, ReplaceKeepsCaseAndWholeCharacters) {
  struct Case {
    std::string_view text, what, with, expected;
  };
  const Case cases[] = {
      {"Cat and CAT", "cat", "dog", "dog and dog"},
      {"CAT \xC4\xB0", "cat", "dog", "dog \xC4\xB0"},  // İ lengthens when lower-cased
      {"\xC4\xB0x", "i", "z", "\xC4\xB0x"},             // never half of İ's lower-case form
      {"a\xC4\xB0" "b", "i\xCC\x87", "-", "a-b"},
      {"x\xC4\xB0Y\xC4\xB0", "y", "Q", "x\xC4\xB0Q\xC4\xB0"},
      {"=SUM(a10)", "A1", "B1", "=SUM(B10)"},
      {"aaa", "aa", "b", "ba"},
      {"no match", "zz", "y", "no match"},
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3!", "\xCF\x82", "s", "\xCE\x9F\xCE\x94\xCE\x9Fs!"},
  };
  for (const Case& c : cases) EXPECT_EQ(replace_ci(c.text, c.what, c.with), c.expected) << c.text;
  EXPECT_EQ(replace_exact("Cat and CAT cat", "cat", "dog"), "Cat and CAT dog");
  EXPECT_EQ(replace_exact("aaa", "aa", "b"), "ba");
}

}  // namespace
}  // namespace quorvane::edit
