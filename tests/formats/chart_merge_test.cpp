// What a chart part held beyond the model survives a plain save and a change of the chart; the
// caches of a part kept as read follow the cells; plots of surfaces and chart sheets survive.
#include <gtest/gtest.h>

#include <functional>

#include "chart_package.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/charts/chart_part.h"
#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

std::string saved_chart(const Workbook& wb, const std::string& part = "xl/charts/chart1.xml") {
  return test::part_of(test::save_book(wb), part);
}

Workbook formatted_book() { return test::open_book(test::chart_package(test::formatted_chart, test::chart_sheet_data)); }

// Pieces of the formatted chart the model holds nothing of.
const std::vector<std::string> unmodelled = {
    "<c:dPt><c:idx val=\"1\"/><c:invertIfNegative val=\"0\"/><c:bubble3D val=\"0\"/><c:spPr><a:solidFill><a:srgbClr "
    "val=\"FF0000\"/></a:solidFill></c:spPr></c:dPt>",
    "<c:delete val=\"1\"/><c:axPos val=\"b\"/>",
    "<c:manualLayout><c:layoutTarget val=\"inner\"/><c:xMode val=\"edge\"/><c:yMode val=\"edge\"/><c:x val=\"0.1\"/>",
    "<c:numFmt formatCode=\"#,##0.0\" sourceLinked=\"0\"/>",
    "<c:gapWidth val=\"40\"/>",
    "<c:tx><c:strRef><c:f>Sheet1!$A$1</c:f></c:strRef></c:tx>",
};

TEST(ChartMerge, APlainSaveWritesThePartAsRead) {
  const Workbook wb = formatted_book();
  ASSERT_EQ(wb.sheet(0).charts.size(), 1u);
  EXPECT_EQ(saved_chart(wb), test::formatted_chart);
}

// Each change is written where it belongs; the points' colours, the hidden axis, the manual layout,
// the number format, the gap width and the linked axis title stay whatever changed.
TEST(ChartMerge, AChangedChartKeepsWhatTheModelDoesNotHold) {
  struct Case {
    const char* what;
    std::function<void(Chart&)> change;
    std::vector<std::string> written;
    std::vector<std::string> gone;
  };
  const std::vector<Case> cases = {
      {"title",
       [](Chart& c) { c.title = "Revenue\nby region"; },
       // The title keeps its run format, one paragraph per line.
       {"<a:rPr lang=\"en-US\" sz=\"1800\" b=\"1\"><a:solidFill><a:srgbClr val=\"C00000\"/></a:solidFill></a:rPr>"
        "<a:t>Revenue</a:t>",
        "<a:t>by region</a:t>", "<a:bodyPr rot=\"0\"/>"},
       {"<a:t>Sales</a:t>"}},
      {"no title", [](Chart& c) { c.title.reset(); }, {"<c:autoTitleDeleted val=\"1\"/>"}, {"<c:title><c:tx><c:rich>"}},
      {"kind",
       [](Chart& c) { c.kind = ChartKind::ColumnStacked; },
       {"<c:grouping val=\"stacked\"/>", "<c:overlap val=\"100\"/>", "<c:axId val=\"1\"/><c:axId val=\"2\"/>"},
       {"<c:grouping val=\"clustered\"/>"}},
      {"colour",
       [](Chart& c) { c.series[0].color = Color::rgb(0x00B050); },
       {"<c:spPr><a:solidFill><a:srgbClr val=\"00B050\"/></a:solidFill></c:spPr>"},
       {"accent1"}},
      {"legend, labels, gridlines",
       [](Chart& c) {
         c.legend = LegendPos::Bottom;
         c.data_labels = true;
         c.gridlines = true;
       },
       {"<c:legendPos val=\"b\"/>", "<c:showVal val=\"1\"/>", "<c:axPos val=\"l\"/><c:majorGridlines/>"},
       {"<c:legendPos val=\"r\"/>"}},
      {"values",
       [](Chart& c) { c.series[0].values = "Sheet1!$B$2:$B$3"; },
       {"<c:val><c:numRef><c:f>Sheet1!$B$2:$B$3</c:f><c:numCache>"},
       {"$B$2:$B$4"}},
      {"a series added",
       [](Chart& c) {
         Series s = c.series[0];
         s.name = "Sheet1!$A$1";
         s.color = Color::rgb(0x7030A0);
         c.series.push_back(s);
       },
       {"<c:idx val=\"1\"/><c:order val=\"1\"/>", "7030A0"},
       {}},
  };
  for (const Case& k : cases) {
    Workbook wb = formatted_book();
    k.change(wb.sheet_mut(0)->charts[0]);
    const std::string text = saved_chart(wb);
    for (const std::string& piece : unmodelled) EXPECT_NE(text.find(piece), std::string::npos) << k.what << ": " << piece << "\n" << text;
    for (const std::string& piece : k.written) EXPECT_NE(text.find(piece), std::string::npos) << k.what << ": " << piece << "\n" << text;
    for (const std::string& piece : k.gone) EXPECT_EQ(text.find(piece), std::string::npos) << k.what << ": " << piece;
    // What was written reads back as the chart the change made.
    const Workbook back = test::open_book(test::save_book(wb));
    ASSERT_EQ(back.sheet(0).charts.size(), 1u) << k.what;
    Chart expected = wb.sheet(0).charts[0];
    Chart got = back.sheet(0).charts[0];
    if (expected.series.size() > 1) continue;  // a second column series reads back as a kind of its own
    got.id = expected.id;
    got.anchor = expected.anchor;
    if (expected.series[0].color && !got.series[0].color) got.series[0].color = expected.series[0].color;
    EXPECT_TRUE(got.same_part(expected)) << k.what << "\n" << to_json(got).dump() << "\n" << to_json(expected).dump();
  }
}

// A cache the cells still show is written as read; one they no longer show is made again.
TEST(ChartMerge, CachesFollowTheCells) {
  const std::string cached = test::chart_part(
      "<c:chart><c:plotArea><c:barChart><c:barDir val=\"col\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:cat>"
      "<c:strRef><c:f>Sheet1!$A$2:$A$4</c:f><c:strCache><c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>North</c:v></c:pt>"
      "<c:pt idx=\"1\"><c:v>South</c:v></c:pt><c:pt idx=\"2\"><c:v>East</c:v></c:pt></c:strCache></c:strRef></c:cat>"
      "<c:val><c:numRef><c:f>Sheet1!$B$2:$B$4</c:f><c:numCache><c:formatCode>0.0</c:formatCode><c:ptCount val=\"3\"/>"
      "<c:pt idx=\"0\"><c:v>10.0</c:v></c:pt><c:pt idx=\"1\"><c:v>20</c:v></c:pt><c:pt idx=\"2\"><c:v>30</c:v></c:pt>"
      "</c:numCache></c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart>");
  Workbook wb = test::open_book(test::chart_package(cached, test::chart_sheet_data));
  EXPECT_EQ(saved_chart(wb), cached);
  wb.sheet_mut(0)->set_value(2, 1, Value::number(25));
  wb.sheet_mut(0)->set_value(3, 0, Value::text("West"));
  const std::string text = saved_chart(wb);
  EXPECT_NE(text.find("<c:numCache><c:formatCode>0.0</c:formatCode><c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>10</c:v>"
                      "</c:pt><c:pt idx=\"1\"><c:v>25</c:v></c:pt><c:pt idx=\"2\"><c:v>30</c:v></c:pt></c:numCache>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<c:pt idx=\"2\"><c:v>West</c:v></c:pt>"), std::string::npos) << text;
  // A cell emptied drops its point.
  wb.sheet_mut(0)->set_value(3, 1, Value());
  EXPECT_EQ(saved_chart(wb).find("<c:v>30</c:v>"), std::string::npos);
}

// A plot of surfaces alone stands in the model as lines and is written as read; a chart sheet,
// which the model holds no sheet for, keeps its place among the sheets with its chart.
TEST(ChartMerge, SurfacesAndChartSheetsSurviveASave) {
  std::vector<std::string> warnings;
  const std::string bytes = test::chart_package(test::surface_chart, test::chart_sheet_data, test::formatted_chart);
  const Workbook wb = test::open_book(bytes, &warnings);
  for (const std::string& w : warnings) EXPECT_EQ(w.find("skipped"), std::string::npos) << w;
  ASSERT_EQ(wb.sheet(0).charts.size(), 1u);
  EXPECT_EQ(wb.sheet(0).charts[0].kind, ChartKind::Line);
  ASSERT_EQ(wb.chartsheets.size(), 1u);
  const std::string saved = test::save_book(wb);
  EXPECT_EQ(test::part_of(saved, "xl/charts/chart1.xml"), test::surface_chart);
  const std::string book = test::part_of(saved, "xl/workbook.xml");
  EXPECT_NE(book.find("<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Chart\" sheetId=\"2\""),
            std::string::npos)
      << book;
  const Workbook back = test::open_book(saved);
  ASSERT_EQ(back.chartsheets.size(), 1u);
  EXPECT_EQ(back.chartsheets[0]->name, "Chart");
  const auto chart = std::find_if(back.chartsheets[0]->reached.begin(), back.chartsheets[0]->reached.end(),
                                  [](const KeptPart& p) { return p.name.starts_with("xl/charts/"); });
  ASSERT_NE(chart, back.chartsheets[0]->reached.end());
  EXPECT_EQ(*chart->bytes, test::formatted_chart);
  // A worksheet may not take the chart sheet's name.
  EXPECT_TRUE(back.check_sheet_name("chart").has_value());
}

// A chart sheet with a picture in its header keeps its chart and the picture, the drawing that
// shows it and its image; where the picture cannot be kept (its image is missing) the chart sheet
// stays without it, and the import says so.
TEST(ChartMerge, AChartSheetWithAHeaderPictureKeepsItsChart) {
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "image missing" : "image there");
    std::vector<std::string> warnings;
    const std::string bytes = test::chart_package(test::surface_chart, test::chart_sheet_data, test::formatted_chart,
                                                  test::chart_style_part, true, missing);
    const Workbook wb = test::open_book(bytes, &warnings);
    for (const std::string& w : warnings) EXPECT_EQ(w.find("skipped"), std::string::npos) << w;
    ASSERT_EQ(wb.chartsheets.size(), 1u);
    const std::string saved = test::save_book(wb);
    const Workbook back = test::open_book(saved);
    ASSERT_EQ(back.chartsheets.size(), 1u);
    const std::string sheet = *back.chartsheets[0]->part.bytes;
    std::string vml, image;
    for (const KeptPart& p : back.chartsheets[0]->reached) {
      if (p.name.ends_with(".vml")) vml = *p.bytes;
      if (p.name.ends_with(".png")) image = *p.bytes;
    }
    EXPECT_NE(sheet.find("<drawing r:id=\"rId1\"/>"), std::string::npos) << sheet;
    EXPECT_TRUE(std::any_of(back.chartsheets[0]->reached.begin(), back.chartsheets[0]->reached.end(),
                            [](const KeptPart& p) { return p.name.starts_with("xl/charts/"); }));
    const bool told = std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
      return w.find("header and footer pictures were dropped; its chart is kept") != std::string::npos;
    });
    if (missing) {
      EXPECT_TRUE(told);
      EXPECT_EQ(sheet.find("legacyDrawingHF"), std::string::npos) << sheet;
      EXPECT_TRUE(vml.empty());
    } else {
      EXPECT_FALSE(told);
      EXPECT_NE(sheet.find("<legacyDrawingHF r:id=\"rId2\"/>"), std::string::npos) << sheet;
      EXPECT_NE(vml.find("o:title=\"logo\""), std::string::npos) << vml;
      EXPECT_EQ(image, std::string("\x89PNG\r\n\x1a\n", 8) + "logo");
    }
  }
}

// References that move move in the whole part (the model's series and what it does not hold,
// such as an axis title taken from a cell) and in the copy as read, so the chart stays as read.
TEST(ChartMerge, KeptFormulasFollowAMove) {
  Workbook wb = formatted_book();
  Chart& c = wb.sheet_mut(0)->charts[0];
  const FormulaMap to_data = [](std::string_view f) -> std::optional<std::string> {
    std::string s(f);
    if (!s.starts_with("Sheet1!")) return std::nullopt;
    return "Data!" + s.substr(7);
  };
  const auto moved = remap_kept(**c.kept.against(c).markup, to_data);
  ASSERT_TRUE(moved);
  for (Series& s : c.series) {
    s.values = *to_data(s.values);
    s.categories = to_data(*s.categories);
    s.name = to_data(*s.name);
  }
  // Its titles linked to cells follow alike.
  for (std::optional<std::string>* link : {&c.title_link, &c.x_title_link, &c.y_title_link})
    if (*link) *link = to_data(**link);
  EXPECT_TRUE(moved->chart.same_part(c));
  std::string expected = test::formatted_chart;
  for (std::size_t at = expected.find("Sheet1!"); at != std::string::npos; at = expected.find("Sheet1!", at))
    expected.replace(at, 7, "Data!");
  EXPECT_EQ(*moved->part->bytes, expected);
  EXPECT_FALSE(remap_kept(*moved, to_data));
}

// An extended chart nothing changed goes back as read, its data named by this save's names; the
// names follow a move as the chart's series do.
TEST(ChartMerge, AnExtendedChartComesBackAsRead) {
  const std::string ns_cx = "http://schemas.microsoft.com/office/drawing/2014/chartex";
  const std::string part =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<cx:chartSpace xmlns:a=\"" + test::chart_ns_a +
      "\" xmlns:r=\"" + test::rel_ns + "\" xmlns:cx=\"" + ns_cx +
      "\"><cx:chartData><cx:data id=\"0\"><cx:strDim type=\"cat\"><cx:f>_xlchart.v1.0</cx:f></cx:strDim><cx:numDim "
      "type=\"val\"><cx:f>_xlchart.v1.1</cx:f></cx:numDim></cx:data></cx:chartData><cx:chart><cx:plotArea>"
      "<cx:plotAreaRegion><cx:series layoutId=\"waterfall\" uniqueId=\"{1}\"><cx:spPr><a:solidFill><a:srgbClr "
      "val=\"123456\"/></a:solidFill></cx:spPr><cx:dataId val=\"0\"/><cx:layoutPr><cx:subtotals><cx:idx val=\"2\"/>"
      "</cx:subtotals></cx:layoutPr></cx:series></cx:plotAreaRegion></cx:plotArea></cx:chart></cx:chartSpace>";
  const std::string frame = test::drawing_anchor(
      1, 4,
      "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/>"
      "</xdr:nvGraphicFramePr><xdr:xfrm/><a:graphic><a:graphicData uri=\"" + ns_cx + "\"><cx:chart xmlns:cx=\"" + ns_cx +
      "\" r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame>");
  const std::string names =
      "<definedNames><definedName name=\"_xlchart.v1.0\" hidden=\"1\">Sheet1!$A$2:$A$4</definedName><definedName "
      "name=\"_xlchart.v1.1\" hidden=\"1\">Sheet1!$B$2:$B$4</definedName></definedNames>";
  Workbook wb = test::open_book(test::drawing_package(
      frame, {{"rId1", "http://schemas.microsoft.com/office/2014/relationships/chartEx", "../charts/chartEx1.xml"}},
      {{"xl/charts/chartEx1.xml", part}}, test::chart_sheet_data, names));
  ASSERT_EQ(wb.sheet(0).charts.size(), 1u);
  EXPECT_EQ(wb.sheet(0).charts[0].kind, ChartKind::Waterfall);
  EXPECT_EQ(wb.sheet(0).charts[0].series[0].values, "Sheet1!$B$2:$B$4");
  const std::string saved = test::save_book(wb);
  EXPECT_EQ(test::part_of(saved, "xl/charts/chartEx1.xml"), part);
  const std::string book = test::part_of(saved, "xl/workbook.xml");
  EXPECT_NE(book.find("<definedName name=\"_xlchart.v1.1\" hidden=\"1\">Sheet1!$B$2:$B$4</definedName>"),
            std::string::npos)
      << book;
  // A changed extended chart is written from the model.
  wb.sheet_mut(0)->charts[0].title = "Steps";
  EXPECT_EQ(test::part_of(test::save_book(wb), "xl/charts/chartEx1.xml").find("subtotals"), std::string::npos);
  const FormulaMap to_data = [](std::string_view f) -> std::optional<std::string> {
    if (!f.starts_with("Sheet1!")) return std::nullopt;
    return "Data!" + std::string(f.substr(7));
  };
  const auto moved = remap_kept(**wb.sheet(0).charts[0].kept.against(wb.sheet(0).charts[0]).markup, to_data);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->names.at(1).second, "Data!$B$2:$B$4");
  EXPECT_EQ(moved->chart.series[0].values, "Data!$B$2:$B$4");
}

}  // namespace
}  // namespace quorvane
