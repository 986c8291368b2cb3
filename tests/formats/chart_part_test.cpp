// Classic chart parts: kinds, series data and caches, titles, axes, legends, trendlines, combos.
#include "formats/xlsx/charts/chart_part.h"

#include <gtest/gtest.h>

#include "chart_fixture.h"
#include "formats/xlsx/charts/chart_detail.h"

namespace quorvane {
namespace {

using test::chart_book;
using test::parse_el;

// Writes the chart as one of sheet 0, parses the text and reads it back, so writer and reader are
// tested together. A mistake both sides share would cancel out here, which is why many tests below
// compare literal XML instead. The result is empty when the reader finds no plot it knows.
std::optional<Chart> round_trip(const Workbook& b, const Chart& c) { return read_chart(parse_el(write_chart(b, 0, c))); }

bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Moves on by one character after each hit, so overlapping occurrences would be counted
// separately. The pieces searched for below cannot overlap themselves, which makes the result a
// plain number of elements.
std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The name is a sheet-qualified cell, so it is written as a reference with a cached text and must
// come back as the same reference.
Series series(std::string values, std::uint32_t rgb) {
  Series s;
  s.name = "Sheet1!$B$1";
  s.categories = "Sheet1!$A$2:$A$4";
  s.values = std::move(values);
  s.color = Color::rgb(rgb);
  return s;
}

// Sets the chart-level fields to values that a reader falling back to its defaults would not
// produce, such as style 7 where an unreadable style gives 2. Comparing whole charts therefore
// shows up a field that was lost on the way. The line break in the title also makes it span two
// paragraphs.
Chart chart_of(ChartKind kind, std::size_t n) {
  Chart c;
  c.kind = kind;
  c.title = "Sales\nby region";
  c.x_title = "Region";
  c.y_title = "Amount";
  c.legend = LegendPos::Bottom;
  c.data_labels = true;
  c.gridlines = false;
  c.style = 7;
  for (std::size_t i = 0; i < n; ++i) {
    // Even series point at the first sheet and odd ones at a sheet whose name needs quotes, so
    // both forms of reference are covered from two series up. The colours are multiples of one
    // value, giving 0x112233, 0x224466 and 0x336699 for three series.
    c.series.push_back(series(i % 2 ? "'My Sheet'!$A$1:$A$2" : "Sheet1!$B$2:$B$4", 0x112233 * std::uint32_t(i + 1)));
    // Only bubble charts get sizes. On the other kinds the field stays empty, so that the
    // whole-chart comparison does not wait for data their XML does not hold.
    if (kind == ChartKind::Bubble) c.series.back().bubble_sizes = c.series.back().values;
  }
  return c;
}

// A chart part around the given plot-area content and chart-level extras.
El part(const std::string& plot, const std::string& chart_extra = "", const std::string& root_extra = "") {
  // The extras for the chart go before the plot area and those for the root before the chart
  // element, so the reader must find a legend or style by its name and not by its place. The short
  // namespace names suffice for these tests.
  return parse_el(
      "<c:chartSpace xmlns:c=\"c\" xmlns:a=\"a\">" + root_extra + "<c:chart>" + chart_extra + "<c:plotArea>" + plot +
      "</c:plotArea></c:chart></c:chartSpace>");
}

TEST(ChartPart, EveryKindReadsBackAsItself) {
  // Each series from chart_of has a colour and the charts are compared whole, so the test would
  // fail for an unrelated reason as long as colours are not read.
  if (!test::colours_read()) GTEST_SKIP() << "DrawingML colours are not read yet";
  const Workbook b = chart_book();
  // Combo is left out because its series come back with kinds filled in, so it would not equal the
  // chart that was written. It has tests of its own below.
  for (ChartKind k : {ChartKind::ColumnClustered, ChartKind::ColumnStacked, ChartKind::ColumnStacked100,
                      ChartKind::BarClustered, ChartKind::BarStacked, ChartKind::BarStacked100, ChartKind::Line,
                      ChartKind::LineMarkers, ChartKind::LineStacked, ChartKind::Pie, ChartKind::Doughnut, ChartKind::Area,
                      ChartKind::AreaStacked, ChartKind::Scatter, ChartKind::ScatterLines, ChartKind::Bubble,
                      ChartKind::Radar, ChartKind::Stock}) {
    SCOPED_TRACE(std::string(label(k)));
    // Three is one of the series counts at which a stock chart stays a stock chart. With two or
    // five it is written as lines, as the next test shows.
    const Chart c = chart_of(k, 3);
    const auto back = round_trip(b, c);
    ASSERT_TRUE(back);
    Chart want = c;
    if (k == ChartKind::Pie || k == ChartKind::Doughnut) want.x_title = want.y_title = std::nullopt;  // no axes
    EXPECT_EQ(*back, want);
  }
}

// Some kinds depend on their series to be recognised. Line differs from LineMarkers by series
// without a symbol, and Scatter from ScatterLines by series without a line. With no series that
// evidence is gone, and the reader settles on the kind with markers or with lines. Stock also
// needs a fitting number of series: four works, two and five turn into lines.
TEST(ChartPart, KindsThatComeBackAsAnother) {
  const Workbook b = chart_book();
  struct Case {
    ChartKind kind;
    std::size_t series;
    ChartKind back;
  };
  for (const Case& c : {Case{ChartKind::Stock, 2, ChartKind::Line}, Case{ChartKind::Stock, 5, ChartKind::Line},
                        Case{ChartKind::Stock, 4, ChartKind::Stock}, Case{ChartKind::Stock, 0, ChartKind::LineMarkers},
                        Case{ChartKind::Line, 0, ChartKind::LineMarkers},
                        Case{ChartKind::Scatter, 0, ChartKind::ScatterLines}}) {
    SCOPED_TRACE(std::string(label(c.kind)) + " with " + std::to_string(c.series));
    const auto back = round_trip(b, chart_of(c.kind, c.series));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, c.back);
  }
  const std::string stock = write_chart(b, 0, chart_of(ChartKind::Stock, 2));
  EXPECT_TRUE(has(stock, "<c:lineChart>"));
  // One empty symbol for each of the two series. This is what makes the reader choose Line over
  // LineMarkers for a stock chart that was written as lines.
  EXPECT_EQ(count(stock, "<c:symbol val=\"none\"/>"), 2u);
}

TEST(ChartPart, ComboGroupsAndSecondaryAxes) {
  const Workbook b = chart_book();
  Chart c = chart_of(ChartKind::Combo, 3);
  // Only the last series states a kind and an axis. The first two leave theirs open, so the writer
  // has to choose a group for them by position.
  c.series[2].kind = ChartKind::Line;
  c.series[2].secondary = true;
  const std::string text = write_chart(b, 0, c);
  // Series 0 goes to the bars, series 1 (chart decides, not first) to the lines, series 2 to the secondary group.
  EXPECT_TRUE(has(text, "<c:barDir val=\"col\"/><c:grouping val=\"clustered\"/><c:varyColors val=\"0\"/><c:ser><c:idx val=\"0\"/>"));
  // The series index runs on across the groups, so the first series of the line group has index 1
  // and not 0.
  EXPECT_TRUE(has(text, "<c:lineChart><c:grouping val=\"standard\"/><c:varyColors val=\"0\"/><c:ser><c:idx val=\"1\"/>"));
  // The primary and the secondary line series need different axes, and a group has only one pair
  // of axis ids, so the same kind is written as two groups.
  EXPECT_EQ(count(text, "<c:lineChart>"), 2u);
  EXPECT_TRUE(has(text, "<c:axId val=\"3\"/><c:axId val=\"4\"/></c:lineChart>"));
  // The secondary value axis stands at the right, and the crossing at the maximum of axis 3,
  // checked below, puts it on the side opposite the primary axis.
  EXPECT_TRUE(has(text, "<c:valAx><c:axId val=\"4\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling>"
                        "<c:delete val=\"0\"/><c:axPos val=\"r\"/>"));
  EXPECT_TRUE(has(text, "<c:crossAx val=\"3\"/><c:crosses val=\"max\"/>"));
  // The secondary category axis is marked as deleted, so it is not shown. It still has to be
  // written, because the secondary group and the value axis with id 4 both refer to id 3.
  EXPECT_TRUE(has(text, "<c:catAx><c:axId val=\"3\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling>"
                        "<c:delete val=\"1\"/>"));

  const auto back = read_chart(parse_el(text));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, ChartKind::Combo);
  EXPECT_EQ(back->series[0].kind, ChartKind::ColumnClustered);  // the first group's series carry its kind
  EXPECT_FALSE(back->series[0].secondary);
  EXPECT_EQ(back->series[1].kind, ChartKind::Line);
  EXPECT_FALSE(back->series[1].secondary);
  EXPECT_EQ(back->series[2].kind, ChartKind::Line);
  EXPECT_TRUE(back->series[2].secondary);

  // With both series on the secondary axis as lines there is nothing for the bars, and the empty
  // bar group is dropped instead of written without series.
  Chart all_secondary = chart_of(ChartKind::Combo, 2);
  for (Series& s : all_secondary.series) s.kind = ChartKind::Line, s.secondary = true;
  const std::string only_line = write_chart(b, 0, all_secondary);
  EXPECT_FALSE(has(only_line, "<c:barChart>"));
  EXPECT_EQ(count(only_line, "<c:lineChart>"), 1u);
  // Matches the opening of an axis element directly followed by its id, so ids inside plot groups
  // are not counted. Four hits mean that both pairs of axes are written, although the single group
  // can use only one of them.
  EXPECT_EQ(count(only_line, "Ax><c:axId"), 4u);

  // A combo without series still gets a bar group with labels, gap width and axis ids, so the plot
  // area is never left without a plot. This is the opposite of the case above, where another group
  // exists and the empty bars are left out.
  const std::string empty = write_chart(b, 0, chart_of(ChartKind::Combo, 0));
  EXPECT_TRUE(has(empty, "<c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/><c:varyColors val=\"0\"/>"
                         "<c:dLbls>"));
  EXPECT_TRUE(has(empty, "<c:gapWidth val=\"150\"/><c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart>"));
}

TEST(ChartPart, HeadStyleTitleAndLegendTexts) {
  const Workbook b = chart_book();
  Chart c = chart_of(ChartKind::ColumnClustered, 0);
  // 0 and 49 lie just outside the styles from 1 to 48, and for both the element is left out
  // instead of being moved into the range.
  c.style = 0;
  EXPECT_FALSE(has(write_chart(b, 0, c), "<c:style"));
  c.style = 49;
  EXPECT_FALSE(has(write_chart(b, 0, c), "<c:style"));
  c.style = 2;
  c.title = "A\nB";
  c.legend = LegendPos::Top;
  // The blanks around the pivot name are dropped on writing, so the value read back is the trimmed
  // one.
  c.pivot = "  'Sheet 1'!PivotTable1 ";
  const std::string text = write_chart(b, 0, c);
  // Searching backwards from position 0 can only match at the very start, so this checks a prefix.
  // It fixes the declaration, the namespaces and the order of rounded corners, style and pivot
  // source, an order the schema prescribes.
  EXPECT_EQ(text.rfind(
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<c:chartSpace "
            "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><c:roundedCorners "
            "val=\"0\"/><c:style val=\"2\"/><c:pivotSource>",
                0),
            0u);
  EXPECT_TRUE(has(text, "<c:pivotSource><c:name>'Sheet 1'!PivotTable1</c:name><c:fmtId val=\"0\"/></c:pivotSource><c:chart>"));
  // Each line of the title becomes a paragraph of its own, which is how the break between A and B
  // survives the trip through the file.
  EXPECT_TRUE(has(text, "<c:chart><c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr/></a:pPr><a:r>"
                        "<a:t>A</a:t></a:r></a:p><a:p><a:pPr><a:defRPr/></a:pPr><a:r><a:t>B</a:t></a:r></a:p></c:rich>"
                        "</c:tx><c:overlay val=\"0\"/></c:title><c:autoTitleDeleted val=\"0\"/><c:plotArea><c:layout/>"));
  EXPECT_TRUE(has(text, "</c:plotArea><c:legend><c:legendPos val=\"t\"/><c:overlay val=\"0\"/></c:legend>"
                        "<c:plotVisOnly val=\"1\"/><c:dispBlanksAs val=\"gap\"/></c:chart></c:chartSpace>"));
  const auto back = read_chart(parse_el(text));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pivot, "'Sheet 1'!PivotTable1");
  EXPECT_EQ(back->title, "A\nB");

  // A trailing line break gives a second paragraph with an empty run. Without it, "A\n" and "A"
  // would be written alike and the break would be lost on reading.
  EXPECT_EQ(chart::title_xml("A\n"), "<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr/></a:pPr>"
                                     "<a:r><a:t>A</a:t></a:r></a:p><a:p><a:pPr><a:defRPr/></a:pPr><a:r><a:t></a:t></a:r>"
                                     "</a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title>");
  // A title of blanks counts as a title and is written untrimmed. Only an empty text means that
  // the chart has no title, as the next step shows.
  c.title = "  ";
  EXPECT_TRUE(has(write_chart(b, 0, c), "<a:t>  </a:t></a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title>"
                                        "<c:autoTitleDeleted val=\"0\"/>"));
  c.title = "";
  c.x_title = "";
  c.legend = LegendPos::None;
  const std::string untitled = write_chart(b, 0, c);
  // The deletion flag follows directly on the opening of the chart, which proves that no title
  // element came before it. The value 1 keeps an application from making up a title of its own.
  EXPECT_TRUE(has(untitled, "<c:chart><c:autoTitleDeleted val=\"1\"/>"));
  // An empty axis title is handled differently from an empty chart title: it is set, so the
  // element is written with an empty run. Only an absent axis title leaves the element out.
  EXPECT_TRUE(has(untitled, "<c:axPos val=\"b\"/><c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr/>"
                            "</a:pPr><a:r><a:t></a:t></a:r></a:p>"));
  EXPECT_FALSE(has(untitled, "<c:legend>"));
}

// A combo keeps each series in its group through any number of saves: the first group's series
// come back with that group's kind, so a second bar series stays a bar.
TEST(ChartPart, ComboGroupsSurviveRepeatedSaves) {
  const Workbook b = chart_book();
  // Holds the kinds given to the series, the kinds expected after reading in the order of the
  // file, and the number of series that must sit in the bar group.
  struct Case {
    std::vector<std::optional<ChartKind>> kinds;
    std::vector<std::optional<ChartKind>> want;
    std::size_t bars;
  };
  const auto CC = ChartKind::ColumnClustered, L = ChartKind::Line, BS = ChartKind::BarStacked;
  // The second case shows a first series without a kind joining the bars, the third a later series
  // without one joining the lines. In the fourth the line was given first, but bars are written
  // first, so the order read back is column, line.
  for (const Case& c : {
           Case{{CC, CC, L}, {CC, CC, L}, 2},
           Case{{std::nullopt, CC, L}, {CC, CC, L}, 2},
           Case{{BS, BS, std::nullopt}, {BS, BS, L}, 2},  // each series keeps its own kind
           Case{{L, CC}, {CC, L}, 1},  // written bars first; the kinds follow their series
       }) {
    Chart chart = chart_of(ChartKind::Combo, c.kinds.size());
    for (std::size_t i = 0; i < c.kinds.size(); ++i) chart.series[i].kind = c.kinds[i];
    const std::string once = write_chart(b, 0, chart);
    const auto back = read_chart(parse_el(once));
    ASSERT_TRUE(back);
    const std::string twice = write_chart(b, 0, *back);
    // Both the first and the second save are checked, since a bar series that lost its kind on
    // reading would move to the lines only in the second one. Counting inside the first bar group
    // shows that the bars share one group.
    for (const std::string* text : {&once, &twice}) {
      const std::size_t open = text->find("<c:barChart>"), close = text->find("</c:barChart>");
      ASSERT_NE(open, std::string::npos);
      EXPECT_EQ(count(text->substr(open, close - open), "<c:ser>"), c.bars);
    }
    std::vector<std::optional<ChartKind>> kinds;
    for (const Series& s : back->series) kinds.push_back(s.kind);
    EXPECT_EQ(kinds, c.want);
    const auto again = read_chart(parse_el(twice));
    ASSERT_TRUE(again);
    // The first save may fill in missing kinds and reorder the series. From then on the chart is
    // stable, so reading the second save must give the same chart as reading the first.
    EXPECT_EQ(*again, *back);
  }
  // A combo read from a file whose first plot group is a line group keeps that group first.
  const auto line_first = read_chart(part(
      "<c:lineChart><c:ser><c:val><c:numLit/></c:val></c:ser><c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart>"
      "<c:barChart><c:ser><c:val><c:numLit/></c:val></c:ser><c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart>"));
  ASSERT_TRUE(line_first);
  // A line group that says nothing about markers is read as the kind with markers.
  EXPECT_EQ(line_first->series[0].kind, ChartKind::LineMarkers);
  EXPECT_EQ(line_first->series[1].kind, ChartKind::ColumnClustered);
  // Charts that are not combos keep absent kinds.
  const auto single = read_chart(part("<c:barChart><c:ser><c:val><c:numLit/></c:val></c:ser></c:barChart>"));
  ASSERT_TRUE(single);
  // In a chart of one kind the series carry none of their own, so that a later change of the
  // chart's kind is not held back by them.
  EXPECT_EQ(single->series[0].kind, std::nullopt);
}

TEST(ChartPart, SeriesNamesReferencesAndLiterals) {
  const Workbook b = chart_book();
  const chart::PlotGroup bar;
  struct Case {
    std::string name;
    std::string want;
  };
  // An address with a sheet or a leading "=" becomes a reference, and other text becomes a
  // literal. Closed quotes and the blanks around them are removed, while an unclosed quote stays
  // part of the name. "Wow!" has the exclamation mark but no cell behind it and remains text.
  // Sheet1!Q1 lies outside the used cells, so its reference is written without a cache.
  for (const Case& c : {
           Case{"Sheet1!$B$1", "<c:tx><c:strRef><c:f>Sheet1!$B$1</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\">"
                               "<c:v>Sales</c:v></c:pt></c:strCache></c:strRef></c:tx>"},
           Case{" \"Total\" ", "<c:tx><c:v>Total</c:v></c:tx>"},
           Case{"Sales", "<c:tx><c:v>Sales</c:v></c:tx>"},
           Case{"\"Open", "<c:tx><c:v>\"Open</c:v></c:tx>"},
           Case{"A&B", "<c:tx><c:v>A&amp;B</c:v></c:tx>"},
           // A leading "=" makes any text a reference; a bare address is a name shown as written.
           Case{" =C1", "<c:tx><c:strRef><c:f>C1</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>3.5</c:v>"
                      "</c:pt></c:strCache></c:strRef></c:tx>"},
           Case{"C1", "<c:tx><c:v>C1</c:v></c:tx>"},
           Case{"Q1", "<c:tx><c:v>Q1</c:v></c:tx>"},
           Case{"FY2024", "<c:tx><c:v>FY2024</c:v></c:tx>"},
           Case{"Sheet1!Q1", "<c:tx><c:strRef><c:f>Sheet1!Q1</c:f></c:strRef></c:tx>"},
           Case{"Wow!", "<c:tx><c:v>Wow!</c:v></c:tx>"},
       }) {
    SCOPED_TRACE(c.name);
    Series s;
    s.name = c.name;
    s.values = "{1}";
    // The neighbouring elements are part of the text searched for, so an extra or missing element
    // around the name also fails the test.
    EXPECT_TRUE(has(chart::series_xml(0, s, bar, b, 0), "<c:order val=\"0\"/>" + c.want + "<c:invertIfNegative"));
  }
}

TEST(ChartPart, DataTextsAndCaches) {
  const Workbook b = chart_book();
  struct Case {
    bool numeric;
    std::string text;
    std::string want;
  };
  // An entry that is no number keeps its place: "{1,x,3}" has a count of 3 with points 0 and 2, so
  // later values do not shift. Commas and semicolons both separate entries. Blank text gives an
  // empty literal for numbers but an empty reference for texts. An unknown sheet or a span of
  // sheets keeps its formula and only loses the cache.
  for (const Case& c : {
           Case{true, "{1,x,3}", "<c:val><c:numLit><c:formatCode>General</c:formatCode><c:ptCount val=\"3\"/>"
                                 "<c:pt idx=\"0\"><c:v>1</c:v></c:pt><c:pt idx=\"2\"><c:v>3</c:v></c:pt></c:numLit></c:val>"},
           Case{true, "   ", "<c:val><c:numLit><c:ptCount val=\"0\"/></c:numLit></c:val>"},
           Case{false, "{\"a\";\"b\"}", "<c:val><c:strLit><c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>a</c:v></c:pt>"
                                        "<c:pt idx=\"1\"><c:v>b</c:v></c:pt></c:strLit></c:val>"},
           Case{false, "", "<c:val><c:strRef><c:f></c:f></c:strRef></c:val>"},
           // Text and empty cells count but carry no point in a number cache.
           Case{true, "Sheet1!$A$1:$B$2", "<c:val><c:numRef><c:f>Sheet1!$A$1:$B$2</c:f><c:numCache><c:formatCode>General"
                                          "</c:formatCode><c:ptCount val=\"4\"/><c:pt idx=\"3\"><c:v>10</c:v></c:pt>"
                                          "</c:numCache></c:numRef></c:val>"},
           // Cut to the used range (B2:D2); only empty cells are left out of a text cache.
           Case{false, "$B$2:$E$2", "<c:val><c:strRef><c:f>$B$2:$E$2</c:f><c:strCache><c:ptCount val=\"3\"/>"
                                    "<c:pt idx=\"0\"><c:v>10</c:v></c:pt><c:pt idx=\"2\"><c:v>TRUE</c:v></c:pt>"
                                    "</c:strCache></c:strRef></c:val>"},
           Case{false, "D1", "<c:val><c:strRef><c:f>D1</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\">"
                             "<c:v>#N/A</c:v></c:pt></c:strCache></c:strRef></c:val>"},
           // Sheet names match without regard to case; quoting is kept.
           Case{true, "'my sheet'!A1:A2", "<c:val><c:numRef><c:f>'my sheet'!A1:A2</c:f><c:numCache><c:formatCode>General"
                                          "</c:formatCode><c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>7</c:v></c:pt>"
                                          "<c:pt idx=\"1\"><c:v>8</c:v></c:pt></c:numCache></c:numRef></c:val>"},
           Case{true, "Nowhere!A1", "<c:val><c:numRef><c:f>Nowhere!A1</c:f></c:numRef></c:val>"},
           Case{true, "Sheet1:Sheet2!A1", "<c:val><c:numRef><c:f>Sheet1:Sheet2!A1</c:f></c:numRef></c:val>"},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.numeric ? chart::num_data("val", c.text, b, 0) : chart::str_data("val", c.text, b, 0), c.want);
  }
}

TEST(ChartPart, WholeColumnCachesAreCutToTheUsedRange) {
  Workbook b;
  // Fills C1:C10, and the next line adds A1 alone, so the used range of the sheet is A1:C10 while
  // column A itself holds a single value.
  for (std::uint32_t r = 0; r < 10; ++r) b.sheet_mut(0)->set_value(r, 2, Value::number(r));
  b.sheet_mut(0)->set_value(0, 0, Value::number(1));
  // The count is 10 and not 1 because a whole column is cut to the used range of the sheet, not to
  // the filled cells of that column. Its empty cells still count as places.
  EXPECT_TRUE(has(chart::num_data("val", "$A:$A", b, 0), "<c:ptCount val=\"10\"/>"));
  EXPECT_EQ(chart::ref_values(b, 0, "C:C")->size(), 10u);
  // Column E lies entirely outside the used range, so nothing is left to cache and the formula
  // stands alone. The sheet without any cells below ends the same way.
  EXPECT_EQ(chart::num_data("val", "E:E", b, 0), "<c:val><c:numRef><c:f>E:E</c:f></c:numRef></c:val>");

  const Workbook empty;
  EXPECT_EQ(chart::num_data("val", "A:A", empty, 0), "<c:val><c:numRef><c:f>A:A</c:f></c:numRef></c:val>");

  // A used range of 26 columns by 5,000 rows is over the cache limit.
  Workbook big;
  big.sheet_mut(0)->set_value(0, 0, Value::number(1));
  // Row 4999 and column 25, counted from zero, are the cell Z5000, so the used range holds 26
  // times 5,000, or 130,000 cells.
  big.sheet_mut(0)->set_value(4999, 25, Value::number(2));
  // Over the limit there is no result at all, not a shortened list, since a partial cache would
  // pass for the full data. The limit applies to the cells asked for: 5,000 cells of the same
  // sheet are still returned.
  EXPECT_FALSE(chart::ref_values(big, 0, "A:Z"));
  EXPECT_EQ(chart::ref_values(big, 0, "A1:A5000")->size(), 5000u);
}

TEST(ChartPart, LiteralsReadBackUnchanged) {
  const Workbook b = chart_book();
  Chart c = chart_of(ChartKind::Line, 1);
  // Without a colour the test does not depend on colours being read and needs no skip.
  c.series[0].color.reset();
  c.series[0].values = "{1,2.5,-3}";
  // Three entries: a, then b "c" with its quotes doubled, then d,e with a comma that must not
  // split it. The reader has to put both the quotes and the doubling back to arrive at the same
  // text.
  c.series[0].categories = "{\"a\",\"b \"\"c\"\"\",\"d,e\"}";
  c.series[0].name = "Sheet1";  // a name, not a reference
  const auto back = round_trip(b, c);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->series[0].values, c.series[0].values);
  EXPECT_EQ(back->series[0].categories, c.series[0].categories);
  EXPECT_EQ(back->series[0], test::as_written(c, b.theme).series[0]);
}

TEST(ChartPart, TrendlineTexts) {
  const Workbook b = chart_book();
  Trendline t;
  // The order is limited to 6, so 9 is written as 6. A negative forward distance is left out, not
  // written as 0.
  t.kind = TrendlineKind::Polynomial{9};
  t.forward = -1;
  EXPECT_EQ(chart::trendline_xml(t, b),
            "<c:trendline><c:trendlineType val=\"poly\"/><c:order val=\"6\"/><c:dispRSqr val=\"0\"/><c:dispEq val=\"0\"/>"
            "</c:trendline>");
  // The period of a moving average is at least 2, so 1 is raised to it. The width of 100000 is cut
  // to 1584 points, which at 12700 units per point gives the 20116800 expected below. An empty
  // name is still written, as it differs from having none, and showing the equation brings the
  // label element with it.
  t.kind = TrendlineKind::MovingAverage{1};
  t.width = 100000;
  t.forward = 1.5;
  t.display_equation = true;
  t.name = "";
  EXPECT_EQ(chart::trendline_xml(t, b),
            "<c:trendline><c:name></c:name><c:spPr><a:ln w=\"20116800\" cap=\"rnd\"></a:ln></c:spPr>"
            "<c:trendlineType val=\"movingAvg\"/><c:period val=\"2\"/><c:forward val=\"1.5\"/><c:dispRSqr val=\"0\"/>"
            "<c:dispEq val=\"1\"/><c:trendlineLbl><c:numFmt formatCode=\"General\" sourceLinked=\"0\"/></c:trendlineLbl>"
            "</c:trendline>");

  Chart pie = chart_of(ChartKind::Pie, 1);
  // The trendline is a valid one with a kind and a width, so its absence from the file is due to
  // the pie alone.
  pie.series[0].trendlines.push_back(t);
  EXPECT_FALSE(has(write_chart(b, 0, pie), "<c:trendline>"));
}

TEST(ChartPart, TrendlinesReadBack) {
  if (!test::colours_read()) GTEST_SKIP() << "DrawingML colours are not read yet";
  const Workbook b = chart_book();
  Chart c = chart_of(ChartKind::ScatterLines, 1);
  Trendline t;
  t.kind = TrendlineKind::Polynomial{3};
  t.name = "Fit & trend";
  t.forward = 2;
  t.backward = 0.5;
  t.intercept = -1.25;
  t.display_r_squared = true;
  t.color = Color::rgb(0xA0B0C0);
  // 1.5 points are 19050 units, a whole number, so the width comes back exactly and can be
  // compared for equality. The distances and the intercept are exact binary fractions for the same
  // reason.
  t.width = 1.5f;
  t.dash = LineDash::SysDashDot;
  Trendline avg;
  avg.kind = TrendlineKind::MovingAverage{12};
  // The default trendline stands between two others, so the test also shows that the order is kept
  // and that nothing carries over from one trendline to the next.
  c.series[0].trendlines = {t, Trendline(), avg};
  const auto back = round_trip(b, c);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->series[0].trendlines, c.series[0].trendlines);
}

TEST(ChartPart, ClassifierEdgeCases) {
  struct Case {
    std::string plot;
    std::optional<ChartKind> want;
  };
  const std::string ser = "<c:ser><c:val><c:numLit><c:pt idx=\"0\"><c:v>1</c:v></c:pt></c:numLit></c:val></c:ser>";
  // A series that turns its own symbol off. A line group loses its markers only when all its
  // series do so.
  const std::string ser_none =
      "<c:ser><c:marker><c:symbol val=\"none\"/></c:marker><c:val><c:numLit/></c:val></c:ser>";
  // A series whose line has no fill. A scatter chart with the lineMarker style counts as plain
  // Scatter only if all its series hide their lines this way.
  const std::string hidden = "<c:ser><c:spPr><a:ln><a:noFill/></a:ln></c:spPr></c:ser>";
  // An unknown plot type is passed over: alone it gives no chart, and beside bars the bars decide.
  // The 3-D forms count as their flat kinds. Bars without a direction are columns, and the
  // grouping "standard" makes bars clustered. Lines know one stacked kind, so percentStacked falls
  // into it. A group-level marker of 0 makes a Line without looking at the series, and two groups
  // give a Combo.
  for (const Case& c : {
           Case{"<c:surfaceChart>" + ser + "</c:surfaceChart>", std::nullopt},
           Case{"<c:surfaceChart/><c:barChart>" + ser + "</c:barChart>", ChartKind::ColumnClustered},
           Case{"<c:barChart><c:barDir val=\"bar\"/><c:grouping val=\"percentStacked\"/></c:barChart>",
                ChartKind::BarStacked100},
           Case{"<c:barChart><c:barDir val=\"bar\"/><c:grouping val=\"standard\"/></c:barChart>", ChartKind::BarClustered},
           Case{"<c:bar3DChart><c:barDir val=\"bar\"/></c:bar3DChart>", ChartKind::BarClustered},
           Case{"<c:barChart><c:grouping val=\"stacked\"/></c:barChart>", ChartKind::ColumnStacked},
           Case{"<c:lineChart><c:marker val=\"0\"/>" + ser + "</c:lineChart>", ChartKind::Line},
           Case{"<c:lineChart><c:marker val=\"1\"/>" + ser_none + ser_none + "</c:lineChart>", ChartKind::Line},
           Case{"<c:lineChart><c:marker val=\"1\"/>" + ser_none + ser + "</c:lineChart>", ChartKind::LineMarkers},
           Case{"<c:lineChart><c:grouping val=\"percentStacked\"/></c:lineChart>", ChartKind::LineStacked},
           Case{"<c:scatterChart><c:scatterStyle val=\"lineMarker\"/>" + hidden + hidden + "</c:scatterChart>",
                ChartKind::Scatter},
           Case{"<c:scatterChart><c:scatterStyle val=\"lineMarker\"/>" + hidden + ser + "</c:scatterChart>",
                ChartKind::ScatterLines},
           Case{"<c:scatterChart><c:scatterStyle val=\"marker\"/>" + ser + "</c:scatterChart>", ChartKind::Scatter},
           Case{"<c:ofPieChart/>", ChartKind::Pie},
           Case{"<c:area3DChart><c:grouping val=\"stacked\"/></c:area3DChart>", ChartKind::AreaStacked},
           Case{"<c:barChart><c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart>"
                "<c:lineChart><c:axId val=\"3\"/><c:axId val=\"4\"/></c:lineChart>",
                ChartKind::Combo},
       }) {
    SCOPED_TRACE(c.plot);
    const auto got = read_chart(part(c.plot));
    EXPECT_EQ(got ? std::optional(got->kind) : std::nullopt, c.want);
  }
  // Without a plot area there is nothing to classify, so the result is empty.
  EXPECT_FALSE(read_chart(parse_el("<c:chartSpace><c:chart/></c:chartSpace>")));
}

TEST(ChartPart, ReaderFields) {
  // The formula has a blank and an "=" in front, which must both be removed. The numbers have no
  // count element, so their length comes from the points alone, and the labels are switched on
  // inside the series, not on the chart.
  const std::string bar_ser =
      "<c:ser><c:tx><c:strRef><c:f> =Sheet1!$B$1</c:f></c:strRef></c:tx>"
      "<c:cat><c:strLit><c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>a</c:v></c:pt><c:pt idx=\"1\"><c:v>say \"hi\"</c:v>"
      "</c:pt></c:strLit></c:cat><c:val><c:numLit><c:pt idx=\"0\"><c:v>1</c:v></c:pt><c:pt idx=\"1\"><c:v>2</c:v></c:pt>"
      "<c:pt idx=\"2\"><c:v>3</c:v></c:pt></c:numLit></c:val><c:smooth val=\"1\"/>"
      "<c:dLbls><c:showVal val=\"true\"/></c:dLbls></c:ser>";
  // A date axis stands in for the category axis here. Its title is a reference without a cache,
  // while the title of the value axis has one, so both ways of reading a referenced title are
  // covered.
  const std::string axes =
      "<c:dateAx><c:axId val=\"1\"/><c:title><c:tx><c:strRef><c:f>=Sheet1!$A$1</c:f></c:strRef></c:tx></c:title></c:dateAx>"
      "<c:valAx><c:majorGridlines/><c:title><c:tx><c:strRef><c:f>X</c:f><c:strCache><c:pt idx=\"0\"><c:v>Cached</c:v>"
      "</c:pt></c:strCache></c:strRef></c:tx></c:title></c:valAx>";
  const auto c = read_chart(part("<c:barChart>" + bar_ser + "</c:barChart>" + axes,
                                 "<c:legend><c:legendPos val=\"tr\"/></c:legend>", "<c:style val=\"+7\"/>"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->series[0].name, "Sheet1!$B$1");
  // Literal points are joined into the array form that the writer accepts, with the quotes inside
  // a text doubled.
  EXPECT_EQ(c->series[0].categories, "{\"a\",\"say \"\"hi\"\"\"}");
  EXPECT_EQ(c->series[0].values, "{1,2,3}");
  EXPECT_TRUE(c->series[0].smooth);
  EXPECT_TRUE(c->data_labels);
  EXPECT_TRUE(c->gridlines);
  // The top right corner has no position of its own in the model and becomes Right.
  EXPECT_EQ(c->legend, LegendPos::Right);
  EXPECT_EQ(c->style, 7u);
  // Without a cached text the formula is kept, with an "=" in front to tell it from plain text.
  // Where a cache exists, as for the y title, the cached text is used instead.
  EXPECT_EQ(c->x_title, "=Sheet1!$A$1");
  EXPECT_EQ(c->y_title, "Cached");
  EXPECT_EQ(c->title, std::nullopt);

  struct Smooth {
    std::string el;
    bool want;
  };
  // The smooth flag is read as a number: 2 is on, 256 is off, and the word "true" is off, although
  // showVal above accepts that word. A missing value is off as well. The parts also carry a legend
  // without a position and a style that is no number, to test their fallbacks of Right and 2.
  for (const Smooth& s : {Smooth{"<c:smooth val=\"true\"/>", false}, Smooth{"<c:smooth/>", false},
                          Smooth{"<c:smooth val=\"2\"/>", true}, Smooth{"<c:smooth val=\"256\"/>", false}}) {
    SCOPED_TRACE(s.el);
    const auto got = read_chart(part("<c:lineChart><c:ser>" + s.el + "</c:ser></c:lineChart>", "<c:legend/>",
                                     "<c:style val=\"x\"/>"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->series[0].smooth, s.want);
    EXPECT_EQ(got->series[0].values, "");
    EXPECT_EQ(got->legend, LegendPos::Right);
    EXPECT_EQ(got->style, 2u);
    EXPECT_FALSE(got->gridlines);
  }

  // Scatter charts take their titles from the value axes by position.
  const auto sc = read_chart(part(
      "<c:scatterChart><c:scatterStyle val=\"marker\"/></c:scatterChart>"
      "<c:valAx><c:axPos val=\"l\"/><c:title><c:tx><c:rich><a:p><a:r><a:t>Y</a:t></a:r></a:p></c:rich></c:tx></c:title>"
      "</c:valAx><c:valAx><c:axPos val=\"b\"/><c:title><c:tx><c:rich><a:p><a:r><a:t>X</a:t></a:r><a:r><a:t>1</a:t>"
      "</a:r></a:p><a:p/></c:rich></c:tx></c:title></c:valAx>"));
  ASSERT_TRUE(sc);
  // The two runs of the first paragraph are joined, and the empty second paragraph adds the line
  // break. The axis is found by its position at the bottom, although it comes second in the file.
  EXPECT_EQ(sc->x_title, "X1\n");
  EXPECT_EQ(sc->y_title, "Y");
}

// What the part says of the look beyond the model: a deleted automatic title, and the colours of
// single points, series by series in the order the chart reads them.
TEST(ChartPart, LookOfTitlesAndPoints) {
  const std::string point = "<c:dPt><c:idx val=\"{i}\"/><c:spPr><a:solidFill><a:srgbClr val=\"{rgb}\"/></a:solidFill>"
                            "</c:spPr></c:dPt>";
  // Fills in the two placeholders of a point. The index is passed as text, so that "x", which is
  // no number, can be tested too.
  const auto dpt = [&](const std::string& i, const std::string& rgb) {
    std::string out = point;
    out.replace(out.find("{i}"), 3, i);
    out.replace(out.find("{rgb}"), 5, rgb);
    return out;
  };
  const ChartLook look = read_chart_look(part(
      "<c:pieChart><c:ser>" + dpt("2", "FF420E") + dpt("0", "004586") + dpt("x", "000000") +
          "<c:dPt><c:idx val=\"1\"/></c:dPt></c:ser><c:ser/></c:pieChart>",
      "<c:autoTitleDeleted val=\"1\"/>"));
  EXPECT_TRUE(look.auto_title_deleted);
  // The second series has no points but still gets an entry, so a position in this list always
  // matches the series at the same position.
  ASSERT_EQ(look.point_colors.size(), 2u);
  // By point, a point without a colour or an index of its own left out.
  ASSERT_EQ(look.point_colors[0].size(), 2u);
  // The part lists point 2 before point 0, so this order shows that the points are sorted by
  // index.
  EXPECT_EQ(look.point_colors[0][0].first, 0u);
  EXPECT_EQ(look.point_colors[0][0].second, Color::rgb(0x004586));
  EXPECT_EQ(look.point_colors[0][1].first, 2u);
  EXPECT_EQ(look.point_colors[0][1].second, Color::rgb(0xFF420E));
  EXPECT_TRUE(look.point_colors[1].empty());

  struct Deleted {
    std::string el;
    bool want;
  };
  // Here an element without a value means true, unlike the smooth flag, so only a missing element
  // or an explicit 0 leaves the title in place.
  for (const Deleted& d : {Deleted{"", false}, Deleted{"<c:autoTitleDeleted val=\"0\"/>", false},
                           Deleted{"<c:autoTitleDeleted/>", true}, Deleted{"<c:autoTitleDeleted val=\"true\"/>", true}}) {
    SCOPED_TRACE(d.el);
    EXPECT_EQ(read_chart_look(part("<c:barChart><c:ser/></c:barChart>", d.el)).auto_title_deleted, d.want);
  }
}

TEST(ChartPart, TrendlineReaderEdgeCases) {
  struct Case {
    std::string inner;
    std::optional<Trendline> want;
  };
  Trendline poly6;
  poly6.kind = TrendlineKind::Polynomial{6};
  Trendline avg2;
  avg2.kind = TrendlineKind::MovingAverage{2};
  Trendline eq;
  eq.display_equation = true;
  Trendline dashed;
  dashed.width = 2;
  dashed.dash = LineDash::LgDashDotDot;
  // The order " 9 " is trimmed and limited to 6, and a moving average without a period gets 2. An
  // unknown type yields no trendline, while a missing type yields the default one. Distances that
  // are negative or unreadable and an infinite intercept are dropped. A width of 25400 units is 2
  // points, and a negative width or an unknown dash leaves the default.
  for (const Case& c : {
           Case{"<c:trendlineType val=\"poly\"/><c:order val=\" 9 \"/>", poly6},
           Case{"<c:trendlineType val=\"movingAvg\"/>", avg2},
           Case{"<c:trendlineType val=\"spline\"/>", std::nullopt},
           Case{"<c:forward val=\"-3\"/><c:backward val=\"x\"/><c:intercept val=\"INF\"/>", Trendline{}},
           Case{"<c:dispEq/><c:dispRSqr val=\"off\"/>", eq},
           Case{"<c:spPr><a:ln w=\"25400\"><a:prstDash val=\"lgDashDotDot\"/></a:ln></c:spPr>", dashed},
           Case{"<c:spPr><a:ln w=\"-5\"><a:prstDash val=\"zigzag\"/></a:ln></c:spPr>", Trendline{}},
           Case{"<c:spPr><a:ln w=\"1e300\"/></c:spPr>", Trendline{}},  // past the largest float
       }) {
    SCOPED_TRACE(c.inner);
    EXPECT_EQ(chart::read_trendline(parse_el("<c:trendline>" + c.inner + "</c:trendline>")), c.want);
  }
}

TEST(ChartPart, ColoursOfSeriesComeBackAsRgb) {
  if (!test::colours_read()) GTEST_SKIP() << "DrawingML colours are not read yet";
  Workbook b = chart_book();
  Chart c = chart_of(ChartKind::Area, 1);
  c.series[0].color = Color::theme(4, 0);
  const auto back = round_trip(b, c);
  ASSERT_TRUE(back);
  // The file receives the resolved colour, so the link to the theme is gone after reading, and a
  // later change of the theme would not reach this series.
  EXPECT_EQ(back->series[0].color, Color::rgb(b.theme.colors[4]));
  c.series[0].color = Color::auto_();
  // An automatic colour is written as nothing at all, leaving the choice to the application. The
  // only series is the only place a colour could come from here, so the whole text can be
  // searched.
  EXPECT_FALSE(has(write_chart(b, 0, c), "<a:srgbClr"));
}

TEST(ChartPart, FieldsTheFileDoesNotCarry) {
  const Workbook b = chart_book();
  // The kind and the axis of a series count only in a combo, so in this stacked column chart the
  // line kind and the secondary flag set below are ignored. Id, anchor, source and direction are
  // not part of the chart XML, and whoever reads a chart must supply them from elsewhere.
  Chart c = chart_of(ChartKind::ColumnStacked, 1);
  c.id = 9;
  c.anchor.width = 300;
  c.source = "Sheet1!A1:B4";
  c.by_rows = true;
  c.style = 100;
  c.series[0].smooth = true;  // bars draw no smooth lines
  c.series[0].secondary = true;
  c.series[0].kind = ChartKind::Line;
  const auto back = round_trip(b, c);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->id, 0u);
  EXPECT_EQ(back->anchor, Anchor{});
  EXPECT_EQ(back->source, std::nullopt);
  EXPECT_FALSE(back->by_rows);
  // Style 100 is out of range and was not written, so the reader's fallback comes back.
  EXPECT_EQ(back->style, 2u);
  EXPECT_EQ(back->kind, ChartKind::ColumnStacked);
  EXPECT_FALSE(back->series[0].smooth);
  EXPECT_FALSE(back->series[0].secondary);
  EXPECT_EQ(back->series[0].kind, std::nullopt);
}

// Combos read from files, with two or more plot kinds and a secondary axis: each series keeps
// its kind and its axis through a save, and a kind no combo holds becomes a line.
TEST(ChartPart, ComboKindsReadFromFilesSurviveASave) {
  const Workbook b = chart_book();
  const auto CC = ChartKind::ColumnClustered, BS = ChartKind::BarStacked, L = ChartKind::Line,
             LM = ChartKind::LineMarkers, A = ChartKind::Area;
  // Builds one plot group with a single series whose values are empty. The argument axes picks the
  // ids 1 and 2 for the primary pair and 3 and 4 for the secondary one, and the reader tells the
  // two apart by these ids, as no axis elements are given.
  auto group = [](const std::string& tag, const std::string& inner, int axes) {
    const std::string ids = axes == 1 ? "<c:axId val=\"1\"/><c:axId val=\"2\"/>" : "<c:axId val=\"3\"/><c:axId val=\"4\"/>";
    return "<c:" + tag + ">" + inner + "<c:ser><c:val><c:numLit/></c:val></c:ser>" + ids + "</c:" + tag + ">";
  };
  const std::string col = "<c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>";
  const std::string stacked_bars = "<c:barDir val=\"bar\"/><c:grouping val=\"stacked\"/>";
  struct Case {
    std::string name, plot;
    std::vector<std::pair<ChartKind, bool>> want;  // kind and secondary, per series in order
  };
  // The same kind on two pairs of axes also counts as a combo. In the last case the scatter group
  // becomes a Line but stays on its secondary axis.
  const Case cases[] = {
      {"bars and a line on its own axis", group("barChart", col, 1) + group("lineChart", "", 2), {{CC, false}, {LM, true}}},
      {"stacked bars and a secondary line", group("barChart", stacked_bars, 1) + group("lineChart", "", 2),
       {{BS, false}, {LM, true}}},
      {"bars, area and a secondary line",
       group("barChart", col, 1) + group("areaChart", "", 1) + group("lineChart", "<c:marker val=\"0\"/>", 2),
       {{CC, false}, {A, false}, {L, true}}},
      {"bars on both axes", group("barChart", col, 1) + group("barChart", col, 2), {{CC, false}, {CC, true}}},
      {"a scatter beside a line", group("lineChart", "", 1) + group("scatterChart", "<c:scatterStyle val=\"marker\"/>", 2),
       {{LM, false}, {L, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = read_chart(part(c.plot));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->kind, ChartKind::Combo);
    // The expected kinds are checked after a save, not after the first read, so a kind that the
    // writer cannot place in a combo has already been replaced.
    const auto back = read_chart(parse_el(write_chart(b, 0, *read)));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->series.size(), c.want.size());
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(back->series[i].kind, c.want[i].first);
      EXPECT_EQ(back->series[i].secondary, c.want[i].second);
    }
    // A second save changes nothing.
    EXPECT_EQ(read_chart(parse_el(write_chart(b, 0, *back))), back);
  }
}

}  // namespace
}  // namespace quorvane
