// The Chart Design tab: which chart a command changes, chart elements and trendlines, quick
// layouts, palettes, the data block and series, the chart type, moving a chart and one series'
// colour.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/color_json.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace QV_UNITY_ID {

// Builds a chart with known values: it sits in B2 with offsets 3 and 5 and size 300 by 200, so a
// test can tell when a command disturbs them. The series are alike and have no name, categories or
// colour.
Chart chart_with(std::uint32_t id, std::size_t series, ChartKind kind = ChartKind::ColumnClustered) {
  Chart c;
  c.id = id;
  c.kind = kind;
  c.anchor = Anchor{CellRef{1, 1}, 3, 5, 300, 200, AnchorMode::MoveAndSize};
  for (std::size_t i = 0; i < series; ++i) c.series.emplace_back().values = "Sheet1!$B$2:$B$4";
  return c;
}

// Each test starts from the same three charts. The commands act on the active sheet, which is
// Sheet1 until a test changes it, and the helpers read back the state they leave.
class ChartDesign : public SheetBook {
 protected:
  // Sheet1 holds charts 2 (three series) and 3 (two series); Sheet2 holds chart 9.
  void SetUp() override {
    // Goes first, so that the base class has its book ready before the sheets and charts are set.
    SheetBook::SetUp();
    sheets({"Sheet1", "Sheet2"});
    change([](Workbook& book) {
      book.sheet_mut(0)->charts = {chart_with(2, 3), chart_with(3, 2)};
      book.sheet_mut(1)->charts = {chart_with(9, 1)};
    });
  }
  // The default index is the last chart of Sheet1, the one a command takes when its parameters
  // name none.
  const Chart& chart(std::size_t index = 1, std::size_t sheet = 0) { return wb().sheet(sheet).charts.at(index); }
  // Overwrites the last chart of Sheet1, id included. Pass a chart with id 3, or the answers the
  // tests expect no longer match.
  void set_chart(Chart c) {
    change([&](Workbook& book) { book.sheet_mut(0)->charts.back() = c; });
  }
  // One entry per series, closed by a semicolon, with `auto` for a series without a colour of its
  // own: `auto;{"Rgb":65280};` is an automatic series and a green one.
  std::string colours() {
    std::string out;
    for (const Series& s : chart().series) out += (s.color ? to_json(*s.color).dump() : "auto") + ";";
    return out;
  }
  // Lists the trendlines of each series as kind, forward and backward, each closed by a comma and
  // each series by a semicolon. The lengths are cut to whole numbers, so a backward of 1.5 prints
  // as 1.
  std::string trendlines() {
    std::string out;
    for (const Series& s : chart().series) {
      for (const Trendline& t : s.trendlines)
        out += t.kind.label() + " " + std::to_string(static_cast<int>(t.forward)) + "/" +
               std::to_string(static_cast<int>(t.backward)) + (t.display_equation ? " eq" : "") + ",";
      out += ";";
    }
    return out;
  }
};

TEST_F(ChartDesign, TheChartNamedByIdElseTheSheetsLast) {
  // No chart is named, so the last one, 3, is changed, and the answer tells which it was.
  EXPECT_EQ(outcome("chart.addElement", R"({"element":"dataLabels"})"), R"({"chart":3})");
  EXPECT_TRUE(chart(1).data_labels);
  EXPECT_FALSE(chart(0).data_labels);
  EXPECT_EQ(outcome("chart.addElement", R"({"chart":2,"element":"dataLabels"})"), R"({"chart":2})");
  EXPECT_TRUE(chart(0).data_labels);
  EXPECT_EQ(doc().undo.back().label, "Add Chart Element");

  // Another sheet's chart is not on this sheet; the type change reports the fault of the chart
  // settings it runs. Both name the chart.
  const std::string none = "error: invalid parameters for `chart`: no chart on this sheet";
  for (const char* id : {"chart.addElement", "chart.quickLayout", "chart.changeColors", "chart.move", "chart.formatSelection"})
    EXPECT_EQ(outcome(id, R"({"chart":9})"), none) << id;
  EXPECT_EQ(outcome("chart.changeType", R"({"chart":9,"type":"line"})"),
            "error: invalid parameters for `chart`: no such chart");
  // Chart 9 was refused while Sheet1 was active and is found once its own sheet is.
  ASSERT_TRUE(run("sheet.activate", R"({"sheet":1})"));
  EXPECT_EQ(outcome("chart.quickLayout", R"({"chart":9})"), R"({"chart":9})");
  // With no chart left on the sheet there is no last one to fall back on, and the refusal is the
  // same as for an unknown id.
  change([](Workbook& book) { book.sheet_mut(1)->charts.clear(); });
  EXPECT_EQ(outcome("chart.quickLayout"), none);
}

TEST_F(ChartDesign, ElementsSwitchOnAndOff) {
  // `read` is a plain function pointer, so the lambdas put into it must not capture. `answer` has
  // a default that is replaced where the command also tells of a fallback.
  struct Case {
    const char* params;
    std::string (*read)(const Chart&);
    const char* expected;
    const char* answer = R"({"chart":3})";
  };
  // Tells a missing title from an empty one. Switching the title off leaves an empty text, `''`,
  // not `none`; switching it on again then gives the default text.
  const auto title = [](const Chart& c) { return c.title ? "'" + *c.title + "'" : std::string("none"); };
  const auto legend = [](const Chart& c) { return std::to_string(static_cast<int>(c.legend)); };
  const auto axes = [](const Chart& c) { return c.x_title.value_or("none") + "|" + c.y_title.value_or("none"); };
  const auto smooth = [](const Chart& c) {
    std::string out;
    for (const Series& s : c.series) out += s.smooth ? 's' : '-';
    return out;
  };
  // The table keeps pointers into these strings, so they must be declared before it and stay
  // unchanged while it is in use.
  const std::string bottom = std::to_string(static_cast<int>(LegendPos::Bottom));
  const std::string left = std::to_string(static_cast<int>(LegendPos::Left));
  const std::string none = std::to_string(static_cast<int>(LegendPos::None));
  // Run in order on the same chart.
  const Case cases[] = {
      {R"({"on":false})", title, "''"},
      {"{}", title, "'Chart Title'"},
      {R"({"element":"legend","position":"left"})", legend, left.c_str()},
      {R"({"element":"legend","position":"Top"})", legend, bottom.c_str(),
       R"x({"chart":3} told ["unknown position `Top`: used bottom (bottom, top, left, right)"])x"},
      {R"({"element":"legend","position":"left"})", legend, left.c_str()},
      {R"({"element":"legend","position":"bottom"})", legend, bottom.c_str()},
      {R"({"element":"legend","on":false})", legend, none.c_str()},
      {R"({"element":"legend"})", legend, bottom.c_str()},
      {R"({"element":"gridlines","on":false})", [](const Chart& c) { return std::string(c.gridlines ? "on" : "off"); }, "off"},
      {R"({"element":"axisTitles"})", axes, "Axis Title|Axis Title"},
      {R"({"element":"axisTitles","on":false})", axes, "none|none"},
      {R"({"element":"smooth"})", smooth, "ss"},
      {R"({"element":"smooth","on":false})", smooth, "--"},
  };
  // A case starts from what the one before it left. The legend is set to the left before each case
  // expecting the bottom by position, so these really change something, and a legend switched on
  // after being off returns to the bottom. An element that is not named means the title.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(outcome("chart.addElement", c.params), c.answer);
    EXPECT_EQ(c.read(chart()), c.expected);
  }
  // Axis titles switched on keep the texts they have, an empty one too.
  Chart c = chart();
  c.x_title = "";
  c.y_title = "Sales";
  set_chart(c);
  ASSERT_TRUE(run("chart.addElement", R"({"element":"axisTitles"})"));
  EXPECT_EQ(axes(chart()), "|Sales");
  // An unknown element is refused, whereas an unknown legend position just falls back and is told.
  EXPECT_EQ(outcome("chart.addElement", R"({"element":"Title"})"),
            "error: invalid parameters for `chart.addElement`: unknown element `Title`");
}

TEST_F(ChartDesign, TrendlinesAreClampedAndNeedTwoDimensionalSeries) {
  struct Case {
    const char* params;
    const char* expected;  // per series, or the error
  };
  // An order is held between 2 and 6, so 9 becomes 6 and 1 becomes 2, and a period of 300 becomes
  // 255. A linear forecast looks 2 ahead unless told otherwise, and a negative backward becomes 0.
  // Without `series` each series gets the line.
  const Case cases[] = {
      {R"({"element":"trendline"})", "Linear 0/0,;Linear 0/0,;"},
      {R"({"element":"trendline","series":1,"type":"polynomial","order":9})", ";Polynomial(6) 0/0,;"},
      {R"({"element":"trendline","series":0,"type":"polynomial","order":1})", "Polynomial(2) 0/0,;;"},
      {R"({"element":"trendline","type":"movingAverage","period":300})", "MovingAverage(255) 0/0,;MovingAverage(255) 0/0,;"},
      {R"({"element":"trendline","type":"linearForecast","backward":-3,"displayEquation":true})",
       "Linear 2/0 eq,;Linear 2/0 eq,;"},
      {R"({"element":"trendline","series":0,"type":"linearForecast","forward":5,"backward":1.5})", "Linear 5/1,;;"},
      {R"({"element":"trendline","type":"cubic"})", "invalid parameters for `chart.addElement`: unknown trendline type `cubic`"},
      {R"({"element":"trendline","series":2})", "invalid parameters for `chart.addElement`: no such series"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    // Trendlines add up, so each case needs a chart that has none.
    set_chart(chart_with(3, 2));
    const std::string got = outcome("chart.addElement", c.params);
    // The table has one column for both outcomes. When a case expects an error but the command
    // succeeds, its message is compared with the trendline text and the test still fails.
    if (got.starts_with("error: ")) {
      EXPECT_EQ(got, "error: " + std::string(c.expected));
      EXPECT_EQ(trendlines(), ";;");
    } else {
      EXPECT_EQ(trendlines(), c.expected);
    }
  }
  // Again adds another; off removes them from the series named.
  ASSERT_TRUE(run("chart.addElement", R"({"element":"trendline"})"));
  ASSERT_TRUE(run("chart.addElement", R"({"element":"trendline"})"));
  EXPECT_EQ(trendlines(), "Linear 0/0,Linear 0/0,;Linear 0/0,Linear 0/0,;");
  // Removes both lines of series 0 at once and leaves those of series 1.
  ASSERT_TRUE(run("chart.addElement", R"({"element":"trendline","series":0,"on":false})"));
  EXPECT_EQ(trendlines(), ";Linear 0/0,Linear 0/0,;");

  // A pie takes none; in a combination only the series of a two-dimensional kind take one.
  set_chart(chart_with(3, 2, ChartKind::Pie));
  EXPECT_EQ(outcome("chart.addElement", R"({"element":"trendline"})"),
            "error: invalid parameters for `chart.addElement`: trendlines need a 2-D column, bar, line, area, scatter or "
            "bubble series");
  // The first series is a pie of its own and is skipped without a refusal; the second has no kind
  // of its own and gets the line.
  Chart combo = chart_with(3, 2, ChartKind::Combo);
  combo.series[0].kind = ChartKind::Pie;
  set_chart(combo);
  ASSERT_TRUE(run("chart.addElement", R"({"element":"trendline"})"));
  EXPECT_EQ(trendlines(), ";Linear 0/0,;");
}

TEST_F(ChartDesign, QuickLayoutsLeaveTheTitle) {
  struct Case {
    const char* params;
    LegendPos legend;
    bool labels, gridlines;
    const char* axes;
  };
  // Layouts 5 and 6 switch the axis titles on: the X title already there is kept, and the missing
  // Y title gets the default text. The others clear both. The numbers 0 and 7 are not refused and
  // give the same result as each other.
  const Case cases[] = {
      {R"({"layout":2})", LegendPos::Top, true, false, "none|none"},
      {R"({"layout":0})", LegendPos::Right, false, true, "none|none"},
      {R"({"layout":4})", LegendPos::Bottom, true, false, "none|none"},
      {R"({"layout":7})", LegendPos::Right, false, true, "none|none"},
      {R"({"layout":5})", LegendPos::None, false, true, "X|Axis Title"},
      {R"({"layout":6})", LegendPos::Right, false, true, "X|Axis Title"},
      {R"({"layout":3})", LegendPos::Bottom, false, true, "none|none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    // Starts from the chart the last case left, so a layout must also switch things off: layout 0
    // has to clear the data labels that layout 2 set. The titles are put back each time.
    Chart before = chart();
    before.title = "Kept";
    before.x_title = "X";
    before.y_title.reset();
    set_chart(before);
    ASSERT_EQ(outcome("chart.quickLayout", c.params), R"({"chart":3})");
    EXPECT_EQ(chart().legend, c.legend);
    EXPECT_EQ(chart().data_labels, c.labels);
    EXPECT_EQ(chart().gridlines, c.gridlines);
    EXPECT_EQ(chart().x_title.value_or("none") + "|" + chart().y_title.value_or("none"), c.axes);
    EXPECT_EQ(chart().title, "Kept");
  }
}

TEST_F(ChartDesign, PalettesAndColourLists) {
  struct Case {
    std::size_t series;
    const char* params;
    const char* expected;
    const char* answer = R"({"chart":3})";
  };
  // Monochrome starts at -400 and adds 200 per series up to 800, so the eighth series repeats the
  // seventh. An accent number n stands for theme colour n + 3 and is held between 1 and 6: accent3
  // gives 6, accent9 gives 9, accent0 gives 4. With a list of colours the palette is not used,
  // entries that are no colour are skipped, and the two left over repeat, so the third series is
  // red again.
  const Case cases[] = {
      {8, R"({"palette":"monochrome"})",
       R"({"Theme":[4,-400]};{"Theme":[4,-200]};{"Theme":[4,0]};{"Theme":[4,200]};{"Theme":[4,400]};{"Theme":[4,600]};)"
       R"({"Theme":[4,800]};{"Theme":[4,800]};)"},
      {3, R"({"palette":"accent3"})", R"({"Theme":[6,-500]};{"Theme":[6,-250]};{"Theme":[6,0]};)"},
      {1, R"({"palette":"accent9"})", R"({"Theme":[9,-500]};)"},
      {1, R"({"palette":"accent"})", R"({"Theme":[4,-500]};)"},
      {1, R"({"palette":"accent0"})", R"({"Theme":[4,-500]};)"},
      // A palette the chart does not know gives the automatic colours.
      {1, R"({"palette":"accent256"})", "auto;",
       R"x({"chart":3} told ["unknown palette `accent256`: used colorful (colorful, monochrome, accent1, accent2, )x"
       R"x(accent3, accent4, accent5, accent6)"])x"},
      {3, R"({"colors":["#FF0000","nope",7,"00FF00"],"palette":"accent2"})",
       R"({"Rgb":16711680};{"Rgb":65280};{"Rgb":16711680};)"},
      {2, R"({"colors":[]})", "auto;auto;"},
      {2, R"({"palette":"colorful"})", "auto;auto;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Chart before = chart_with(3, c.series);
    // Gives each series a colour beforehand, so that `auto` in the result proves the old one was
    // removed.
    for (Series& s : before.series) s.color = Color::rgb(0x123456);
    set_chart(before);
    ASSERT_EQ(outcome("chart.changeColors", c.params), c.answer);
    EXPECT_EQ(colours(), c.expected);
  }
}

TEST_F(ChartDesign, SelectDataReplacesCategoriesAndSeries) {
  ASSERT_TRUE(run("range.setValues", R"({"range":"A1","values":[["","x","y","z"],["a",1,2,3],["b",4,5,6]]})"));
  struct Case {
    const char* params;
    std::size_t series;  // before
    const char* expected;  // values of each series and their categories, or the error
  };
  // Removing ignores repeated indexes, indexes out of range and texts: `[0,0,5,-1,"1"]` removes
  // one series. The last series cannot be removed, so `[0,1]` leaves one of two. With a range the
  // removal applies to the new series, not to those before: A1:D3 makes three, and removing 0
  // leaves columns C and D.
  const Case cases[] = {
      {R"({"range":"A:A"})", 2, "range too large for a chart"},
      {R"({"range":"Nope!A1:B2"})", 2, "no such sheet"},
      {R"({"range":"A1:"})", 2, "not a range"},
      {R"({"categories":"Nope!A1"})", 2, "no such sheet"},
      {R"({"categories":"A1:"})", 2, "`categories` is not a range"},
      {R"({"removeSeries":"0"})", 2, "missing `range`, `categories` or `removeSeries`"},
      {R"({"categories":" =Sheet1!A2:A3 "})", 2, "B@Sheet1!$A$2:$A$3;B@Sheet1!$A$2:$A$3;"},
      {R"({"categories":"B5"})", 1, "B@Sheet1!$B$5:$B$5;"},
      {R"({"categories":"=="})", 2, "B;B;"},
      {R"({"removeSeries":[0,0,5,-1,"1"]})", 2, "B;"},
      {R"({"removeSeries":[0,1]})", 2, "B;"},
      {R"({"removeSeries":[0,1]})", 1, "B;"},
      // With more columns than rows plus one the series run along the rows; the last one stays.
      {R"({"range":"=Sheet1!A1:D2","removeSeries":[0]})", 2, "Sheet1!$B$2:$D$2@Sheet1!$B$1:$D$1;"},
      // A series per column under a header row, the first column's texts as categories.
      {R"({"range":"A1:D3","removeSeries":[0]})", 1, "Sheet1!$C$2:$C$3@Sheet1!$A$2:$A$3;Sheet1!$D$2:$D$3@Sheet1!$A$2:$A$3;"},
      {R"({"range":"A1:D3","byRows":false})", 1,
       "Sheet1!$B$2:$B$3@Sheet1!$A$2:$A$3;Sheet1!$C$2:$C$3@Sheet1!$A$2:$A$3;Sheet1!$D$2:$D$3@Sheet1!$A$2:$A$3;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Chart before = chart_with(3, c.series);
    for (Series& s : before.series) {
      // `B` and `C` are markers that no command writes, so the result shows which series were left
      // alone.
      s.values = "B";
      s.categories = "C";
    }
    set_chart(before);
    const std::string got = outcome("chart.selectData", c.params);
    std::string seen;
    // Categories are printed only when they are present and differ from the marker. `B;` therefore
    // stands for a series whose categories are unchanged as well as for one that has none.
    for (const Series& s : chart().series) seen += s.values + (s.categories && *s.categories != "C" ? "@" + *s.categories : "") + ";";
    if (got.starts_with("error: ")) {
      EXPECT_EQ(got, "error: invalid parameters for `chart.selectData`: " + std::string(c.expected));
      // A refusal must leave the whole chart as it was, not just its series.
      EXPECT_EQ(chart(), before);
    } else {
      EXPECT_EQ(got, R"({"chart":3})");
      EXPECT_EQ(seen, c.expected);
    }
  }
  // Reads what the last case of the table left, so a case added after it changes what is expected
  // here.
  EXPECT_EQ(chart().source, "Sheet1!A1:D3");
  EXPECT_FALSE(chart().by_rows);

  // On a scatter chart the block's first series gives the others their X values.
  set_chart(chart_with(3, 1, ChartKind::Scatter));
  // Three columns of numbers make three series; the one from column B turns into X values, which
  // leaves C and D.
  ASSERT_TRUE(run("chart.selectData", R"({"range":"B2:D3","byRows":false})"));
  ASSERT_EQ(chart().series.size(), 2u);
  EXPECT_EQ(chart().series[0].categories, "Sheet1!$B$2:$B$3");
  EXPECT_EQ(chart().series[1].values, "Sheet1!$D$2:$D$3");
}

TEST_F(ChartDesign, MoveKeepsTheChartWholeAndPutsItLast) {
  // Even a move within the sheet puts the chart at the end of the list, so the order becomes 3, 2.
  // Just the cell changes: the offsets, the size and the anchor mode stay.
  ASSERT_TRUE(run("chart.move", R"({"chart":2,"at":"D4"})"));
  ASSERT_EQ(wb().sheet(0).charts.size(), 2u);
  EXPECT_EQ(chart(0).id, 3u);
  EXPECT_EQ(chart(1).id, 2u);
  EXPECT_EQ(chart(1).anchor, (Anchor{CellRef{3, 3}, 3, 5, 300, 200, AnchorMode::MoveAndSize}));
  EXPECT_EQ(doc().undo.back().label, "Move Chart");

  // No chart is named, so the last one goes, which is chart 2 after the move above. The sheet's
  // name is matched without regard to case, and the answer is null instead of a chart id.
  EXPECT_EQ(outcome("chart.move", R"({"sheet":"SHEET2"})"), "null");
  ASSERT_EQ(wb().sheet(1).charts.size(), 2u);
  EXPECT_EQ(chart(1, 1).id, 2u);
  // Without `at` the chart keeps its cell on the new sheet.
  EXPECT_EQ(chart(1, 1).anchor.cell, (CellRef{3, 3}));

  EXPECT_EQ(outcome("chart.move", R"({"sheet":"Nope"})"), "error: invalid parameters for `chart.move`: no such sheet");
  // `at` takes a bare cell; the target sheet must come from `sheet`.
  EXPECT_TRUE(outcome("chart.move", R"({"at":"Sheet2!A1"})").starts_with("error: invalid parameters for `cell`"));
  EXPECT_EQ(wb().sheet(0).charts.size(), 1u);
}

TEST_F(ChartDesign, FormatSelectionAndTheTypeChange) {
  EXPECT_EQ(outcome("chart.formatSelection", R"({"series":1,"color":"#00ff00"})"), R"({"chart":3})");
  EXPECT_EQ(colours(), R"(auto;{"Rgb":65280};)");
  const Chart before = chart();
  // Chart 3 has series 0 and 1. A series beyond them is no error here, unlike for trendlines: the
  // command answers as usual and changes nothing.
  EXPECT_EQ(outcome("chart.formatSelection", R"({"series":2,"color":"FF0000"})"), R"({"chart":3})");
  EXPECT_EQ(chart(), before);
  // Leaving the colour out takes the series back to automatic.
  EXPECT_EQ(outcome("chart.formatSelection", R"({"series":1})"), R"({"chart":3})");
  EXPECT_EQ(colours(), "auto;auto;");
  // The shape command without `kind` "shape" colours a series the same way.
  EXPECT_EQ(outcome("chart.shapeFill", R"({"kind":"Shape","color":"0000FF"})"),
            R"x({"chart":3} told ["unknown kind `Shape`: used chart (chart, shape)"])x");
  // No series was named, so the first one is coloured; 255 is 0000FF.
  EXPECT_EQ(colours(), R"({"Rgb":255};auto;)");

  EXPECT_EQ(outcome("chart.changeType", R"({"type":"line"})"), "null");
  EXPECT_EQ(chart().kind, ChartKind::Line);
  // Changing the type of the last chart leaves the other chart on the sheet as it was.
  EXPECT_EQ(chart(0).kind, ChartKind::ColumnClustered);
  EXPECT_EQ(doc().undo.back().label, "Change Chart Type");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::test
