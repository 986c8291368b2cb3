// Named cell styles (the workbook's and the built-in ones) and Format Cells.
#include <gtest/gtest.h>

#include "engine/cmd/format/builtin_styles.h"
#include "format_fixture.h"

namespace quorvane {
namespace {

using cmd::format::builtin_cell_style;
using format_testing::FormatCommands;

using FormatStyle = FormatCommands;

// Tests the built-in cell styles, the command that applies a named style and the one that merges a
// JSON style patch into cells. The first tests ask builtin_cell_style directly and compare its
// result with expected styles, whose fills come from this helper. The fixture tests run
// home.cellStyle and home.formatCells and read cells back through style_at. Where a command must
// change nothing, the workbook pointer taken beforehand is compared with the one held afterwards,
// so even an equal copy would fail.
Style solid(Color fg) {
  Style st;
  st.fill.set_pattern(PatternType::Solid);
  st.fill.set_fg(fg);
  return st;
}

TEST(BuiltinCellStyle, AccentNamesByTheirForm) {
  struct Case {
    std::string_view name;
    bool found;
    std::uint8_t index;
    std::int16_t tint;
    std::uint8_t font;
  };
  // The theme index is the accent number plus 3, so Accent6 gives 9, and numbers outside 1 to 6
  // are refused. The tint is 1000 minus ten times the percentage, held within 0 to 1000: 20% gives
  // 800, -50% gives 1000 and 150% gives 0. A percentage that is no number, as in "x%", acts like a
  // plain accent. The font colour index is 1 in the rows with a tint of 600 or more and 0 in those
  // with 400 or less. A plus sign or leading zero in the number is accepted.
  constexpr Case cases[] = {
      {"20% - Accent1", true, 4, 800, 1}, {"40% - Accent1", true, 4, 600, 1},  {"60% - Accent6", true, 9, 400, 0},
      {"Accent3", true, 6, 0, 0},         {"x% - Accent2", true, 5, 0, 0},     {"-50% - Accent1", true, 4, 1000, 1},
      {"150% - Accent1", true, 4, 0, 0},  {"+20% - Accent+2", true, 5, 800, 1}, {"Accent01", true, 4, 0, 0},
      {"Accent7", false, 0, 0, 0},        {"Accent0", false, 0, 0, 0},         {"Accent", false, 0, 0, 0},
      {"accent1", false, 0, 0, 0},        {"20% - Accent-1", false, 0, 0, 0},  {"Accent256", false, 0, 0, 0},
      {"20% Accent1", false, 0, 0, 0},    {"99999% - Accent1", true, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto st = builtin_cell_style(c.name, Theme{});
    ASSERT_EQ(st.has_value(), c.found);
    // An unknown name gives an empty optional, which must not be dereferenced below.
    if (!c.found) continue;
    // The expected style is built whole, so a stray border, size or number format in the result
    // fails too.
    Style want = solid(Color::theme(c.index, c.tint));
    want.font.color = Color::theme(c.font, 0);
    EXPECT_EQ(*st, want);
  }
}

TEST(BuiltinCellStyle, TableRows) {
  Theme theme;
  // Title takes its font name from the theme's major font, so the test sets one and expects it
  // back.
  theme.major_font = "Cambria";
  auto title = builtin_cell_style("Title", theme);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->font.name, "Cambria");
  EXPECT_EQ(title->font.size, 18.0f);
  EXPECT_EQ(title->font.color, Color::theme(3, 0));

  auto good = builtin_cell_style("Good", theme);
  Style want = solid(Color::rgb(0xC6EFCE));
  want.font.color = Color::rgb(0x006100);
  EXPECT_EQ(*good, want);

  auto h2 = builtin_cell_style("Heading 2", theme);
  EXPECT_EQ(h2->borders.bottom, (BorderLine{BorderStyle::Thick, Color::theme(4, 500)}));
  EXPECT_EQ(h2->font.size, 13.0f);
  EXPECT_TRUE(h2->font.bold);
  auto total = builtin_cell_style("Total", theme);
  EXPECT_EQ(total->borders.top, (BorderLine{BorderStyle::Thin, Color::theme(4, 0)}));
  EXPECT_EQ(total->borders.bottom, (BorderLine{BorderStyle::Double, Color::theme(4, 0)}));
  auto check = builtin_cell_style("Check Cell", theme);
  EXPECT_EQ(check->borders.left, (BorderLine{BorderStyle::Double, Color::rgb(0x3F3F3F)}));
  // The left side has a double line, yet the diagonal must still equal a default line.
  EXPECT_EQ(check->borders.diag_up, BorderLine{});
  EXPECT_EQ(builtin_cell_style("Comma [0]", theme)->num_fmt.text(), R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))");
  // Normal is exactly a default Style, which is why applying it clears a cell's formatting.
  EXPECT_EQ(*builtin_cell_style("Normal", theme), Style());
  // Built-in names match by exact letter case, unlike the workbook's own styles tested further
  // down.
  EXPECT_FALSE(builtin_cell_style("good", theme));
}

TEST_F(FormatStyle, NamedStylesKeepOrReplaceTheNumberFormat) {
  // The starting style sets a fill, bold, a number format and a border, so each test cell shows
  // which of them a named style keeps.
  Style st = solid(Color::rgb(0x123456));
  st.font.bold = true;
  st.num_fmt = NumFmt("0.00%");
  st.borders.left = BorderLine{BorderStyle::Thin, Color()};
  const StyleId id = add_style(st);
  put("A1", Value::number(1), id);
  put("B1", Value::number(1), id);
  put("C1", Value::number(1), id);

  EXPECT_EQ(run("home.cellStyle", R"({"range":"A1"})"), "null");  // Normal
  // A call without a name applies Normal: fill, bold and border go, but the cell's own "0.00%"
  // stays.
  Style normal;
  normal.num_fmt = NumFmt("0.00%");
  EXPECT_EQ(style_at("A1"), normal);

  EXPECT_EQ(run("home.cellStyle", R"({"range":"B1","name":"Good"})"), "null");
  // Good brings no number format, so the cell keeps its own while the font and borders are
  // replaced.
  EXPECT_EQ(style_at("B1").num_fmt.text(), "0.00%");
  EXPECT_EQ(style_at("B1").font.color, Color::rgb(0x006100));
  EXPECT_FALSE(style_at("B1").font.bold);
  EXPECT_EQ(style_at("B1").borders.left, BorderLine{});

  EXPECT_EQ(run("home.cellStyle", R"({"range":"C1","name":"Percent"})"), "null");
  // Percent is the reverse case: it changes the number format and leaves all else, so the
  // expectation is a copy of the old style with one field changed.
  Style percent = st;
  percent.num_fmt = NumFmt("0%");
  EXPECT_EQ(style_at("C1"), percent);

  // Both names below are refused, one for its letter case and one for an accent number out of
  // range.
  const auto before = doc().wb;
  EXPECT_EQ(run("home.cellStyle", R"({"name":"percent"})"), "error: invalid parameters for `home.cellStyle`: unknown cell style `percent`");
  EXPECT_EQ(run("home.cellStyle", R"({"name":"Accent7"})"), "error: invalid parameters for `home.cellStyle`: unknown cell style `Accent7`");
  EXPECT_EQ(doc().wb, before);
}

TEST_F(FormatStyle, WorkbookStylesComeFirstWhateverTheLetterCase) {
  Style mine = solid(Color::rgb(0x0000FF));
  mine.num_fmt = NumFmt("0.000");
  // Both workbook styles share names with built-in ones but differ in fill and number format, so
  // the result tells which was used.
  on_book([&](Workbook& w) {
    w.cell_styles.emplace_back("Good", mine);
    w.cell_styles.emplace_back("Percent", mine);
  });
  EXPECT_EQ(run("home.cellStyle", R"({"range":"A1","name":"good"})"), "null");
  // The workbook's Good also brings its number format, where the built-in Good would have left the
  // cell's own.
  EXPECT_EQ(style_at("A1"), mine);
  // The name, not the style's origin, makes a style number-format-only.
  Style bold;
  bold.font.bold = true;
  put("B1", Value::number(1), add_style(bold));
  EXPECT_EQ(run("home.cellStyle", R"({"range":"B1","name":"Percent"})"), "null");
  // Spelled exactly "Percent", the style gives the cell just its number format, so bold survives
  // and the blue fill does not arrive.
  EXPECT_TRUE(style_at("B1").font.bold);
  EXPECT_EQ(style_at("B1").num_fmt.text(), "0.000");
  // In lower case the name still finds the workbook style but no longer counts as
  // number-format-only, so the whole style is applied.
  EXPECT_EQ(run("home.cellStyle", R"({"range":"C1","name":"percent"})"), "null");
  EXPECT_EQ(style_at("C1"), mine);
}

TEST_F(FormatStyle, FormatCellsMergesThePatchIntoEachTargetStyle) {
  Style arial;
  arial.font.name = "Arial";
  arial.font.size = 9;
  // B1 differs from the active cell in font name and size. If the active cell's merged style were
  // copied to the whole range, B1 would lose Arial and end up with size 14.
  put("B1", Value::text("b"), add_style(arial));
  ASSERT_EQ(run("home.formatCells", R"({"range":"A1","style":{"font":{"size":14}}})"), "null");
  ASSERT_EQ(run("home.formatCells", R"({"range":"A1:B1","style":{"font":{"bold":true}}})"), "null");
  EXPECT_TRUE(style_at("A1").font.bold);
  EXPECT_EQ(style_at("A1").font.size, 14.0f);
  EXPECT_TRUE(style_at("B1").font.bold);
  EXPECT_EQ(style_at("B1").font.name, "Arial");
  EXPECT_EQ(style_at("B1").font.size, 9.0f);

  ASSERT_EQ(run("home.formatCells", R"({"range":"C1","style":{"num_fmt":"0.0"}})"), "null");
  EXPECT_EQ(style_at("C1").num_fmt.text(), "0.0");
  // The patch accepts the number format under either spelling of the key, `num_fmt` or `numFmt`.
  ASSERT_EQ(run("home.formatCells", R"({"range":"C1","style":{"numFmt":"0.000"}})"), "null");
  EXPECT_EQ(style_at("C1").num_fmt.text(), "0.000");
  // Enum fields are given by name, and a colour is an object whose `Rgb` is a plain integer: 255
  // is 0x0000FF.
  ASSERT_EQ(run("home.formatCells", R"({"range":"D1","style":{"fill":{"pattern":"Solid","fg":{"Rgb":255}},"align":{"h":"Right"}}})"), "null");
  EXPECT_EQ(style_at("D1").fill.fg(), Color::rgb(255));
  EXPECT_EQ(style_at("D1").align.h, HAlign::Right);
}

TEST_F(FormatStyle, FormatCellsRefusesAPatchTheActiveStyleCannotTake) {
  const auto before = doc().wb;
  // In turn: a number given as text, an unknown enum name, null where an object belongs, and a
  // patch that is no object at all.
  for (std::string_view patch : {R"({"font":{"size":"14"}})", R"({"align":{"h":"Sideways"}})", R"({"font":null})", "5"}) {
    SCOPED_TRACE(patch);
    const std::string got = run("home.formatCells", R"({"range":"A1","style":)" + std::string(patch) + "}");
    EXPECT_TRUE(got.starts_with("error: invalid parameters for `home.formatCells`: ")) << got;
    // Some reason must follow the prefix, but its wording is left open.
    EXPECT_GT(got.size(), std::string_view("error: invalid parameters for `home.formatCells`: ").size());
  }
  EXPECT_EQ(doc().wb, before);
}

TEST_F(FormatStyle, FormatCellsWithoutAStyleAsksForTheDialogAndChangesNothing) {
  const auto before = doc().wb;
  EXPECT_EQ(run("home.formatCells", "{}"), "null");
  EXPECT_EQ(run("home.formatCells", R"({"range":"A1"})"), "null");
  EXPECT_EQ(doc().wb, before);
  EXPECT_TRUE(doc().undo.empty());
  // Each of the two calls queues its own dialog request.
  ASSERT_EQ(s.requests.size(), 2u);
  // The request holds one of several kinds; get_if gives null for another kind, so the pointer is
  // asserted before use.
  const auto* dialog = std::get_if<UiRequest::Dialog>(&s.requests[0].v);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->name, "formatCells");
  EXPECT_EQ(dialog->params.dump(), "{}");
}

}  // namespace
}  // namespace quorvane
