// Horizontal and vertical alignment, indent and orientation.
#include <gtest/gtest.h>

#include "format_fixture.h"

namespace quorvane {
namespace {

using format_testing::FormatCommands;

using FormatAlign = FormatCommands;

// Sends alignment, indent and orientation commands as JSON through the fixture's session and reads
// the outcome back from the cell's style. A plain success comes back as the text "null", and a
// notice to the user follows it as "null told [...]". Calls within a test build on each other: a
// second horizontal command can undo the first, so their order matters. Without a range parameter
// the command works on the selection, which starts at A1.
TEST_F(FormatAlign, HorizontalAlignmentTogglesBackToGeneralUnlessOnIsGiven) {
  EXPECT_EQ(run("home.alignCenter", "{}"), "null");  // the selection: A1
  EXPECT_EQ(style_at("A1").align.h, HAlign::Center);
  EXPECT_EQ(run("home.alignCenter", "{}"), "null");
  EXPECT_EQ(style_at("A1").align.h, HAlign::General);
  ASSERT_EQ(run("home.alignCenter", "{}"), "null");
  EXPECT_EQ(run("home.alignCenter", R"({"on":false})"), "null");
  EXPECT_EQ(style_at("A1").align.h, HAlign::Center);
  EXPECT_EQ(run("home.alignRight", R"({"range":"A1:B1"})"), "null");
  EXPECT_EQ(style_at("B1").align.h, HAlign::Right);
  EXPECT_EQ(run("home.justify", "{}"), "null");
  EXPECT_EQ(style_at("A1").align.h, HAlign::Justify);
}

TEST_F(FormatAlign, TheToggleLooksAtTheActiveCellOfTheActiveSheet) {
  // The appended sheet has index 1 and the first sheet stays active, so A1 there decides the
  // toggle for a range on "Two".
  on_book([](Workbook& w) { w.sheets.push_back(Workbook::share(Sheet("Two"))); });
  ASSERT_EQ(run("home.alignLeft", "{}"), "null");  // A1 of the first sheet is now Left
  // A1 is already Left, so this counts as switching off and writes General to C3, although C3
  // itself was never Left. The alignRight below finds A1 not Right and therefore applies.
  EXPECT_EQ(run("home.alignLeft", R"({"range":"Two!C3"})"), "null");
  EXPECT_EQ(style_at("C3", 1).align.h, HAlign::General);
  EXPECT_EQ(run("home.alignRight", R"({"range":"Two!C3"})"), "null");
  EXPECT_EQ(style_at("C3", 1).align.h, HAlign::Right);
}

TEST_F(FormatAlign, VerticalAlignmentHasNoToggle) {
  // The second pass would flip the alignment back if this command were a toggle.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(run("home.alignTop", R"({"range":"B2"})"), "null");
    EXPECT_EQ(style_at("B2").align.v, VAlign::Top);
  }
  EXPECT_EQ(run("home.alignMiddle", R"({"range":"B2"})"), "null");
  EXPECT_EQ(style_at("B2").align.v, VAlign::Center);
  EXPECT_EQ(run("home.alignBottom", R"({"range":"B2"})"), "null");
  EXPECT_FALSE(stored("B2"));  // back to the default style
}

TEST_F(FormatAlign, IndentStepsEachCellFromItsOwnLevel) {
  struct Case {
    std::uint8_t level;
    HAlign h;
    std::uint8_t up;
    HAlign up_h;
    std::uint8_t down;
    HAlign down_h;
  };
  // Levels stay within 0 to 250, and a step that cannot move leaves the alignment alone. Going up
  // turns General, Center and CenterAcross into Left, while Right and Distributed keep theirs:
  // level 0 with Center becomes 1 with Left, but going down stays 0 with Center.
  constexpr Case cases[] = {
      {0, HAlign::General, 1, HAlign::Left, 0, HAlign::General},
      {3, HAlign::Left, 4, HAlign::Left, 2, HAlign::Left},
      {250, HAlign::Left, 250, HAlign::Left, 249, HAlign::Left},
      {0, HAlign::Center, 1, HAlign::Left, 0, HAlign::Center},
      {0, HAlign::Right, 1, HAlign::Right, 0, HAlign::Right},
      {0, HAlign::Distributed, 1, HAlign::Distributed, 0, HAlign::Distributed},
      {0, HAlign::CenterAcross, 1, HAlign::Left, 0, HAlign::CenterAcross},
      {1, HAlign::Left, 2, HAlign::Left, 0, HAlign::Left},
  };
  // All levels side by side in one range, so one command steps each from its own level.
  for (bool up : {true, false}) {
    // A fresh workbook makes the decrease pass start from the listed levels and not from the
    // results of the increase pass.
    s = Session();
    s.new_workbook();
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
      Style st;
      st.align.indent = cases[i].level;
      st.align.h = cases[i].h;
      const StyleId id = add_style(st);
      on_sheet([&](Sheet& sh) { sh.set_cell(0, i, Cell(Value::number(i), id)); });
    }
    // A1:H1 spans eight columns, one for each case, so a further case needs a wider range here.
    ASSERT_EQ(run(up ? "home.increaseIndent" : "home.decreaseIndent", R"({"range":"A1:H1"})"), "null");
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(testing::Message() << (up ? "up " : "down ") << i);
      const Style& st = wb().styles.get(sheet().style_id(0, i));
      EXPECT_EQ(st.align.indent, up ? cases[i].up : cases[i].down);
      EXPECT_EQ(st.align.h, up ? cases[i].up_h : cases[i].down_h);
    }
  }
}

TEST_F(FormatAlign, OrientationFromAngleNumbersAndWords) {
  struct Case {
    std::string_view params;
    std::int16_t rotation;
  };
  // Numbers lose their fraction toward zero and are held to -90 through 90: -45.7 gives -45 and
  // 120 gives 90. A boolean, null or missing angle gives 0.
  constexpr Case cases[] = {
      {R"({"angle":120})", 90},       {R"({"angle":-45.7})", -45},  {R"({"angle":-120})", -90},
      {R"({"angle":"vertical"})", 255}, {R"({"angle":"up"})", 90},
      {R"({"angle":"down"})", -90},   {R"({"angle":"counterclockwise"})", 45}, {R"({"angle":"clockwise"})", -45},
      {R"({"angle":true})", 0},       {"{}", 0},
      {R"({"angle":30})", 30},        {R"({"angle":null})", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    // Starting from 15 proves that an expected 0 was really written.
    ASSERT_EQ(run("home.orientation", R"({"angle":15})"), "null");
    EXPECT_EQ(run("home.orientation", c.params), "null");
    EXPECT_EQ(style_at("A1").align.rotation, c.rotation);
  }
  // A word that is not one of the named angles, letter case counting, is no angle, and so is a
  // number written as text: the text is horizontal again.
  for (std::string_view word : {"Vertical", "45"}) {
    SCOPED_TRACE(word);
    ASSERT_EQ(run("home.orientation", R"({"angle":15})"), "null");
    // The last literal uses the delimiter x because its text contains a parenthesis followed by a
    // quote, which would end a plain raw string.
    EXPECT_EQ(run("home.orientation", R"({"angle":")" + std::string(word) + R"("})"),
              R"(null told ["unknown angle `)" + std::string(word) +
                  R"x(`: set horizontal text (up, down, counterclockwise, clockwise, vertical)"])x");
    EXPECT_EQ(style_at("A1").align.rotation, 0);
  }
}

}  // namespace
}  // namespace quorvane
