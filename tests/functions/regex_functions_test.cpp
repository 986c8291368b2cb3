// REGEXTEST, REGEXEXTRACT and REGEXREPLACE, with the pattern limits.
#include <string>

#include <gtest/gtest.h>

#include "fn_test_support.h"

namespace quorvane {
namespace {

using namespace testing_fn;

// The third argument selects case: 0 or absent is sensitive, 1 ignores case, also beyond ASCII,
// and 2 is refused. The emoji must match a single dot, so matching runs over whole characters and
// not bytes. An error passed as the text is returned before the bad pattern is looked at.
TEST(Regex, Test) {
  check_cases({
      {"REGEXTEST", {t("Abc"), t("b")}, "TRUE"},
      {"REGEXTEST", {t("ABC"), t("b")}, "FALSE"},
      {"REGEXTEST", {t("ABC"), t("b"), n(1)}, "TRUE"},
      {"REGEXTEST", {t("abc"), t("b"), n(2)}, "#VALUE!"},
      {"REGEXTEST", {t("abc"), t("(")}, "#VALUE!"},
      {"REGEXTEST", {t("ÉCOLE"), t("école"), n(1)}, "TRUE"},
      {"REGEXTEST", {t("naïve"), t("^\\w+$")}, "TRUE"},  // classes know Unicode
      {"REGEXTEST", {t("😀"), t("^.$")}, "TRUE"},
      {"REGEXTEST", {t("abc"), t("\\C")}, "#VALUE!"},
      {"REGEXTEST", {e(CellError::Num), t("(")}, "#NUM!"},
  });
}

// The mode shapes the result: 0 gives the first match as one text, 1 gives all matches as a
// column, and 2 gives the groups of the first match as a row.
TEST(Regex, Extract) {
  // A group that took no part, as in (x)?b, gives empty text rather than an error. After an empty
  // match the search must step forward or it would never end: x* on "abc" matches before each
  // letter and at the end, four times. The last emoji in the "😀." case has nothing after it, so
  // just one match is found.
  check_cases({
      {"REGEXEXTRACT", {t("a1b22"), t("[0-9]+")}, "\"1\""},
      {"REGEXEXTRACT", {t("a1b22"), t("[0-9]+"), n(1)}, "{\"1\";\"22\"}"},
      {"REGEXEXTRACT", {t("abc"), t("x")}, "#N/A"},
      {"REGEXEXTRACT", {t("abc"), t("x"), n(1)}, "#N/A"},
      {"REGEXEXTRACT", {t("2024-05"), t("([0-9]+)-([0-9]+)"), n(2)}, "{\"2024\",\"05\"}"},
      // Groups asked of a pattern without one: refused, as saved files show, match or not.
      {"REGEXEXTRACT", {t("2024-05"), t("[0-9]+"), n(2)}, "#VALUE!"},
      {"REGEXEXTRACT", {t("abc"), t("x"), n(2)}, "#VALUE!"},
      {"REGEXEXTRACT", {t("abc"), t("(?:b)"), n(2)}, "#VALUE!"},
      {"REGEXEXTRACT", {t("ab"), t("(x)?b"), n(2)}, "{\"\"}"},
      {"REGEXEXTRACT", {t("ab"), t("(?<first>a)(?<second>b)"), n(2)}, "{\"a\",\"b\"}"},
      {"REGEXEXTRACT", {t("ab"), t("("), n(3)}, "#VALUE!"},
      {"REGEXEXTRACT", {t("ab"), t("a"), n(3)}, "#VALUE!"},
      {"REGEXEXTRACT", {t("ab"), t("a"), n(-1)}, "#VALUE!"},
      {"REGEXEXTRACT", {t("ab"), e(CellError::Ref), e(CellError::Div0)}, "#DIV/0!"},  // return_mode first
      {"REGEXEXTRACT", {t("AB"), t("b"), n(0), n(1)}, "\"B\""},
      {"REGEXEXTRACT", {t("a😀b😀"), t("😀."), n(1)}, "{\"😀b\"}"},
      {"REGEXEXTRACT", {t("abc"), t("x*"), n(1)}, "{\"\";\"\";\"\";\"\"}"},
  });
}

// The fourth argument picks which match to replace: 0 or absent means all, 2 the second, -1 the
// last. A number past the matches in either direction leaves the text unchanged.
TEST(Regex, Replace) {
  // In the replacement, a group number the pattern lacks yields nothing, so $2 turns "ab" into
  // "b", and a dollar sign that starts no valid reference stays as written. With a* on "baaac",
  // the empty match right after "aaa" is not replaced, which is why one dash and not two stands
  // between b and c.
  check_cases({
      {"REGEXREPLACE", {t("a1b2"), t("[0-9]"), t("#")}, "\"a#b#\""},
      {"REGEXREPLACE", {t("a1b2"), t("[0-9]"), t("#"), n(2)}, "\"a1b#\""},
      {"REGEXREPLACE", {t("a1b2"), t("[0-9]"), t("#"), n(-1)}, "\"a1b#\""},
      {"REGEXREPLACE", {t("a1b2"), t("[0-9]"), t("#"), n(3)}, "\"a1b2\""},
      {"REGEXREPLACE", {t("a1b2"), t("[0-9]"), t("#"), n(-3)}, "\"a1b2\""},
      {"REGEXREPLACE", {t("ab"), t("(a)"), t("$1x")}, "\"axb\""},
      {"REGEXREPLACE", {t("ab"), t("(a)"), t("$2")}, "\"b\""},
      {"REGEXREPLACE", {t("ab"), t("(a)"), t("${1}y")}, "\"ayb\""},
      {"REGEXREPLACE", {t("ab"), t("(?<x>a)"), t("[$x]")}, "\"[a]b\""},
      {"REGEXREPLACE", {t("ab"), t("a"), t("$$")}, "\"$b\""},
      {"REGEXREPLACE", {t("ab"), t("a"), t("$")}, "\"$b\""},
      {"REGEXREPLACE", {t("ab"), t("a"), t("${")}, "\"${b\""},
      {"REGEXREPLACE", {t("ab"), t("a"), t("$-")}, "\"$-b\""},
      {"REGEXREPLACE", {t("abc"), t("x*"), t("-")}, "\"-a-b-c-\""},
      {"REGEXREPLACE", {t("baaac"), t("a*"), t("-")}, "\"-b-c-\""},
      {"REGEXREPLACE", {t("AbA"), t("a"), t("x"), n(0), n(1)}, "\"xbx\""},
      {"REGEXREPLACE", {t("ab"), t("("), e(CellError::NA)}, "#N/A"},  // replacement before pattern
      {"REGEXREPLACE", {t("ab"), t("a"), t("x"), n(1), n(5)}, "#VALUE!"},
  });
}

// The cases bracket the limits instead of pinning them: a pattern of 1,000 characters passes and
// 40,000 is refused, while 50 nested groups pass and 150 are refused.
TEST(Regex, PatternLimits) {
  // Refused by length before compiling; the same characters are fine when short enough.
  EXPECT_EQ(run("REGEXTEST", {t("a"), t(std::string(40000, 'a'))}), "#VALUE!");
  EXPECT_EQ(run("REGEXTEST", {t(std::string(1000, 'a')), t(std::string(1000, 'a'))}), "TRUE");
  // Nesting beyond the limit.
  const std::string deep = std::string(150, '(') + "a" + std::string(150, ')');
  EXPECT_EQ(run("REGEXTEST", {t("a"), t(deep)}), "#VALUE!");
  const std::string shallow = std::string(50, '(') + "a" + std::string(50, ')');
  EXPECT_EQ(run("REGEXTEST", {t("a"), t(shallow)}), "TRUE");
}

// Exponential backtracking stops at the match limit and reads as a bad pattern.
TEST(Regex, CatastrophicPatternGivesUp) {
  // The final "!" makes the anchored patterns fail, so the matcher would try every way to split
  // the 40 letters, 2^39 of them for (a+)+.
  const std::string subject = std::string(40, 'a') + "!";
  // Plain FALSE would be the answer of a finished search; #VALUE! shows that it was stopped. The
  // next two lines repeat this for the other functions, since each runs its own search.
  EXPECT_EQ(run("REGEXTEST", {t(subject), t("^(a+)+$")}), "#VALUE!");
  EXPECT_EQ(run("REGEXREPLACE", {t(subject), t("^(a|aa)+$"), t("x")}), "#VALUE!");
  EXPECT_EQ(run("REGEXEXTRACT", {t(subject), t("^(a|aa)+$"), n(2)}), "#VALUE!");
}

TEST(Regex, LongTextsMatchWithinTheLimits) {
  // Builds 20,000 characters, four for each of the 5,000 repeats, with one digit in each.
  std::string s;
  for (int i = 0; i < 5000; ++i) s += "ab1 ";
  Value v = eval("REGEXEXTRACT", {t(s), t("[0-9]"), n(1)});
  // Stops here if the call gave an error value, since as_array() below needs an array.
  ASSERT_TRUE(v.is_array());
  EXPECT_EQ(v.as_array().rows(), 5000u);
  // The group repeats 5,000 times over the whole text, so the match limit that stops the patterns
  // above must still leave room for long but linear work.
  EXPECT_EQ(run("REGEXTEST", {t(s), t("^(?:ab1 )*$")}), "TRUE");
  // Each digit grows to four characters, so a repeat goes from 4 to 7. The input is accepted and
  // the longer result is refused, so the length rule applies to the output.
  EXPECT_EQ(run("REGEXREPLACE", {t(s), t("[0-9]"), t("2222")}), "#VALUE!");  // 35,000 characters
}

}  // namespace
}  // namespace quorvane
