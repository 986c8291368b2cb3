// Sheet-name quoting: the one rule, and the cases formula text and ADDRESS add to it; the one
// cut of a sheet prefix from a reference or a name.
#include "core/sheet_name.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(SheetName, OneRuleWithEachReadersCases) {
  struct Case {
    std::string_view name;
    std::string_view link, formula, address;
  };
  const Case cases[] = {
      {"Sheet1", "Sheet1", "Sheet1", "Sheet1"},
      {"Donn\xC3\xA9" "es_2024.final", "Donn\xC3\xA9" "es_2024.final", "Donn\xC3\xA9" "es_2024.final",
       "Donn\xC3\xA9" "es_2024.final"},
      {"\xC3\x9Cnits\xC2\xB2", "\xC3\x9Cnits\xC2\xB2", "\xC3\x9Cnits\xC2\xB2", "\xC3\x9Cnits\xC2\xB2"},
      {"My Sheet", "'My Sheet'", "'My Sheet'", "'My Sheet'"},
      {"Bob's", "'Bob''s'", "'Bob''s'", "'Bob''s'"},
      {"2024", "'2024'", "'2024'", "'2024'"},
      {"", "''", "''", "''"},
      // A byte that is no UTF-8 is no letter.
      {"Bad\xFF", "'Bad\xFF'", "'Bad\xFF'", "'Bad\xFF'"},
      // What a formula would read as a cell, a boolean or a number.
      {"A1", "A1", "'A1'", "A1"},
      {"xfd1048576", "xfd1048576", "'xfd1048576'", "xfd1048576"},
      {"R1C1", "R1C1", "R1C1", "R1C1"},
      {"true", "true", "'true'", "true"},
      {".5x", ".5x", "'.5x'", ".5x"},
      // A workbook name in brackets stands bare only in ADDRESS, and only before a bare name.
      {"[Book1]Sheet1", "'[Book1]Sheet1'", "'[Book1]Sheet1'", "[Book1]Sheet1"},
      {"[]Sheet1", "'[]Sheet1'", "'[]Sheet1'", "'[]Sheet1'"},
      {"[B]1x", "'[B]1x'", "'[B]1x'", "'[B]1x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quote_sheet(c.name, SheetQuoting::Link), c.link);
    EXPECT_EQ(quote_sheet(c.name, SheetQuoting::Formula), c.formula);
    EXPECT_EQ(quote_sheet(c.name, SheetQuoting::Address), c.address);
    EXPECT_EQ(sheet_needs_quotes(c.name, SheetQuoting::Formula), c.formula != c.name);
  }
}

TEST(SheetName, UnquotedAsFormulasReadIt) {
  struct Case {
    std::string_view text, name;
  };
  const Case cases[] = {
      {"'Bob''s'", "Bob's"},
      {"'a''''b'", "a''b"},
      // Bare text is the name as it stands: its apostrophes are its own.
      {"a''b", "a''b"},
      {"Sheet1", "Sheet1"},
      {"'My Sheet'", "My Sheet"},
      {"'x!y, z'", "x!y, z"},
      {"''", ""},
      // One apostrophe, or apostrophes at one end only, quote nothing.
      {"'", "'"},
      {"'abc", "'abc"},
      {"abc'", "abc'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(unquote_sheet(c.text), c.name);
  }
  // Whatever a name holds, its quoted form reads back as the name.
  for (std::string_view name : {"a''b", "it's a, b!", "'x'", "My Sheet", "A1", "Sheet1"}) {
    SCOPED_TRACE(name);
    for (SheetQuoting rule : {SheetQuoting::Link, SheetQuoting::Formula}) EXPECT_EQ(unquote_sheet(quote_sheet(name, rule)), name);
  }
}

TEST(SheetName, PrefixSplitWhereTheQuotedNameCloses) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> sheet;  // as written
    std::string_view rest;
    bool quoted;
    std::string_view name;  // unquote_sheet of the prefix
  };
  const Case cases[] = {
      {"Sheet1!A1", "Sheet1", "A1", false, "Sheet1"},
      {"'It''s'!A1", "'It''s'", "A1", true, "It's"},
      // A "!" inside a quoted name is the name's own: the prefix ends after the closing quote.
      {"'A!B'!A1:B2", "'A!B'", "A1:B2", true, "A!B"},
      {"'A!B'!Val", "'A!B'", "Val", true, "A!B"},
      {"'!'!X", "'!'", "X", true, "!"},
      {"'a''!''b'!C3", "'a''!''b'", "C3", true, "a'!'b"},
      // A 3-D span's prefix is cut whole; its two names are the reader's business.
      {"Sheet1:Sheet2!A1", "Sheet1:Sheet2", "A1", false, "Sheet1:Sheet2"},
      {"'Jan 1:Mar 1'!A1", "'Jan 1:Mar 1'", "A1", true, "Jan 1:Mar 1"},
      {"[Book1]Sheet1!PT", "[Book1]Sheet1", "PT", false, "[Book1]Sheet1"},
      // No "!": no prefix, the whole text is the rest.
      {"A1:B2", std::nullopt, "A1:B2", false, ""},
      {"'A!B'", "'A", "B'", false, "'A"},
      {"", std::nullopt, "", false, ""},
      // An empty prefix is still a prefix.
      {"!A1", "", "A1", false, ""},
      {"''!A1", "''", "A1", true, ""},
      // A quote that never closes, or closes before something else, quotes nothing: the last "!".
      {"'abc!A1", "'abc", "A1", false, "'abc"},
      {"'ab'c!A1", "'ab'c", "A1", false, "'ab'c"},
      {"Sheet1!#REF!", "Sheet1!#REF", "", false, "Sheet1!#REF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SheetPrefix p = split_sheet_prefix(c.text);
    EXPECT_EQ(p.sheet, c.sheet);
    EXPECT_EQ(p.rest, c.rest);
    EXPECT_EQ(p.quoted, c.quoted);
    if (p.sheet) EXPECT_EQ(unquote_sheet(*p.sheet), c.name);
  }
  // Whatever a sheet is called, its quoted prefix splits back into the name and the rest.
  for (std::string_view name : {"A!B", "It's", "a!'!b", "!", "Sheet1", "My Sheet", "x!y!z"}) {
    SCOPED_TRACE(name);
    const std::string text = quote_sheet(name) + "!Rate";
    const SheetPrefix p = split_sheet_prefix(text);
    ASSERT_TRUE(p.sheet);
    EXPECT_EQ(unquote_sheet(*p.sheet), name);
    EXPECT_EQ(p.rest, "Rate");
  }
}

TEST(SheetName, AppendedAsQuoteSheetWritesIt) {
  std::string out = "=";
  append_quoted_sheet(out, "It's");
  out += '!';
  append_quoted_sheet(out, "A1", SheetQuoting::Link);
  EXPECT_EQ(out, "='It''s'!A1");
  struct Case {
    std::string_view first, last, prefix;
  };
  const Case spans[] = {
      {"Jan", "Mar", "Jan:Mar"},
      {"Jan 2024", "Mar", "'Jan 2024:Mar'"},
      {"Jan", "Bob's", "'Jan:Bob''s'"},
      {"A1", "B", "'A1:B'"},
  };
  for (const Case& c : spans) {
    std::string span;
    append_quoted_span(span, c.first, c.last);
    EXPECT_EQ(span, c.prefix) << c.first << ":" << c.last;
  }
}

}  // namespace
}  // namespace quorvane
