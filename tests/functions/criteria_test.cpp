// Criteria as typed by users, wildcard patterns and the equality of exact lookups.
#include "functions/criteria.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fn_test_support.h"

namespace quorvane {
namespace {

using namespace testing_fn;

// Pins down how a criterion value is parsed and matched against cells, together with the wildcard
// and exact-lookup helpers. Tables of criterion, cell and wanted answer go through one helper that
// parses each criterion and asks it about the cell. The remaining tests look at the parsed parts
// or call the criteria functions directly. The only state that matters between calls is the
// keeping of criteria texts once read, so one test parses its texts twice.
struct Case {
  Value criterion;
  Value cell;
  bool want;
};

// The trace names both values, so a failing row can be told from its neighbours, and EXPECT_EQ
// lets the rest of the table run.
void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.criterion) + " against " + show(c.cell));
    EXPECT_EQ(Criterion::parse(c.criterion).matches(c.cell), c.want);
  }
}

// An ordering refuses text cells that read as numbers: ">=10" rejects "12" although "=12" accepts
// it. 0.1 + 0.2 is not the same double as 0.3, so equality has to tolerate the last bits. A date
// operand becomes its serial: 1/1/2024 is 45292, hence 45293 is greater and 45292 is not.
TEST(Criterion, ComparisonsReadNumbersFromTextOnlyForEquality) {
  check({
      {txt(">=10"), num(10), true},
      {txt(">=10"), num(10.5), true},
      {txt(">=10"), num(9), false},
      {txt(">=10"), txt("12"), false},
      {txt("=12"), num(12), true},
      {txt("=12"), txt("12"), true},
      {txt("12"), num(12), true},
      {txt("12"), txt(" 12"), true},
      {txt("<>5"), blank(), true},
      {txt("<>5"), boo(true), true},
      {txt("<>5"), txt("five"), true},
      // "Not equal" keeps every text, even one that reads as the number.
      {txt("<>5"), txt("5"), true},
      {txt("<>5"), num(4), true},
      {txt("<>5"), num(5), false},
      {txt("=0.3"), num(0.1 + 0.2), true},
      {txt(">1/1/2024"), num(45293), true},
      {txt(">1/1/2024"), num(45292), false},
      {num(3), txt("3"), true},
      {num(3), num(3.0000000000000004), true},
  });
}

// Blank cells and empty texts differ here: "=" takes the blank only, "<>" the empty text only, and
// an empty criterion both. A blank criterion acts as the number 0, so it matches 0 and "0" but no
// blank cell.
TEST(Criterion, EmptyAndBareOperators) {
  check({
      {txt("<>"), num(0), true},
      {txt("<>"), txt(""), true},
      {txt("<>"), blank(), false},
      {txt("="), blank(), true},
      {txt("="), txt(""), false},
      {txt(""), blank(), true},
      {txt(""), txt(""), true},
      {txt(""), num(0), false},
      {blank(), num(0), true},
      {blank(), txt("0"), true},
      {blank(), blank(), false},
      // An ordering operator with nothing after it selects nothing.
      {txt(">"), txt("a"), false},
      {txt(">"), txt(""), false},
      {txt(">"), num(1), false},
      {txt("<="), txt(""), false},
      {txt(">="), txt("hey"), false},
      {txt("<"), blank(), false},
  });
}

// A pattern must cover the whole text. A tilde makes the next wildcard literal and stands for
// itself at the end. "<b" considers texts only, and "B" fails because it equals "b" once case is
// ignored.
TEST(Criterion, TextPatternsAndOrdering) {
  check({
      {txt("apple"), txt("APPLE"), true},
      {txt("apple"), txt("apples"), false},
      {txt("apple*"), txt("Apples"), true},
      {txt("a?c"), txt("abc"), true},
      {txt("a?c"), txt("ac"), false},
      {txt("~*"), txt("*"), true},
      {txt("~*"), txt("a"), false},
      {txt("~"), txt("~"), true},
      {txt("~"), txt("a"), false},
      {txt("<>apple"), num(1), true},
      {txt("<>apple"), txt("Apple"), false},
      {txt("<b"), txt("apple"), true},
      {txt("<b"), txt("A"), true},
      {txt("<b"), num(1), false},
      {txt("<b"), blank(), false},
      {txt("<b"), txt("B"), false},
      {txt("=*"), txt(""), true},
      {txt("=\xC3\x84pfel"), txt("\xC3\xA4PFEL"), true},  // Äpfel against äPFEL
  });
}

// A text spelling a boolean or an error becomes that kind of operand and no longer matches the
// same spelling as text. Errors have an order, so #VALUE! passes ">#DIV/0!". An array criterion is
// read by its first element, here ">1".
TEST(Criterion, BooleansAndErrors) {
  check({
      {txt("TRUE"), boo(true), true},
      {txt("true"), boo(true), true},
      {txt("TRUE"), txt("TRUE"), false},
      {txt("TRUE"), num(1), false},
      {txt("#N/A"), err(CellError::NA), true},
      {txt("#N/A"), txt("#N/A"), false},
      {txt("#N/A"), err(CellError::Div0), false},
      {txt("<>#N/A"), err(CellError::Div0), true},
      {txt(">#DIV/0!"), err(CellError::Value), true},
      {boo(false), boo(false), true},
      {err(CellError::Ref), err(CellError::Ref), true},
      {grid(1, 2, {txt(">1"), txt("x")}), num(2), true},
  });
}

// Spaces around a number are dropped, but those of a text operand belong to it.
TEST(Criterion, ParsedParts) {
  Criterion c = Criterion::parse(txt("<= 7 "));
  EXPECT_EQ(c.op(), Criterion::Op::Le);
  EXPECT_EQ(c.operand(), Criterion::Operand::Number);
  EXPECT_EQ(c.number(), 7);
  Criterion text = Criterion::parse(txt("> a "));
  EXPECT_EQ(text.operand(), Criterion::Operand::Text);
  EXPECT_EQ(text.text(), " a ");  // kept as written
  EXPECT_TRUE(Criterion::parse(txt("")).empty_text());
  EXPECT_EQ(Criterion::parse(txt("<>")).operand(), Criterion::Operand::Nothing);
}

// Digits alone take a short road; they must read as the general number reader reads them,
// and a text read again (criteria texts are kept once read) must give the same criterion.
TEST(Criterion, DigitOperandsAndRepeatedTexts) {
  struct Number {
    std::string text;
    Criterion::Op op;
    double want;
  };
  // These values are exact as doubles (the 16-digit one is below 2^53), so the test can compare
  // them without a tolerance.
  const Number numbers[] = {
      {"<=523", Criterion::Op::Le, 523},
      {"0", Criterion::Op::Eq, 0},
      {"=0042", Criterion::Op::Eq, 42},
      {">999999999999999", Criterion::Op::Gt, 999999999999999},     // 15 digits
      {"<1234567890123456", Criterion::Op::Lt, 1234567890123456},  // 16: the general reader
      {"<>-7", Criterion::Op::Ne, -7},
      {"1e3", Criterion::Op::Eq, 1000},
      {"50%", Criterion::Op::Eq, 0.5},
  };
  // The second round meets texts already parsed in the first, so a kept result that differs from a
  // fresh one shows up.
  for (int round = 0; round < 2; ++round) {
    for (const Number& n : numbers) {
      SCOPED_TRACE(n.text);
      const Criterion c = Criterion::parse(txt(n.text));
      EXPECT_EQ(c.operand(), Criterion::Operand::Number);
      EXPECT_EQ(c.op(), n.op);
      EXPECT_EQ(c.number(), n.want);
    }
    const Criterion pattern = Criterion::parse(txt("a*b"));
    EXPECT_TRUE(pattern.matches(txt("AxxB")));
    EXPECT_FALSE(pattern.matches(txt("ba")));
    const Criterion plain = Criterion::parse(txt("Stra\u00DFe"));
    EXPECT_TRUE(plain.matches(txt("stra\u00DFe")));
    const std::string long_text(100, 'q');  // longer than any kept text
    EXPECT_TRUE(Criterion::parse(txt(long_text)).matches(txt(std::string(100, 'Q'))));
  }
}

TEST(Wildcards, TokensMatchingAndFinding) {
  using criteria::Tok;
  // Letters are folded to lower case, "~?" gives one literal question mark, and the closing tilde
  // has nothing to escape and stays a character.
  EXPECT_EQ(criteria::tokenize("A~?*~"), (std::vector<Tok>{{Tok::Kind::Char, U'a'},
                                                           {Tok::Kind::Char, U'?'},
                                                           {Tok::Kind::AnyRun, 0},
                                                           {Tok::Kind::Char, U'~'}}));
  EXPECT_TRUE(criteria::wildcard_match("*b*", "ABC"));
  // The first star can take "bx" and the second "yyc", leaving the last e to end the text; the
  // next line lacks that e.
  EXPECT_TRUE(criteria::wildcard_match("a*c*e", "abxcyyce"));
  EXPECT_FALSE(criteria::wildcard_match("a*c*e", "abxcyyc"));
  EXPECT_TRUE(criteria::wildcard_match("?", "\xC3\xA9"));  // one character, two bytes
  EXPECT_TRUE(criteria::wildcard_match("", ""));
  EXPECT_FALSE(criteria::wildcard_match("", "a"));
  // The result counts from the start of the text, not from the starting position. An empty pattern
  // is found where the search starts, up to the end of the text (3 for "abc") but not beyond it.
  EXPECT_EQ(criteria::wildcard_find("b*", "abc", 0), std::optional<std::size_t>(1));
  EXPECT_EQ(criteria::wildcard_find("z", "abc", 0), std::nullopt);
  EXPECT_EQ(criteria::wildcard_find("", "abc", 3), std::optional<std::size_t>(3));
  EXPECT_EQ(criteria::wildcard_find("", "abc", 4), std::nullopt);
  EXPECT_EQ(criteria::wildcard_find("C", "abcabc", 3), std::optional<std::size_t>(5));
  // A tilde counts even without a star or question mark.
  EXPECT_TRUE(criteria::has_wildcards("a~b"));
  EXPECT_TRUE(criteria::has_wildcards("a?"));
  EXPECT_FALSE(criteria::has_wildcards("abc"));
}

// Stricter than a criterion: the number 1 does not equal the text "1", whereas criterion 3 matches
// "3". Blanks equal each other, but two arrays do not, even with the same single element.
TEST(Wildcards, LookupEquality) {
  using criteria::Wildcards;
  EXPECT_TRUE(criteria::lookup_equal(txt("Apple"), txt("APPLE"), Wildcards::Off));
  EXPECT_FALSE(criteria::lookup_equal(txt("a*"), txt("abc"), Wildcards::Off));
  EXPECT_TRUE(criteria::lookup_equal(txt("a*"), txt("abc"), Wildcards::On));
  EXPECT_FALSE(criteria::lookup_equal(num(1), txt("1"), Wildcards::Off));
  EXPECT_TRUE(criteria::lookup_equal(num(0.1 + 0.2), num(0.3), Wildcards::Off));
  EXPECT_TRUE(criteria::lookup_equal(blank(), blank(), Wildcards::Off));
  EXPECT_FALSE(criteria::lookup_equal(boo(true), num(1), Wildcards::Off));
  EXPECT_TRUE(criteria::lookup_equal(err(CellError::NA), err(CellError::NA), Wildcards::Off));
  EXPECT_FALSE(criteria::lookup_equal(grid(1, 1, {num(1)}), grid(1, 1, {num(1)}), Wildcards::Off));
}

}  // namespace
}  // namespace quorvane
