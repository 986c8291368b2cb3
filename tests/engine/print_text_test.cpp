// Printed cell text: the text chosen (General fitting, "#" marks, formulas), its colour,
// shrinking, alignment and indent, running over neighbours, wrapping, rotation, stacking and
// the lines under and through it.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/display/row_height.h"
#include "engine/display/text_measure.h"
#include "numfmt/decimal.h"
#include "pdf/fonts.h"
#include "print_cells_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using namespace print_testing;

// Helvetica 11: the digit width.
constexpr double digit = 6.116;

StyleId styled(Workbook& wb, const std::function<void(Style&)>& edit) { return style_with(wb, edit); }

TEST(PrintText, GeneralNumbersFitTheColumn) {
  struct Case {
    double value;
    float width;  // column width in pixels
    std::string want;
  } cases[] = {
      // 70 px: 52.5 − 3 = 49.5 points hold 8 digit widths.
      {1234567.891, 70, *format_general_fit(1234567.891, 8)},
      // Room for 24 characters still prints at most 11.
      {1234567.891, 200, "1234567.891"},
      {12345, 10, "#"},       // no room for any text: as many marks as digits fit, at least one
      {-0.5, 64, "-0.5"},
  };
  for (const Case& c : cases) {
    Workbook wb;
    wb.sheet_mut(0)->cols[0].size = c.width;
    put(wb, "A1", Value::number(c.value));
    EXPECT_EQ(texts(draw(wb, "A1")), std::vector<std::string>{c.want}) << c.value;
  }
}

TEST(PrintText, NumbersTooWideBecomeMarksUnlessShrunk) {
  Workbook wb;
  put(wb, "A1", Value::number(123456789012345), styled(wb, [](Style& s) { s.num_fmt = NumFmt("0"); }));
  put(wb, "A2", Value::number(123456789012345), styled(wb, [](Style& s) {
        s.num_fmt = NumFmt("0");
        s.align.shrink = true;
      }));
  const auto out = shown(draw(wb, "A1:A2"));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].text, "#######");  // floor(45 / 6.116) marks
  EXPECT_EQ(out[1].text, "123456789012345");
  EXPECT_LT(out[1].size, 11);
  // Marks are right-aligned like the number.
  EXPECT_NEAR(out[0].x, 50 + 48 - 1.5 - 7 * digit, 0.01);
}

TEST(PrintText, ZerosFormulasAndHiddenFormulas) {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  const StyleId filled = styled(wb, [](Style& st) { st.fill = {PatternType::Solid, Color::rgb(0xFFFF00), Color()}; });
  put(wb, "A1", Value::number(0), filled);
  s.view.show_zeros = false;
  std::string out = draw(wb, "A1");
  EXPECT_TRUE(texts(out).empty());
  EXPECT_NE(out.find("1 1 0 rg"), std::string::npos);  // the fill still prints

  Cell f = Cell::with_formula(Formula("SUM(1,2)"));
  f.value = Value::number(3);
  s.set_cell(1, 0, f);
  s.view.show_zeros = true;
  s.view.show_formulas = true;
  s.cols[0].size = 120;  // room for the whole formula: what lies outside the clip is left out
  EXPECT_EQ(texts(draw(wb, "A2")), std::vector<std::string>{"=SUM(1,2)"});
  // A protected sheet hides the formula of a cell whose style hides it: the value prints.
  f.style = styled(wb, [](Style& st) { st.protection.hidden = true; });
  s.set_cell(1, 0, f);
  s.protection = SheetProtection{};
  EXPECT_EQ(texts(draw(wb, "A2")), std::vector<std::string>{"3"});
}

TEST(PrintText, SectionColoursAndConditionalFontColour) {
  Workbook wb;
  const StyleId coloured = styled(wb, [](Style& st) {
    st.num_fmt = NumFmt("[Red]0;[Blue]-0");
    st.font.color = Color::rgb(0x00FF00);
  });
  put(wb, "A1", Value::number(5), coloured);
  put(wb, "A2", Value::number(-5), coloured);
  put(wb, "A3", Value::text("t"), coloured);  // no text section: the font colour
  auto out = shown(draw(wb, "A1:A3"));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].color, "1 0 0 rg");
  EXPECT_EQ(out[1].color, "0 0 1 rg");
  EXPECT_EQ(out[2].color, "0 1 0 rg");

  Style rule;
  rule.font.color = Color::rgb(0x9C0006);
  wb.sheet_mut(0)->cond_formats.push_back(CondFormat{{range("A1:A3")}, CfRule(CfRule::Expression{"TRUE", rule}), 1, false});
  for (const Shown& s : shown(draw(wb, "A1:A3"))) EXPECT_EQ(s.color, "0.612 0 0.024 rg") << s.text;
}

TEST(PrintText, AlignmentIndentAndOverflow) {
  // A1 holds the text; the neighbours are empty unless said; each column is 48 points wide.
  struct Case {
    const char* name;
    HAlign align;
    std::uint8_t indent;
    bool merged;
    const char* clip;  // the text's clip, in PDF space
  } cases[] = {
      {"left runs right", HAlign::Left, 0, false, "98 727 96 15"},
      {"right runs left", HAlign::Right, 0, false, "50 727 96 15"},
      {"centre runs both ways", HAlign::Center, 0, false, "50 727 144 15"},
      {"merged never runs over", HAlign::Left, 0, true, "98 727 48 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workbook wb;
    put(wb, "B1", Value::text("Long text to print"), styled(wb, [&](Style& s) {
          s.align.h = c.align;
          s.align.indent = c.indent;
        }));
    put(wb, "E1", Value::text("stop"));
    if (c.merged) wb.sheet_mut(0)->merges.push_back(range("B1:B1"));
    const auto cl = clips(draw(wb, "A1:E1"));
    EXPECT_NE(std::find(cl.begin(), cl.end(), c.clip), cl.end());
  }
  // A value in the next cell stops the walk; a hidden column between is passed over.
  Workbook wb;
  put(wb, "A1", Value::text("Long text to print here"));
  put(wb, "B1", Value::text("x"));
  EXPECT_EQ(clips(draw(wb, "A1:D1"))[0], "50 727 48 15");
  Workbook hidden;
  put(hidden, "A1", Value::text("Long text to print here"));
  hidden.sheet_mut(0)->cols[1].hidden = true;
  put(hidden, "B1", Value::text("under a hidden column"));
  EXPECT_EQ(clips(draw(hidden, "A1:D1"))[0], "50 727 144 15");  // A, then C and D

  // Indent: left text moves right, right text moves left, centred text ignores it.
  Workbook ind;
  put(ind, "A1", Value::text("a"), styled(ind, [](Style& s) { s.align.indent = 2; }));
  put(ind, "A2", Value::number(1), styled(ind, [](Style& s) { s.align.indent = 2; }));
  put(ind, "A3", Value::text("a"), styled(ind, [](Style& s) {
        s.align.indent = 2;
        s.align.h = HAlign::Center;
      }));
  const auto out = shown(draw(ind, "A1:A3"));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_NEAR(out[0].x, 50 + 1.5 + 13.5, 1e-3);
  EXPECT_NEAR(out[1].x, 50 + 48 - 1.5 - digit - 13.5, 1e-3);
  EXPECT_NEAR(out[2].x, 50 + (48 - digit) / 2, 1e-3);
}

TEST(PrintText, VerticalPlacementAndLines) {
  Workbook wb;
  wb.sheet_mut(0)->rows[0].size = 100;
  put(wb, "A1", Value::text("top"), styled(wb, [](Style& s) {
        s.align.v = VAlign::Top;
        s.font.underline = Underline::Double;
        s.font.strike = true;
      }));
  put(wb, "B1", Value::text("mid"), styled(wb, [](Style& s) { s.align.v = VAlign::Center; }));
  put(wb, "C1", Value::text("low"));
  const std::string content = draw(wb, "A1:C1");
  const auto out = shown(content);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_NEAR(out[0].y, 50 + 1.5 + 0.8 * 11, 1e-3);
  EXPECT_NEAR(out[1].y, 50 + (75 - 13.2) / 2 + 6.6 + 0.33 * 11, 1e-3);
  EXPECT_NEAR(out[2].y, 50 + 75 - 1.5 - 0.22 * 11, 1e-3);
  // Two underlines and a strikethrough, 0.66 wide, in the text colour.
  EXPECT_EQ(count(content, "0 0 0 RG\n0.66 w [] 0 d\n"), 3u);
}

TEST(PrintText, WrappingRotationAndStacking) {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  s.rows[0].size = 200;
  const auto wrapped = [&](std::int16_t rotation) {
    return styled(wb, [=](Style& st) {
      st.align.wrap = true;
      st.align.rotation = rotation;
    });
  };
  put(wb, "A1", Value::text("one two three"), wrapped(0));
  put(wb, "B1", Value::text("one two three"), wrapped(45));
  put(wb, "C1", Value::text("one two three four five six seven eight"), wrapped(90));
  put(wb, "D1", Value::text("a\nb"));  // a line feed without wrap prints as a space
  const auto out = shown(draw(wb, "A1:D1"));
  std::vector<std::string> got;
  for (const Shown& t : out) got.push_back(t.text);
  // 45 points of room hold two short words a line; turned by 45 only the first line prints;
  // turned by 90 the text wraps to the cell's height (150 − 3 points).
  EXPECT_EQ(got, (std::vector<std::string>{"one two", "three", "one two three", "one two three four five six",
                                           "seven eight", "a b"}));
  ASSERT_EQ(out.size(), 6u);
  EXPECT_NEAR(out[2].a, std::cos(45 * 3.14159265358979 / 180), 1e-3);
  EXPECT_NEAR(out[2].b, std::sin(45 * 3.14159265358979 / 180), 1e-3);  // counter-clockwise
  EXPECT_NEAR(out[3].b, 1, 1e-3);
  EXPECT_NEAR(out[4].x - out[3].x, 13.2, 1e-3);  // the next line one line height right

  Workbook st;
  st.sheet_mut(0)->rows[0].size = 40000;
  put(st, "A1", Value::text(std::string(600, 'x')), styled(st, [](Style& s) { s.align.rotation = 255; }));
  put(st, "B2", Value::text("abcdef"), styled(st, [](Style& s) { s.align.rotation = 255; }));
  EXPECT_EQ(texts(draw(st, "A1")).size(), 500u);
  // 15 points tall: drawing stops once the next baseline is more than a line below the bottom.
  EXPECT_EQ(texts(draw(st, "B2")), (std::vector<std::string>{"a", "b"}));
}

// A row fitted to its wrapped text holds every line the page prints of it: the fit and the page
// break the text alike, in the face it prints with.
TEST(PrintText, WrappedTextStaysInsideItsFittedRow) {
  const std::string text = "The quick brown fox jumps over the lazy dog, then naps in the warm afternoon sun";
  struct Case {
    const char* font;
    float size;
    float width;  // column width in pixels
    std::uint8_t indent;
    VAlign v;
  } cases[] = {
      {"Courier New", 11, 64, 0, VAlign::Bottom},  {"Courier New", 11, 120, 2, VAlign::Top},
      {"Courier New", 14, 90, 0, VAlign::Center},  {"Times New Roman", 11, 64, 0, VAlign::Bottom},
      {"Calibri", 11, 64, 1, VAlign::Bottom},      {"Consolas", 9, 200, 0, VAlign::Top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.width));
    Workbook wb;
    wb.sheet_mut(0)->cols[0].size = c.width;
    const StyleId id = styled(wb, [&](Style& s) {
      s.font.name = c.font;
      s.font.size = c.size;
      s.align.wrap = true;
      s.align.indent = c.indent;
      s.align.v = c.v;
    });
    put(wb, "A1", Value::text(text), id);
    auto_row_height(wb, 0, 0);
    const double bottom = 50 + wb.sheet(0).row_height(0) * 0.75;
    const auto out = shown(draw(wb, "A1"));
    const render::Font face = printed_face(wb.styles.get(id).font);
    EXPECT_EQ(out.size(), wrapped_line_count(text, face, c.size, text_room(c.width * 0.75, 0.75, c.indent)));
    std::string printed, want;
    for (const Shown& line : out) {
      EXPECT_GE(line.y - 0.8 * c.size, 50 - 1e-6) << line.text;
      EXPECT_LE(line.y + 0.22 * c.size, bottom + 1e-6) << line.text;
      printed += line.text;
    }
    std::remove_copy(text.begin(), text.end(), std::back_inserter(want), ' ');
    printed.erase(std::remove(printed.begin(), printed.end(), ' '), printed.end());
    EXPECT_EQ(printed, want);  // every word, in order
  }
}

TEST(PrintText, HiddenValuesAndMergedCellsPrintTheirOwnWay) {
  Workbook wb;
  put(wb, "A1", Value::number(5));
  put(wb, "A2", Value::number(10));
  CfRule::DataBar bar;
  bar.show_value = false;
  wb.sheet_mut(0)->cond_formats.push_back(CondFormat{{range("A1:A2")}, CfRule(bar), 1, false});
  EXPECT_TRUE(texts(draw(wb, "A1:A2")).empty());

  // A merged cell centres in the whole range.
  Workbook m;
  m.sheet_mut(0)->merges.push_back(range("A1:C1"));
  put(m, "A1", Value::text("mid"), styled(m, [](Style& s) { s.align.h = HAlign::Center; }));
  const auto out = shown(draw(m, "A1:C1"));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].x, 50 + (144 - pdf::text_width(render::Font::Helvetica, 11, "mid")) / 2, 1e-3);
}


TEST(PrintText, OnlyWhatCanShowReachesThePage) {
  // A megabyte of text (only damaged files hold one) beside a filled neighbour: the page gets the
  // characters that land inside the cell, no more.
  Workbook wb;
  std::string huge;
  for (int i = 0; i < 1 << 20; ++i) huge += static_cast<char>('a' + i % 26);
  put(wb, "A1", Value::text(huge));
  put(wb, "B1", Value::text("x"));
  put(wb, "A2", Value::text("0123456789abcdefghij"), styled(wb, [](Style& s) { s.align.h = HAlign::Right; }));
  put(wb, "B2", Value::text("x"));
  const auto out = shown(draw(wb, "A1:B2"));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_TRUE(huge.starts_with(out[0].text));
  EXPECT_LT(out[0].text.size(), 20u);
  EXPECT_GE(pdf::text_width(render::Font::Helvetica, 11, out[0].text), 48 - 1.5);
  // Right-aligned text shows its end; the start moves to the first character that shows.
  EXPECT_TRUE(std::string_view("0123456789abcdefghij").ends_with(out[2].text)) << out[2].text;
  EXPECT_NE(out[2].text.front(), '0');
  EXPECT_NEAR(out[2].x + pdf::text_width(render::Font::Helvetica, 11, out[2].text), 50 + 48 - 1.5, 1e-3);
  EXPECT_LE(out[2].x, 50);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
