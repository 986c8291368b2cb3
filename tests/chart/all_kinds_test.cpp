// Every chart kind over awkward data: nothing escapes the box, nothing is left non-finite.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart/render.h"

namespace quorvane::render {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Draws the chart kinds numbered 0 to Combo over each dataset in three box sizes, then hands each
// resulting primitive to one predicate. The predicate visits the primitive's variant and asks for
// finite coordinates within the box, edges included, plus a size rule for the shape, such as at
// least two points in a line. Circles and wedges are judged by the square around the full circle,
// so even a thin wedge needs room for its whole radius.
bool clean_and_inside(const Prim& prim, float w, float h) {
  auto in = [&](float x, float y) { return std::isfinite(x) && std::isfinite(y) && x >= 0 && x <= w && y >= 0 && y <= h; };
  return std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Prim::Rect>) {
          return in(p.x, p.y) && in(p.x + p.w, p.y + p.h) && p.w > 0 && p.h > 0;
        } else if constexpr (std::is_same_v<P, Prim::Polyline> || std::is_same_v<P, Prim::Polygon>) {
          for (const auto& q : p.points)
            if (!in(q.x, q.y)) return false;
          return p.points.size() >= 2;
        } else if constexpr (std::is_same_v<P, Prim::Wedge>) {
          return in(p.cx - p.r, p.cy - p.r) && in(p.cx + p.r, p.cy + p.r) && p.inner <= p.r && std::isfinite(p.start) &&
                 std::isfinite(p.end);
        } else if constexpr (std::is_same_v<P, Prim::Circle>) {
          return in(p.cx - p.r, p.cy - p.r) && in(p.cx + p.r, p.cy + p.r) && p.r > 0;
        } else {
          // Takes whatever alternatives remain, so a new primitive without a text and a size stops
          // compiling here until it gets its own branch.
          return in(p.x, p.y) && !p.text.empty() && p.size >= 1 && p.size <= 200;
        }
      },
      prim.variant());
}

TEST(ChartAllKinds, AwkwardDataStaysInsideTheBox) {
  const double big = 1e308, nan = std::nan("");
  struct Data {
    const char* what;
    std::vector<NumList> series;
  };
  // In the huge set the range itself overflows: 1e308 minus -1e308 is beyond the largest double
  // and becomes infinite.
  const Data datasets[] = {
      {"no values", {{}}},
      {"all missing", {{nan, nan, nan}}},
      {"one value", {{5}}},
      {"zeros", {{0, 0, 0}, {0, 0, 0}}},
      {"huge and tiny", {{big, -big, 1e-300, INFINITY, -INFINITY}, {big, big, big}}},
      {"negative", {{-1, -5, -2}, {-3, nan, -1}}},
      {"many", {NumList(3000, 1.0), NumList(2999, -2.0)}},
  };
  const TestMeasure measure;
  for (int k = 0; k <= int(ChartKind::Combo); ++k) {
    for (const Data& d : datasets) {
      for (const auto& [w, h] : {std::pair{480.0f, 288.0f}, {30.0f, 20.0f}, {2.0f, 900.0f}}) {
        SCOPED_TRACE(std::string(label(ChartKind(k))) + ", " + d.what + ", " + std::to_string(w));
        Chart c;
        c.kind = ChartKind(k);
        c.data_labels = true;
        c.title = "A title";
        c.x_title = "x";
        c.y_title = "y";
        ChartData data;
        data.categories = {"a", "b", "c"};
        for (std::size_t i = 0; i < d.series.size(); ++i) {
          SeriesData s;
          s.name = "S" + std::to_string(i);
          s.values = d.series[i];
          s.x_values = d.series[i];
          s.bubble_sizes = d.series[i];
          // The second series, where there is one, tests the secondary axis and a line laid over
          // the chart's own kind.
          s.secondary = i == 1;
          s.smooth = true;
          s.kind = i == 1 ? ChartKind::LineMarkers : ChartKind(k);
          s.trendlines.resize(2);
          s.trendlines[0].forward = big;
          s.trendlines[0].display_equation = s.trendlines[0].display_r_squared = true;
          // Degree 6 has seven coefficients, while each set but the last has at most five values
          // per series to fit them to.
          s.trendlines[1].kind = TrendlineKind::Polynomial{6};
          data.series.push_back(std::move(s));
        }
        const PrimList l = render(c, data, w, h, measure);
        ASSERT_FALSE(l.empty());
        for (std::size_t i = 0; i < l.size(); ++i) EXPECT_TRUE(clean_and_inside(l[i], w, h)) << "primitive " << i;
      }
    }
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::render
