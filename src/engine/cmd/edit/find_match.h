// The Find pattern language ("*", "?", "~"), the cell-text test built on it, and the
// case-insensitive substitution of Replace.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace quorvane::edit {

// The text under full Unicode lower-casing of the whole text (core's rule).
using quorvane::lower_text;

// A wildcard pattern read once: "*" any run, "?" one character, "~" makes the next character
// literal (a "~" at the end is dropped). Characters are code points, compared exactly.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern);
  // Whether the whole text matches.
  bool match(std::string_view text) const;

 private:
  struct Item {
    char32_t cp;
    bool escaped;
  };
  std::vector<Item> items_;
  bool ascii_ = true;  // every literal is ASCII, so ASCII texts can be matched byte by byte
};

// Whether the whole text matches the pattern.
bool wildcard(std::string_view text, std::string_view pattern);

// The search word of Find and Replace prepared once for many cell texts.
class Matcher {
 public:
  Matcher(std::string_view what, bool match_case, bool whole_cell);
  bool test(std::string_view cell_text) const;

 private:
  std::string word_;  // lower-cased unless match_case
  Pattern pattern_;   // used only when the word holds "*" or "?"
  bool match_case_;
  bool whole_cell_;
  bool wild_;
};

// Whether a cell's text matches the search word.
bool matches(std::string_view cell_text, std::string_view what, bool match_case, bool whole_cell);

// The text with every occurrence of `what`, compared without regard to letter case, replaced
// by `with`. Occurrences are found in the lower-cased text and mapped back character by
// character, so no character is ever split and the rest keeps its letter case.
std::string replace_ci(std::string_view text, std::string_view what, std::string_view with);
// The same with occurrences compared exactly.
std::string replace_exact(std::string_view text, std::string_view what, std::string_view with);

}  // namespace quorvane::edit
