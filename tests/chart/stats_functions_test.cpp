// Charts that bin or summarise their values, held against the worksheet functions over the same
// cells: histogram counts against FREQUENCY over the bins' ends, box-and-whisker summaries
// against QUARTILE.INC, MINIFS, MAXIFS and AVERAGE.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "chart/kinds.h"
#include "chart/resolve.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using render::Prim;

const render::TestMeasure measure;

// A workbook holding `values` in A1 down and `extra` in C1 down.
Workbook book(const std::vector<double>& values, const std::vector<double>& extra = {}) {
  Workbook wb;
  Sheet& sh = *wb.sheet_mut(0);
  for (std::size_t i = 0; i < values.size(); ++i) sh.set_value(std::uint32_t(i), 0, Value::number(values[i]));
  for (std::size_t i = 0; i < extra.size(); ++i) sh.set_value(std::uint32_t(i), 2, Value::number(extra[i]));
  return wb;
}

std::string column(char col, std::size_t n) {
  return std::string(1, col) + "1:" + std::string(1, col) + std::to_string(n);
}

// What the histogram chart of A1 down draws: its bin texts and the count over each bin.
struct Drawn {
  std::vector<std::string> bins;
  std::vector<double> counts;
};

Drawn histogram_of(const Workbook& wb, std::size_t n) {
  Chart c;
  c.kind = ChartKind::Histogram;
  c.legend = LegendPos::None;
  c.data_labels = true;
  Series s;
  s.values = "Sheet1!" + column('A', n);
  c.series.push_back(s);
  Drawn out;
  for (const Prim& p : render::render(c, resolve(wb, 0, c), 900, 300, measure)) {
    const auto* t = std::get_if<Prim::Text>(&p.variant());
    if (!t || t->anchor != render::Anchor::Middle || t->size != 9) continue;  // not the title
    if (t->baseline == render::Baseline::Bottom) out.counts.push_back(std::stod(t->text));
    if (t->baseline == render::Baseline::Top) out.bins.push_back(t->text);
  }
  return out;
}

TEST(ChartAgainstFunctions, HistogramCountsAreFrequencyOverTheBinEnds) {
  const double third = 1.0 / 3;
  struct Case {
    const char* name;
    std::vector<double> values;
  } cases[] = {
      {"the bins of 10 to 22 by 4", {10, 13, 14, 17, 19, 22}},
      {"a value on every inner edge", {0, 1, 2, 3, 4, 5, 6, 7, 9}},
      {"edges that are no short decimals",
       {0, render::bin_end(0, 3, 0, 1, third), 0.5, render::bin_end(1, 3, 0, 1, third), 1}},
      {"negatives and repeats", {-5, -5, -4.5, 0, 0, 0, 2.5, 7, 7.5, 10}},
      {"one value repeated", {3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = c.values.size();
    const auto [lo, hi] = std::minmax_element(c.values.begin(), c.values.end());
    const std::size_t k = *hi > *lo ? std::size_t(std::ceil(std::sqrt(double(n)))) : 1;
    const double width = *hi > *lo ? (*hi - *lo) / double(k) : 1;
    std::vector<double> ends;
    for (std::size_t i = 0; i + 1 < k; ++i) ends.push_back(render::bin_end(i, k, *lo, *hi, width));
    const Workbook wb = book(c.values, ends);
    const Drawn drawn = histogram_of(wb, n);
    ASSERT_EQ(drawn.counts.size(), k);
    const std::string frequency = "=FREQUENCY(" + column('A', n) + "," + column('C', ends.size()) + ")";
    const NumList want = ends.empty() ? NumList{double(n)} : nums(wb, 0, frequency);
    EXPECT_EQ(drawn.counts, want);
  }
  // The picture: 14 sits on the first bin's end and counts there.
  const Drawn six = histogram_of(book({10, 13, 14, 17, 19, 22}), 6);
  EXPECT_EQ(six.counts, (std::vector<double>{3, 1, 2}));
  EXPECT_EQ(six.bins, (std::vector<std::string>{"[10.0, 14.0]", "(14.0, 18.0]", "(18.0, 22.0]"}));
}

TEST(ChartAgainstFunctions, BoxSummariesAreTheInclusiveQuartiles) {
  const std::vector<std::vector<double>> sets = {
      {1, 2, 3, 4, 100}, {5}, {1, 2}, {3, 1, 4, 1, 5, 9, 2, 6}, {-2.5, 0, 0, 7, 7, 7, 10.25, -40, 33},
  };
  for (const std::vector<double>& values : sets) {
    const Workbook wb = book(values);
    const std::string a = column('A', values.size());
    const auto f = [&](const std::string& formula) { return nums(wb, 0, formula).at(0); };
    std::vector<double> copy = values;
    const render::BoxSummary s = render::box_summary(copy);
    SCOPED_TRACE(std::to_string(values.size()) + " values");
    EXPECT_DOUBLE_EQ(s.q1, f("=QUARTILE.INC(" + a + ",1)"));
    EXPECT_DOUBLE_EQ(s.median, f("=QUARTILE.INC(" + a + ",2)"));
    EXPECT_DOUBLE_EQ(s.q3, f("=QUARTILE.INC(" + a + ",3)"));
    EXPECT_DOUBLE_EQ(s.mean, f("=AVERAGE(" + a + ")"));
    // Whiskers end at the most extreme values inside the fences, 1.5 interquartile ranges out.
    const std::string q1 = "QUARTILE.INC(" + a + ",1)", q3 = "QUARTILE.INC(" + a + ",3)";
    const std::string iqr = "(" + q3 + "-" + q1 + ")";
    EXPECT_DOUBLE_EQ(s.low_end, f("=MINIFS(" + a + "," + a + ",\">=\"&(" + q1 + "-1.5*" + iqr + "))"));
    EXPECT_DOUBLE_EQ(s.high_end, f("=MAXIFS(" + a + "," + a + ",\"<=\"&(" + q3 + "+1.5*" + iqr + "))"));
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
