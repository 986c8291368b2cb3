// Displayed text, range text, statistics, the format cache, row heights and text widths.
#include "engine/display/display.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/display/row_height.h"
#include "engine/display/text_measure.h"

namespace quorvane {
namespace {

// Casts const away from the shared sheet so a test can fill it in place, without going through an
// edit. No copy is made, so whoever else holds the same sheet pointer sees the write too.
Sheet& first(Workbook& wb) { return *std::const_pointer_cast<Sheet>(wb.sheets[0]); }

// The id comes from this workbook's own style table, so use it with the same workbook. Whatever is
// not passed in stays as a default Style has it.
StyleId style_with(Workbook& wb, float size, bool wrap = false, std::string_view fmt = "General") {
  Style st;
  st.font.size = size;
  st.align.wrap = wrap;
  st.num_fmt = NumFmt(fmt);
  return wb.styles.intern(st);
}

TEST(ValueText, GeneralShowsUpToTwentyOneCharacters) {
  Workbook wb;
  first(wb).set_value(0, 0, Value::number(123456789.123456));
  EXPECT_EQ(display::value_text(wb, wb.sheet(0), 0, 0), "123456789.123456");
  // A spilled number takes the row entry's number format.
  first(wb).spilled_values[CellRef{1, 0}] = Value::number(0.5);
  first(wb).rows[1].style = style_with(wb, 11, false, "0.00");
  EXPECT_EQ(display::value_text(wb, wb.sheet(0), 1, 0), "0.50");
}

// Appending gives the text value_text gives, whatever the value and format, after what is there.
TEST(ValueText, AppendingMatchesTheText) {
  Workbook wb;
  const Value values[] = {Value::number(123456789.123456), Value::number(-0.000012345), Value::number(1e21),
                          Value::number(0),  Value::number(45000.75),  Value::number(std::nan("")),
                          Value::text("a,b"), Value::text(""),           Value::boolean(true),
                          Value::error(CellError::Div0), Value()};
  // The four-part code gives text a section of its own that puts it in brackets, so "a,b" takes
  // another path there than the numbers do. The code "0*-" carries a fill character.
  const char* formats[] = {"General", "0.00", "@", "0;-0;0;\"[\"@\"]\"", "yyyy-mm-dd", "0*-", "#,##0.0 \"kg\""};
  for (const char* code : formats) {
    const NumberFormat fmt = display::parsed(code);
    for (const Value& v : values) {
      SCOPED_TRACE(std::string(code) + " " + v.display());
      std::string out = "x|";
      display::append_value_text(out, wb, v, fmt);
      EXPECT_EQ(out, "x|" + display::value_text(wb, v, fmt));
    }
  }
}

TEST(ValueText, ShowFormulasUnlessHidden) {
  Workbook wb;
  Sheet& s = first(wb);
  s.view.show_formulas = true;
  s.set_cell(0, 0, Cell::with_formula(Formula("=1+2")));
  EXPECT_EQ(display::cell_text(wb, s, 0, 0), "=1+2");
  Style hidden;
  hidden.protection.hidden = true;
  s.cells.get_mut(0, 0)->style = wb.styles.intern(hidden);
  EXPECT_FALSE(display::formula_hidden(wb, s, 0, 0));
  // The hidden flag on the style does nothing until the sheet is protected. From here the same
  // cell gives empty text, even though the view still asks for formulas.
  s.protection = SheetProtection{};
  EXPECT_TRUE(display::formula_hidden(wb, s, 0, 0));
  EXPECT_EQ(display::cell_text(wb, s, 0, 0), "");
}

TEST(RangeText, QuotesTabsAndSkipsHiddenRows) {
  Workbook wb;
  Sheet& s = first(wb);
  s.set_value(0, 0, Value::number(1));
  s.set_value(0, 1, Value::text("a\tb"));
  s.set_value(1, 1, Value::text("say \"hi\""));
  // Tabs part the cells and a newline ends each row, so a cell holding a tab or a quote is quoted,
  // with its inner quotes doubled. A2 is empty and leaves just the tab before B2.
  EXPECT_EQ(display::range_text(wb, 0, RangeRef(0, 0, 1, 1)), "1\t\"a\tb\"\n\t\"say \"\"hi\"\"\"\n");
  s.rows[0].hidden = true;
  // The hidden row goes out whole, newline included, so no blank line stands in for it.
  EXPECT_EQ(display::range_text(wb, 0, RangeRef(0, 0, 1, 1)), "\t\"say \"\"hi\"\"\"\n");
  // The workbook has no sheet at index 3; the answer is empty text, not a failure.
  EXPECT_EQ(display::range_text(wb, 3, RangeRef(0, 0, 1, 1)), "");
}

TEST(RangeText, LargeRangesAreCut) {
  EXPECT_EQ(display::clipboard_range(*RangeRef::parse("A:C")), *RangeRef::parse("A1:C2000"));
  // ALL is column 1000 (1*676 + 12*26 + 12), so the width is cut to 1000 columns while the 200
  // rows stay.
  EXPECT_EQ(display::clipboard_range(*RangeRef::parse("A1:XFD200")), *RangeRef::parse("A1:ALL200"));
  EXPECT_EQ(display::clipboard_range(*RangeRef::parse("A1:B2")), *RangeRef::parse("A1:B2"));
}

TEST(Stats, CountsEachPositionOnce) {
  Workbook wb;
  Sheet& s = first(wb);
  s.set_value(0, 0, Value::number(1));
  s.set_value(1, 0, Value::number(2));
  s.set_value(2, 0, Value::number(3));
  // A2 lies in both ranges. Counted twice it would give a count of 4 and a sum of 8, not 3 and 6.
  const RangeRef overlapping[] = {*RangeRef::parse("A1:A2"), *RangeRef::parse("A2:A3")};
  display::Stats st = display::stats(s, overlapping);
  EXPECT_EQ(st.count, 3u);
  EXPECT_EQ(st.sum, 6);
  EXPECT_EQ(st.to_json().dump(), R"({"average":2.0,"count":3,"max":3.0,"min":1.0,"numeric":3,"sum":6.0})");

  s.set_value(1, 0, Value::text("x"));
  s.set_value(2, 0, Value::boolean(true));
  s.set_value(3, 0, Value::error(CellError::NA));
  s.set_value(4, 0, Value::number(100));
  s.rows[4].hidden = true;
  const RangeRef column[] = {*RangeRef::parse("A1:A5")};
  st = display::stats(s, column);
  // The number, the text, the boolean and the error count; the 100 in the hidden row does not.
  EXPECT_EQ(st.count, 4u);
  // TRUE is not taken as a number, so the 1 in A1 alone makes the minimum and the average.
  EXPECT_EQ(st.numeric, 1u);
  EXPECT_EQ(st.min, 1);
  EXPECT_EQ(st.average, 1.0);

  const RangeRef empty[] = {*RangeRef::parse("D1:D4")};
  // With no numbers there is nothing to divide by, so the average is null, while the other figures
  // stay at zero.
  EXPECT_EQ(display::stats(s, empty).to_json().dump(),
            R"({"average":null,"count":0,"max":0.0,"min":0.0,"numeric":0,"sum":0.0})");
}

TEST(FormatCache, EmptiesPastItsBound) {
  // Fill until the cache empties, so the count starts from a known state.
  int n = 0;
  std::size_t before = display::format_cache_size();
  // Each pass asks for a code not seen before, which adds an entry, so a size that drops means the
  // cache has just been emptied.
  for (;; ++n) {
    (void)display::parsed("0.0\"a" + std::to_string(n) + "\"");
    const std::size_t now = display::format_cache_size();
    if (now < before) break;
    before = now;
  }
  // The code that set off the emptying is stored afterwards, so one entry is left.
  EXPECT_EQ(display::format_cache_size(), 1u);
  for (int i = 0; i < 4096; ++i) (void)display::parsed("0.0\"b" + std::to_string(i) + "\"");
  // The one entry left over plus 4096 new codes makes 4097, the most the cache holds; the next new
  // code empties it again.
  EXPECT_EQ(display::format_cache_size(), 4097u);
  (void)display::parsed("0.0\"c\"");
  EXPECT_EQ(display::format_cache_size(), 1u);
}

TEST(TextMeasure, PixelWidthsOfThePrintedFace) {
  using render::Font;
  // Widths are thousandths of the font size, and a point is 4/3 pixel. "Hello" sums to 2278, which
  // at 10 points is 22.78 points; five Courier letters at 12 points are 5 * 0.6 * 12 = 36 points,
  // or 48 pixels.
  struct Case {
    const char* text;
    Font face;
    float points;
    float pixels;
  } cases[] = {
      {"Hello", Font::Helvetica, 10, 22.78f * 4 / 3},       // 722 + 556 + 222 + 222 + 556 thousandths
      {"Hello", Font::HelveticaBold, 10, 24.45f * 4 / 3},   // bold has widths of its own
      {"abcde", Font::Courier, 12, 48},                      // every character 600
      {"\xC3\xA9", Font::Helvetica, 12, 6.672f * 4 / 3},    // é measures as e
      {"", Font::TimesRoman, 11, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(text_width_px(c.text, c.face, c.points), c.pixels, 1e-3) << c.text;
  // Font alone means the printed face in this test, so the cell font needs its qualified name.
  quorvane::Font f;
  EXPECT_EQ(printed_face(f), Font::Helvetica);  // Calibri
  f.name = "Courier New";
  EXPECT_EQ(printed_face(f), Font::Courier);
  f.name = "Times New Roman";
  f.bold = f.italic = true;
  EXPECT_EQ(printed_face(f), Font::TimesBoldItalic);
  // Sizes are held between 1 and 409 points, and a size that is not a number falls back to 11.
  EXPECT_EQ(printed_size(0.5f), 1.0);
  EXPECT_EQ(printed_size(500.0f), 409.0);
  EXPECT_EQ(printed_size(std::nanf("")), 11.0);
}

class RowHeight : public testing::Test {
 protected:
  // Gives -1 both when the row has no entry and when its entry has no size, so a test can tell an
  // unset height from a real one.
  float height(std::uint32_t row) {
    auto it = wb.sheet(0).rows.find(row);
    return it == wb.sheet(0).rows.end() || !it->second.size ? -1.0f : *it->second.size;
  }
  Workbook wb;
};

TEST_F(RowHeight, LargeFontsLineBreaksAndTheCap) {
  first(wb).set_cell(0, 0, Cell(Value::text("x"), style_with(wb, 16)));
  auto_row_height(wb, 0, 0);
  // The default height of 20 pixels grows with the font: 20 * 16 / 11 is about 29.09.
  EXPECT_NEAR(height(0), 20.0 * 16 / 11, 1e-4);
  // Back in the default style the text fits the default height, so the refit drops the row's entry
  // instead of storing 20.
  first(wb).set_style(0, 0, 0);
  auto_row_height(wb, 0, 0);
  EXPECT_FALSE(wb.sheet(0).rows.contains(0));

  first(wb).set_value(1, 0, Value::text("a\nb"));
  first(wb).set_value(2, 0, Value::text("a\nb\nc\n"));
  first(wb).set_value(3, 0, Value::text(std::string(2000, '\n')));
  first(wb).set_cell(4, 0, Cell(Value(), style_with(wb, 20)));
  for (std::uint32_t r = 1; r <= 4; ++r) auto_row_height(wb, 0, r);
  // A line takes 11 * 96 / 72 * 1.22, about 17.89 pixels, and 5 are added once: two lines give
  // 40.79, rounded up to 41.
  EXPECT_EQ(height(1), 41.0f);
  // The closing line break adds no fourth line: three lines give 58.68, rounded up to 59, where
  // four would give 77.
  EXPECT_EQ(height(2), 59.0f);
  // Two thousand breaks would ask for over 35,000 pixels; the height stops at 546.
  EXPECT_EQ(height(3), 546.0f);
  // The cell is empty, yet its 20-point font still raises the row.
  EXPECT_NEAR(height(4), 20.0 * 20 / 11, 1e-4);

  // A height set by hand is kept, though the two lines of text would need 41 pixels.
  first(wb).rows[1].custom = true;
  first(wb).rows[1].size = 15.0f;
  auto_row_height(wb, 0, 1);
  EXPECT_EQ(height(1), 15.0f);
}

TEST_F(RowHeight, WrappedTextFillsTheLinesThePagePrints) {
  // Lines as the page breaks the text, in the face it prints with, in the room a 64-pixel column
  // leaves: 60 pixels (45 points) less 9 pixels an indent level.
  const std::string text = "Wrapped text fills the lines of its column in the face it prints with";
  struct Case {
    const char* font;
    std::uint8_t indent;
  } cases[] = {{"Calibri", 0}, {"Courier New", 0}, {"Times New Roman", 0}, {"Courier New", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    const StyleId id = wb.styles.derive(0, [&](Style& s) {
      s.font.name = c.font;
      s.align.wrap = true;
      s.align.indent = c.indent;
    });
    first(wb).set_cell(0, 0, Cell(Value::text(text), id));
    auto_row_height(wb, 0, 0);
    // The factor 0.75 turns pixels into points: 60 pixels give 45 points, and two indent levels
    // leave 42 pixels, or 31.5 points.
    const std::size_t lines =
        wrapped_line_count(text, printed_face(wb.styles.get(id).font), 11, 0.75 * (60 - 9.0 * c.indent));
    // Makes sure the text really wraps, so the height check below covers several lines.
    EXPECT_GT(lines, 2u);
    EXPECT_EQ(height(0), static_cast<float>(std::ceil(11 * 96.0 / 72 * 1.22 * double(lines) + 5)));
  }
  // Courier's wider letters take more lines than the same text in the default face.
  const auto count = [&](const char* font) {
    quorvane::Font f;
    f.name = font;
    return wrapped_line_count(text, printed_face(f), 11, 45);
  };
  EXPECT_GT(count("Courier New"), count("Calibri"));
}

}  // namespace
}  // namespace quorvane
