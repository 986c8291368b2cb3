// Charts read from a file are saved as their parts were read, with the parts those reach, while
// nothing changes them; a change is written over the part as read, keeping what the model does
// not hold. Chart sheets and plots the model cannot hold survive a save as well.
#include <gtest/gtest.h>

#include "chart_package.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/charts/chart_part.h"
#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::Parts;

const std::string ns_c = test::chart_ns_c;
const std::string rel_style = test::chart_rel_style;
const std::string style_part = test::chart_style_part;
const std::string shapes_part = test::chart_shapes_part;

std::string chart_space(const std::string& plot) {
  return test::chart_part("<c:style val=\"26\"/><c:chart><c:plotArea>" + plot +
                          "</c:plotArea></c:chart><c:userShapes r:id=\"rId2\"/>");
}

std::string series(int i, const std::string& values) {
  return "<c:ser><c:idx val=\"" + std::to_string(i) + "\"/><c:order val=\"" + std::to_string(i) +
         "\"/><c:val><c:numRef><c:f>" + values + "</c:f></c:numRef></c:val></c:ser>";
}

// A doughnut ringed round a pie: two plot groups no combo the model writes can hold.
const std::string pie_and_doughnut =
    chart_space("<c:pieChart><c:varyColors val=\"1\"/>" + series(0, "Sheet1!$A$1:$A$3") +
                "</c:pieChart><c:doughnutChart><c:varyColors val=\"1\"/>" + series(1, "Sheet1!$B$1:$B$3") +
                "<c:holeSize val=\"60\"/></c:doughnutChart>");

std::string package(const std::string& chart, const std::string& style = style_part) {
  return test::chart_package(chart, "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>", "", style);
}

// A saved package and its parts.
struct Saved {
  std::string bytes;
  std::string part(const std::string& name) const { return test::part_of(bytes, name); }
};

Saved save(const Workbook& wb) { return Saved{test::save_book(wb)}; }
Workbook open(const std::string& bytes) { return test::open_book(bytes); }

// A PivotChart's categories in levels are its PivotTable's fields: the report shows an outer
// label once for its inner ones, so the cells never hold the levels, and the cache as read stays.
// A chart of plain cells whose levels no longer match them leaves the cache out, so readers take
// the labels from the cells.
TEST(ChartKept, APivotChartKeepsItsCategoryLevels) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  s->name = "Sheet1";
  s->set_value(1, 0, Value::text("East"));
  s->set_value(1, 1, Value::text("Q1"));
  s->set_value(2, 1, Value::text("Q2"));
  s->set_value(1, 2, Value::number(5));
  s->set_value(2, 2, Value::number(7));
  const std::string levels =
      "<c:multiLvlStrCache><c:ptCount val=\"2\"/><c:lvl><c:pt idx=\"0\"><c:v>Q1</c:v></c:pt><c:pt idx=\"1\"><c:v>Q2</c:v>"
      "</c:pt></c:lvl><c:lvl><c:pt idx=\"0\"><c:v>East</c:v></c:pt><c:pt idx=\"1\"><c:v>West</c:v></c:pt></c:lvl>"
      "</c:multiLvlStrCache>";
  const auto chart = [&](const std::string& pivot_source) {
    return test::chart_part(pivot_source +
                            "<c:chart><c:plotArea><c:barChart><c:barDir val=\"col\"/><c:ser><c:idx val=\"0\"/><c:order "
                            "val=\"0\"/><c:cat><c:multiLvlStrRef><c:f>Sheet1!$A$2:$B$3</c:f>" +
                            levels +
                            "</c:multiLvlStrRef></c:cat><c:val><c:numRef><c:f>Sheet1!$C$2:$C$3</c:f><c:numCache><c:ptCount "
                            "val=\"2\"/><c:pt idx=\"0\"><c:v>5</c:v></c:pt><c:pt idx=\"1\"><c:v>7</c:v></c:pt></c:numCache>"
                            "</c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart>");
  };
  const std::string pivot = chart("<c:pivotSource><c:name>[Book1.xlsx]Sheet1!PivotTable1</c:name><c:fmtId val=\"0\"/>"
                                  "</c:pivotSource>");
  const auto kept = chart::refreshed_caches(wb, 0, pivot);
  EXPECT_TRUE(!kept || kept->find(levels) != std::string::npos) << *kept;
  const auto plain = chart::refreshed_caches(wb, 0, chart(""));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->find("multiLvlStrCache"), std::string::npos) << *plain;
}

// Every plot a file holds comes back as it was written: those the model expresses and those it
// cannot (3-D and pie-of-pie plots, groups no combo holds, a kind beside known ones).
TEST(ChartKept, EveryPlotComesBackAsRead) {
  const std::string bar = "<c:barChart><c:barDir val=\"col\"/>" + series(0, "A1:A3") + "</c:barChart>";
  const std::string line = "<c:lineChart>" + series(1, "B1:B3") + "</c:lineChart>";
  const std::string area = "<c:areaChart>" + series(2, "C1:C3") + "</c:areaChart>";
  const std::string horizontal = "<c:barChart><c:barDir val=\"bar\"/>" + series(0, "A1:A3") + "</c:barChart>";
  const std::string pie = "<c:pieChart>" + series(0, "A1:A3") + "</c:pieChart>";
  const std::string scatter = "<c:scatterChart>" + series(1, "B1:B3") + "</c:scatterChart>";
  for (const std::string& plot :
       {bar, bar + line + area, pie + "<c:doughnutChart>" + series(1, "B1:B3") + "</c:doughnutChart>",
        horizontal + line, line + scatter, "<c:bar3DChart>" + series(0, "A1:A3") + "</c:bar3DChart>",
        "<c:ofPieChart>" + series(0, "A1:A3") + "</c:ofPieChart>",
        bar + "<c:surfaceChart>" + series(1, "B1:B3") + "</c:surfaceChart>"}) {
    const std::string chart = chart_space(plot);
    const Workbook wb = open(package(chart));
    ASSERT_EQ(wb.sheet(0).charts.size(), 1u) << plot;
    EXPECT_EQ(save(wb).part("xl/charts/chart1.xml"), chart) << plot;
  }
}

TEST(ChartKept, APieWithADoughnutComesBackAsRead) {
  const Workbook wb = open(package(pie_and_doughnut));
  ASSERT_EQ(wb.sheet(0).charts.size(), 1u);
  EXPECT_EQ(wb.sheet(0).charts[0].kind, ChartKind::Combo);
  const Saved s = save(wb);
  EXPECT_EQ(s.part("xl/charts/chart1.xml"), pie_and_doughnut);
  // What it reaches comes along under names of this save, related by the ids the part uses.
  const std::string rels = s.part("xl/charts/_rels/chart1.xml.rels");
  EXPECT_NE(rels.find("Id=\"rId1\" Type=\"" + rel_style + "\" Target=\"/xl/charts/kept1.xml\""), std::string::npos) << rels;
  EXPECT_NE(rels.find("Id=\"rId2\""), std::string::npos) << rels;
  EXPECT_EQ(s.part("xl/charts/kept1.xml"), style_part);
  EXPECT_EQ(s.part("xl/drawings/kept2.xml"), shapes_part);
  EXPECT_NE(s.part("[Content_Types].xml").find("<Override PartName=\"/xl/charts/kept1.xml\" "
                                               "ContentType=\"application/vnd.ms-office.chartstyle+xml\"/>"),
            std::string::npos);
  // Read again, it is the same chart, and is kept again.
  const Workbook back = open(s.bytes);
  ASSERT_EQ(back.sheet(0).charts.size(), 1u);
  EXPECT_TRUE(back.sheet(0).charts[0].same_part(wb.sheet(0).charts[0]));
  EXPECT_EQ(save(back).part("xl/charts/chart1.xml"), pie_and_doughnut);
}

// A part declaring entities (the chart's own or one it reaches) is never copied into a save: the
// chart is written from the model, and no declaration reaches the file.
// However long the prolog before the declaration.
TEST(ChartKept, APartDeclaringEntitiesIsNotCopied) {
  for (const std::string& prolog : {std::string(), test::long_prolog()})
  for (const bool in_style : {false, true}) {
    SCOPED_TRACE(testing::Message() << in_style << " " << prolog.size());
    const std::string doctype = prolog + "<!DOCTYPE c:chartSpace [<!ENTITY e \"x\">]>";
    const std::string declared = "<?xml version=\"1.0\"?>\n" + doctype + pie_and_doughnut.substr(pie_and_doughnut.find('<', 1));
    const Workbook wb = open(in_style ? package(pie_and_doughnut, doctype + style_part) : package(declared));
    ASSERT_EQ(wb.sheet(0).charts.size(), 1u);
    const Saved s = save(wb);
    const std::string chart = s.part("xl/charts/chart1.xml");
    EXPECT_NE(chart.find("<c:chartSpace"), std::string::npos);
    EXPECT_NE(chart, pie_and_doughnut);  // written from the model
    for (const std::string& name : {"xl/charts/chart1.xml", "xl/charts/kept1.xml", "xl/drawings/kept2.xml"}) {
      EXPECT_EQ(s.part(name).find("<!ENTITY"), std::string::npos) << name;
      EXPECT_EQ(s.part(name).find("<!DOCTYPE"), std::string::npos) << name;
    }
  }
}

// A change is written over the part as read: the plot the model cannot express stays, and so
// do the parts the chart reaches.
TEST(ChartKept, AChangedChartIsWrittenOverItsPartAsRead) {
  Workbook wb = open(package(pie_and_doughnut));
  wb.sheet_mut(0)->charts[0].title = "Shares";
  const Saved s = save(wb);
  const std::string changed = s.part("xl/charts/chart1.xml");
  EXPECT_NE(changed.find("<a:t>Shares</a:t>"), std::string::npos) << changed;
  EXPECT_NE(changed.find("<c:autoTitleDeleted val=\"0\"/>"), std::string::npos) << changed;
  EXPECT_NE(changed.find("<c:holeSize val=\"60\"/></c:doughnutChart>"), std::string::npos) << changed;
  EXPECT_NE(changed.find("<c:userShapes r:id=\"rId2\"/>"), std::string::npos) << changed;
  EXPECT_EQ(s.part("xl/drawings/kept2.xml"), shapes_part);
  const Workbook back = open(s.bytes);
  ASSERT_EQ(back.sheet(0).charts.size(), 1u);
  EXPECT_EQ(back.sheet(0).charts[0].title, "Shares");
  EXPECT_EQ(back.sheet(0).charts[0].kind, ChartKind::Combo);
}

}  // namespace
}  // namespace quorvane
