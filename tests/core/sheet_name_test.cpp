// Sheet-name quoting: the one rule, and the cases formula text and ADDRESS add to it.
#include "core/sheet_name.h"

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

}  // namespace
}  // namespace quorvane
