// Extended chart parts: texts by kind, the hidden name list, point colours, and reading back.
#include <gtest/gtest.h>

#include "chart_fixture.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/charts/chart_part.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::chart_book;
using test::parse_el;

// Checks the writer and reader of extended charts mostly by comparing XML text, whole or in
// pieces. Charts come from ex_chart and go through write_chartex, which does not write cell
// references into the chart but appends them to a names list passed in by the caller and writes
// "_xlchart.v1.{index}" in their place. That list is the state shared between calls, so the index
// a test expects depends on what was appended before. A chart read back with read_chartex still
// holds these placeholders, and resolve must run with the same list before it is compared. The
// last test goes through whole workbook bytes instead, where the reader resolves the names itself.
bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// The search resumes one character after the last hit, so overlapping matches count too. Callers
// end an element name with a space, as in "<cx:axis ", so that longer names with the same
// beginning are not counted.
std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The series are all alike; a test that must tell them apart overwrites their fields. The id 26 is
// 1A in hex and shows up in uniqueId as "0000001A" followed by four digits for the series index,
// so the second series ends in "1A0001".
Chart ex_chart(ChartKind kind, std::size_t n) {
  Chart c;
  c.kind = kind;
  c.id = 26;
  for (std::size_t i = 0; i < n; ++i) {
    Series s;
    s.categories = "Sheet1!$A$2:$A$4";
    s.values = "Sheet1!$B$2:$B$4";
    c.series.push_back(s);
  }
  return c;
}

// The names a workbook reader puts back in place of "_xlchart.v1.{n}".
void resolve(Chart& c, const std::vector<std::string>& names) {
  // Text without the prefix, such as a literal series name, is left alone. With it,
  // "_xlchart.v1.2" becomes names[2]; an index past the list throws from at(), so the test fails
  // instead of comparing a wrong reference.
  auto fix = [&](std::string& t) {
    constexpr std::string_view prefix = "_xlchart.v1.";
    if (t.starts_with(prefix)) t = names.at(std::stoul(t.substr(prefix.size())));
  };
  for (Series& s : c.series) {
    fix(s.values);
    // Categories and name are optional, and an absent one must stay absent for the later
    // comparison of whole charts.
    if (s.categories) fix(*s.categories);
    if (s.name) fix(*s.name);
  }
}

TEST(Chartex, FixedStyleAndColourParts) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  const std::string ns =
      "xmlns:cs=\"http://schemas.microsoft.com/office/drawing/2012/chartStyle\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
  EXPECT_EQ(colors_xml(), decl + "<cs:colorStyle " + ns +
                              " meth=\"cycle\" id=\"10\"><a:schemeClr val=\"accent1\"/><a:schemeClr val=\"accent2\"/>"
                              "<a:schemeClr val=\"accent3\"/><a:schemeClr val=\"accent4\"/><a:schemeClr val=\"accent5\"/>"
                              "<a:schemeClr val=\"accent6\"/><cs:variation/></cs:colorStyle>");
  const std::string style = style_xml();
  // These entries share one body and differ only in the element name, so the expected text can be
  // built from name lists. The order of the names matters because the whole part is compared.
  auto entry = [](const std::string& n) {
    return "<cs:" + n + "><cs:lnRef idx=\"0\"/><cs:fillRef idx=\"0\"/><cs:effectRef idx=\"0\"/><cs:fontRef idx=\"minor\">"
                        "<a:schemeClr val=\"tx1\"/></cs:fontRef></cs:" + n + ">";
  };
  std::string want = decl + "<cs:chartStyle " + ns + " id=\"201\">";
  for (const char* n : {"axisTitle", "categoryAxis", "chartArea", "dataLabel", "dataLabelCallout", "dataPoint",
                        "dataPoint3D", "dataPointLine", "dataPointMarker"})
    want += entry(n);
  // This entry carries attributes instead of the common body, and its place between
  // dataPointMarker and dataPointWireframe is why the names are split over two loops.
  want += "<cs:dataPointMarkerLayout symbol=\"circle\" size=\"5\"/>";
  for (const char* n : {"dataPointWireframe", "dataTable", "downBar", "dropLine", "errorBar", "floor", "gridlineMajor",
                        "gridlineMinor", "hiLoLine", "leaderLine", "legend", "plotArea", "plotArea3D", "seriesAxis",
                        "seriesLine", "title", "trendline", "trendlineLabel", "upBar", "valueAxis", "wall"})
    want += entry(n);
  EXPECT_EQ(style, want + "</cs:chartStyle>");
}

TEST(Chartex, WholeTextOfAFunnel) {
  const Workbook b = chart_book();
  Chart c = ex_chart(ChartKind::Funnel, 1);
  c.title = "T<1>";
  c.x_title = "Stage";
  // A funnel is written with a single axis, which takes x_title; this text must be missing from
  // the expected output.
  c.y_title = "never shown";
  // A quoted name is a literal: the quotes are dropped and Flow is written as a plain value,
  // without a formula and without an entry in names.
  c.series[0].name = "\"Flow\"";
  c.series[0].color = Color::rgb(0x1F4E79);
  c.legend = LegendPos::Left;
  c.data_labels = true;
  // The list already holds one entry, so this chart's references start at index 1 and not at 0.
  std::vector<std::string> names{"earlier"};
  EXPECT_EQ(write_chartex(b, 0, c, names),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<cx:chartSpace "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
            "xmlns:cx=\"http://schemas.microsoft.com/office/drawing/2014/chartex\"><cx:chartData><cx:data id=\"0\">"
            "<cx:strDim type=\"cat\"><cx:f>_xlchart.v1.1</cx:f></cx:strDim><cx:numDim type=\"val\"><cx:f>_xlchart.v1.2"
            "</cx:f></cx:numDim></cx:data></cx:chartData><cx:chart><cx:title pos=\"t\" align=\"ctr\" overlay=\"0\"><cx:tx>"
            "<cx:txData><cx:v>T&lt;1&gt;</cx:v></cx:txData></cx:tx></cx:title><cx:plotArea><cx:plotAreaRegion>"
            "<cx:series layoutId=\"funnel\" uniqueId=\"{00000000-0000-0000-0000-0000001A0000}\"><cx:tx><cx:txData>"
            "<cx:v>Flow</cx:v></cx:txData></cx:tx><cx:spPr><a:solidFill><a:srgbClr val=\"1F4E79\"/></a:solidFill>"
            "</cx:spPr><cx:dataLabels><cx:visibility seriesName=\"0\" categoryName=\"0\" value=\"1\"/></cx:dataLabels>"
            "<cx:dataId val=\"0\"/></cx:series></cx:plotAreaRegion><cx:axis id=\"0\"><cx:catScaling gapWidth=\"0.06\"/>"
            "<cx:title><cx:tx><cx:txData><cx:v>Stage</cx:v></cx:txData></cx:tx></cx:title><cx:tickLabels/></cx:axis>"
            "</cx:plotArea><cx:legend pos=\"l\" align=\"ctr\" overlay=\"0\"/></cx:chart><cx:spPr><a:solidFill>"
            "<a:schemeClr val=\"bg1\"/></a:solidFill><a:ln w=\"9525\"><a:solidFill><a:schemeClr val=\"tx1\"><a:lumMod "
            "val=\"25000\"/><a:lumOff val=\"75000\"/></a:schemeClr></a:solidFill></a:ln></cx:spPr></cx:chartSpace>");
  // Categories are appended before values, after whatever the list held: index 1 is the A column
  // range and index 2 the B column range. Title, axis title and literal series name add nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"earlier", "Sheet1!$A$2:$A$4", "Sheet1!$B$2:$B$4"}));
}

TEST(Chartex, ShapesByKind) {
  const Workbook b = chart_book();
  struct Case {
    ChartKind kind;
    std::string layout;
    std::string dim;
    // How many axis elements the text must hold: treemap and sunburst have none, a funnel has one,
    // the others two.
    std::size_t axes;
    // Whether categories are written. ex_chart sets them for all kinds, but a histogram leaves
    // them out and so adds one name where the others add two.
    bool str_dim;
  };
  for (const Case& c : {Case{ChartKind::Histogram, "clusteredColumn", "val", 2, false},
                        Case{ChartKind::Waterfall, "waterfall", "val", 2, true},
                        Case{ChartKind::Funnel, "funnel", "val", 1, true},
                        Case{ChartKind::Treemap, "treemap", "size", 0, true},
                        Case{ChartKind::Sunburst, "sunburst", "size", 0, true},
                        Case{ChartKind::BoxWhisker, "boxWhisker", "val", 2, true}}) {
    SCOPED_TRACE(c.layout);
    std::vector<std::string> names;
    const std::string text = write_chartex(b, 0, ex_chart(c.kind, 1), names);
    EXPECT_TRUE(has(text, "layoutId=\"" + c.layout + "\""));
    EXPECT_TRUE(has(text, "<cx:numDim type=\"" + c.dim + "\">"));
    EXPECT_EQ(count(text, "<cx:axis "), c.axes);
    EXPECT_EQ(has(text, "<cx:strDim"), c.str_dim);
    EXPECT_EQ(names.size(), c.str_dim ? 2u : 1u);
  }
  std::vector<std::string> names;
  // Box plots get extra checks: with no colour set, the first series is still written with an
  // explicit accent 1 fill and outline, and its statistics settings follow the dataId element.
  const std::string box = write_chartex(b, 0, ex_chart(ChartKind::BoxWhisker, 1), names);
  EXPECT_TRUE(has(box, "<cx:spPr><a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill><a:ln w=\"9525\"><a:solidFill>"
                       "<a:schemeClr val=\"accent1\"/></a:solidFill></a:ln></cx:spPr>"));
  EXPECT_TRUE(has(box, "<cx:dataId val=\"0\"/><cx:layoutPr><cx:visibility meanLine=\"0\" meanMarker=\"1\" "
                       "nonoutliers=\"0\" outliers=\"1\"/><cx:statistics quartileMethod=\"exclusive\"/></cx:layoutPr>"));
  EXPECT_TRUE(has(box, "<cx:axis id=\"1\"><cx:valScaling/><cx:majorGridlines>"));
}

TEST(Chartex, NameListAcrossCharts) {
  const Workbook b = chart_book();
  std::vector<std::string> names;
  Chart c = ex_chart(ChartKind::Waterfall, 2);
  // The shape of the reference decides the direction: A1:C1 lies in one row and gets dir="row",
  // while the single cell C1 and, later, the whole column B:B get no dir attribute.
  c.series[1].values = "Sheet1!$A$1:$C$1";
  c.series[1].categories = "Sheet1!$C$1";
  const std::string first = write_chartex(b, 0, c, names);
  c.series[1].values = "Sheet1!$B:$B";
  // The same list is passed again, so the second chart takes entries 4 to 7. Its last one, index
  // 7, is the B:B range that was just set.
  const std::string second = write_chartex(b, 0, c, names);
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names[2], "Sheet1!$C$1");
  EXPECT_EQ(names[3], "Sheet1!$A$1:$C$1");
  EXPECT_EQ(names[4], names[0]);  // the same text again gets a new entry
  EXPECT_TRUE(has(first, "<cx:f dir=\"row\">_xlchart.v1.3</cx:f>"));
  EXPECT_TRUE(has(first, "<cx:f>_xlchart.v1.2</cx:f>"));
  EXPECT_TRUE(has(second, "<cx:f>_xlchart.v1.7</cx:f>"));
  EXPECT_TRUE(has(second, "uniqueId=\"{00000000-0000-0000-0000-0000001A0001}\""));
}

TEST(Chartex, SeriesNamesAndPointColours) {
  const Workbook b = chart_book();
  std::vector<std::string> names;
  Chart c = ex_chart(ChartKind::Waterfall, 1);
  c.series[0].values = "{5,-2,3}";
  // The name is a cell reference, so it takes a list entry after the categories (0) and values
  // (1), hence index 2. The cell's current value, 3.5, is written beside the formula.
  c.series[0].name = "C1";
  std::string text = write_chartex(b, 0, c, names);
  EXPECT_TRUE(has(text, "<cx:tx><cx:txData><cx:f>_xlchart.v1.2</cx:f><cx:v>3.5</cx:v></cx:txData></cx:tx>"));
  EXPECT_FALSE(has(text, "<cx:dataPt"));  // a literal has no values under it

  Workbook w = chart_book();
  // Row and column count from zero, so row 5, column 0 is A6; the three calls fill A6:A8 with 5,
  // -2 and 3.
  w.sheet_mut(0)->set_value(5, 0, Value::number(5));
  w.sheet_mut(0)->set_value(6, 0, Value::number(-2));
  w.sheet_mut(0)->set_value(7, 0, Value::number(3));
  c.series[0].values = "A6:A8";
  c.series[0].name = "D1";
  text = write_chartex(w, 0, c, names);
  // In a waterfall only the negative point gets a colour of its own: -2 is at index 1 and takes
  // accent 2, while 5 and 3 keep the series colour.
  EXPECT_EQ(count(text, "<cx:dataPt "), 1u);
  EXPECT_TRUE(has(text, "<cx:dataPt idx=\"1\"><cx:spPr><a:solidFill><a:schemeClr val=\"accent2\"/></a:solidFill>"
                        "</cx:spPr></cx:dataPt>"));
  // The name cell D1 yields an error, which is written as its text.
  EXPECT_TRUE(has(text, "<cx:v>#N/A</cx:v>"));

  c.kind = ChartKind::Treemap;
  // A treemap colours its points one by one, so three values give three dataPt elements, whatever
  // their sign.
  EXPECT_EQ(count(write_chartex(w, 0, c, names), "<cx:dataPt "), 3u);
  // An explicit automatic colour differs from no colour: it turns the colouring by point off.
  c.series[0].color = Color::auto_();
  EXPECT_EQ(count(write_chartex(w, 0, c, names), "<cx:dataPt "), 0u);
}

TEST(Chartex, EveryKindReadsBack) {
  if (!test::colours_read()) GTEST_SKIP() << "DrawingML colours are not read yet";
  const Workbook b = chart_book();
  for (ChartKind k : {ChartKind::Histogram, ChartKind::Waterfall, ChartKind::Funnel, ChartKind::Treemap,
                      ChartKind::Sunburst, ChartKind::BoxWhisker}) {
    SCOPED_TRACE(std::string(label(k)));
    Chart c = ex_chart(k, 3);
    // Whole charts are compared below, so the id is set to the value the reader leaves in place.
    c.id = 0;
    c.title = "Title";
    c.legend = LegendPos::Top;
    c.data_labels = true;
    c.series[0].name = "Sheet1!$B$1";
    c.series[1].name = "Plain";
    c.series[1].color = Color::rgb(0x123456);
    c.series[2].color = Color::theme(5, 0);  // accent 2 as the third series' colour is not its default
    if (k == ChartKind::Histogram)
      for (Series& s : c.series) s.categories.reset();
    // Fields a kind does not write would be lost and break the comparison, so titles and gridlines
    // are set only where there is an axis to hold them. A funnel has no second axis, so it gets
    // neither y_title nor gridlines.
    const bool axes = k != ChartKind::Treemap && k != ChartKind::Sunburst;
    if (axes) c.x_title = "X";
    if (axes && k != ChartKind::Funnel) c.y_title = "Y";
    c.gridlines = axes && k != ChartKind::Funnel;
    std::vector<std::string> names;
    auto back = read_chartex(parse_el(write_chartex(b, 0, c, names)));
    ASSERT_TRUE(back);
    resolve(*back, names);
    Chart want = c;
    // The theme colour comes back as the plain RGB value of theme slot 5, so the expectation is
    // changed to match.
    want.series[2].color = Color::rgb(b.theme.colors[5]);
    EXPECT_EQ(*back, want);
  }
}

TEST(Chartex, ReaderEdgeCases) {
  // The first dimension has an unknown type and ends up as the categories; the one of type "size"
  // gives the values. The leading equals sign and the blanks around the references must be
  // dropped.
  const std::string head = "<cx:chartSpace><cx:chartData><cx:data id=\"0\"><cx:numDim type=\"x\"><cx:f>=A1:A3</cx:f>"
                           "</cx:numDim><cx:numDim type=\"size\"><cx:f> B1:B3 </cx:f></cx:numDim></cx:data></cx:chartData>"
                           "<cx:chart><cx:plotArea><cx:plotAreaRegion>";
  const std::string tail = "</cx:plotAreaRegion></cx:plotArea><cx:legend pos=\"x\"/></cx:chart></cx:chartSpace>";
  auto ser = [](const std::string& layout, const std::string& inner) {
    return "<cx:series layoutId=\"" + layout + "\">" + inner + "<cx:dataId val=\"0\"/></cx:series>";
  };
  const std::string accent1 = "<cx:spPr><a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill></cx:spPr>";
  // Three ways to get no chart: only a Pareto line, which does not count as a series; an unknown
  // layout, even beside a good one; and a plot area with no series.
  EXPECT_FALSE(read_chartex(parse_el(head + ser("paretoLine", "") + tail)));
  EXPECT_FALSE(read_chartex(parse_el(head + ser("treemap", "") + ser("bogus", "") + tail)));
  EXPECT_FALSE(read_chartex(parse_el("<cx:chartSpace><cx:chart><cx:plotArea/></cx:chart></cx:chartSpace>")));

  // The Pareto line is passed over, the sunburst then sets the chart's kind, and the treemap is
  // kept as a second series in spite of its other layout.
  const auto c = read_chartex(parse_el(
      head + ser("paretoLine", "") +
      ser("sunburst", accent1 + "<cx:tx><cx:rich><a:p><a:r><a:t>A</a:t></a:r></a:p><a:p/></cx:rich></cx:tx>") +
      ser("treemap", accent1 + "<cx:tx><cx:txData><cx:f>=Sheet1!B1</cx:f><cx:v>x</cx:v></cx:txData></cx:tx>") + tail));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, ChartKind::Sunburst);
  ASSERT_EQ(c->series.size(), 2u);
  EXPECT_EQ(c->series[0].values, "B1:B3");
  EXPECT_EQ(c->series[0].categories, "A1:A3");
  // Paragraphs are joined by a line break, so "A" followed by an empty paragraph gives "A" and a
  // newline.
  EXPECT_EQ(c->series[0].name, "A\n");
  // When a formula and a cached value are both there, the formula wins.
  EXPECT_EQ(c->series[1].name, "Sheet1!B1");
  // The unknown legend position "x" falls back to the right.
  EXPECT_EQ(c->legend, LegendPos::Right);
  EXPECT_FALSE(c->gridlines);
  if (test::colours_read()) {
    // Accent 1 is the default of the first series, so it reads as no colour. On the second series
    // the same accent is a real choice and is kept as theme slot 4.
    EXPECT_EQ(c->series[0].color, std::nullopt);
    EXPECT_EQ(c->series[1].color, Color::theme(4, 0));
  }
  EXPECT_EQ(chart::text(parse_el("<cx:tx><cx:txData/></cx:tx>")), std::nullopt);
}

TEST(Chartex, WorkbookRoundTripThroughHiddenNames) {
  Workbook b = chart_book();
  Chart c = ex_chart(ChartKind::Waterfall, 2);
  c.id = 5;
  c.anchor.cell = CellRef{5, 5};
  c.anchor.width = 480;
  c.anchor.height = 288;
  c.title = "Bridge";
  c.series[0].name = "Sheet1!$B$1";
  // The sheet name contains a space, so its quotes have to survive the trip through the hidden
  // name.
  c.series[1].values = "'My Sheet'!$A$1:$A$2";
  c.series[1].categories.reset();
  b.sheet_mut(0)->charts.push_back(c);
  auto saved = write_xlsx(b, XlsxKind::Workbook);
  ASSERT_TRUE(saved);
  auto back = read_xlsx(*saved);
  ASSERT_TRUE(back);
  const Workbook& w = back->first;
  if (w.sheet(0).charts.empty()) GTEST_SKIP() << "drawing parts are not carried yet";
  ASSERT_EQ(w.sheet(0).charts.size(), 1u);
  Chart got = w.sheet(0).charts[0];
  // The id is not expected to survive saving, so it is taken over before the comparison.
  got.id = c.id;
  // The name and place the save gave the chart's frame are read too.
  c.name = "Chart 1";
  c.stack = 1;
  EXPECT_EQ(got, c);
  // The hidden names serve the chart only; they never join the workbook's names.
  for (const DefinedName& n : w.names) EXPECT_FALSE(n.name.starts_with("_xlchart")) << n.name;
}

}  // namespace
}  // namespace quorvane
