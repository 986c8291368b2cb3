// Charts whose plot the model cannot express are saved as they were read while nothing changes
// them, with the parts their own relationships reach.
#include <gtest/gtest.h>

#include "rules_fixture.h"
#include "formats/chart_detail.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::Parts;

const std::string ns_c = "http://schemas.openxmlformats.org/drawingml/2006/chart";
const std::string ns_a = "http://schemas.openxmlformats.org/drawingml/2006/main";
const std::string rel_style = "http://schemas.microsoft.com/office/2011/relationships/chartStyle";

std::string chart_space(const std::string& plot) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<c:chartSpace xmlns:c=\"" + ns_c +
         "\" xmlns:a=\"" + ns_a + "\" xmlns:r=\"" + test::rel_ns + "\"><c:style val=\"26\"/><c:chart><c:plotArea>" +
         plot + "</c:plotArea></c:chart><c:userShapes r:id=\"rId2\"/></c:chartSpace>";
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
const std::string style_part = "<cs:chartStyle xmlns:cs=\"http://schemas.microsoft.com/office/drawing/2012/chartStyle\" id=\"251\"/>";
const std::string shapes_part = "<c:userShapes xmlns:c=\"" + ns_c + "\"/>";

std::string package(const std::string& chart, const std::string& style = style_part) {
  Parts p = test::book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                       {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.emplace_back("[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
                 "ContentType=\"application/xml\"/><Override PartName=\"/xl/charts/style1.xml\" "
                 "ContentType=\"application/vnd.ms-office.chartstyle+xml\"/><Override PartName=\"/xl/drawings/drawing9.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml\"/></Types>");
  p.emplace_back("xl/worksheets/sheet1.xml",
                 std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns +
                     "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row></sheetData>"
                     "<drawing r:id=\"rId1\"/></worksheet>");
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", test::rels_xml({{"rId1", "drawing", "../drawings/drawing1.xml"}}));
  p.emplace_back("xl/drawings/drawing1.xml",
                 "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                 "xmlns:a=\"" + ns_a + "\" xmlns:r=\"" + test::rel_ns + "\"><xdr:twoCellAnchor><xdr:from><xdr:col>2"
                 "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to>"
                 "<xdr:col>8</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>15</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>"
                 "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/>"
                 "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm/><a:graphic><a:graphicData uri=\"" + ns_c +
                 "\"><c:chart xmlns:c=\"" + ns_c + "\" r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame>"
                 "<xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>");
  p.emplace_back("xl/drawings/_rels/drawing1.xml.rels", test::rels_xml({{"rId1", "chart", "../charts/chart1.xml"}}));
  p.emplace_back("xl/charts/chart1.xml", chart);
  p.emplace_back("xl/charts/_rels/chart1.xml.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                 "Id=\"rId1\" Type=\"" + rel_style + "\" Target=\"style1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
                 std::string(test::rel_ns) + "/chartUserShapes\" Target=\"../drawings/drawing9.xml\"/></Relationships>");
  p.emplace_back("xl/charts/style1.xml", style);
  p.emplace_back("xl/drawings/drawing9.xml", shapes_part);
  return test::zip_parts(p);
}

// A saved package and its parts.
struct Saved {
  std::string bytes;
  std::string part(const std::string& name) const { return test::part_of(bytes, name); }
};

Saved save(const Workbook& wb) { return Saved{test::save_book(wb)}; }
Workbook open(const std::string& bytes) { return test::open_book(bytes); }

TEST(ChartKept, PlotsTheModelCannotExpress) {
  const auto expressible = [](const std::string& plot) {
    auto root = xml::parse(chart_space(plot));
    return root && chart::plot_expressible(*root);
  };
  const std::string bar = "<c:barChart><c:barDir val=\"col\"/>" + series(0, "A1:A3") + "</c:barChart>";
  const std::string line = "<c:lineChart>" + series(1, "B1:B3") + "</c:lineChart>";
  const std::string area = "<c:areaChart>" + series(2, "C1:C3") + "</c:areaChart>";
  EXPECT_TRUE(expressible(bar));
  EXPECT_TRUE(expressible(bar + line + area));
  EXPECT_TRUE(expressible(""));
  const std::string horizontal = "<c:barChart><c:barDir val=\"bar\"/>" + series(0, "A1:A3") + "</c:barChart>";
  const std::string pie = "<c:pieChart>" + series(0, "A1:A3") + "</c:pieChart>";
  const std::string scatter = "<c:scatterChart>" + series(1, "B1:B3") + "</c:scatterChart>";
  for (const std::string& plot :
       {pie + "<c:doughnutChart>" + series(1, "B1:B3") + "</c:doughnutChart>", horizontal + line, line + scatter,
        "<c:bar3DChart>" + series(0, "A1:A3") + "</c:bar3DChart>", "<c:ofPieChart>" + series(0, "A1:A3") + "</c:ofPieChart>",
        bar + "<c:surfaceChart>" + series(1, "B1:B3") + "</c:surfaceChart>"})
    EXPECT_FALSE(expressible(plot)) << plot;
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
TEST(ChartKept, APartDeclaringEntitiesIsNotCopied) {
  const std::string doctype = "<!DOCTYPE c:chartSpace [<!ENTITY e \"x\">]>";
  const std::string declared = "<?xml version=\"1.0\"?>\n" + doctype + pie_and_doughnut.substr(pie_and_doughnut.find('<', 1));
  for (const bool in_style : {false, true}) {
    SCOPED_TRACE(in_style);
    const Workbook wb = open(in_style ? package(pie_and_doughnut, doctype + style_part) : package(declared));
    ASSERT_EQ(wb.sheet(0).charts.size(), 1u);
    const Saved s = save(wb);
    const std::string chart = s.part("xl/charts/chart1.xml");
    EXPECT_NE(chart.find("<c:chartSpace"), std::string::npos);
    EXPECT_NE(chart, pie_and_doughnut);  // written from the model
    for (const std::string& name : {"xl/charts/chart1.xml", "xl/charts/kept1.xml", "xl/drawings/kept2.xml"})
      EXPECT_EQ(s.part(name).find("<!ENTITY"), std::string::npos) << name;
  }
}

// A change writes the chart from the model; so does a plot the model expresses.
TEST(ChartKept, ChangedOrExpressibleChartsAreWrittenFromTheModel) {
  Workbook wb = open(package(pie_and_doughnut));
  wb.sheet_mut(0)->charts[0].title = "Shares";
  const std::string changed = save(wb).part("xl/charts/chart1.xml");
  EXPECT_NE(changed, pie_and_doughnut);
  EXPECT_NE(changed.find("Shares"), std::string::npos);
  const std::string bar =
      chart_space("<c:barChart><c:barDir val=\"col\"/>" + series(0, "Sheet1!$A$1:$A$3") + "</c:barChart>");
  const Workbook plain = open(package(bar));
  ASSERT_EQ(plain.sheet(0).charts.size(), 1u);
  EXPECT_NE(save(plain).part("xl/charts/chart1.xml"), bar);
}

}  // namespace
}  // namespace quorvane
