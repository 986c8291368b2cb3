// Tests of the formula lexer: token kinds, payloads, positions and error messages.
#include "formula/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/parser.h"

namespace quorvane {
namespace {

// Tokens as "Kind" or describe() text, Eof left out, joined by " ".
std::string lex(std::string_view text) {
  // The second argument picks the convention; false means commas between arguments and a dot in
  // numbers.
  auto toks = tokenize_locale(text, false);
  if (!toks) return "error: " + toks.error().message + " @" + std::to_string(toks.error().position);
  std::string out;
  for (const Token& t : *toks) {
    if (t.tok == Tok::Eof) break;
    if (!out.empty()) out += ' ';
    out += describe(t);
  }
  return out;
}

TEST(Lexer, TokenTable) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // What follows decides the kind of a token. Digits before a colon are a Word when a row number
  // can follow ("1:5", "1:$5", "1.:5") but a Number in "1:A"; a word is a Func only when "("
  // touches it, and TRUE is a plain word before "[". A "#" right after a word is an operator,
  // while after a space it has to start an error literal.
  const Case cases[] = {
      {"A1#", R"(Word("A1") Op("#"))"},
      {"A1 #", "error: unknown error literal @3"},
      {"#n/a", "Error(NA)"},
      {"#REF!A1", R"(Error(Ref) Word("A1"))"},
      {"#CIRC!", "error: unknown error literal @0"},
      {"#getting_data", "Error(GettingData)"},
      {"'It''s'!A1", R"(Sheet("It's", None) Word("A1"))"},
      {"'Jan:Mar'!B2", R"(Sheet("Jan", Some("Mar")) Word("B2"))"},
      {"Jan:Mar!B2", R"(Sheet("Jan", Some("Mar")) Word("B2"))"},
      {"Sheet1!A1", R"(Sheet("Sheet1", None) Word("A1"))"},
      {"1:5", R"(Word("1") Colon Number(5.0))"},
      {"1:A", R"(Number(1.0) Colon Word("A"))"},
      {"1.:5", R"(Word("1") Trim(Leading) Number(5.0))"},
      {"1:.5", R"(Word("1") Trim(Trailing) Number(5.0))"},
      {"1:$5", R"(Word("1") Colon Word("$5"))"},
      {"A1.:B5", R"(Word("A1") Trim(Leading) Word("B5"))"},
      {"A1:.B5", R"(Word("A1") Trim(Trailing) Word("B5"))"},
      {"A1.:.B5", R"(Word("A1") Trim(All) Word("B5"))"},
      {"A1:B5", R"(Word("A1") Colon Word("B5"))"},
      {"A1:.", R"(Word("A1") Colon Word("."))"},
      {"Table1[[#This Row],[Qty]]", R"(Word("Table1") Struct("[#This Row],[Qty]"))"},
      {"T[a']b]", R"(Word("T") Struct("a']b"))"},
      {"SUM(", R"(Func("SUM"))"},
      {"SUM (", R"(Word("SUM") Space LParen)"},
      {"true", "Bool(true)"},
      {"FaLsE", "Bool(false)"},
      {"TRUE[x]", R"(Word("TRUE") Struct("x"))"},
      {"1e", R"(Number(1.0) Word("e"))"},
      {".5", "Number(0.5)"},
      {"1.5E-3", "Number(0.0015)"},
      {"1.", "Number(1.0)"},
      {"1E+3", "Number(1000.0)"},
      {"1e16", "Number(1e16)"},
      {"0.000015", "Number(1.5e-5)"},
      {"1E-999", "Number(0.0)"},
      {"", ""},
      {"\u00e91", R"(Word("é1"))"},
      {"a\u00a6b", "error: unexpected character `\u00a6` @1"},
      {"a\u00a0b", "error: unexpected character `\u00a0` @1"},
      {"\"a\"\"b\"", R"(Text("a\"b"))"},
      {"\"tab\there\"", R"(Text("tab\there"))"},
      {"\"\x01\"", R"(Text("\u{1}"))"},
      {"1 \t\r\n+", R"(Number(1.0) Space Op("+"))"},
      {"a<=b<>c>=d<e>f", R"(Word("a") Op("<=") Word("b") Op("<>") Word("c") Op(">=") Word("d") Op("<") Word("e") Op(">") Word("f"))"},
      {"{1,2;3}", "LBrace Number(1.0) `,` Number(2.0) Semicolon Number(3.0) RBrace"},
      {"@x%", R"(Op("@") Word("x") Op("%"))"},
      {"_xlfn.SINGLE(", R"(Func("_xlfn.SINGLE"))"},
      {"A1.", R"(Word("A1."))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lex(c.text), c.want);
  }
}

TEST(Lexer, Errors) {
  struct Case {
    std::string_view text;
    std::string_view message;
    std::uint32_t position;
  };
  // Unclosed text, sheet names and brackets are reported where they open: in "SUM(T[a" the bracket
  // is byte 5. A missing "!" is reported where it was expected, which is byte 9 in "x+'Sheet'A1",
  // just past the closing quote.
  const Case cases[] = {
      {"1+\"abc", "unterminated text", 2},
      {"'Sheet", "unterminated sheet name", 0},
      {"x+'Sheet'A1", "expected ! after sheet name", 9},
      {"'Sheet'", "expected ! after sheet name", 7},
      {"#FOO", "unknown error literal", 0},
      {"SUM(T[a", "unbalanced [", 5},
      {"a\u00a6b", "unexpected character `\u00a6`", 1},
      {"1+~", "unexpected character `~`", 2},
      {"T[a]b]", "unexpected character `]`", 5},
      {"2+1E+999", "bad number `1E+999`", 2},
      {"1e400", "bad number `1e400`", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = tokenize_locale(c.text, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().position, c.position);
  }
}

TEST(Lexer, PositionsAreByteOffsets) {
  // The accented letter takes two bytes in UTF-8, so "+" starts at 2 and the sheet at 3, although
  // they are the second and third characters.
  auto r = tokenize_locale("\u00e9+'x y'!A1", false);
  ASSERT_TRUE(r);
  const auto& t = *r;
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].start, 0u);
  EXPECT_EQ(t[0].end, 2u);
  EXPECT_EQ(t[1].start, 2u);
  // The sheet token covers its quotes and the "!", six bytes from 3 up to 9.
  EXPECT_EQ(t[2].tok, Tok::Sheet);
  EXPECT_EQ(t[2].start, 3u);
  EXPECT_EQ(t[2].end, 9u);
  EXPECT_EQ(t[4].tok, Tok::Eof);
  // Eof is a real token with no width, placed at the end of the text.
  EXPECT_EQ(t[4].start, 11u);
  EXPECT_EQ(t[4].end, 11u);
}

TEST(Lexer, OtherConvention) {
  // With true, a comma is the decimal mark and ";" parts the arguments. Inside braces "\" parts
  // columns and ";" parts rows, so the same character gives Comma outside them and Semicolon
  // within.
  auto r = tokenize_locale("SUM(1,5;{1\\2;3})", true);
  ASSERT_TRUE(r);
  std::vector<Tok> kinds;
  for (const Token& t : *r) kinds.push_back(t.tok);
  EXPECT_EQ(kinds, (std::vector<Tok>{Tok::Func, Tok::Number, Tok::Comma, Tok::LBrace, Tok::Number, Tok::Comma,
                                     Tok::Number, Tok::Semicolon, Tok::Number, Tok::RBrace, Tok::RParen, Tok::Eof}));
  EXPECT_EQ((*r)[1].number, 1.5);
}

TEST(Lexer, RangeEnds) {
  // The check is on shape alone: one to three letters, digits, or both in that order, with at most
  // one dollar sign before each. ZZZ99999999 passes although no sheet is that large, so a yes does
  // not prove that the cell exists.
  for (std::string_view yes : {"B", "$XFD", "B5", "$B$5", "B$5", "5", "$5", "ZZZ99999999"}) {
    SCOPED_TRACE(yes);
    EXPECT_TRUE(is_range_end(yes));
  }
  // "B$" fails because a dollar sign must have letters or digits after it, and "5B" because the
  // letters have to come first.
  for (std::string_view no : {"ABCD", "B$", "", "$", "B5x", "$$5", "5B"}) {
    SCOPED_TRACE(no);
    EXPECT_FALSE(is_range_end(no));
  }
}

TEST(Lexer, WordCharacters) {
  // Beyond ASCII, letters, digits and even the fraction U+00BD belong to words; the no-break space
  // and the broken bar below do not.
  for (char32_t c : {U'a', U'Z', U'0', U'$', U'.', U'?', U'\\', U'_', U'\u00e9', U'\u0663', U'\u00bd', U'\u4e2d'}) {
    EXPECT_TRUE(is_word_char(c)) << std::uint32_t(c);
  }
  for (char32_t c : {U' ', U'!', U'#', U'\'', U'\u00a0', U'\u00a6', U'-', U'['}) {
    EXPECT_FALSE(is_word_char(c)) << std::uint32_t(c);
  }
}

}  // namespace
}  // namespace quorvane
