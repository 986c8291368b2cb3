// How a sheet name stands before "!" in a reference text.
#pragma once

#include <cstdint>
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

// The sheet name a reference text's prefix stands for, as formulas read it: a text of at least
// two characters in apostrophes loses that pair and each doubled apostrophe inside stands for
// one ('Bob''s' is Bob's, 'a''''b' is a''b); any other text is the name as it is (a''b stays
// a''b). The one reader of every quoted sheet name the engine and the files write.
std::string unquote_sheet(std::string_view text);

}  // namespace quorvane
