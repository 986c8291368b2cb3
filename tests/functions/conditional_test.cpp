// SUMIF, SUMIFS, COUNTIF, COUNTIFS, AVERAGEIF, AVERAGEIFS, MAXIFS and MINIFS.
#include "functions/conditional.h"

#include <gtest/gtest.h>

#include "fn_test_support.h"

namespace quorvane {
namespace {

using namespace testing_fn;

// A1:A4 holding 1, 2, 3 and the text x.
Arg a1_a4() { return range(4, 1, {num(1), num(2), num(3), txt("x")}); }

TEST(Conditional, SumifAndAverageif) {
  check_cases({
      {"SUMIF", {a1_a4(), t(">2")}, "3"},
      {"SUMIF", {a1_a4(), range(2, 1, {txt(">0"), txt(">2")})}, "{6;3}"},
      // The aggregated range keeps its own shape: only matches in its first two rows count.
      {"SUMIF", {a1_a4(), t(">2"), range(2, 1, {num(10), num(20)})}, "0"},
      {"SUMIF", {a1_a4(), t(">1"), range(2, 1, {num(10), num(20)})}, "20"},
      {"SUMIF", {range(2, 1, {num(1), num(2)}), t(">0"), range(4, 1, {num(10), num(20), num(30), num(40)})}, "30"},
      // An Empty third argument given directly means no aggregated range...
      {"SUMIF", {a1_a4(), t(">0"), none()}, "6"},
      // ...but an empty cell by reference is one, of one cell, holding nothing.
      {"SUMIF", {range(3, 1, {num(1), num(2), num(3)}), t(">0"), cell(blank())}, "0"},
      {"SUMIF", {a1_a4(), t(">0"), range(4, 1, {num(1), txt("t"), num(3), num(4)})}, "4"},
      {"SUMIF", {a1_a4(), t(">1"), range(4, 1, {num(1), err(CellError::Ref), num(3), num(4)})}, "#REF!"},
      {"SUMIF", {a1_a4(), t("<2"), range(4, 1, {num(1), err(CellError::Ref), num(3), num(4)})}, "1"},
      {"SUMIF", {range(3, 1, {num(1), err(CellError::NA), num(3)}), t(">1")}, "3"},
      {"SUMIF", {range(2, 1, {num(1e308), num(1e308)}), t(">0")}, "#NUM!"},
      {"AVERAGEIF", {a1_a4(), t(">1")}, "2.5"},
      {"AVERAGEIF", {a1_a4(), t(">5")}, "#DIV/0!"},
      {"AVERAGEIF", {a1_a4(), t("x"), range(4, 1, {num(1), num(2), num(3), num(8)})}, "8"},
  });
}

TEST(Conditional, IfsFormsNeedMatchingShapesAndWholePairs) {
  Arg c1_c4 = range(4, 1, {num(10), num(20), num(30), num(40)});
  Arg b1_b4 = range(4, 1, {txt("x"), txt("y"), txt("x"), txt("X")});
  check_cases({
      {"SUMIFS", {c1_c4, a1_a4(), t(">1"), b1_b4, t("x")}, "30"},
      {"SUMIFS", {c1_c4, a1_a4(), t(">0"), range(3, 1, {txt("x"), txt("y"), txt("x")}), t("x")}, "#VALUE!"},
      {"SUMIFS", {c1_c4, a1_a4(), t(">0"), b1_b4}, "#VALUE!"},
      {"SUMIFS", {range(1, 3, {num(1), num(2), num(3)}), range(3, 1, {num(1), num(2), num(3)}), t(">0")}, "#VALUE!"},
      {"SUMIFS", {c1_c4, a1_a4(), t(">9")}, "0"},
      {"SUMIFS", {c1_c4, b1_b4, arr(1, 2, {txt("x"), txt("y")})}, "{80,20}"},
      {"AVERAGEIFS", {c1_c4, b1_b4, t("x")}, "26.666666666666668"},
      {"AVERAGEIFS", {c1_c4, b1_b4, t("z")}, "#DIV/0!"},
      {"MAXIFS", {c1_c4, b1_b4, t("x")}, "40"},
      {"MINIFS", {c1_c4, b1_b4, t("x"), a1_a4(), t(">1")}, "30"},
      {"MAXIFS", {c1_c4, b1_b4, t("z")}, "0"},
      {"MINIFS", {c1_c4, b1_b4, t("z")}, "0"},
      {"MAXIFS", {range(4, 1, {num(1), err(CellError::Div0), num(3), num(4)}), b1_b4, t("x")}, "4"},
      {"MAXIFS", {range(4, 1, {num(1), err(CellError::Div0), num(3), num(4)}), b1_b4, t("y")}, "#DIV/0!"},
  });
}

TEST(Conditional, CountifAndCountifs) {
  Arg with_blanks = range(5, 1, {num(1), blank(), txt(""), txt("a"), blank()});
  check_cases({
      {"COUNTIF", {with_blanks, t("")}, "3"},
      {"COUNTIF", {with_blanks, t("=")}, "2"},
      {"COUNTIF", {with_blanks, t("<>")}, "3"},
      {"COUNTIF", {a1_a4(), t(">=2")}, "2"},
      {"COUNTIF", {a1_a4(), n(2)}, "1"},
      {"COUNTIF", {range(2, 1, {err(CellError::NA), num(1)}), t("#N/A")}, "1"},
      {"COUNTIFS", {a1_a4(), t(">0"), range(4, 1, {txt("x"), txt("y"), txt("x"), txt("x")}), t("x")}, "2"},
      {"COUNTIFS", {a1_a4(), t(">0"), range(4, 1, {txt("x"), txt("y"), txt("x"), txt("x")})}, "#VALUE!"},
      {"COUNTIFS", {a1_a4(), t(">0"), range(2, 2, {num(1), num(2), num(3), num(4)}), t(">0")}, "#VALUE!"},
  });
}

// A whole column arrives cut to the sheet's used rows, with the number of empty cells left out.
Arg whole_column(std::vector<Value> used) {
  const std::size_t rows = used.size();
  Arg a = range(rows, 1, std::move(used));
  a.unseen_empty = 1'048'576 - rows;
  return a;
}

// Cached results of a saved workbook: A2:A8 holds 23, "23", TRUE, 1, -23, "hey", FALSE; the
// columns G and Y are read whole.
TEST(Conditional, CountifAgainstSavedResults) {
  Arg a2_a8 = range(7, 1, {num(23), txt("23"), boo(true), num(1), num(-23), txt("hey"), boo(false)});
  Arg g = whole_column({txt("Data"), num(23), txt("23"), boo(true), num(1), num(-23), txt("hey"), boo(false),
                        num(123), blank(), blank(), txt(""), blank(), blank(), blank(), blank()});
  Arg y = whole_column({txt("Data"), err(CellError::NA), num(12), err(CellError::Div0), txt("#N/A"), num(0),
                        txt(""), txt(""), blank(), num(0), blank(), blank(), blank(), blank(), blank(), blank()});
  check_cases({
      {"COUNTIF", {a2_a8, n(23)}, "2"},
      {"COUNTIF", {a2_a8, t("=23")}, "2"},
      {"COUNTIF", {a2_a8, t("<>23")}, "6"},
      {"COUNTIF", {a2_a8, t("<>1")}, "6"},
      {"COUNTIF", {g, t("<>23")}, "1048575"},
      {"COUNTIF", {g, t("<>0")}, "1048576"},
      {"COUNTIF", {g, t("<23")}, "2"},
      {"COUNTIF", {g, t("<>")}, "10"},
      {"COUNTIF", {g, t("<=")}, "0"},
      {"COUNTIF", {g, t(">")}, "0"},
      {"COUNTIF", {g, t(">=")}, "0"},
      {"COUNTIF", {y, t("")}, "1048569"},
      {"COUNTIF", {y, t("#N/A")}, "1"},
      {"COUNTIF", {y, t("<>#N/A")}, "1048575"},
      {"COUNTIF", {y, e(CellError::Div0)}, "1"},
  });
}

TEST(Conditional, CountifsCountsCutOffCellsOnlyWhenEveryCriterionTakesThem) {
  Arg left = whole_column({txt("x"), num(1), blank()});
  Arg right = whole_column({txt("y"), blank(), num(2)});
  Arg shorter = range(3, 1, {txt("y"), blank(), num(2)});
  check_cases({
      {"COUNTIFS", {left, t(""), right, t("")}, "1048573"},
      {"COUNTIFS", {left, t("<>x"), right, t("<>2")}, "1048574"},
      {"COUNTIFS", {left, t(""), right, t("<>")}, "1"},
      {"COUNTIFS", {left, t(""), shorter, t("")}, "0"},
  });
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

using namespace testing_fn;

// An array seen again is searched through an index of its texts; every answer must stay the
// one a plain scan gives, for every kind of cell and key.
TEST(Conditional, RepeatedRangesGiveTheAnswersOfAPlainScan) {
  const std::vector<Value> kinds = {txt("ab"), txt("AB"), txt("aB "), txt("k"), txt("\u212A"), txt("Stra\u00DFe"),
                                    txt("STRASSE"), txt("5"), num(5), blank(), txt(""), boo(true), err(CellError::NA),
                                    txt("x1"), txt("X1"), txt("\u00C9cole"), txt("\u00E9cole")};
  std::vector<Value> keys_cells, tags, amounts;
  for (std::size_t i = 0; i < 300; ++i) {
    keys_cells.push_back(kinds[(i * 7) % kinds.size()]);
    tags.push_back(txt(i % 3 == 0 ? "even" : "odd"));
    amounts.push_back(i == 250 ? err(CellError::Div0) : num(static_cast<double>(i) + 0.25));
  }
  auto fresh = [&](const std::vector<Value>& v) { return range(v.size(), 1, v); };
  const Arg keys = fresh(keys_cells), tag = fresh(tags), amount = fresh(amounts);
  const std::vector<std::string> criteria = {"ab", "Ab", "k", "K", "stra\u00DFe", "strasse", "5", "x1", "=x1", "<>ab",
                                             "a*", "", "none", "\u00C9COLE", "TRUE", "#N/A"};
  for (int round = 0; round < 3; ++round) {  // the first sight only notes an array
    for (const std::string& c : criteria) {
      SCOPED_TRACE(c);
      EXPECT_EQ(run("SUMIFS", {amount, keys, t(c), tag, t("odd")}),
                run("SUMIFS", {fresh(amounts), fresh(keys_cells), t(c), fresh(tags), t("odd")}));
      EXPECT_EQ(run("AVERAGEIFS", {amount, tag, t("even"), keys, t(c)}),
                run("AVERAGEIFS", {fresh(amounts), fresh(tags), t("even"), fresh(keys_cells), t(c)}));
      EXPECT_EQ(run("COUNTIFS", {keys, t(c)}), run("COUNTIFS", {fresh(keys_cells), t(c)}));
      EXPECT_EQ(run("MAXIFS", {amount, keys, t(c)}), run("MAXIFS", {fresh(amounts), fresh(keys_cells), t(c)}));
    }
  }
  // A criteria range of another shape is still refused.
  EXPECT_EQ(run("SUMIFS", {amount, keys, t("ab"), range(2, 1, {txt("a"), txt("b")}), t("a")}), "#VALUE!");
}

// Equality on a number goes through the same index: it must still find the numbers equal
// within the comparison's tolerance and the texts reading as such a number, and nothing of
// another kind; the one-range forms (COUNTIF, SUMIF, AVERAGEIF) take the index as well, and
// COUNTIF counts a comparison with a number through the index's sorted numbers.
TEST(Conditional, RepeatedRangesUnderNumberCriteriaGiveTheAnswersOfAPlainScan) {
  const std::vector<Value> kinds = {num(5), num(5 + 1e-15), num(0.1 + 0.2), num(0.3), num(-0.0), num(0), num(-5),
                                    num(1e300), txt("5"), txt(" 5 "), txt("5.0"), txt("$5"), txt("50%"), txt("0.5"),
                                    txt("1/2/2020"), txt("2-Jan"), txt("5 PM"), txt("£5"), txt("0"), blank(),
                                    txt(""), boo(true), boo(false), err(CellError::NA), txt("five"), num(43832),
                                    num(4.999999999999999), num(5.000000000000001), grid(1, 2, {num(5), txt("x")})};
  std::vector<Value> keys_cells, amounts;
  for (std::size_t i = 0; i < 300; ++i) {
    keys_cells.push_back(kinds[(i * 7) % kinds.size()]);
    amounts.push_back(i == 260 ? err(CellError::Div0) : num(static_cast<double>(i) * 0.5 + 0.125));
  }
  auto fresh = [&](const std::vector<Value>& v) { return range(v.size(), 1, v); };
  const Arg keys = fresh(keys_cells), amount = fresh(amounts);
  const std::vector<Arg> criteria = {n(5),        n(5 + 2e-16), n(0.3),  n(0.1 + 0.2), n(0),  lit(num(-0.0)), none(),
                                     n(-5),       n(1e300),     n(0.5),  n(43832),     n(7),  t("5"),          t("=5"),
                                     t("0.3"),    t("=0"),      t("<>5"), t(">=5"),    b(true),
                                     // Comparisons, counted through the sorted numbers by COUNTIF.
                                     t("<5"), t("<=5"), t(">5"), t(">=0.3"), t("<0.30000000000000004"), t("<0"),
                                     t(">-0"), t("<=1e300"), t(">1e300"), t(">=-5"), t("<5.000000000000001"), t(">x")};
  for (int round = 0; round < 3; ++round) {  // the first sight only notes an array
    for (std::size_t k = 0; k < criteria.size(); ++k) {
      const Arg& c = criteria[k];
      SCOPED_TRACE(show(c.value));
      EXPECT_EQ(run("COUNTIF", {keys, c}), run("COUNTIF", {fresh(keys_cells), c}));
      EXPECT_EQ(run("SUMIF", {keys, c, amount}), run("SUMIF", {fresh(keys_cells), c, fresh(amounts)}));
      EXPECT_EQ(run("AVERAGEIF", {keys, c, amount}), run("AVERAGEIF", {fresh(keys_cells), c, fresh(amounts)}));
      EXPECT_EQ(run("SUMIFS", {amount, keys, c}), run("SUMIFS", {fresh(amounts), fresh(keys_cells), c}));
      EXPECT_EQ(run("COUNTIFS", {keys, c, keys, c}), run("COUNTIFS", {fresh(keys_cells), c, fresh(keys_cells), c}));
      EXPECT_EQ(run("COUNTIFS", {keys, c}), run("COUNTIFS", {fresh(keys_cells), c}));
    }
  }
  // A text criterion through COUNTIF and SUMIF, whose target keeps its own (shorter) shape.
  const Arg tags = fresh(std::vector<Value>(300, txt("x")));
  const Arg short_target = range(100, 1, std::vector<Value>(100, num(2)));
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(run("COUNTIF", {tags, t("X")}), "300");
    EXPECT_EQ(run("SUMIF", {tags, t("x"), short_target}), "200");
  }
}

// A call whose indexed key leaves one pair to test, often a comparison with a number: each
// candidate takes that pair's test as a plain scan takes it, for numbers near the operand,
// texts reading as numbers and cells of every other kind.
TEST(Conditional, IndexedKeyWithOneComparisonLeftGivesThePlainScansAnswers) {
  const std::vector<Value> seconds = {num(5), num(5 + 1e-15), num(4.999999999999999), num(5.000000000000001), num(-5),
                                      num(0), num(-0.0), num(1e300), txt("5"), txt("five"), blank(), boo(true),
                                      err(CellError::NA), num(4), num(6), grid(1, 2, {num(5), txt("x")})};
  std::vector<Value> cats, measures, amounts;
  for (std::size_t i = 0; i < 400; ++i) {
    cats.push_back(txt(i % 4 == 0 ? "a" : i % 4 == 1 ? "B" : "c"));
    measures.push_back(seconds[(i * 5) % seconds.size()]);
    amounts.push_back(i == 333 ? err(CellError::Div0) : num(static_cast<double>(i) * 0.1 + 0.01));
  }
  auto fresh = [&](const std::vector<Value>& v) { return range(v.size(), 1, v); };
  const Arg cat = fresh(cats), measure = fresh(measures), amount = fresh(amounts);
  const std::vector<Arg> comparisons = {t("<=5"), t("<5"), t(">5"), t(">=5"), t("=5"), t("<>5"), n(5),
                                        t(">-0"), t("<1e300"), t(">=4.999999999999999"), t("<five"), t("")};
  for (int round = 0; round < 3; ++round) {  // the first sight only notes an array
    for (const char* key : {"a", "b", "C"}) {
      for (const Arg& c : comparisons) {
        SCOPED_TRACE(std::string(key) + " " + show(c.value));
        for (const char* fn : {"SUMIFS", "AVERAGEIFS", "MAXIFS", "MINIFS"})
          EXPECT_EQ(run(fn, {amount, cat, t(key), measure, c}),
                    run(fn, {fresh(amounts), fresh(cats), t(key), fresh(measures), c}))
              << fn;
        EXPECT_EQ(run("COUNTIFS", {cat, t(key), measure, c}),
                  run("COUNTIFS", {fresh(cats), t(key), fresh(measures), c}));
      }
    }
  }
}

}  // namespace
}  // namespace quorvane
