// Small formulas built from the pieces where reading is most delicate (trim symbols, "@", "#",
// unions, row numbers, dotted names, sheet prefixes), each set in many surroundings: every one
// that parses prints as text that reads back to the same tree and prints the same again.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane {
namespace {

constexpr std::string_view atoms[] = {
    "x",         "p",        "L",        "I",          "ID",        "_",         "y.p",     "A1",
    "B2",        "$C$3",     "A",        "$1",         "5",         "0",         "1",       "2.5",
    "\"a\"",     "TRUE",     "#N/A",     "#REF!",      "T[a]",      "[@Q]",      "A1#",     "Sheet1!A1",
    "'A1'!B2",   "'$'!A",    "F(1)",     "1:5",        "A:C",       "A1:B2",     "A1.:B2",  "A:.C",
    "1.:.5",     ".",        "x.",       "SINGLE(p)",  "A1.:.B2",   "'x y'!A1",  "XFD1",    "Sheet1!A:C",
    "$A$1:$B$2", "R1C1",     "C",        "$A",         "{1,2}",     "-1",        "1E+20",   "0.5",
    "T[[#This Row],[a]]", "Sheet1!#REF!", "'x y'!#REF!",
};

// Forms with one or two holes ("~" each), filled by smaller formulas.
constexpr std::string_view forms[] = {
    "~:~",    "~.:~",   "~:.~",   "~.:.~",  "@~",      "SINGLE(~)", "-~",   "+~",      "~%",
    "(~)",    "(~,~)",  "~ ~",    "~+~",    "F(~)",    "_TRO_ALL(~:~)", "_TRO_LEADING(~:~)",
    "_TRO_TRAILING(~:~)", "ANCHORARRAY(A1)", "~&~",
};

// Places for a whole generated formula: the places that change how its ends are read, above all
// beside the symbol of a trim range holding a union outside parentheses, which no call can hold.
constexpr std::string_view surroundings[] = {
    "~",                    "(~,x)",          "(x,~)",          "~ L",            "L ~",
    "~%",                   "-~",             "@~",             "x:~",            "~:L",
    "(x,~:L)",              "~.:L",           "L.:~",           "~:.L",           "L:.~",
    "SUM(~)",               "(x,~) L",        "(x,~%:.L)",      "(x,~%.:L:M)",    "(x,~%.:.L:M)",
    "(~,y%.:L)",            "(x,y%:.~)",      "(x,y%.:~)",      "(x,y%.:.~)",     "(x,p%%:x.:~)",
    "(x,y%:.~:L)",          "(x,y%:.~.:L)",   "(x,y%.:.~ L)",   "(x,y%.:.~:.L)",  "(x,y%.:~%)",
    "(x,y%.:~,z)",          "(x,y%.:~:A1#)",  "(x,y%:@p:.~)",   "(x,y%:@p.:~)",   "(x,y%:@p.:.~)",
    "(x,p%:SINGLE(p).:~)",  "(x,y%:A1.:~)",   "(x,y%:A1:.~)",   "(x,y%:A.:.~)",   "(x,y%:A:.~)",
    "(x,y%:Sheet1!A1.:~)",  "(x,y%:5.:~)",    "(x,y%:1:5.:~)",  "(x,y%:'x y'!A1.:.~)",
};

std::string fill(std::string_view form, std::mt19937& rng, int depth);

std::string formula(std::mt19937& rng, int depth) {
  if (depth == 0 || rng() % 3 == 0) return std::string(atoms[rng() % std::size(atoms)]);
  return fill(forms[rng() % std::size(forms)], rng, depth - 1);
}

std::string fill(std::string_view form, std::mt19937& rng, int depth) {
  std::string out;
  for (char c : form) {
    if (c == '~') {
      out += formula(rng, depth);
    } else {
      out += c;
    }
  }
  return out;
}

// A trim over anything but a range comes back as the TRIMRANGE call by design, and one over an
// error ("_TRO_ALL(Jan:Mar!#REF!)") as the error alone: such trees change on the first print and
// are left out.
bool trims_only_ranges(const Expr& tree) {
  bool only_ranges = true;
  tree.walk([&only_ranges](const Expr& e) {
    const auto* u = e.as<Expr::Unary>();
    if (!u || !is_trim_op(u->op)) return;
    const Expr& operand = *u->operand;
    const auto* r = operand.as<Expr::Ref>();
    const auto* b = operand.as<Expr::Binary>();
    if (!(r && !std::holds_alternative<RefKind::Cell>(r->ref.kind.v)) && !(b && b->op == BinaryOp::Range))
      only_ranges = false;
  });
  return only_ranges;
}

TEST(GeneratedRoundTrip, SmallFormulasInManySurroundingsReadBack) {
  constexpr int count = 20000;
  std::mt19937 rng(36);
  int parsed = 0;
  int failures = 0;
  for (int i = 0; i < count && failures < 10; ++i) {
    const std::string_view around = surroundings[rng() % std::size(surroundings)];
    const std::string text = "=" + fill(around, rng, 1 + int(rng() % 3));
    auto first = parse(text);
    if (!first || !trims_only_ranges(*first)) continue;
    ++parsed;
    const std::string printed = print(*first);
    auto second = parse(printed);
    if (!second) {
      ADD_FAILURE() << text << " prints as " << printed << ", which does not read: " << second.error().message;
    } else if (!(*second == *first)) {
      ADD_FAILURE() << text << " prints as " << printed << ", which reads as another formula";
    } else if (print(*second) != printed) {
      ADD_FAILURE() << text << " prints as " << printed << ", then as " << print(*second);
    } else {
      continue;
    }
    ++failures;
  }
  // The generator must keep producing formulas that read, or the test checks nothing.
  EXPECT_GT(parsed, count / 4);
}

}  // namespace
}  // namespace quorvane
