// Arbitrary text never crashes the parser, and every error points inside the text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane {
namespace {

void check_text(const std::string& text) {
  auto r = parse(text);
  if (!r) {
    // The limit leaves out one leading "=": "=1+" has size 3 and body 2, so an error at 2, just
    // past the last character, still passes.
    std::size_t body = text.size() - (!text.empty() && text[0] == '=' ? 1 : 0);
    EXPECT_LE(r.error().position, body) << text;
    EXPECT_FALSE(r.error().message.empty()) << text;
    return;
  }
  // Printing and reading back must terminate without fault whatever the tree.
  std::string printed = print(*r);
  auto again = parse(printed);
  // Printed text that fails to parse is accepted here; only a reparse that prints as nothing,
  // after a first print that was not empty, fails.
  if (again) EXPECT_FALSE(print(*again).empty() && !printed.empty()) << text;
}

TEST(Robustness, RandomBytes) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(5);
  for (int i = 0; i < 5000; ++i) {
    std::string text = "=";
    int n = int(rng() % 24);
    // Bytes run from 0 to 255, so NUL and invalid UTF-8 occur inside the text.
    for (int k = 0; k < n; ++k) text += char(rng() % 256);
    check_text(text);
  }
}

TEST(Robustness, FormulaFragments) {
  static constexpr std::string_view fragments[] = {
      "A1", "B$2", "$C3", ":", ".:", ":.", ".:.", "+", "-", "*", "/", "^", "&", "%", "@", "#", "=", "<>", "(", ")",
      ",", ";", "{", "}", " ", "1", "2.5", "1e3", "\"x\"", "TRUE", "#N/A", "#REF!", "Sheet1!", "'My S'!",
      "Jan:Mar!", "SUM(", "F(", "Rate", "[Qty]", "T[@a]", "[[#Headers],[b]]", "'", "[", "]", "1:", ":A", "A1.",
      "_xlfn.SINGLE(", "ANCHORARRAY(", "_xlfn._TRO_ALL(", "\u00e9", "\xff", "LAMBDA(x,", ")(",
  };
  std::mt19937 rng(9);
  for (int i = 0; i < 20000; ++i) {
    std::string text = "=";
    int n = 1 + int(rng() % 10);
    // Pieces join without a separator, so neighbours can fuse into new tokens: "1" then "2.5"
    // gives "12.5".
    for (int k = 0; k < n; ++k) text += fragments[rng() % std::size(fragments)];
    check_text(text);
  }
}

}  // namespace
}  // namespace quorvane
