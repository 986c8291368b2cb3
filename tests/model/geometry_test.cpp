// Row and column geometry: sizes, offsets, the line under a position, filters, the cached layout.
#include "model/geometry.h"

#include <gtest/gtest.h>

#include <random>

#include "model/sheet.h"

namespace quorvane {
namespace {

LineInfo sized(float px) {
  LineInfo l;
  l.size = px;
  return l;
}

LineInfo hidden() {
  LineInfo l;
  l.hidden = true;
  return l;
}

TEST(Geometry, DefaultRows) {
  Sheet s("s");
  EXPECT_EQ(s.row_top(5), 100.0);
  struct Case {
    double y;
    std::uint32_t row;
  };
  const Case cases[] = {{0, 0}, {-3, 0}, {19.999, 0}, {20, 1}, {1e12, 1'048'575}, {20.0 * 1'048'576, 1'048'575}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(s.row_at(c.y), c.row);
  }
  EXPECT_EQ(s.col_at(1e12), 16'383u);
}

TEST(Geometry, HiddenAndSizedRows) {
  Sheet s("s");
  s.rows[1] = hidden();
  EXPECT_EQ(s.row_height(1), 0.0f);
  EXPECT_EQ(s.row_top(2), 20.0);
  EXPECT_EQ(s.row_at(20), 2u);  // never the hidden row
  EXPECT_EQ(s.row_at(19.5), 0u);

  Sheet t("t");
  t.rows[0] = sized(40);
  EXPECT_EQ(t.row_top(1), 40.0);
  EXPECT_EQ(t.row_at(39.9), 0u);
  EXPECT_EQ(t.row_at(40), 1u);
  EXPECT_EQ(t.row_at(60), 2u);
}

TEST(Geometry, LineAtEdges) {
  LineMap e{{2, sized(10)}};
  // A zero default: past the last entry the answer is the line after it.
  EXPECT_EQ(line_at(500, 0, e, 100), 3u);
  EXPECT_EQ(line_at(0, 0, e, 100), 0u);
  // The answer is held below the limit even for an entry past it.
  LineMap far{{200, sized(10)}};
  EXPECT_EQ(line_at(20.0 * 200 + 5, 20, far, 100), 99u);
  EXPECT_EQ(line_at(std::numeric_limits<double>::quiet_NaN(), 20, e, 100), 0u);
}

TEST(Geometry, FilteredRows) {
  Sheet s("s");
  for (std::uint32_t r : {1u, 2u, 5u, 10u, 12u, 13u}) s.rows[r] = hidden();
  AutoFilter f;
  f.range = RangeRef(1, 0, 4, 3);
  s.autofilter = f;
  EXPECT_FALSE(s.is_row_filtered(2));  // no criteria
  s.autofilter->criteria.emplace_back(0, FilterCriterion());
  EXPECT_TRUE(s.is_row_filtered(2));
  EXPECT_FALSE(s.is_row_filtered(1));  // header row
  EXPECT_FALSE(s.is_row_filtered(3));  // not hidden
  EXPECT_FALSE(s.is_row_filtered(5));  // outside

  Table t;
  t.range = RangeRef(10, 0, 13, 2);
  t.totals_row = true;
  s.tables.push_back(t);
  EXPECT_FALSE(s.is_row_filtered(12));  // no criterion yet
  s.tables[0].filter.emplace_back(0, FilterCriterion());
  EXPECT_TRUE(s.is_row_filtered(12));
  EXPECT_FALSE(s.is_row_filtered(10));  // header row
  EXPECT_FALSE(s.is_row_filtered(13));  // totals row
}

TEST(Geometry, FilterButtonSpace) {
  Sheet s("s");
  AutoFilter f;
  f.range = RangeRef(2, 1, 9, 3);
  s.autofilter = f;
  Table t;
  t.range = RangeRef(20, 0, 25, 2);
  t.filter_button = false;
  s.tables.push_back(t);
  struct Case {
    std::uint16_t zoom;
    float want;
  };
  const Case cases[] = {{100, 16.666666f}, {400, 16.666666f}, {50, 33.333332f}, {10, 166.66666f}, {1, 166.66666f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    s.view.zoom = c.zoom;
    EXPECT_EQ(s.filter_button_space(2, 2), c.want);
  }
  s.view.zoom = 100;
  EXPECT_EQ(s.filter_button_space(3, 2), 0.0f);   // not the header row
  EXPECT_EQ(s.filter_button_space(2, 4), 0.0f);   // outside the columns
  EXPECT_EQ(s.filter_button_space(20, 1), 0.0f);  // table with its button off
  s.tables[0].filter_button = true;
  EXPECT_EQ(s.filter_button_space(20, 1), 16.666666f);
  s.tables[0].header_row = false;
  EXPECT_EQ(s.filter_button_space(20, 1), 0.0f);
}

// The layout must answer bit for bit as the plain walks, on tidy and on awkward entries.
TEST(Geometry, LayoutMatchesTheWalks) {
  std::mt19937 rng(7);
  const float sizes[] = {15.0f, 15.75f, 0.1f, 14.4f, 1e-3f, 33.333f, 0.0f, -4.0f, 1e30f};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    LineMap entries;
    const int n = static_cast<int>(rng() % 40);
    const bool awkward = round % 3 == 2;
    for (int k = 0; k < n; ++k) {
      LineInfo l;
      const std::uint32_t kind = rng() % 4;
      if (kind == 0) l.hidden = true;
      if (kind >= 2) l.size = sizes[rng() % (awkward ? 9 : 5)];
      entries[rng() % 400] = l;
    }
    const float d = round % 5 == 4 ? 17.3f : 20.0f;
    const LineLayout layout(entries, d, 1000);
    for (std::uint32_t line = 0; line < 450; line += 7) {
      EXPECT_EQ(layout.offset(line), line_offset(line, d, entries)) << line;
    }
    for (double pos = -5; pos < 9000; pos += 13.37) {
      EXPECT_EQ(layout.line_at(pos), line_at(pos, d, entries, 1000)) << pos;
    }
  }
}

}  // namespace
}  // namespace quorvane
