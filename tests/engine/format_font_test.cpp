// The on/off formats, underline, font name and size, the size steps and the colours.
#include <gtest/gtest.h>

#include "format_fixture.h"

namespace quorvane {
namespace {

using format_testing::FormatCommands;

using FormatFont = FormatCommands;

// The new state comes from the active cell alone: its opposite is worked out once and written to
// all cells of `range`. B2 is therefore selected before the first command, and the later calls
// that target D4 still read B2.
TEST_F(FormatFont, OnOffFollowsTheActiveCellWhateverTheTarget) {
  select("B2");
  Style bold;
  bold.font.bold = true;
  put("B2", Value::number(1), add_style(bold));
  // D4 starts in the default style. If each target were flipped by itself, it would become bold in
  // the first command, while B2 lost its bold.
  put("D4", Value::number(2));
  // The active cell is bold, so every target becomes not bold, also D4 that was not.
  EXPECT_EQ(run("home.bold", R"({"range":"B2,D4"})"), R"({"on":false})");
  // With B2 no longer bold, the next toggle answers true whatever D4 holds.
  EXPECT_FALSE(style_at("B2").font.bold);
  EXPECT_EQ(run("home.bold", R"({"range":"D4"})"), R"({"on":true})");
  EXPECT_EQ(run("home.bold", R"({"range":"D4"})"), R"({"on":true})");  // B2 is still not bold
  // `on` of another type counts as absent.
  EXPECT_EQ(run("home.bold", R"({"range":"D4","on":"false"})"), R"({"on":true})");
  // Zero is not read as false. If it were, the answer would be `"on":false`; instead the active
  // cell decides, and B2 is still not bold.
  EXPECT_EQ(run("home.bold", R"({"range":"D4","on":0})"), R"({"on":true})");
  // D4 is bold by now, so a real boolean false has something to clear. It overrides the toggle,
  // which would have answered true again.
  EXPECT_EQ(run("home.bold", R"({"range":"D4","on":false})"), R"({"on":false})");
  EXPECT_FALSE(style_at("D4").font.bold);
}

// Pairs each command id with a getter for the one field it should write. The size of the style
// table then shows that applying the format added one style, not a chain of intermediate ones.
TEST_F(FormatFont, EachOnOffCommandWritesItsOwnField) {
  struct Case {
    std::string_view id;
    // A lambda without captures converts to a plain function pointer, so the table needs no
    // `std::function`.
    bool (*get)(const Style&);
  };
  const Case cases[] = {
      {"home.bold", [](const Style& s) { return s.font.bold; }},
      {"home.italic", [](const Style& s) { return s.font.italic; }},
      {"home.strikethrough", [](const Style& s) { return s.font.strike; }},
      {"home.superscript", [](const Style& s) { return s.font.vert == VertAlign::Superscript; }},
      {"home.subscript", [](const Style& s) { return s.font.vert == VertAlign::Subscript; }},
      {"home.wrapText", [](const Style& s) { return s.align.wrap; }},
      {"home.shrinkToFit", [](const Style& s) { return s.align.shrink; }},
      {"home.lockCell", [](const Style& s) { return !s.protection.locked; }},  // starts locked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The count of two styles below holds only in a fresh workbook. In a shared one, styles from
    // earlier cases would remain in the table and C3 would carry their formats.
    s = Session();
    s.new_workbook();
    // The toggle negates what A1 has. A cell starts locked, so the first lockCell turns locking
    // off and answers false, while the other formats start off and answer true.
    const std::string on = c.id == "home.lockCell" ? R"({"on":false})" : R"({"on":true})";
    ASSERT_EQ(run(c.id, R"({"range":"C3"})"), on);
    EXPECT_TRUE(c.get(style_at("C3")));
    Style changed = style_at("C3");
    EXPECT_EQ(wb().styles.size(), 2u);  // one field, one new style
    ASSERT_NE(changed, Style::default_ref());
    ASSERT_EQ(run(c.id, R"({"range":"C3"})"), on);  // A1 is active and unchanged
  }
}

// Superscript and subscript are two values of the one field `font.vert`, so a cell can't have
// both. Turning either off writes Baseline, even where the other one was set.
TEST_F(FormatFont, SuperscriptOffOnASubscriptCellGivesBaseline) {
  ASSERT_EQ(run("home.subscript", R"({"range":"A1"})"), R"({"on":true})");
  EXPECT_EQ(run("home.superscript", R"({"range":"A1","on":false})"), R"({"on":false})");
  EXPECT_EQ(style_at("A1").font.vert, VertAlign::Baseline);
  // A1 is both the active cell and the target here, so the toggles read what the command before
  // them left: Baseline gives superscript on.
  EXPECT_EQ(run("home.superscript", R"({"range":"A1"})"), R"({"on":true})");
  // A1 is now superscript, which counts as not subscript. The toggle therefore answers true and
  // replaces the value instead of clearing it.
  EXPECT_EQ(run("home.subscript", R"({"range":"A1"})"), R"({"on":true})");
  EXPECT_EQ(style_at("A1").font.vert, VertAlign::Subscript);
}

// Without `on`, the command compares the active cell's underline with the wanted kind: if equal,
// it writes None and answers false, otherwise it writes the kind and answers true. Single with a
// wanted double becomes Double, and Double with a wanted double becomes None.
TEST_F(FormatFont, UnderlineKindsAndTheirToggle) {
  struct Case {
    Underline active;
    std::string_view id, params, answer;
    Underline after;
  };
  // The kind "none" follows the same comparison, so Single becomes None with the answer true. A
  // `style` that is not text counts as absent, without a message. `home.doubleUnderline` ignores
  // `style`, and parameters that are an array, such as `[1]`, act like an empty object.
  constexpr Case cases[] = {
      {Underline::None, "home.underline", "{}", R"({"on":true})", Underline::Single},
      {Underline::Single, "home.underline", "{}", R"({"on":false})", Underline::None},
      {Underline::Single, "home.underline", R"({"style":"none"})", R"({"on":true})", Underline::None},
      {Underline::None, "home.underline", R"({"style":"none"})", R"({"on":false})", Underline::None},
      {Underline::Single, "home.underline", R"({"style":"none","on":true})", R"({"on":true})", Underline::None},
      {Underline::None, "home.underline", R"({"style":7})", R"({"on":true})", Underline::Single},
      // A word in other letter case, or none of the five, is a single underline.
      {Underline::None, "home.underline", R"({"style":"Double"})",
       R"x({"on":true} told ["unknown style `Double`: used single (none, single, double, singleAccounting, )x"
       R"x(doubleAccounting)"])x", Underline::Single},
      {Underline::None, "home.underline", R"({"style":"wavy"})",
       R"x({"on":true} told ["unknown style `wavy`: used single (none, single, double, singleAccounting, )x"
       R"x(doubleAccounting)"])x", Underline::Single},
      {Underline::Single, "home.underline", R"({"style":"wavy"})",
       R"x({"on":false} told ["unknown style `wavy`: used single (none, single, double, singleAccounting, )x"
       R"x(doubleAccounting)"])x", Underline::None},
      {Underline::None, "home.underline", R"({"style":"singleAccounting"})", R"({"on":true})", Underline::SingleAccounting},
      {Underline::None, "home.underline", R"({"style":"doubleAccounting"})", R"({"on":true})", Underline::DoubleAccounting},
      {Underline::Double, "home.underline", R"({"style":"double"})", R"({"on":false})", Underline::None},
      {Underline::Single, "home.underline", R"({"style":"double"})", R"({"on":true})", Underline::Double},
      {Underline::None, "home.doubleUnderline", R"({"style":"single"})", R"({"on":true})", Underline::Double},
      {Underline::Double, "home.doubleUnderline", R"({"on":true})", R"({"on":true})", Underline::Double},
      {Underline::Double, "home.doubleUnderline", "[1]", R"({"on":false})", Underline::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::string(c.params));
    // Each case needs its own starting underline in A1, free of what the previous command wrote.
    s = Session();
    s.new_workbook();
    Style st;
    st.font.underline = c.active;
    // The parameters name no range, so the command acts on the selection, which in a new workbook
    // is A1. The same cell is thus the source of the toggle and its target.
    put("A1", Value::text("a"), add_style(st));
    EXPECT_EQ(run(c.id, c.params), c.answer);
    EXPECT_EQ(style_at("A1").font.underline, c.after);
  }
}

TEST_F(FormatFont, FontNameAndSize) {
  EXPECT_EQ(run("home.fontName", R"({"range":"A1","name":"Arial"})"), "null");
  EXPECT_EQ(style_at("A1").font.name, "Arial");
  // An empty name is accepted and stored as it is; only a `name` that is not text counts as
  // missing.
  EXPECT_EQ(run("home.fontName", R"({"range":"A1","name":""})"), "null");
  EXPECT_EQ(style_at("A1").font.name, "");
  EXPECT_EQ(run("home.fontName", R"({"range":"A1","name":3})"), "error: invalid parameters for `home.fontName`: missing `name`");

  struct Case {
    std::string_view size;
    // Zero can mark a refusal because it lies below the smallest size accepted, 1.
    float stored;  // 0: refused
  };
  // Sizes are rounded to the nearest half, ties upwards: 10.25 is 20.5 halves, which gives 21
  // halves or 10.5, and 10.2 is 20.4 halves, which gives 10. Both 409.5 and 0.5 are exact halves,
  // yet they are refused for being out of range.
  constexpr Case cases[] = {{"409", 409}, {"1", 1}, {"10.3", 10.5f}, {"10.25", 10.5f}, {"10.75", 11},
                            {"10.2", 10}, {"409.5", 0}, {"0.5", 0}, {"-3", 0}, {"1e9", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // The size is pasted in as bare JSON, so 1e9 arrives as a number and meets the range check,
    // not the type check.
    const std::string got = run("home.fontSize", R"({"range":"B2","size":)" + std::string(c.size) + "}");
    if (c.stored == 0) {
      EXPECT_EQ(got, "error: The number must be between 1 and 409.");
    } else {
      EXPECT_EQ(got, "null");
      // Exact comparison works because a float holds halves of this size without error.
      EXPECT_EQ(style_at("B2").font.size, c.stored);
    }
  }
  // Digits in quotes are not converted; they give the same error as leaving `size` out.
  EXPECT_EQ(run("home.fontSize", R"({"range":"B2","size":"12"})"), "error: invalid parameters for `home.fontSize`: missing `size`");
  EXPECT_EQ(run("home.fontSize", R"({"range":"B2"})"), "error: invalid parameters for `home.fontSize`: missing `size`");
}

// A step goes to the nearest ladder size strictly above or below the active cell's size, so a size
// between two rungs lands on a rung and doesn't move by a fixed amount.
TEST_F(FormatFont, SizeStepsFollowTheLadder) {
  struct Case {
    float from;
    std::string_view up, down;
  };
  // From 11.5 the neighbours are 12 and 11. Below 8 the next rung down is 1, and above 96 the next
  // one up is 409. The ends hold: 1 stays 1 and 409 stays 409, while 500 comes down to 409 in
  // either direction.
  constexpr Case cases[] = {
      {11, "12.0", "10.0"},  {11.5f, "12.0", "11.0"}, {5, "8.0", "1.0"},     {96, "409.0", "72.0"},
      {409, "409.0", "96.0"}, {8, "9.0", "1.0"},     {1, "8.0", "1.0"},     {500, "409.0", "409.0"},
      {12, "14.0", "11.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    for (bool up : {true, false}) {
      s = Session();
      s.new_workbook();
      Style st;
      st.font.size = c.from;  // as a file may hold it
      put("A1", Value::number(1), add_style(st));
      // C3 has the default style, so it shows that the new size is taken from A1 and not worked
      // out per target.
      put("C3", Value::number(2));
      const std::string want = std::string(up ? c.up : c.down);
      EXPECT_EQ(run(up ? "home.increaseFontSize" : "home.decreaseFontSize", R"({"range":"A1,C3"})"),
                R"({"size":)" + want + "}");
      EXPECT_EQ(style_at("C3").font.size, std::stof(want));  // every target gets that one size
    }
  }
}

TEST_F(FormatFont, Colours) {
  EXPECT_EQ(run("home.fontColor", R"({"range":"A1","color":"#C00000"})"), "null");
  EXPECT_EQ(style_at("A1").font.color, Color::rgb(0xC00000));
  // The tint is stored in thousandths: -0.25 * 1000 = -250.
  EXPECT_EQ(run("home.fontColor", R"({"range":"A1","color":{"theme":4,"tint":-0.25}})"), "null");
  EXPECT_EQ(style_at("A1").font.color, Color::theme(4, -250));
  // For a font, "none" means the automatic colour.
  EXPECT_EQ(run("home.fontColor", R"({"range":"A1","color":"none"})"), "null");
  EXPECT_TRUE(style_at("A1").font.color.is_auto());

  // The leading `#` may be left out. Setting a fill colour also sets the pattern to solid, with
  // the colour as its foreground.
  EXPECT_EQ(run("home.fillColor", R"({"range":"B1","color":"FFFF00"})"), "null");
  EXPECT_EQ(style_at("B1").fill.pattern(), PatternType::Solid);
  EXPECT_EQ(style_at("B1").fill.fg(), Color::rgb(0xFFFF00));
  for (std::string_view word : {"none", "AUTO", "Automatic"}) {
    SCOPED_TRACE(word);
    // Fill again before each word, or the second and third would pass with nothing to clear.
    ASSERT_EQ(run("home.fillColor", R"({"range":"B1","color":"#FFFF00"})"), "null");
    EXPECT_EQ(run("home.fillColor", R"({"range":"B1","color":")" + std::string(word) + R"("})"), "null");
    // The whole fill goes back to its default, pattern included, not just the colour.
    EXPECT_EQ(style_at("B1").fill, Fill{});
  }
  // B1 has no value, so once its style is the default again its entry is dropped from the sheet.
  EXPECT_FALSE(stored("B1"));

  // This keeps the pointer, not a copy of the contents. The comparison at the end therefore proves
  // that refused commands left the same workbook object in place.
  const auto before = doc().wb;
  for (std::string_view bad : {R"("#FFF00")", "5", "{}", "null"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(run("home.fillColor", R"({"range":"B1","color":)" + std::string(bad) + "}"),
              "error: invalid parameters for `home.fillColor`: missing or invalid `color`");
    EXPECT_EQ(run("home.fontColor", R"({"range":"B1","color":)" + std::string(bad) + "}"),
              "error: invalid parameters for `home.fontColor`: missing or invalid `color`");
  }
  EXPECT_EQ(run("home.fillColor", R"({"range":"B1"})"), "error: invalid parameters for `home.fillColor`: missing or invalid `color`");
  EXPECT_EQ(doc().wb, before);
}

}  // namespace
}  // namespace quorvane
