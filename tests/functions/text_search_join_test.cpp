// FIND, SEARCH, SUBSTITUTE and the joining and splitting functions.
#include <string>

#include <gtest/gtest.h>

#include "fn_test_support.h"
#include "functions/text_shared.h"

namespace quorvane {
namespace {

using namespace testing_fn;

TEST(TextSearch, FindAndSearch) {
  // The result is counted from the beginning of the text, not from the start argument: searching
  // "abcb" for "b" from 3 gives 4. An empty search text is found at the start position itself, up
  // to one past the last character, so 4 is valid for "abc" and 5 is not. Positions count code
  // points, in FINDB too.
  check_cases({
      {"FIND", {t("b"), t("abcb")}, "2"},
      {"FIND", {t("b"), t("abcb"), n(3)}, "4"},
      {"FIND", {t("B"), t("abc")}, "#VALUE!"},
      {"SEARCH", {t("B"), t("abc")}, "2"},
      {"FIND", {t(""), t("abc")}, "1"},
      {"FIND", {t(""), t("abc"), n(4)}, "4"},
      {"FIND", {t(""), t("abc"), n(5)}, "#VALUE!"},
      {"FIND", {t(""), t("abc"), n(2.8)}, "2"},
      {"FIND", {t("a"), t("abc"), n(0)}, "#VALUE!"},
      {"FIND", {t("c"), t("abc"), n(3.9)}, "3"},
      {"FIND", {t("c"), t("abc"), none()}, "#VALUE!"},  // an empty start reads as 0
      {"FIND", {t("cd"), t("abc")}, "#VALUE!"},
      {"FIND", {t("b"), t("😀ab")}, "3"},
      {"FINDB", {t("b"), t("😀ab")}, "3"},
      {"SEARCH", {t("a*c"), t("xxabc")}, "3"},
      {"SEARCH", {t("?c"), t("abc")}, "2"},
      {"SEARCH", {t("~*"), t("a*b")}, "2"},
      // A final lone tilde escapes nothing and drops out; a doubled one is a tilde.
      {"SEARCH", {t("~"), t("abc")}, "1"},
      {"SEARCH", {t("~"), t("ab~c"), n(2)}, "2"},
      {"SEARCH", {t("c~"), t("ab~c")}, "4"},
      {"SEARCH", {t("~~"), t("ab~c")}, "3"},
      {"SEARCH", {t("~~~"), t("ab~c")}, "3"},
      {"SEARCH", {t("x"), t("")}, "#VALUE!"},
      {"SEARCH", {t(""), t("")}, "1"},
      {"SEARCH", {t("É"), t("café")}, "4"},
      {"SEARCHB", {t("b"), t("ABCB"), n(3)}, "4"},
      {"FIND", {e(CellError::Num), e(CellError::NA)}, "#NUM!"},
  });
}

TEST(TextSearch, Substitute) {
  // Matches are taken left to right without overlap: in "aaa" the first "aa" uses two letters, so
  // there is no second match and asking for it leaves the text as it was. An empty search text
  // returns the input even with instance 0, which is otherwise an error. An omitted instance
  // replaces every match, whereas a blank cell reads as 0 and fails.
  check_cases({
      {"SUBSTITUTE", {t("a-b-c"), t("-"), t("+")}, "\"a+b+c\""},
      {"SUBSTITUTE", {t("a-b-c"), t("-"), t("+"), n(2)}, "\"a-b+c\""},
      {"SUBSTITUTE", {t("a-b-c"), t("-"), t("+"), n(3)}, "\"a-b-c\""},
      {"SUBSTITUTE", {t("aaa"), t("aa"), t("b")}, "\"ba\""},
      {"SUBSTITUTE", {t("aaa"), t("aa"), t("b"), n(2)}, "\"aaa\""},
      {"SUBSTITUTE", {t("abc"), t(""), t("x"), n(0)}, "\"abc\""},
      {"SUBSTITUTE", {t("abc"), t("b"), t("x"), n(0)}, "#VALUE!"},
      {"SUBSTITUTE", {t("abc"), t("b"), t("x"), cell(blank())}, "#VALUE!"},
      {"SUBSTITUTE", {t("abcb"), t("b"), t("x"), none()}, "\"axcx\""},
      {"SUBSTITUTE", {t("Abc"), t("a"), t("x")}, "\"Abc\""},
      {"SUBSTITUTE", {t("😀b😀"), t("😀"), t("é"), n(2.7)}, "\"😀bé\""},
  });
}

TEST(TextSearch, SubstituteRefusesOversizedResults) {
  const std::string as(30000, 'a');
  EXPECT_EQ(run("SUBSTITUTE", {t(as), t("a"), t("bbbbb")}), "#VALUE!");  // 150,000 bytes
  EXPECT_EQ(run("SUBSTITUTE", {t(as), t("a"), t("bb")}), "#VALUE!");     // 60,000 characters
  // The same 30,000 replacements succeed when the length does not grow, so the two refusals above
  // come from the size of the result, not from the number of matches.
  Value v = eval("SUBSTITUTE", {t(as), t("a"), t("b")});
  ASSERT_TRUE(v.is_text());
  EXPECT_EQ(v.as_text(), std::string(30000, 'b'));
}

TEST(TextJoin, ConcatenateConcatTextjoin) {
  // One range serves three functions: its number and boolean join as text, and its blank cell as
  // an empty text unless TEXTJOIN is told to skip empties.
  Arg cells = range(2, 2, {txt("a"), num(1), blank(), boo(true)});
  // TEXTJOIN cycles through its delimiters by the gaps between the items it keeps. With the empty
  // text skipped, a, b and c use "-" then "+", giving "a-b+c". With it kept there are three gaps,
  // and the third goes back to "-", giving "a-+b-c".
  check_cases({
      {"CONCATENATE", {t("a"), n(1), b(true)}, "\"a1TRUE\""},
      {"CONCATENATE", {cells}, "{\"a\",\"1\";\"\",\"TRUE\"}"},  // lifted: once per cell
      {"CONCAT", {cells}, "\"a1TRUE\""},
      {"CONCAT", {t("a"), range(1, 2, {txt("b"), err(CellError::Div0)})}, "#DIV/0!"},
      {"TEXTJOIN", {arr(1, 2, {txt("-"), txt("+")}), b(true), t("a"), t(""), t("b"), t("c")}, "\"a-b+c\""},
      {"TEXTJOIN", {arr(1, 2, {txt("-"), txt("+")}), b(false), t("a"), t(""), t("b"), t("c")}, "\"a-+b-c\""},
      {"TEXTJOIN", {t(", "), b(true), cells}, "\"a, 1, TRUE\""},
      {"TEXTJOIN", {t(","), t("maybe"), t("a")}, "#VALUE!"},
      {"TEXTJOIN", {t(","), b(true), t(""), none()}, "\"\""},
      {"TEXTJOIN", {e(CellError::Ref), b(true), t("a")}, "#REF!"},
  });
}

TEST(TextJoin, JoinStopsPastTheByteLimit) {
  const std::string big(20000, 'x');
  std::vector<Arg> args;
  // Eight pieces of 20,000 come to 160,000 characters, although each piece alone is within the
  // limit.
  for (int i = 0; i < 8; ++i) args.push_back(t(big));
  EXPECT_EQ(run("CONCATENATE", args), "#VALUE!");
  // The displayed form adds two quotes, so a text at the limit of 32,767 characters measures
  // 32,769 here.
  EXPECT_EQ(run("CONCAT", {t(std::string(32767, 'y'))}).size(), 32769u);
  EXPECT_EQ(run("CONCAT", {t(std::string(32767, 'y')), t("z")}), "#VALUE!");
}

TEST(TextJoin, Textsplit) {
  // Rows shorter than the widest are filled with #N/A or with the sixth argument. Where several
  // delimiters match at one position the longest wins, whatever their order, so "a--b" split by
  // "-" and "--" has no empty middle piece. Ignoring case affects only the matching, and the
  // pieces keep their own letters. When skipping empties leaves nothing, the result is #CALC!.
  check_cases({
      {"TEXTSPLIT", {t("a,b;c"), t(","), t(";")}, "{\"a\",\"b\";\"c\",#N/A}"},
      {"TEXTSPLIT", {t("a,b;c"), t(","), t(";"), b(false), n(0), t("-")}, "{\"a\",\"b\";\"c\",\"-\"}"},
      {"TEXTSPLIT", {t("a,,b"), t(",")}, "{\"a\",\"\",\"b\"}"},
      {"TEXTSPLIT", {t("a,,b"), t(","), none(), b(true)}, "{\"a\",\"b\"}"},
      {"TEXTSPLIT", {t("a"), t("")}, "#VALUE!"},
      {"TEXTSPLIT", {t(""), t(",")}, "{\"\"}"},
      {"TEXTSPLIT", {t(""), t(","), none(), b(true)}, "#CALC!"},
      {"TEXTSPLIT", {t("aXbxc"), t("x"), none(), b(false), n(1)}, "{\"a\",\"b\",\"c\"}"},
      {"TEXTSPLIT", {t("aXbxc"), t("x"), none(), b(false), n(0)}, "{\"aXb\",\"c\"}"},
      {"TEXTSPLIT", {t("aXbxc"), t("x"), none(), b(false), n(2)}, "#VALUE!"},
      {"TEXTSPLIT", {t("a--b"), arr(1, 2, {txt("-"), txt("--")})}, "{\"a\",\"b\"}"},
      {"TEXTSPLIT", {t("xaby"), arr(1, 2, {txt("ab"), txt("a")})}, "{\"x\",\"y\"}"},
      {"TEXTSPLIT", {t("a;b"), none(), t(";")}, "{\"a\";\"b\"}"},
      {"TEXTSPLIT", {t("a,b"), range(2, 1, {txt(","), err(CellError::NA)})}, "#N/A"},
      {"TEXTSPLIT", {t("STRASSE"), t("ss"), none(), b(false), n(1)}, "{\"STRA\",\"E\"}"},
  });
}

TEST(TextJoin, TextBeforeAndAfter) {
  // A negative instance counts matches from the end, so -1 is the last comma. The fifth argument
  // lets the far edge of the text count as one more match: in "a,b" the second match is then the
  // end, with nothing after it, and for a negative instance the edge is the beginning. An instance
  // larger than the text's length is #VALUE!, but on an empty text instance 1 gives #N/A. An empty
  // delimiter matches at the edge the count starts from.
  check_cases({
      {"TEXTBEFORE", {t("a,b,c"), t(",")}, "\"a\""},
      {"TEXTBEFORE", {t("a,b,c"), t(","), n(2)}, "\"a,b\""},
      {"TEXTBEFORE", {t("a,b,c"), t(","), n(-1)}, "\"a,b\""},
      {"TEXTAFTER", {t("a,b,c"), t(","), n(-1)}, "\"c\""},
      {"TEXTAFTER", {t("a,b"), t(","), n(2)}, "#N/A"},
      {"TEXTAFTER", {t("a,b"), t(","), n(2), n(0), b(true)}, "\"\""},
      {"TEXTAFTER", {t("a,b"), t(","), n(2), n(0), b(false), t("none")}, "\"none\""},
      {"TEXTBEFORE", {t("abc"), t("x"), n(-1), n(0), b(true)}, "\"\""},
      {"TEXTAFTER", {t("abc"), t("x"), n(-1), n(0), b(true)}, "\"abc\""},
      {"TEXTBEFORE", {t("abc"), t("")}, "\"\""},
      {"TEXTAFTER", {t("abc"), t("")}, "\"abc\""},
      {"TEXTBEFORE", {t("abc"), t(""), n(-1)}, "\"abc\""},
      {"TEXTBEFORE", {t("abc"), t(","), n(4)}, "#VALUE!"},
      {"TEXTBEFORE", {t("abc"), t(","), n(0)}, "#VALUE!"},
      {"TEXTBEFORE", {t(""), t(","), n(1)}, "#N/A"},
      {"TEXTBEFORE", {t("A-B"), t("b"), n(1), n(1)}, "\"A-\""},
      {"TEXTBEFORE", {t("a,b"), t(","), n(1e16)}, "#NUM!"},
      {"TEXTBEFORE", {t("a,b"), t(","), n(1.9)}, "\"a\""},
      {"TEXTBEFORE", {t("a,b"), t(","), n(1), n(-0.5)}, "\"a\""},
      {"TEXTAFTER", {t("a;b,c"), arr(2, 1, {txt(","), txt(";")})}, "\"b,c\""},
      // An empty cell as if_not_found answers with the empty text, not an empty result (0).
      {"TEXTAFTER", {t("a,b"), t(";"), n(1), n(0), b(false), cell(blank())}, "\"\""},
      {"TEXTBEFORE", {t("a,b"), t(";"), n(1), n(0), b(false), cell(blank())}, "\"\""},
      {"TEXTAFTER", {t("a,b"), t(";"), n(1), n(0), b(false), cell(num(0))}, "0"},
  });
}

TEST(TextJoin, MatchListRules) {
  auto ms = text::find_matches(U"xaby", {U"a", U"ab"}, false);
  // The size is asserted before element 0 is read. The single match runs from 1 to 3 with the end
  // exclusive: "ab" wins over "a" although it is listed second.
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_EQ(ms[0].start, 1u);
  EXPECT_EQ(ms[0].end, 3u);
  ms = text::find_matches(U"a--b", {U"-", U"--"}, false);
  ASSERT_EQ(ms.size(), 1u);
  // The match covers both hyphens and the search resumes after it, so the second hyphen yields no
  // match of its own.
  EXPECT_EQ(ms[0].end, 3u);
  EXPECT_EQ(text::fold(U"STRASSE"), text::fold(U"strasse"));
  EXPECT_EQ(text::fold(U"É"), U"é");
  // Here one code point folds to one code point: "ß" does not become "ss", and U+0130 becomes a
  // bare "i". A fold that keeps the length lets offsets found in the folded text be used on the
  // original.
  EXPECT_EQ(text::fold(U"ß"), U"ß");
  EXPECT_EQ(text::fold(U"\u0130"), U"i");
  // An empty delimiter matches before each character and once at the end: offsets 0, 1 and 2.
  EXPECT_EQ(text::find_matches(U"ab", {U""}, false).size(), 3u);
}

}  // namespace
}  // namespace quorvane
