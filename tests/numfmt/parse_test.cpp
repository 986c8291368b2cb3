// Splitting codes into sections, tokens, bracket rules and the kind of each section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numfmt/format_cache.h"
#include "numfmt/number_format.h"

namespace quorvane {
namespace {

// Checks how a format code is split into sections and how each section becomes a list of tokens
// with a kind, flags, a colour and a condition. Three small builders make the expected tokens, so
// tests can compare whole lists and notice a token that is extra, missing or not merged.
// Neighbouring literals are joined while parsing, so an expected list must hold them as one. The
// last test turns to the cache that hands out parsed codes again.
FmtTok lit(std::string s) { return FmtTok{FmtTok::Lit{std::move(s)}}; }
FmtTok dig(char c) { return FmtTok{FmtTok::Digit{c}}; }
// Sets the part and its count and leaves the other fields at their defaults. The A/p marker also
// carries its two letters, so its row builds the token by hand.
FmtTok dt(DtPart p, std::uint8_t n) { return FmtTok{FmtTok::Dt{p, n}}; }

TEST(FmtTok, LiteralTextAndPushLit) {
  struct Case {
    FmtTok tok;
    const char* text;
  };
  // Punctuation and digit tokens give back the characters they came from, so they can be shown as
  // plain text when they have no special role. Fill, @, General and date tokens give nothing.
  const Case cases[] = {
      {lit("ab"), "ab"},          {dig('?'), "?"},
      {FmtTok{FmtTok::Point{}}, "."},   {FmtTok{FmtTok::Comma{}}, ","},
      {FmtTok{FmtTok::Percent{}}, "%"}, {FmtTok{FmtTok::Exp{true, true}}, "E+"},
      {FmtTok{FmtTok::Exp{false, false}}, "e-"}, {FmtTok{FmtTok::Slash{}}, "/"},
      {FmtTok{FmtTok::Denom{"16"}}, "16"}, {FmtTok{FmtTok::Fill{U'x'}}, ""},
      {FmtTok{FmtTok::At{}}, ""},       {FmtTok{FmtTok::General{}}, ""},
      {dt(DtPart::Year, 4), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.tok.literal_text(), c.text);

  std::vector<FmtTok> toks;
  // Empty text must not leave an empty token behind, as it would make otherwise equal lists
  // differ.
  push_lit(toks, "");
  EXPECT_TRUE(toks.empty());
  push_lit(toks, "a");
  push_lit(toks, "b");
  toks.push_back(dig('0'));
  // The digit in between stops the merge, so c starts a new literal.
  push_lit(toks, "c");
  EXPECT_EQ(toks, (std::vector<FmtTok>{lit("ab"), dig('0'), lit("c")}));
}

TEST(NumberFormatParse, GeneralCodes) {
  // Blank codes count as General, and the word is matched in any case with spaces around it. Such
  // a format has no sections, so indexing sections() without checking is_general() first would
  // read past the end. The code itself is kept exactly as written.
  for (const char* code : {"", "   ", "general", "GENERAL", "General", " General ", "checkbox"}) {
    SCOPED_TRACE(code);
    NumberFormat f = NumberFormat::parse(code);
    EXPECT_TRUE(f.is_general());
    EXPECT_TRUE(f.sections().empty());
    EXPECT_EQ(f.code(), code);
  }
  // Only the exact lower-case word marks checkbox cells.
  NumberFormat f = NumberFormat::parse("Checkbox");
  EXPECT_FALSE(f.is_general());
  // Stops the test if the count is wrong.
  ASSERT_EQ(f.sections().size(), 1u);
  EXPECT_EQ(f.numeric_sections(), 1u);
}

TEST(NumberFormatParse, SectionSplitAndRoles) {
  struct Case {
    const char* code;
    std::size_t sections;
    std::uint32_t numeric;
    std::optional<std::size_t> text;
  };
  // The text column is a zero-based index. A fourth section is the text section even without an @,
  // and a fifth is dropped. With fewer sections, a last one holding @ takes that role and is left
  // out of the numeric count: "0;@" has one numeric section and text at index 1. A semicolon
  // inside quotes or brackets, or after a backslash, does not split.
  const Case cases[] = {
      {"0;-0;;@", 4, 3, 3},
      {"0;0;0;0;0", 4, 3, 3},
      {";;;", 4, 3, 3},
      {"\"a;b\"0", 1, 1, std::nullopt},
      {"[<0;1]0", 1, 1, std::nullopt},
      {"\\;0", 1, 1, std::nullopt},
      {"0;@", 2, 1, 1},
      {"@", 1, 0, 0},
      {"0;0", 2, 2, std::nullopt},
      {"0;0;0", 3, 3, std::nullopt},
      {"0;0;0;\"x\"", 4, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    NumberFormat f = NumberFormat::parse(c.code);
    EXPECT_EQ(f.sections().size(), c.sections);
    EXPECT_EQ(f.numeric_sections(), c.numeric);
    EXPECT_EQ(f.text_section(), c.text);
  }
}

TEST(NumberFormatParse, CommasGroupScaleOrStayLiteral) {
  struct Case {
    const char* code;
    bool thousands;
    std::uint32_t scale;
    std::vector<FmtTok> tokens;
  };
  // A comma between whole-part placeholders sets thousands, and those after the last placeholder
  // add one each to scale, so "#,##0,," gives both grouping and a scale of 2. Neither sort leaves
  // a token behind. A comma before the first placeholder has nothing to group and stays a literal.
  const std::vector<Case> cases = {
      {"#,##0", true, 0, {dig('#'), dig('#'), dig('#'), dig('0')}},
      {"#,##0,,", true, 2, {dig('#'), dig('#'), dig('#'), dig('0')}},
      {"0,000", true, 0, {dig('0'), dig('0'), dig('0'), dig('0')}},
      // After the point a comma right after a placeholder, with more to come, vanishes; one
      // after a literal stays.
      {"0.0,0", false, 0, {dig('0'), FmtTok{FmtTok::Point{}}, dig('0'), dig('0')}},
      {"0.0 ,0", false, 0, {dig('0'), FmtTok{FmtTok::Point{}}, dig('0'), lit(" ,"), dig('0')}},
      {"0.0,x0", false, 0, {dig('0'), FmtTok{FmtTok::Point{}}, dig('0'), lit("x"), dig('0')}},
      {"0.0,", false, 1, {dig('0'), FmtTok{FmtTok::Point{}}, dig('0')}},
      {",0", false, 0, {lit(","), dig('0')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Takes a copy, as the NumberFormat is a temporary that is gone after this statement.
    const Section s = NumberFormat::parse(c.code).sections()[0];
    EXPECT_EQ(s.kind, SectionKind::Number);
    EXPECT_EQ(s.thousands, c.thousands);
    EXPECT_EQ(s.scale, c.scale);
    EXPECT_EQ(s.tokens, c.tokens);
  }
}

TEST(NumberFormatParse, ExponentsFractionsAndLiterals) {
  // The marker counts as an exponent here because a placeholder comes before it and a sign follows
  // the E.
  const Section e = NumberFormat::parse("0.00E+00").sections()[0];
  EXPECT_TRUE(e.exponent);
  // No digit before the marker: "E+" is literal.
  const Section lit_e = NumberFormat::parse("E+00").sections()[0];
  EXPECT_FALSE(lit_e.exponent);
  EXPECT_EQ(lit_e.tokens, (std::vector<FmtTok>{lit("E+"), dig('0'), dig('0')}));
  // An E without a sign is a year.
  EXPECT_EQ(NumberFormat::parse("0.0E0").sections()[0].kind, SectionKind::Date);

  const Section f1 = NumberFormat::parse("# ?/?").sections()[0];
  EXPECT_TRUE(f1.fraction);
  const Section f2 = NumberFormat::parse("# ?\?/16").sections()[0];
  EXPECT_TRUE(f2.fraction);
  // The fixed denominator is one token holding its digits, not two literals or placeholders.
  EXPECT_EQ(f2.tokens.back(), (FmtTok{FmtTok::Denom{"16"}}));
  // With a decimal point in front, the slash makes no fraction, and slash and 4 end up in one
  // literal.
  const Section f3 = NumberFormat::parse("0.0/4").sections()[0];
  EXPECT_FALSE(f3.fraction);
  EXPECT_EQ(f3.tokens, (std::vector<FmtTok>{dig('0'), FmtTok{FmtTok::Point{}}, dig('0'), lit("/4")}));
}

TEST(NumberFormatParse, EscapesQuotesFillsAndSpaces) {
  // The backslash makes the dollar sign literal, and "_)" turns into a space, which then merges
  // with the quoted ab. The fill stays in the token list as well as setting has_fill, because its
  // place matters when the text is built.
  const Section s = NumberFormat::parse("\\$0_)\"ab\"*x").sections()[0];
  EXPECT_TRUE(s.has_fill);
  EXPECT_EQ(s.tokens, (std::vector<FmtTok>{lit("$"), dig('0'), lit(" ab"), FmtTok{FmtTok::Fill{U'x'}}}));
  // Trailing escapes are dropped; an unterminated quote runs to the end.
  EXPECT_EQ(NumberFormat::parse("0\\").sections()[0].tokens, (std::vector<FmtTok>{dig('0')}));
  EXPECT_EQ(NumberFormat::parse("0\"abc").sections()[0].tokens, (std::vector<FmtTok>{dig('0'), lit("abc")}));
  EXPECT_EQ(NumberFormat::parse("0*").sections()[0].tokens, (std::vector<FmtTok>{dig('0')}));
  // A multi-byte fill character.
  EXPECT_EQ(NumberFormat::parse("*€0").sections()[0].tokens, (std::vector<FmtTok>{FmtTok{FmtTok::Fill{U'€'}}, dig('0')}));
}

TEST(NumberFormatParse, DateAndTimeParts) {
  struct Case {
    const char* code;
    std::vector<FmtTok> tokens;
  };
  // An m means minutes after an hour or before seconds and otherwise months, so "mm:ss" and
  // "mm/dd/yy" read the same letters differently. The count is the length of the run, except that
  // "ee" becomes a four-digit year. In "ss.00" the point and zeros form one sub-second token with
  // count 2, so no separate point token appears.
  const std::vector<Case> cases = {
      {"h:mm", {dt(DtPart::Hour, 1), lit(":"), dt(DtPart::Minute, 2)}},
      {"mm/dd/yy", {dt(DtPart::Month, 2), lit("/"), dt(DtPart::Day, 2), lit("/"), dt(DtPart::Year, 2)}},
      {"[h]:mm:ss",
       {dt(DtPart::ElapsedHours, 1), lit(":"), dt(DtPart::Minute, 2), lit(":"), dt(DtPart::Second, 2)}},
      {"mm:ss", {dt(DtPart::Minute, 2), lit(":"), dt(DtPart::Second, 2)}},
      {"ss.00", {dt(DtPart::Second, 2), dt(DtPart::SubSecond, 2)}},
      {"mmm", {dt(DtPart::Month, 3)}},
      {"yyYY", {dt(DtPart::Year, 4)}},
      {"ee", {dt(DtPart::Year, 4)}},
      {"[MM]", {dt(DtPart::ElapsedMinutes, 2)}},
      {"h AM/PM", {dt(DtPart::Hour, 1), lit(" "), dt(DtPart::AmPm, 1)}},
      {"h A/p", {dt(DtPart::Hour, 1), lit(" "), FmtTok{FmtTok::Dt{DtPart::AP, 1, 'A', 'p'}}}},
      // "@" vanishes from a date section, "General" stays to write the value; digits become
      // literal.
      {"d@General0", {dt(DtPart::Day, 1), FmtTok{FmtTok::General{}}, lit("0")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const Section s = NumberFormat::parse(c.code).sections()[0];
    EXPECT_EQ(s.kind, SectionKind::Date);
    EXPECT_EQ(s.tokens, c.tokens);
  }
}

TEST(NumberFormatParse, Brackets) {
  const NumberFormat f = NumberFormat::parse("[Red][>100]0;[Blue]0");
  const Section& s0 = f.sections()[0];
  // Colour and condition are optional, so each is checked before it is read.
  ASSERT_TRUE(s0.color.has_value());
  EXPECT_EQ(s0.color->name, FmtColor::Red);
  ASSERT_TRUE(s0.condition.has_value());
  EXPECT_EQ(*s0.condition, (Condition{CondOp::Gt, 100}));
  EXPECT_EQ(f.sections()[1].color->name, FmtColor::Blue);

  struct Case {
    const char* code;
    std::optional<FmtColor> color;
    std::optional<Condition> condition;
    std::vector<FmtTok> tokens;
  };
  // Colour names ignore case and inner spaces, and the last of several wins. A bracket that cannot
  // be understood, such as [Color57] or [>abc], disappears without a trace and the rest of the
  // code still applies. A currency bracket leaves its symbol as a literal and drops the part after
  // the hyphen, so [$-409] leaves nothing. With no closing bracket, the [ is literal and the 0
  // after it is still a placeholder.
  const std::vector<Case> cases = {
      {"[Color57]0", std::nullopt, std::nullopt, {dig('0')}},
      {"[Color10]0", FmtColor{FmtColor::Indexed, 10}, std::nullopt, {dig('0')}},
      {"[COLOR 3]0", FmtColor{FmtColor::Indexed, 3}, std::nullopt, {dig('0')}},
      {"[ yellow ]0", FmtColor{FmtColor::Yellow, 0}, std::nullopt, {dig('0')}},
      {"[>abc]0", std::nullopt, std::nullopt, {dig('0')}},
      {"[<=-1.5]0", std::nullopt, Condition{CondOp::Le, -1.5}, {dig('0')}},
      {"[<>0]0", std::nullopt, Condition{CondOp::Ne, 0}, {dig('0')}},
      {"[= 2 ]0", std::nullopt, Condition{CondOp::Eq, 2}, {dig('0')}},
      {"[Red][Green]0", FmtColor{FmtColor::Green, 0}, std::nullopt, {dig('0')}},
      {"[$€-407]#,##0.00", std::nullopt, std::nullopt,
       {lit("€"), dig('#'), dig('#'), dig('#'), dig('0'), FmtTok{FmtTok::Point{}}, dig('0'), dig('0')}},
      {"[$USD]0", std::nullopt, std::nullopt, {lit("USD"), dig('0')}},
      {"[$-409]0", std::nullopt, std::nullopt, {dig('0')}},
      {"[whatever]0", std::nullopt, std::nullopt, {dig('0')}},
      {"[0", std::nullopt, std::nullopt, {lit("["), dig('0')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const Section s = NumberFormat::parse(c.code).sections()[0];
    EXPECT_EQ(s.color, c.color);
    EXPECT_EQ(s.condition, c.condition);
    EXPECT_EQ(s.tokens, c.tokens);
  }
  // The locale bracket in front adds no token and does not stop the section from reading as a
  // date.
  const Section d = NumberFormat::parse("[$-F800]dddd").sections()[0];
  EXPECT_EQ(d.tokens, (std::vector<FmtTok>{dt(DtPart::Day, 4)}));
}

TEST(NumberFormatParse, KindsAndIsDate) {
  EXPECT_EQ(NumberFormat::parse("@").sections()[0].kind, SectionKind::Text);
  EXPECT_EQ(NumberFormat::parse("General\" units\"").sections()[0].kind, SectionKind::General);
  // Quoted text alone still makes a Number section, so has_digits is what tells it apart from one
  // that shows the value.
  const Section lit_only = NumberFormat::parse("\"zero\"").sections()[0];
  EXPECT_EQ(lit_only.kind, SectionKind::Number);
  EXPECT_FALSE(lit_only.has_digits);

  struct Case {
    const char* code;
    bool is_date;
  };
  // One date section among the numeric ones is enough, as in "0;m/d". In "0;0;0;m/d" the date
  // letters sit in the text section, which never receives numbers, so the format is no date.
  const Case cases[] = {
      {"m/d/yyyy", true}, {"0;m/d", true}, {"0.00", false}, {"0;0;0;m/d", false}, {"General", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(NumberFormat::parse(c.code).is_date(), c.is_date);
  }
}

TEST(NumberFormatParse, LongRunsOfCommasAndBrackets) {
  // Each trailing comma is counted, with no upper limit at this length. Code that called itself
  // once per comma could run out of stack here.
  const Section commas = NumberFormat::parse("0" + std::string(200000, ',')).sections()[0];
  EXPECT_EQ(commas.scale, 200000u);
  EXPECT_EQ(commas.tokens, (std::vector<FmtTok>{dig('0')}));
  // No ] follows, so all the brackets merge into one literal. Searching to the end again for each
  // of them would take about 20 billion steps.
  const Section brackets = NumberFormat::parse(std::string(200000, '[') + "0").sections()[0];
  EXPECT_EQ(brackets.tokens, (std::vector<FmtTok>{lit(std::string(200000, '[')), dig('0')}));
  // "[" before a later "]" reads up to that "]".
  const Section mixed = NumberFormat::parse("[[red]0[").sections()[0];
  EXPECT_EQ(mixed.tokens, (std::vector<FmtTok>{dig('0'), lit("[")}));
  // The bracket's content is "[red", with the extra bracket, and that is not a colour name.
  EXPECT_FALSE(mixed.color.has_value());
}

TEST(NumberFormatCache, SharesParsedFormsAndEmptiesWhenFull) {
  NumberFormat a = cached_number_format("0.000\"cache-a\"");
  NumberFormat b = cached_number_format("0.000\"cache-a\"");
  // Equal addresses show that both copies share one parsed form, where comparing contents would
  // also pass for two separate parses.
  EXPECT_EQ(&a.inner(), &b.inner());
  // The codes all differ, so each adds an entry, and ten more than the limit are sure to overfill
  // the cache.
  for (std::size_t i = 0; i < format_cache_limit + 10; ++i) cached_number_format("0\"" + std::to_string(i) + "\"");
  EXPECT_LE(format_cache_size(), format_cache_limit);
  // Once the cache is emptied to make room, at least ten of the new codes are still to be stored,
  // so a smaller size would mean that entries were lost or never kept.
  EXPECT_GE(format_cache_size(), 10u);
  // Still usable after it was emptied.
  EXPECT_EQ(cached_number_format("0.000\"cache-a\"").code(), "0.000\"cache-a\"");
}

}  // namespace
}  // namespace quorvane
