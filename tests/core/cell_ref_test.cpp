// Tests of CellRef and RangeRef: A1 text, moving, rectangle operations and cell order.
#include "core/cell_ref.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

// Checks cell references and rectangles, held as zero-based indices with the row first, against A1
// text, where rows count from one. parse_a1_prefix takes one cell off the front and hands back the
// rest, while the parse functions must use up the whole text, and only RangeRef's drops blanks
// around it. Later tests move cells, combine rectangles and walk their cells, with most cases at
// the last row 1048575 and last column 16383.
TEST(ParseA1Prefix, ReadsFlagsAndRest) {
  auto p = parse_a1_prefix("$B$3");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->col, 1u);
  EXPECT_EQ(p->row, 2u);
  EXPECT_TRUE(p->col_abs);
  EXPECT_TRUE(p->row_abs);
  EXPECT_EQ(p->rest, "");

  auto q = parse_a1_prefix("b3+1");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->col, 1u);
  EXPECT_EQ(q->row, 2u);
  EXPECT_FALSE(q->col_abs);
  EXPECT_FALSE(q->row_abs);
  EXPECT_EQ(q->rest, "+1");

  auto r = parse_a1_prefix("B$3");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->col_abs);
  EXPECT_TRUE(r->row_abs);
}

TEST(ParseA1Prefix, RefusesWhatIsNoCell) {
  // The sheet ends at XFD1048576, so XFE1 and A1048577 are each one step outside it, and A0 fails
  // because row text starts at 1.
  for (std::string_view text : {"", "$", "XFE1", "A0", "A1048577", "ABCD1", "A 1", "1A", "$$A1", "A$$1", " A1"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_a1_prefix(text));
  }
}

TEST(CellRef, ParseAndPrint) {
  struct Case {
    std::string_view text;
    std::optional<CellRef> want;
  };
  // The row may have seven digits, leading zeros included: A0000001 is A1, but an eighth digit is
  // refused although the value is still 1.
  const Case cases[] = {
      {"a1", CellRef{0, 0}},
      {"$XFD$1048576", CellRef{1048575, 16383}},
      {"A0000001", CellRef{0, 0}},
      {"A00000001", std::nullopt},
      {"A1 ", std::nullopt},
      {"A01x", std::nullopt},
      {" A1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CellRef::parse(c.text), c.want);
  }
  EXPECT_EQ((CellRef{0, 0}).a1(), "A1");
  EXPECT_EQ((CellRef{1048575, 16383}).a1(), "XFD1048576");
  // Column 27 is 1 * 26 + 1, hence AB, and row 4 prints as 5.
  EXPECT_EQ((CellRef{4, 27}).a1(), "AB5");
}

TEST(CellRef, OrdersByRowThenColumn) {
  EXPECT_LT((CellRef{0, 5}), (CellRef{1, 0}));
  EXPECT_LT((CellRef{1, 0}), (CellRef{1, 1}));
  EXPECT_EQ((CellRef{2, 3}), (CellRef{2, 3}));
}

TEST(ColToLetters, BijectiveBase26) {
  struct Case {
    std::uint32_t index;
    std::string_view name;
  };
  // No letter stands for zero, so each length starts where the shorter ones run out: AA at 26, AAA
  // at 26 + 676 = 702, AAAA at 702 + 17576 = 18278. Printing goes on past XFD, while
  // letters_to_col refuses XFE.
  constexpr Case cases[] = {{0, "A"},     {25, "Z"},     {26, "AA"},       {701, "ZZ"},
                            {702, "AAA"}, {16383, "XFD"}, {16384, "XFE"}, {18278, "AAAA"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(col_to_letters(c.index), c.name);
  }
  // The largest 32-bit index: its one-based value, 4294967296, no longer fits in 32 bits, so
  // adding one in that width would wrap to 0.
  EXPECT_EQ(col_to_letters(4294967295u), "MWLQKWV");
  for (std::uint32_t i = 0; i <= CellRef::max_col; ++i) ASSERT_EQ(letters_to_col(col_to_letters(i)), i);
  EXPECT_FALSE(letters_to_col("XFE"));
}

TEST(CellRef, OffsetStopsAtTheEdges) {
  EXPECT_FALSE((CellRef{0, 0}).offset(-1, 0));
  EXPECT_FALSE((CellRef{1048575, 16383}).offset(0, 1));
  EXPECT_EQ((CellRef{1, 1}).offset(2, 3), (CellRef{3, 4}));
  // Row 1 plus INT64_MAX overflows a signed 64-bit sum, so the limits cannot be checked on a plain
  // addition.
  EXPECT_FALSE((CellRef{1, 1}).offset(INT64_MAX, 0));
  EXPECT_FALSE((CellRef{1, 1}).offset(0, INT64_MIN));

  // Each axis is clamped by itself: row 1 - 5 = -4 becomes 0, and column 1 + 20000 = 20001 becomes
  // 16383.
  EXPECT_EQ((CellRef{1, 1}).offset_clamped(-5, 20000), (CellRef{0, 16383}));
  EXPECT_EQ((CellRef{1, 1}).offset_clamped(INT64_MAX, INT64_MIN), (CellRef{1048575, 0}));
  EXPECT_EQ((CellRef{7, 7}).offset_clamped(-1, 1), (CellRef{6, 8}));
}

TEST(RangeRef, ConstructorsNormalise) {
  // These are the bottom-left and top-right corners, so start takes the smaller row and column,
  // and end the larger ones.
  RangeRef r(CellRef{5, 1}, CellRef{2, 7});
  EXPECT_EQ(r.start, (CellRef{2, 1}));
  EXPECT_EQ(r.end, (CellRef{5, 7}));
  EXPECT_EQ(RangeRef(5, 7, 2, 1), r);
  EXPECT_EQ(RangeRef::rows(4, 2), RangeRef(2, 0, 4, 16383));
  EXPECT_EQ(RangeRef::cols(3, 1), RangeRef(0, 1, 1048575, 3));
  EXPECT_EQ(RangeRef::all().a1(), "A1:XFD1048576");
}

TEST(RangeRef, Parse) {
  struct Case {
    std::string_view text;
    std::optional<RangeRef> want;
  };
  // Blanks are dropped at the ends, the no-break and ideographic spaces included, but not around
  // the colon. Both sides must be of one kind, so A1:B fails. A doubled dollar passes before a
  // column here, though parse_a1_prefix refuses it before a cell.
  const Case cases[] = {
      {"  A1\t", RangeRef(0, 0, 0, 0)},
      {"\u00a0A1\u3000", RangeRef(0, 0, 0, 0)},
      {"C3:A1", RangeRef(0, 0, 2, 2)},
      {"$A$1:b2", RangeRef(0, 0, 1, 1)},
      {"$b:$D", RangeRef::cols(1, 3)},
      {"$$b:D", RangeRef::cols(1, 3)},
      {"3:1", RangeRef::rows(0, 2)},
      {"$2:$4", RangeRef::rows(1, 3)},
      {"1048576:1", RangeRef::rows(0, 1048575)},
      {"A:XFE", std::nullopt},
      {"0:3", std::nullopt},
      {"A1:B2:C3", std::nullopt},
      {"A1 : B2", std::nullopt},
      {"A1:B", std::nullopt},
      {"Sheet1!A1:B2", std::nullopt},
      {":", std::nullopt},
      {"1:", std::nullopt},
      {"+1:2", std::nullopt},
      {"1048577:1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RangeRef::parse(c.text), c.want);
  }
}

TEST(RangeRef, PrintsAndReadsBack) {
  struct Case {
    RangeRef range;
    std::string_view text;
  };
  // Full-height ranges print as columns and full-width ones as rows, keeping both sides even for a
  // single one (3:3). The whole sheet is both at once and prints as two cells; one column less,
  // A:XFC, is back to the column form.
  const Case cases[] = {
      {RangeRef::cols(1, 3), "B:D"},
      {RangeRef::cols(0, 0), "A:A"},
      {RangeRef::all(), "A1:XFD1048576"},
      {RangeRef::rows(2, 2), "3:3"},
      {RangeRef::rows(1, 4), "2:5"},
      {RangeRef(1, 1, 1, 1), "B2"},
      {RangeRef(0, 0, 1, 1), "A1:B2"},
      {RangeRef(0, 0, 1048575, 16382), "A:XFC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.range.a1(), c.text);
    EXPECT_EQ(RangeRef::parse(c.range.a1()), c.range);
  }
}

TEST(RangeRef, UnionAndIntersection) {
  // The result is dereferenced unchecked, so each text given to r has to parse.
  auto r = [](std::string_view t) { return *RangeRef::parse(t); };
  EXPECT_FALSE(r("A1:B2").intersection(r("C3:D4")));
  EXPECT_EQ(r("A1:C3").intersection(r("B2:D4")), r("B2:C3"));
  // The union is the bounding rectangle: A1 and C3 give all nine cells of A1:C3, seven of which
  // are in neither.
  EXPECT_EQ(r("A1:A1").union_(r("C3:C3")), r("A1:C3"));
  EXPECT_EQ(r("A:A").intersection(r("2:2")), r("A2"));
}

TEST(RangeRef, CellsComeRowByRow) {
  std::vector<std::string> seen;
  for (CellRef c : RangeRef::parse("A1:B2")->iter()) seen.push_back(c.a1());
  EXPECT_EQ(seen, (std::vector<std::string>{"A1", "B1", "A2", "B2"}));

  // A whole column is walked lazily: stopping early costs nothing.
  int n = 0;
  for (CellRef c : RangeRef::cols(0, 0).iter()) {
    if (++n == 3) {
      EXPECT_EQ(c, (CellRef{2, 0}));
      break;
    }
  }
  // The last cell of the sheet ends the walk without wrapping.
  auto last = RangeRef(1048575, 16383, 1048575, 16383).iter();
  // The range that made `last` was a temporary and is gone by now, so the walk has to hold its own
  // bounds.
  auto it = last.begin();
  EXPECT_EQ(*it, (CellRef{1048575, 16383}));
  ++it;
  EXPECT_EQ(it, last.end());
}

}  // namespace
}  // namespace quorvane
