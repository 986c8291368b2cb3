// Charts and sparklines made by the insert commands, resolved and drawn as printing draws them:
// the display lists that the PDF painter turns into page content.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/render.h"
#include "chart/resolve.h"
#include "chart/sparkline.h"
#include "model/sheet.h"
#include "view_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using render::Prim;
using render::Rgba;
using view_testing::json;
using view_testing::ViewFixture;

// Runs the insert commands on a small block, then resolves and renders the chart or sparkline they
// leave on the sheet and checks the resulting list of drawing primitives. Each test fills its
// cells with range.setValues before inserting, since the drawing is made from those values. The
// chart tests go through chart_list(), which takes the first chart on the sheet, so one chart per
// test is enough. Texts and shapes are mostly searched for anywhere in the list; only the pie test
// relies on list order.
class ChartCommandsRender : public ViewFixture {
 protected:
  render::PrimList chart_list() {
    const Chart& c = sheet().charts.at(0);
    // Both sides of the anchor are scaled by the same 0.75, so the proportions stay: an anchor of
    // 480 by 288 is drawn at 360 by 216.
    return render::render(c, resolve(wb(), 0, c), c.anchor.width * 0.75f, c.anchor.height * 0.75f, measure);
  }
  std::vector<std::string> texts(const render::PrimList& l) {
    std::vector<std::string> out;
    for (const Prim& p : l)
      if (const auto* t = std::get_if<Prim::Text>(&p.variant())) out.push_back(t->text);
    return out;
  }
  // Primitives of another kind than P are passed over before f is called, so f can read P's fields
  // directly. An empty list gives false.
  template <class P, class F>
  bool any(const render::PrimList& l, F&& f) {
    return std::any_of(l.begin(), l.end(), [&](const Prim& p) {
      const auto* x = std::get_if<P>(&p.variant());
      return x && f(*x);
    });
  }
  const render::TestMeasure measure{};
};

TEST_F(ChartCommandsRender, ColumnChartOfABlock) {
  run("range.setValues", json(R"({"range":"A1","values":[[null,"East","West"],["Q1",1,2],["Q2",3,4],["Q3",5,6]]})"));
  run("insert.chart", json(R"({"range":"A1:C4"})"));
  const render::PrimList l = chart_list();
  const auto t = texts(l);
  for (const char* want : {"Chart Title", "East", "West", "Q1", "Q2", "Q3"})
    EXPECT_NE(std::find(t.begin(), t.end(), want), t.end()) << want;
  EXPECT_TRUE(any<Prim::Rect>(l, [](const Prim::Rect& r) {
    return r.x == 0 && r.y == 0 && r.stroke && r.stroke->color == Rgba::hex(0xD9D9D9);
  }));
  EXPECT_TRUE(any<Prim::Polyline>(l, [](const Prim::Polyline& p) { return p.color == Rgba::hex(0xBFBFBF); }));
  // The second series' bars in accent 2.
  EXPECT_TRUE(any<Prim::Rect>(l, [](const Prim::Rect& r) { return r.fill == Rgba::hex(0xE97132) && r.h > 0 && r.w < 100; }));
}

TEST_F(ChartCommandsRender, PieChartOfABlock) {
  run("range.setValues", json(R"({"range":"A1","values":[[null,"East","West"],["Q1",1,2],["Q2",3,4],["Q3",5,6]]})"));
  run("insert.chart", json(R"({"range":"A1:C4","type":"pie"})"));
  const render::PrimList l = chart_list();
  std::vector<Prim::Wedge> w;
  for (const Prim& p : l)
    if (const auto* x = std::get_if<Prim::Wedge>(&p.variant())) w.push_back(*x);
  // The block has two value columns but yields three wedges, not six: a pie draws one series, with
  // one wedge for each of Q1 to Q3. The assertion stops the test here because w[2] is read below.
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[2].fill, Rgba::hex(0x196B24));
  EXPECT_EQ(w[2].stroke->color, Rgba::hex(0xFFFFFF));
}

TEST_F(ChartCommandsRender, WaterfallOfABlock) {
  run("range.setValues", json(R"({"range":"A1","values":[[null,"Amt"],["Start",10],["Up",5],["Down",-3]]})"));
  run("insert.chart", json(R"({"range":"A1:B4","type":"waterfall"})"));
  const render::PrimList l = chart_list();
  const auto t = texts(l);
  for (const char* want : {"Increase", "Decrease", "Total"})
    EXPECT_NE(std::find(t.begin(), t.end(), want), t.end()) << want;
  // One colour for rises and one for falls, the latter from the -3. The width limit asks for a
  // real bar rather than a small swatch of that colour.
  for (std::uint32_t rgb : {0x3E9B5Fu, 0xD64F45u})
    EXPECT_TRUE(any<Prim::Rect>(l, [&](const Prim::Rect& r) { return r.fill == Rgba::hex(rgb) && r.w > 10; })) << rgb;
}

TEST_F(ChartCommandsRender, NegativeSparklineBarsAreRed) {
  run("range.setValues", json(R"({"range":"A1:D1","values":[[3,-1,2,"Trend"]]})"));
  for (const char* kind : {"column", "winLoss"}) {
    SCOPED_TRACE(kind);
    run("insert.sparkline", json(std::string(R"({"range":"A1:C1","location":"D1","type":")") + kind + "\"}"));
    // Both rounds insert at D1, so the sparkline of the current round is taken from the end of the
    // list.
    const Sparkline& sp = sheet().sparklines.back();
    const NumList vals = nums(wb(), 0, sp.source);
    // The series colour passed in is 0x156082, so the red looked for below (214, 79, 69, which is
    // 0xD64F45) can't come from it; it belongs to the -1 in B1.
    const auto l = render_sparkline(sp.kind, vals, Rgba::hex(0x156082), sp.markers, 48, 15);
    EXPECT_TRUE(any<Prim::Rect>(l, [](const Prim::Rect& r) { return r.fill == (Rgba{214, 79, 69, 255}); }));
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
