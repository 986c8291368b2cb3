// Header and footer texts: the section helpers and the Header & Footer command.
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "engine/print/header_footer.h"
#include "view_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using view_testing::json;
using view_testing::ViewFixture;

using Sections = std::array<std::string, 3>;

// Checks the helpers that take header and footer texts apart and put them together, then the
// command built around the same text format. A text is split into left, center and right sections,
// and joining writes only the sections that hold something. The command either stores whole texts
// as given or edits one section, turning field names into codes and rejoining the rest. Lengths
// are counted in characters and not bytes, which is why accented letters appear in the limits.
TEST(HeaderFooterText, SplitAndJoin) {
  // Inside the quotes of a font code `&L` belongs to the name and starts no section, and an
  // unclosed quote runs to the end of the text.
  struct Case {
    std::string_view text;
    Sections sections;
    std::string_view joined;
  } cases[] = {
      {"&Lleft&Cmid&Rright", {"left", "mid", "right"}, "&Lleft&Cmid&Rright"},
      {"a&&b", {"", "a&&b", ""}, "&Ca&&b"},
      {"Confidential", {"", "Confidential", ""}, "&CConfidential"},
      {"&Lab&Rx&Lcd", {"abcd", "", "x"}, "&Labcd&Rx"},
      {"&rX&lY", {"Y", "", "X"}, "&LY&RX"},
      {"&\"Arial,Bold&L\"&12x", {"", "&\"Arial,Bold&L\"&12x", ""}, "&C&\"Arial,Bold&L\"&12x"},
      {"&\"open to the end &R", {"", "&\"open to the end &R", ""}, "&C&\"open to the end &R"},
      {"&P of &N&", {"", "&P of &N", ""}, "&C&P of &N"},
      {"", {"", "", ""}, ""},
      {"&Lé&Rü", {"é", "", "ü"}, "&Lé&Rü"},
  };
  // The joined text can differ from the input. Text before any section code goes to the center,
  // repeated sections are run together (`&Lab&Rx&Lcd` gives `abcd` on the left), lower case
  // section codes come back in upper case, and a lone `&` at the end is dropped.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Sections got = print::split_header_footer(c.text);
    EXPECT_EQ(got, c.sections);
    EXPECT_EQ(print::join_header_footer(got), c.joined);
  }
}

TEST(HeaderFooterText, FieldsToCodes) {
  // Field names match with their letter case, so `&[page]` stays as it is. `&&` is an escaped
  // ampersand, so a bracket after it is plain text. A single `&` at the end is doubled; otherwise
  // a section code joined on behind it would be read as `&&` followed by a letter.
  struct Case {
    std::string_view text, want;
  } cases[] = {
      {"Page &[Page] of &[Pages]", "Page &P of &N"},
      {"&[page]", "&[page]"},
      {"A & B", "A & B"},
      {"A &", "A &&"},
      {"&&[Page]", "&&[Page]"},
      {"&[Date] &[Time] &[Path]&[File] &[Tab]&[Picture]", "&D &T &Z&F &A&G"},
      {"&P &B", "&P &B"},
      {"&", "&&"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(print::fields_to_codes(c.text), c.want);
  }
}

TEST(HeaderFooterText, ReadsOnlyTheFirstTenThousandCharacters) {
  // The letter after the 9,999 x's is character 10,000, so the field behind it is past the limit
  // and disappears.
  std::string text(9'999, 'x');
  text += "é&[Page]";
  EXPECT_EQ(print::fields_to_codes(text), std::string(9'999, 'x') + "é");
  // There is no section code, so everything is in the center, at index 1. The last character takes
  // two bytes, which makes 10,001 bytes for 10,000 characters.
  EXPECT_EQ(print::split_header_footer(text)[1].size(), 9'999u + 2u);
  EXPECT_EQ(print::first_chars("aéb", 2), "aé");
}

class HeaderFooterCmd : public ViewFixture {};

TEST_F(HeaderFooterCmd, WholeForm) {
  // The reply lists every setting of the form, not just the one that was given.
  EXPECT_EQ(run_text("pageLayout.headerFooter", R"({"header":"&CReport"})"),
            R"({"differentFirst":false,"differentOddEven":false,"evenFooter":"","evenHeader":"","firstFooter":"",)"
            R"("firstHeader":"","footer":"","header":"&CReport"})");
  // A header that is not text is skipped and the old one stays, while the other keys of the same
  // call are still written.
  run_text("pageLayout.headerFooter", R"({"header":5,"footer":"&[Page]","evenHeader":"E"})");
  EXPECT_EQ(print().header, "&CReport");
  EXPECT_EQ(print().footer, "&[Page]");  // the whole form keeps field names as written
  EXPECT_EQ(print().even_header, "E");
  EXPECT_EQ(run("pageLayout.headerFooter", json(R"({"differentFirst":true})")).get("differentFirst")->dump(), "true");
  EXPECT_TRUE(print().different_first);
  EXPECT_EQ(print().header, "&CReport");

  std::string long_text;
  // Each letter is two bytes, so the limit of 255 characters leaves 510 bytes. A cut at 255 bytes
  // would split a letter.
  for (int i = 0; i < 300; ++i) long_text += "é";
  run("pageLayout.headerFooter", json(R"({"firstFooter":")" + long_text + R"("})"));
  EXPECT_EQ(print().first_footer, long_text.substr(0, 255 * 2));
}

TEST_F(HeaderFooterCmd, SectionForm) {
  // Left out, `part` means the header, `page` the odd pages and `section` the center. `centre` is
  // also accepted, and `all` writes the same text as odd. An empty text removes its section code.
  struct Case {
    const char* setup;
    const char* params;
    std::string PrintSettings::*field;
    const char* want;
  } cases[] = {
      {R"({"footer":"&CConfidential"})", R"({"part":"footer","section":"right","text":"Page &[Page] of &[Pages]"})",
       &PrintSettings::footer, "&CConfidential&RPage &P of &N"},
      {R"({"header":"Title"})", R"({"section":"left","text":"X"})", &PrintSettings::header, "&LX&CTitle"},
      {"{}", R"({"part":"footer","page":"even","text":"&[Date]"})", &PrintSettings::even_footer, "&C&D"},
      {R"({"header":"&LA&CB"})", R"({"section":"centre","text":""})", &PrintSettings::header, "&LA"},
      {R"({"header":"x"})", R"({"part":"header","page":"all","section":"right","text":"y"})", &PrintSettings::header,
       "&Cx&Ry"},
      {R"({"header":""})", R"({"section":"left","text":"A &"})", &PrintSettings::header, "&LA &&"},
      {"{}", R"({"header":"&LA","section":"right","text":"B"})", &PrintSettings::header, "&LA&RB"},
      {"{}", R"({"part":"header","page":"first","text":"1","firstHeader":"&Lz"})", &PrintSettings::first_header,
       "&Lz&C1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    // The setup goes through the whole form first, so the section edit has a stored text to split.
    // When one call holds both a whole text and a section, the section is applied to the new text:
    // `&LA` with B on the right gives `&LA&RB`.
    run("pageLayout.headerFooter", json(c.setup));
    run("pageLayout.headerFooter", json(c.params));
    EXPECT_EQ(print().*c.field, c.want);
  }
  // A section edit whose joined text grows past 255 characters is cut too.
  run("pageLayout.headerFooter", json(R"({"header":"&L)" + std::string(250, 'a') + R"("})"));
  // `&L` and 250 letters make 252 characters and `&R` brings them to 254, so just one of the ten
  // b's fits.
  run("pageLayout.headerFooter", json(R"({"section":"right","text":"bbbbbbbbbb"})"));
  EXPECT_EQ(print().header, "&L" + std::string(250, 'a') + "&R" + "b");
}

TEST_F(HeaderFooterCmd, RefusesBadWordsBeforeEditing) {
  run("pageLayout.headerFooter", json(R"({"header":"keep"})"));
  // Some rows also carry a header text. If words were checked after writing, that text would
  // replace `keep`.
  struct Case {
    const char* params;
    const char* message;
  } cases[] = {
      {R"({"part":"Header","header":"lost"})",
       "invalid parameters for `pageLayout.headerFooter`: `part` must be header or footer, not `Header`"},
      {R"({"section":"middle"})",
       "invalid parameters for `pageLayout.headerFooter`: `section` must be left, center or right, not `middle`"},
      {R"({"part":"footer","page":"last"})",
       "invalid parameters for `pageLayout.headerFooter`: `page` must be odd, even or first, not `last`"},
      {R"({"sheet":"Nope","header":"x"})", "invalid parameters for `sheet`: no sheet named `Nope`"},
      // A word is checked wherever it is given, also where the form would not use it.
      {R"({"page":"bogus","text":"x"})",
       "invalid parameters for `pageLayout.headerFooter`: `page` must be odd, even or first, not `bogus`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(fail("pageLayout.headerFooter", c.params), c.message);
  }
  EXPECT_EQ(print().header, "keep");
  // `page` and `text` without `part` or `section` do nothing.
  run("pageLayout.headerFooter", json(R"({"page":"even","text":"x"})"));
  EXPECT_EQ(print().header, "keep");
}

TEST_F(HeaderFooterCmd, WorksOnTheNamedSheet) {
  add_sheet("Data");
  // The name is matched without regard to letter case, and the index 1 in the next call counts
  // from zero, so both calls reach the same sheet. The uncoded `&P` counts as center text and ends
  // up behind the new left section.
  run("pageLayout.headerFooter", json(R"({"sheet":"data","footer":"&P"})"));
  run("pageLayout.headerFooter", json(R"({"sheet":1,"part":"footer","section":"left","text":"&[Tab]"})"));
  EXPECT_EQ(print(1).footer, "&L&A&C&P");
  EXPECT_EQ(print(0).footer, "");
}

}  // namespace
}  // namespace quorvane
