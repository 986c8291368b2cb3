// How a sheet name stands before "!" in a reference text, and how a text's sheet prefix is found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// A name stands bare when it is not empty, does not begin with an ASCII digit and holds only
// letters and digits (ASCII, or alphabetic or numeric in the Unicode sense), "." and "_"; any
// other name stands in apostrophes, each inner apostrophe doubled. Each reader of reference texts
// adds its own cases to that rule:
enum class SheetQuoting : std::uint8_t {
  // Links and stored references: the rule alone, so a name such as A1 stands bare.
  Link,
  // Formula text: also quoted is a name the parser would read as something else: a whole A1
  // cell, TRUE or FALSE in any letter case, or "." and a digit (".5x", a number and a word).
  Formula,
  // ADDRESS: also bare is a workbook name in brackets before a bare name ("[Book1]Sheet1").
  Address,
};

bool sheet_needs_quotes(std::string_view name, SheetQuoting rule = SheetQuoting::Formula);
// The name as it stands in a reference: 'My Sheet', 'Bob''s', or the name unchanged.
std::string quote_sheet(std::string_view name, SheetQuoting rule = SheetQuoting::Formula);

// Both append what their name says to `out`, for writers that build a longer text: the first
// `quote_sheet`(name), the second a 3-D span's prefix without its "!", the two names joined by
// ":", bare when neither needs quotes, else the whole pair in one pair of apostrophes
// ('Jan 2024:Mar 2024', each inner apostrophe doubled).
void append_quoted_sheet(std::string& out, std::string_view name, SheetQuoting rule = SheetQuoting::Formula);
void append_quoted_span(std::string& out, std::string_view first, std::string_view last,
                        SheetQuoting rule = SheetQuoting::Formula);

// The sheet name a reference text's prefix stands for, as formulas read it: a text of at least
// two characters in apostrophes loses that pair and each doubled apostrophe inside stands for
// one ('Bob''s' is Bob's, 'a''''b' is a''b); any other text is the name as it is (a''b stays
// a''b). The one reader of every quoted sheet name the engine and the files write.
std::string unquote_sheet(std::string_view text);

// A reference or name text cut where its sheet prefix ends.
struct SheetPrefix {
  // The prefix as written, apostrophes kept and without its "!" ("'Bob''s'", "Sheet1",
  // "Jan:Mar"); none when the text has no "!" to cut at. `unquote_sheet` of it is the name.
  std::optional<std::string_view> sheet;
  // The text after that "!", or the whole text when there is no prefix.
  std::string_view rest;
  // The prefix is one name in apostrophes, closed right before the "!".
  bool quoted = false;
};

// A text beginning with a name in apostrophes that closes right before a "!" ('A!B'!Val,
// 'It''s'!A1:B2) is cut at that "!", so the "!" inside a quoted name never ends the prefix; any
// other text is cut at its last "!" (Sheet1!A1, Jan:Mar!A1, [Book1]Sheet1!PT). Never fails. The
// one place where a sheet prefix is split from a reference or a name.
SheetPrefix split_sheet_prefix(std::string_view text);

}  // namespace quorvane
