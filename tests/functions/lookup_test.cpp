// VLOOKUP, HLOOKUP, LOOKUP, MATCH, XMATCH, XLOOKUP and their search routines.
#include "functions/lookup.h"

#include <gtest/gtest.h>

#include "fn_test_support.h"

namespace quorvane {
namespace {

using namespace testing_fn;

Arg abc_table() { return arr(3, 2, {num(1), txt("a"), num(2), txt("b"), num(3), txt("c")}); }

TEST(Lookup, Vlookup) {
  Arg names = arr(3, 2, {txt("Apple"), num(1), txt("banana"), num(2), txt("Cherry"), blank()});
  check_cases({
      {"VLOOKUP", {n(2.5), abc_table(), n(2)}, "\"b\""},
      {"VLOOKUP", {n(0.5), abc_table(), n(2)}, "#N/A"},
      {"VLOOKUP", {n(2), abc_table(), n(3)}, "#REF!"},
      {"VLOOKUP", {n(2), abc_table(), n(0)}, "#VALUE!"},
      {"VLOOKUP", {n(2), abc_table(), n(1.9)}, "2"},
      {"VLOOKUP", {t("BANANA"), names, n(2), b(false)}, "2"},
      {"VLOOKUP", {t("ch*"), names, n(2), b(false)}, "0"},
      {"VLOOKUP", {t("b?nana"), names, n(2), none()}, "2"},
      {"VLOOKUP", {t("kiwi"), names, n(2), b(false)}, "#N/A"},
      {"VLOOKUP", {e(CellError::Div0), abc_table(), n(2)}, "#DIV/0!"},
      {"VLOOKUP", {n(2), e(CellError::Ref), n(2)}, "#REF!"},
      {"VLOOKUP", {n(2), abc_table(), t("x")}, "#VALUE!"},
      {"VLOOKUP", {row({1, 3}), abc_table(), n(2)}, "{\"a\",\"c\"}"},
      {"HLOOKUP", {n(2), arr(2, 3, {num(1), num(2), num(3), txt("a"), txt("b"), txt("c")}), n(2)}, "\"b\""},
      {"HLOOKUP", {n(2), arr(2, 3, {num(1), num(2), num(3), txt("a"), blank(), txt("c")}), n(2), b(false)}, "0"},
      {"HLOOKUP", {n(2), arr(2, 3, {num(1), num(2), num(3), txt("a"), txt("b"), txt("c")}), n(3)}, "#REF!"},
  });
}

// Index and search-kind cells as the desktop application answers them (its own saves of the
// lookup test workbook, and the expected column its author filled in): an index cell that names
// no column (an error, a text that does not read as a number) gives #REF!, a text that reads as
// a number is that number, a search kind spelled TRUE or FALSE in a cell counts, and the search
// kind's error comes before the index's.
TEST(Lookup, VlookupArgumentsFromCells) {
  Arg table = arr(3, 3, {num(30), txt("r1"), txt("s1"), num(47), txt("r5"), txt("s5"), num(80), txt("r8"), txt("s8")});
  check_cases({
      {"VLOOKUP", {n(47), table, cell(err(CellError::Value)), b(true)}, "#REF!"},
      {"VLOOKUP", {n(47), table, cell(err(CellError::Div0)), b(true)}, "#REF!"},
      {"VLOOKUP", {n(47), table, cell(err(CellError::NA)), b(true)}, "#REF!"},
      {"VLOOKUP", {n(47), table, cell(err(CellError::Num)), b(true)}, "#REF!"},
      {"VLOOKUP", {n(47), table, cell(txt("abc")), b(true)}, "#REF!"},
      {"VLOOKUP", {n(47), table, cell(txt("#DIV/0")), cell(err(CellError::NA))}, "#N/A"},
      {"VLOOKUP", {cell(err(CellError::NA)), table, cell(txt("#DIV/0")), b(true)}, "#N/A"},
      {"VLOOKUP", {n(47), table, cell(blank()), b(true)}, "#VALUE!"},
      {"VLOOKUP", {n(47), table, cell(txt("2")), b(false)}, "\"r5\""},
      {"VLOOKUP", {n(47), table, cell(txt("0.9")), b(false)}, "#VALUE!"},
      {"VLOOKUP", {n(47), table, cell(txt("29.9e-1")), b(false)}, "\"r5\""},
      {"VLOOKUP", {n(47), table, cell(txt("5.1")), b(false)}, "#REF!"},
      {"VLOOKUP", {n(47), table, cell(txt("TRUE")), b(false)}, "#REF!"},
      {"VLOOKUP", {n(47), table, cell(boo(true)), b(false)}, "47"},
      {"VLOOKUP", {n(47), table, cell(boo(false)), b(false)}, "#VALUE!"},
      {"VLOOKUP", {n(47), table, cell(num(2.99)), b(false)}, "\"r5\""},
      {"VLOOKUP", {n(30), table, n(2), cell(blank())}, "\"r1\""},
      {"VLOOKUP", {n(30), table, n(2), cell(txt("false"))}, "\"r1\""},
      {"VLOOKUP", {n(35), table, n(2), cell(txt("TRUE"))}, "\"r1\""},
      {"VLOOKUP", {n(30), table, n(2), cell(txt("1"))}, "#VALUE!"},
      {"VLOOKUP", {n(30), table, n(2), cell(num(-0.01))}, "\"r1\""},
      {"HLOOKUP", {n(47), arr(2, 2, {num(30), num(47), txt("a"), txt("b")}), cell(txt("#DIV/0")), b(true)}, "#REF!"},
  });
}

// A wildcard pattern counts under exact matching only; the approximate types compare its text
// like any other over the unsorted list, as the desktop application's own saves of this list show.
TEST(Lookup, MatchWildcardsUnderExactMatchingOnly) {
  Arg names = arr(6, 1, {txt("Albert"), txt("Charles"), txt("Ed"), txt("Greg"), txt("Ian"), txt("Cedric")});
  const char* patterns[] = {"ed*", "??eg", "G?eg", "G*?eg", "*Ian*", "Ian*"};
  struct Row {
    double type;
    const char* positions[6];
  };
  const Row rows[] = {
      {0, {"3", "4", "4", "4", "5", "5"}},
      {-1, {"#N/A", "6", "#N/A", "#N/A", "6", "#N/A"}},
      {1, {"3", "#N/A", "3", "3", "#N/A", "6"}},
  };
  for (const Row& r : rows) {
    for (std::size_t i = 0; i < 6; ++i) {
      SCOPED_TRACE(patterns[i]);
      check_cases({{"MATCH", {t(patterns[i]), names, n(r.type)}, r.positions[i]}});
    }
  }
  check_cases({
      {"MATCH", {t("Z*"), names, n(0)}, "#N/A"},
      {"MATCH", {t("Z*"), arr(3, 1, {txt("a"), txt("b"), txt("c")}), n(1)}, "3"},
      {"MATCH", {t("Dan"), arr(3, 1, {txt("a*"), txt("c"), txt("e")}), n(1)}, "2"},
  });
}

TEST(Lookup, MatchApproximateAndExact) {
  check_cases({
      {"MATCH", {n(2), row({1, 2, 2, 2, 3})}, "4"},
      {"MATCH", {n(3), arr(1, 5, {num(1), txt("x"), num(2), txt("y"), num(5)})}, "3"},
      {"MATCH", {n(6), row({9, 7, 5, 3}), n(-1)}, "2"},
      {"MATCH", {n(5), row({9, 7, 5, 3}), n(-1)}, "3"},
      {"MATCH", {n(1), row({2, 3})}, "#N/A"},
      {"MATCH", {n(1), arr(2, 2, {num(1), num(2), num(3), num(4)})}, "#N/A"},
      {"MATCH", {n(9), row({1, 2, 3}), n(0.5)}, "3"},
      {"MATCH", {t("B*"), arr(3, 1, {txt("apple"), txt("banana"), txt("berry")}), n(0)}, "2"},
      {"MATCH", {t("b"), arr(1, 3, {txt("a"), txt("b"), txt("c")}), none()}, "2"},
      {"MATCH", {b(true), arr(1, 3, {num(1), boo(false), boo(true)})}, "3"},
      {"MATCH", {none(), row({-1, 0, 1}), n(0)}, "2"},
      {"MATCH", {e(CellError::NA), row({1})}, "#N/A"},
  });
}

// Match mode 3 reads the lookup value as a regular expression; the cases and answers come from
// a workbook saved by the desktop application.
TEST(Lookup, XmatchRegexMode) {
  const Arg countries = arr(8, 1, {txt("Albania"), txt("Indonesia"), txt("India"), txt("Germany"), txt("Spain"),
                                   txt("Venezuela"), txt("Italy"), txt("Francialy")});
  check_cases({
      {"XMATCH", {t("[A-Z][a-z]+y"), countries, n(3), n(1)}, "4"},
      {"XMATCH", {t("[A-Z][a-z]+y"), countries, n(3), n(-1)}, "8"},
      {"XMATCH", {t("[A-Z][a-z]+y"), countries, n(3)}, "4"},
      {"XMATCH", {n(42), arr(2, 1, {txt("apple"), txt("bannana")}), n(3)}, "#N/A"},
      {"XMATCH", {t("ndi"), countries, n(3)}, "3"},          // a match anywhere in the item
      {"XMATCH", {t("^india$"), countries, n(3)}, "#N/A"},   // case is kept
      {"XMATCH", {t("^4"), arr(3, 1, {txt("x"), blank(), num(42)}), n(3)}, "3"},  // numbers as text
      {"XMATCH", {t("a(b"), countries, n(3)}, "#VALUE!"},    // the pattern does not compile
      {"XMATCH", {t("y$"), countries, n(3), n(-2)}, "8"},    // binary modes scan in their direction
      {"XMATCH", {t("y$"), countries, n(3), n(3)}, "#VALUE!"},
  });
  check_cases({
      {"XLOOKUP", {t("^Ind.*a$"), countries, countries, t("none"), n(3), n(-1)}, "\"India\""},
  });
}

TEST(Lookup, XmatchModes) {
  check_cases({
      {"XMATCH", {n(4), row({1, 3, 5, 7})}, "#N/A"},
      {"XMATCH", {n(4), row({1, 3, 5, 7}), n(-1)}, "2"},
      {"XMATCH", {n(4), row({1, 3, 5, 7}), n(1)}, "3"},
      {"XMATCH", {n(4), row({1, 3, 5, 7}), n(3)}, "#N/A"},  // "4" as a pattern finds nothing
      {"XMATCH", {n(4), row({1, 3, 5, 7}), n(0), n(3)}, "#VALUE!"},
      {"XMATCH", {n(4), row({1, 3, 5, 7}), n(1e300)}, "#NUM!"},
      {"XMATCH", {n(2), row({1, 2, 2, 3}), n(0), n(-1)}, "3"},
      {"XMATCH", {n(5), row({1, 3, 5, 7}), n(0), n(2)}, "3"},
      {"XMATCH", {n(5), row({7, 5, 3, 1}), n(0), n(-2)}, "2"},
      {"XMATCH", {n(4), row({5, 1, 7, 3}), n(1)}, "1"},
      {"XMATCH", {n(4), row({5, 1, 7, 3}), n(-1)}, "4"},
      {"XMATCH", {n(4), row({1, 3, 5, 7}), n(-1), n(2)}, "2"},
      {"XMATCH", {n(4), row({1, 3, 5, 7}), n(1), n(2)}, "3"},
      {"XMATCH", {n(4), row({7, 5, 3, 1}), n(-1), n(-2)}, "3"},
      {"XMATCH", {n(4), row({7, 5, 3, 1}), n(1), n(-2)}, "2"},
      {"XMATCH", {n(5), arr(4, 1, {num(1), blank(), num(5), num(9)}), n(0), n(2)}, "#N/A"},
      {"XMATCH", {n(5), arr(3, 1, {num(1), num(5), num(9)}), n(0), n(2)}, "2"},
      {"XMATCH", {t("b*"), arr(1, 3, {txt("a"), txt("bc"), txt("b*")})}, "3"},
      {"XMATCH", {t("b*"), arr(1, 3, {txt("a"), txt("bc"), txt("b*")}), n(2)}, "2"},
      {"XMATCH", {n(1), arr(2, 2, {num(1), num(2), num(3), num(4)})}, "#VALUE!"},
      {"XMATCH", {n(3), row({1, 3}), cell(blank())}, "2"},
  });
}

// "ß" reads as "ss" in the exact match mode of XMATCH and XLOOKUP alone, as the desktop
// application's saves show: not in MATCH, VLOOKUP or the wildcard and approximate modes.
TEST(Lookup, SharpSEqualsSsOnlyInTheExactModeOfXmatch) {
  const Arg mixed = arr(1, 5, {num(1), txt("ss"), num(2.1), txt("c bau c"), num(4.1)});
  const Arg upper = arr(1, 5, {num(1), txt("SS"), num(2.1), txt("c bau c"), num(4.1)});
  check_cases({
      {"MATCH", {t("ß"), mixed, n(0)}, "#N/A"},
      {"MATCH", {t("ss"), arr(1, 2, {txt("a"), txt("ß")}), n(0)}, "#N/A"},
      {"VLOOKUP", {t("ß"), arr(1, 2, {txt("ss"), num(7)}), n(2), b(false)}, "#N/A"},
      {"XMATCH", {t("ß"), upper, n(2)}, "#N/A"},
      {"XMATCH", {t("ß"), upper, n(0)}, "2"},
      {"XMATCH", {t("ß"), upper}, "2"},
      {"XMATCH", {t("ß"), upper, n(0), n(-1)}, "2"},
      {"XMATCH", {t("Straße"), arr(1, 3, {txt("a"), txt("STRASSE"), txt("z")}), n(0), n(2)}, "2"},
      {"XMATCH", {t("ß"), arr(1, 2, {txt("ss"), txt("ß")}), n(-1)}, "2"},  // no equal "ss" before it
      {"XLOOKUP", {t("STRAßE"), arr(2, 1, {txt("x"), txt("strasse")}), col({1, 2})}, "2"},
  });
}

// A table is a range or an array, one cell by reference a table of one cell: a text written in
// its place is #VALUE!, a number or truth value holds nothing to find (#N/A). LOOKUP answers from
// one row or one column only.
TEST(Lookup, TablesAndResultVectorsOfTheWrongShape) {
  check_cases({
      {"HLOOKUP", {t("Aranda"), t("Nothing"), n(1)}, "#VALUE!"},
      {"VLOOKUP", {n(1), t("1"), n(1)}, "#VALUE!"},
      {"VLOOKUP", {n(1), n(1), n(1)}, "#N/A"},
      {"VLOOKUP", {n(1), n(3), n(1)}, "#N/A"},
      {"HLOOKUP", {n(1), n(3), n(1)}, "#N/A"},
      {"VLOOKUP", {n(3), n(3), n(1), b(false)}, "#N/A"},
      {"HLOOKUP", {b(true), b(true), n(1)}, "#N/A"},
      {"VLOOKUP", {n(1), cell(num(1)), n(1)}, "1"},
      {"VLOOKUP", {n(1), cell(num(1)), n(2)}, "#REF!"},
      {"VLOOKUP", {e(CellError::NA), t("Nothing"), n(1)}, "#N/A"},
      {"VLOOKUP", {n(1), arr(1, 1, {num(1)}), n(1)}, "1"},
      {"LOOKUP", {n(2), arr(5, 2, {num(1), txt("a"), num(2), txt("b"), num(3), txt("c"), num(4), txt("d"), num(5), txt("e")}),
                  arr(5, 2, {txt("x1"), txt("y1"), txt("x2"), txt("y2"), txt("x3"), txt("y3"), txt("x4"), txt("y4"), txt("x5"), txt("y5")})},
       "#N/A"},
      {"LOOKUP", {n(2), arr(5, 2, {num(1), txt("a"), num(2), txt("b"), num(3), txt("c"), num(4), txt("d"), num(5), txt("e")}),
                  col({10, 20, 30, 40, 50})},
       "20"},
  });
}

// Empty keys: MATCH reads an empty cell as 0, and its descending search judges the first item
// first (below the key: nothing; equal: found there). XMATCH and XLOOKUP read an empty cell as
// a blank past their exact pass: it lies after every value, so its next smaller item is the
// largest, and a halving meets it among the empty items after the values.
TEST(Lookup, EmptyKeysAndDescendingData) {
  check_cases({
      {"MATCH", {cell(blank()), col({0, 1, 2, 3, 4}), n(-1)}, "1"},
      {"MATCH", {n(0), col({0, 1, 2, 3, 4}), n(-1)}, "1"},
      {"MATCH", {n(2), col({0, 1, 2, 3, 4}), n(-1)}, "#N/A"},
      {"MATCH", {n(4), row({4, 4, 3}), n(-1)}, "2"},
      {"MATCH", {n(2), row({4, 3, 2, 1, 0}), n(-1)}, "3"},
      {"XMATCH", {cell(blank()), row({4.1, 3.1, 2.1, 1.1}), n(-1)}, "1"},
      {"XMATCH", {cell(blank()), row({1.1, 2.1, 3.1, 4.1}), n(-1)}, "4"},
      {"XMATCH", {cell(blank()), row({4.1, 3.1, 2.1, 1.1}), n(1)}, "#N/A"},
      {"XMATCH", {cell(blank()), row({4.1, 0, 2.1}), n(-1)}, "2"},  // the exact pass still takes 0
      {"XMATCH", {cell(blank()), arr(4, 1, {num(1), num(2), blank(), blank()}), n(1), n(2)}, "3"},
      {"XMATCH", {none(), arr(4, 1, {num(1), num(2), blank(), blank()}), n(1), n(2)}, "3"},
      {"XMATCH", {none(), arr(4, 1, {num(1), num(2), blank(), blank()}), n(0), n(2)}, "3"},
      {"XMATCH", {none(), arr(4, 1, {num(1), num(2), blank(), blank()}), n(-1), n(2)}, "4"},
      {"XMATCH", {none(), col({1, 2, 3}), n(1), n(2)}, "#N/A"},
      {"XMATCH", {none(), col({1, 2, 3}), n(-1), n(2)}, "3"},
      {"XMATCH", {n(2), arr(4, 1, {num(1), num(2), blank(), blank()}), n(1), n(2)}, "2"},
      {"XLOOKUP", {none(), arr(4, 1, {num(1), num(2), blank(), blank()}), col({10, 20, 6, 7}), none(), n(1), n(2)}, "6"},
  });
}

TEST(Lookup, LookupForms) {
  check_cases({
      {"LOOKUP", {n(2.5), row({1, 2, 3}), arr(1, 3, {txt("a"), txt("b"), txt("c")})}, "\"b\""},
      {"LOOKUP", {n(0), row({1, 2, 3}), arr(1, 3, {txt("a"), txt("b"), txt("c")})}, "#N/A"},
      {"LOOKUP", {n(3), arr(2, 3, {num(1), num(2), num(3), num(4), num(5), num(6)})}, "6"},
      {"LOOKUP", {n(5), arr(3, 2, {num(1), txt("a"), num(5), txt("b"), num(9), txt("c")})}, "\"b\""},
      {"LOOKUP", {n(3), row({1, 2, 3}), row({10, 20})}, "#N/A"},
      {"LOOKUP", {n(2), row({1, 2, 3}), arr(3, 2, {num(1), num(2), num(3), num(4), num(5), num(6)})}, "#N/A"},
      {"LOOKUP", {n(2), row({1, 2, 3}), arr(2, 2, {num(1), num(2), num(3), num(4)})}, "#N/A"},
      {"LOOKUP", {n(2), row({1, 2, 3}), arr(1, 3, {txt("a"), blank(), txt("c")})}, "0"},
      {"LOOKUP", {n(2), row({1, 2, 3}), e(CellError::Ref)}, "#REF!"},
  });
}

TEST(Lookup, XlookupOrientationsAndFallbacks) {
  check_cases({
      {"XLOOKUP", {n(2), col({1, 2, 3}), arr(3, 1, {txt("a"), txt("b"), txt("c")})}, "\"b\""},
      {"XLOOKUP", {n(2), row({1, 2, 3}), arr(2, 3, {num(10), num(20), num(30), num(40), num(50), num(60)})}, "{20;50}"},
      {"XLOOKUP", {n(2), col({1, 2, 3}), arr(3, 2, {num(10), num(20), num(30), num(40), num(50), num(60)})}, "{30,40}"},
      {"XLOOKUP", {n(9), col({1, 2, 3}), col({4, 5, 6}), t("none")}, "\"none\""},
      {"XLOOKUP", {n(9), col({1, 2, 3}), col({4, 5, 6})}, "#N/A"},
      {"XLOOKUP", {n(9), col({1, 2, 3}), col({4, 5, 6}), none()}, "#N/A"},
      {"XLOOKUP", {n(2), col({1, 2, 3}), col({4, 5})}, "#VALUE!"},
      {"XLOOKUP", {n(2), col({1, 2, 3}), arr(3, 1, {num(1), blank(), num(3)})}, "0"},
      {"XLOOKUP", {n(2), arr(2, 2, {num(1), num(2), num(3), num(4)}), col({1, 2})}, "#VALUE!"},
      {"XLOOKUP", {n(1), arr(1, 1, {num(1)}), row({7, 8})}, "{7,8}"},
      {"XLOOKUP", {n(1), arr(1, 1, {num(1)}), col({7, 8})}, "{7;8}"},
      {"XLOOKUP", {n(1), arr(1, 1, {num(1)}), arr(2, 2, {num(1), num(2), num(3), num(4)})}, "#VALUE!"},
      {"XLOOKUP", {n(4), col({1, 3, 5}), col({10, 30, 50}), none(), n(1)}, "50"},
      {"XLOOKUP", {n(4), col({1, 3, 5}), col({10, 30, 50}), none(), n(5)}, "#VALUE!"},
      {"XLOOKUP", {n(2), e(CellError::Div0), e(CellError::Ref)}, "#DIV/0!"},
      {"XLOOKUP", {n(2), col({1, 2}), e(CellError::Ref)}, "#REF!"},
  });
}

TEST(Lookup, SearchRoutinesDirectly) {
  std::vector<Value> items = {num(1), num(3), num(3), num(5)};
  EXPECT_EQ(lookup::bsearch_upto(items, num(3), lookup::Order::Ascending), 3u);
  EXPECT_EQ(lookup::bsearch_first(items, num(3), lookup::Order::Ascending), 1u);
  EXPECT_EQ(lookup::bsearch_first({}, num(3), lookup::Order::Ascending), 0u);
  EXPECT_EQ(lookup::binary_order(blank(), num(3), lookup::Order::Descending), std::weak_ordering::greater);
  EXPECT_EQ(lookup::bsearch_last(err(CellError::NA), items, lookup::Order::Ascending), std::nullopt);
  EXPECT_EQ(lookup::find_exact(num(3), items), std::optional<std::size_t>(1));
  EXPECT_EQ(lookup::xsearch(num(3), items, 0, 0).kind, lookup::XFound::Kind::InvalidModes);
  EXPECT_EQ(lookup::column(grid(2, 1, {num(1), num(2)}).as_array(), 3).size(), 2u);
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

using namespace testing_fn;

// An array searched again for exact matches is searched through an index; the answers must
// stay those of a plain scan: the first equal item, numbers equal within the comparison's
// tolerance, texts without regard to case.
TEST(Lookup, RepeatedExactSearchesGiveTheAnswersOfAPlainScan) {
  const std::vector<Value> kinds = {num(1), num(1 + 1e-15), num(0.1 + 0.2), num(0.3), num(-0.0), num(0),
                                    txt("ab"), txt("AB"), txt("k"), txt("\u212A"), txt("Stra\u00DFe"), blank(),
                                    boo(true), err(CellError::NA), num(1e300), num(-7.5), txt("7.5"), num(2)};
  std::vector<Value> cells, column;
  for (std::size_t i = 0; i < 150; ++i) {
    const Value& v = kinds[(i * 5) % kinds.size()];
    cells.push_back(v);
    cells.push_back(num(static_cast<double>(i)));
    column.push_back(v);
  }
  auto table = [&] { return range(150, 2, cells); };
  auto list = [&] { return range(150, 1, column); };
  const Arg kept_table = table(), kept_list = list();
  const std::vector<Value> sought = {num(1), num(1 + 2e-16), num(0.3), num(0.1 + 0.2), num(0), num(-0.0), txt("AB"),
                                     txt("K"), txt("stra\u00DFe"), num(1e300), num(-7.5), txt("7.5"), num(3),
                                     txt("a*"), boo(true), txt("zz"), num(2)};
  for (int round = 0; round < 3; ++round) {  // the first sight only notes an array
    for (const Value& x : sought) {
      SCOPED_TRACE(show(x));
      EXPECT_EQ(run("VLOOKUP", {lit(x), kept_table, n(2), b(false)}), run("VLOOKUP", {lit(x), table(), n(2), b(false)}));
      EXPECT_EQ(run("MATCH", {lit(x), kept_list, n(0)}), run("MATCH", {lit(x), list(), n(0)}));
      // XMATCH and XLOOKUP, exact and with wildcards, from the first item and from the last.
      for (double mode : {0.0, 2.0})
        for (double from : {1.0, -1.0}) {
          SCOPED_TRACE(mode * 10 + from);
          EXPECT_EQ(run("XMATCH", {lit(x), kept_list, n(mode), n(from)}), run("XMATCH", {lit(x), list(), n(mode), n(from)}));
          EXPECT_EQ(run("XLOOKUP", {lit(x), kept_list, kept_list, t("none"), n(mode), n(from)}),
                    run("XLOOKUP", {lit(x), list(), list(), t("none"), n(mode), n(from)}));
        }
    }
  }
}

}  // namespace
}  // namespace quorvane
