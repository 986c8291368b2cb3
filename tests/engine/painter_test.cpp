// The format painter: pick-up, tiled painting, sticky use, other documents and refusals.
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/bus/session.h"
#include "json/json.h"
#include "session_fixture.h"

namespace quorvane {
namespace {

// Exercises the format painter, where one command both picks up the format of the selection and,
// when given a target, paints it. The picked-up format is held in the session between calls, so a
// test selects, picks up and then applies in that order. SetUp writes styled cells and a styled
// row straight into a workbook copy, which then replaces the one in the document. The tests
// compare style ids within one workbook and style contents across two.
class Painter : public engine_testing::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    auto wb = std::make_shared<Workbook>(*(*s.doc())->wb);
    Sheet& sh = *wb->sheet_mut(0);
    // B2:C3 hold four different number formats; row 20 is bold.
    const char* codes[] = {"0.0", "0.00", "0%", "0.0%"};
    // Quotient and remainder lay the four styles out row by row: i = 2 gives row 1 + 1 and column
    // 1 + 0, which is B3.
    for (int i = 0; i < 4; ++i) {
      Style st;
      st.num_fmt = NumFmt(codes[i]);
      styles[i] = wb->styles.intern(st);
      sh.set_cell(1 + i / 2, 1 + i % 2, Cell(Value::number(i), styles[i]));
    }
    Style bold;
    bold.font.bold = true;
    bold_style = wb->styles.intern(bold);
    // The style sits on the row and no cell is stored there, so A20 can only get its bold from the
    // line.
    sh.rows[19].style = bold_style;
    (*s.doc())->wb = std::move(wb);
  }
  StyleId style(std::string_view a1) {
    auto c = *CellRef::parse(a1);
    return sheet().style_id(c.row, c.col);
  }
  Result<Json, EngineError> run(std::string_view id, std::string_view params) { return s.execute(id, *parse_json(params)); }
  // An ASSERT returns from this helper alone. A failed selection marks the test as failed, but the
  // test body carries on.
  void select(std::string_view range) { ASSERT_TRUE(run("selection.set", std::string(R"({"range":")") + std::string(range) + "\"}")); }

  StyleId styles[4] = {};
  StyleId bold_style = 0;
};

TEST_F(Painter, PaintsTheSourcePatternAndSelectsTheTarget) {
  // F6 gets a formula first, to show that painting changes the style and nothing else.
  ASSERT_TRUE(run("cell.set", R"({"cell":"F6","input":"=1+1"})"));
  select("B2:C3");
  ASSERT_TRUE(run("edit.formatPainter", "{}"));
  // A single target cell grows to the size of the source, so E5 paints E5:F6 and G5 stays plain.
  ASSERT_TRUE(run("edit.formatPainter", R"({"apply":"E5"})"));
  EXPECT_EQ(style("E5"), styles[0]);
  EXPECT_EQ(style("F5"), styles[1]);
  EXPECT_EQ(style("E6"), styles[2]);
  EXPECT_EQ(style("F6"), styles[3]);
  EXPECT_EQ(style("G5"), 0u);
  ASSERT_TRUE(sheet().cell(5, 5)->formula);  // value and formula stay
  EXPECT_EQ(sheet().value(5, 5), Value::number(2));
  const Selection& sel = (*s.doc())->selection;
  ASSERT_EQ(sel.ranges.size(), 1u);
  EXPECT_EQ(sel.ranges[0].a1(), "E5:F6");
  EXPECT_EQ((*s.doc())->undo.back().label, "Format Painter");

  // Not sticky: the format is gone after one paint.
  auto again = run("edit.formatPainter", R"({"apply":"E5"})");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "Pick up a format first.");
}

TEST_F(Painter, StickyTilesAndUnstoredSourcesUseLineStyles) {
  select("B2:C3");
  ASSERT_TRUE(run("edit.formatPainter", R"({"sticky":true})"));
  // The 2 by 2 pattern repeats over the target. H10 is 5 rows and 3 columns from E5, both odd, so
  // it gets the last style; G7 is 2 and 2 away and gets the first.
  ASSERT_TRUE(run("edit.formatPainter", R"({"apply":"E5:H10"})"));
  EXPECT_EQ(style("H10"), styles[3]);
  EXPECT_EQ(style("G7"), styles[0]);
  ASSERT_TRUE(run("edit.formatPainter", R"({"apply":"J1"})"));
  EXPECT_EQ(style("K2"), styles[3]);

  select("A20");
  // A target that cannot be read starts a new pick-up instead of failing, and it replaces the
  // sticky format.
  ASSERT_TRUE(run("edit.formatPainter", R"({"apply":"not a range"})"));  // a pick-up
  ASSERT_TRUE(run("edit.formatPainter", R"({"apply":"M1"})"));
  EXPECT_EQ(style("M1"), bold_style);
}

TEST_F(Painter, AnotherDocumentGetsTheStylesByValue) {
  select("B2");
  ASSERT_TRUE(run("edit.formatPainter", "{}"));
  // The new workbook has its own style table, where an id from the first one has no meaning, so
  // the check compares the number format text.
  s.new_workbook();
  ASSERT_TRUE(run("cell.set", R"({"cell":"A1","input":"0.25"})"));
  ASSERT_TRUE(run("edit.formatPainter", R"({"apply":"A1"})"));
  const Workbook& wb = *(*s.doc())->wb;
  EXPECT_EQ(wb.styles.get(style("A1")).num_fmt.text(), "0.0");
}

TEST_F(Painter, RefusalsKeepTheHeldFormat) {
  // Whole columns can be picked up; the size is refused when painting, and the format is still
  // held afterwards.
  select("A:B");
  ASSERT_TRUE(run("edit.formatPainter", "{}"));
  auto r = run("edit.formatPainter", R"({"apply":"E1"})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "invalid parameters for `edit.formatPainter`: range too large");
  EXPECT_TRUE(s.painter);
  EXPECT_EQ(style("E1"), 0u);

  select("B2");
  ASSERT_TRUE(run("edit.formatPainter", "{}"));
  auto wb = std::make_shared<Workbook>(*(*s.doc())->wb);
  wb->sheet_mut(0)->protection = SheetProtection{};
  (*s.doc())->wb = std::move(wb);
  r = run("edit.formatPainter", R"({"apply":"E1"})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_TRUE(s.painter);

  // Clearing the clipboard drops the held format too, so the next paint asks for a pick-up.
  ASSERT_TRUE(run("edit.clearClipboard", "{}"));
  r = run("edit.formatPainter", R"({"apply":"E1"})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Pick up a format first.");
}

TEST_F(Painter, PickUpPushesNoUndoStep) {
  const std::size_t depth = (*s.doc())->undo.size();
  ASSERT_TRUE(run("edit.formatPainter", "{}"));
  EXPECT_EQ((*s.doc())->undo.size(), depth);
}

}  // namespace
}  // namespace quorvane
