// Hand-written packages holding one chart, for the tests of charts kept as read: a worksheet with
// a drawing that frames the chart, the chart with a style part and shapes drawn over it, and
// optionally a chart sheet showing a second chart.
#pragma once

#include <string>
#include <vector>

#include "formats/xlsx_fixture.h"

namespace quorvane::test {

inline const std::string chart_ns_c = "http://schemas.openxmlformats.org/drawingml/2006/chart";
inline const std::string chart_ns_a = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline const std::string chart_rel_style = "http://schemas.microsoft.com/office/2011/relationships/chartStyle";
inline const std::string chart_style_part =
    "<cs:chartStyle xmlns:cs=\"http://schemas.microsoft.com/office/drawing/2012/chartStyle\" id=\"251\"/>";
inline const std::string chart_shapes_part = "<c:userShapes xmlns:c=\"" + chart_ns_c + "\"/>";

// A chart part's text: the three usual namespaces on the root around `inner`.
inline std::string chart_part(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<c:chartSpace xmlns:c=\"" + chart_ns_c +
         "\" xmlns:a=\"" + chart_ns_a + "\" xmlns:r=\"" + rel_ns + "\">" + inner + "</c:chartSpace>";
}

inline std::string chart_drawing(const std::string& rid) {
  return "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" xmlns:a=\"" +
         chart_ns_a + "\" xmlns:r=\"" + rel_ns +
         "\"><xdr:twoCellAnchor><xdr:from><xdr:col>2</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>"
         "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>8</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>15"
         "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr>"
         "<xdr:cNvPr id=\"2\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm/><a:graphic>"
         "<a:graphicData uri=\"" + chart_ns_c + "\"><c:chart xmlns:c=\"" + chart_ns_c + "\" r:id=\"" + rid +
         "\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>";
}

// Sheet1 holds `sheet_data` and shows `chart` (xl/charts/chart1.xml, related to a style part and a
// shapes drawing by rId1 and rId2). With `sheet_chart`, a chart sheet named "Chart" follows Sheet1
// and shows that chart (xl/charts/chart2.xml). `style` is the chart's style part.
// With `header_picture`, the chart sheet has a picture in its header: a VML drawing of its own
// (xl/drawings/vmlDrawingHF1.vml) naming an image, which is left out of the package when
// `picture_missing`.
inline std::string chart_package(const std::string& chart, const std::string& sheet_data,
                                 const std::string& sheet_chart = "", const std::string& style = chart_style_part,
                                 bool header_picture = false, bool picture_missing = false) {
  std::string sheets = "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>";
  std::vector<std::vector<std::string>> wb_rels = {{"rId1", "worksheet", "worksheets/sheet1.xml"}};
  if (!sheet_chart.empty()) {
    sheets += "<sheet name=\"Chart\" sheetId=\"2\" r:id=\"rId2\"/>";
    wb_rels.push_back({"rId2", "chartsheet", "chartsheets/sheet1.xml"});
  }
  Parts p = book(sheets + "</sheets>", wb_rels);
  const std::string ct = "application/vnd.openxmlformats-officedocument.";
  p.emplace_back("[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
                 "ContentType=\"application/xml\"/><Default Extension=\"vml\" ContentType=\"" + ct + "vmlDrawing\"/>"
                 "<Default Extension=\"png\" ContentType=\"image/png\"/><Override PartName=\"/xl/charts/style1.xml\" "
                 "ContentType=\"application/vnd.ms-office.chartstyle+xml\"/><Override PartName=\"/xl/drawings/drawing9.xml\" "
                 "ContentType=\"" + ct + "drawingml.chartshapes+xml\"/><Override PartName=\"/xl/drawings/drawing2.xml\" "
                 "ContentType=\"" + ct + "drawing+xml\"/><Override PartName=\"/xl/charts/chart2.xml\" ContentType=\"" + ct +
                 "drawingml.chart+xml\"/></Types>");
  p.emplace_back("xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + ns_main + "\" xmlns:r=\"" + rel_ns +
                                                 "\"><sheetData>" + sheet_data + "</sheetData><drawing r:id=\"rId1\"/></worksheet>");
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", rels_xml({{"rId1", "drawing", "../drawings/drawing1.xml"}}));
  p.emplace_back("xl/drawings/drawing1.xml", chart_drawing("rId1"));
  p.emplace_back("xl/drawings/_rels/drawing1.xml.rels", rels_xml({{"rId1", "chart", "../charts/chart1.xml"}}));
  p.emplace_back("xl/charts/chart1.xml", chart);
  p.emplace_back("xl/charts/_rels/chart1.xml.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                 "Id=\"rId1\" Type=\"" + chart_rel_style + "\" Target=\"style1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
                 std::string(rel_ns) + "/chartUserShapes\" Target=\"../drawings/drawing9.xml\"/></Relationships>");
  p.emplace_back("xl/charts/style1.xml", style);
  p.emplace_back("xl/drawings/drawing9.xml", chart_shapes_part);
  if (!sheet_chart.empty()) {
    p.emplace_back("xl/chartsheets/sheet1.xml",
                   std::string("<chartsheet xmlns=\"") + ns_main + "\" xmlns:r=\"" + rel_ns +
                       "\"><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>" +
                       (header_picture ? "<headerFooter><oddHeader>&amp;C&amp;G</oddHeader></headerFooter>" : "") +
                       "<drawing r:id=\"rId1\"/>" + (header_picture ? "<legacyDrawingHF r:id=\"rId2\"/>" : "") +
                       "</chartsheet>");
    std::vector<std::vector<std::string>> sheet_rels = {{"rId1", "drawing", "../drawings/drawing2.xml"}};
    if (header_picture) {
      sheet_rels.push_back({"rId2", "vmlDrawing", "../drawings/vmlDrawingHF1.vml"});
      p.emplace_back("xl/drawings/vmlDrawingHF1.vml",
                     "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
                     "<v:shape id=\"CH\" o:spid=\"_x0000_s2049\" type=\"#_x0000_t75\" style=\"position:absolute;width:20pt;"
                     "height:20pt\"><v:imagedata o:relid=\"rId1\" o:title=\"logo\"/></v:shape></xml>");
      p.emplace_back("xl/drawings/_rels/vmlDrawingHF1.vml.rels", rels_xml({{"rId1", "image", "../media/image1.png"}}));
      if (!picture_missing) p.emplace_back("xl/media/image1.png", std::string("\x89PNG\r\n\x1a\n", 8) + "logo");
    }
    p.emplace_back("xl/chartsheets/_rels/sheet1.xml.rels", rels_xml(sheet_rels));
    p.emplace_back("xl/drawings/drawing2.xml", chart_drawing("rId1"));
    p.emplace_back("xl/drawings/_rels/drawing2.xml.rels", rels_xml({{"rId1", "chart", "../charts/chart2.xml"}}));
    p.emplace_back("xl/charts/chart2.xml", sheet_chart);
  }
  return zip_parts(p);
}

// Sheet1: A1 "Region", B1 "Sales", A2:A4 North, South, East, B2:B4 10, 20, 30.
inline const std::string chart_sheet_data =
    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Region</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Sales</t>"
    "</is></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>North</t></is></c><c r=\"B2\"><v>10</v></c></row>"
    "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>South</t></is></c><c r=\"B3\"><v>20</v></c></row><row r=\"4\">"
    "<c r=\"A4\" t=\"inlineStr\"><is><t>East</t></is></c><c r=\"B4\"><v>30</v></c></row>";

// A column chart of Sheet1's sales formatted as files are and the model does not hold: a title
// in its own run format, a manual layout, a point of its own colour, a gap width, a hidden
// category axis, a number format on the value axis, and an axis title taken from a cell.
inline const std::string formatted_chart = chart_part(
    "<c:roundedCorners val=\"0\"/><c:chart><c:title><c:tx><c:rich><a:bodyPr rot=\"0\"/><a:lstStyle/><a:p><a:pPr>"
    "<a:defRPr sz=\"1400\"/></a:pPr><a:r><a:rPr lang=\"en-US\" sz=\"1800\" b=\"1\"><a:solidFill><a:srgbClr "
    "val=\"C00000\"/></a:solidFill></a:rPr><a:t>Sales</a:t></a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/>"
    "</c:title><c:autoTitleDeleted val=\"0\"/><c:plotArea><c:layout><c:manualLayout><c:layoutTarget val=\"inner\"/>"
    "<c:xMode val=\"edge\"/><c:yMode val=\"edge\"/><c:x val=\"0.1\"/><c:y val=\"0.2\"/><c:w val=\"0.7\"/><c:h "
    "val=\"0.6\"/></c:manualLayout></c:layout><c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>"
    "<c:varyColors val=\"0\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:tx><c:strRef><c:f>Sheet1!$B$1</c:f>"
    "</c:strRef></c:tx><c:spPr><a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill></c:spPr><c:invertIfNegative "
    "val=\"0\"/><c:dPt><c:idx val=\"1\"/><c:invertIfNegative val=\"0\"/><c:bubble3D val=\"0\"/><c:spPr><a:solidFill>"
    "<a:srgbClr val=\"FF0000\"/></a:solidFill></c:spPr></c:dPt><c:cat><c:strRef><c:f>Sheet1!$A$2:$A$4</c:f></c:strRef>"
    "</c:cat><c:val><c:numRef><c:f>Sheet1!$B$2:$B$4</c:f></c:numRef></c:val></c:ser><c:gapWidth val=\"40\"/>"
    "<c:axId val=\"111\"/><c:axId val=\"222\"/></c:barChart><c:catAx><c:axId val=\"111\"/><c:scaling><c:orientation "
    "val=\"minMax\"/></c:scaling><c:delete val=\"1\"/><c:axPos val=\"b\"/><c:numFmt formatCode=\"General\" "
    "sourceLinked=\"1\"/><c:crossAx val=\"222\"/></c:catAx><c:valAx><c:axId val=\"222\"/><c:scaling><c:orientation "
    "val=\"minMax\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"l\"/><c:title><c:tx><c:strRef><c:f>Sheet1!$A$1"
    "</c:f></c:strRef></c:tx><c:overlay val=\"0\"/></c:title><c:numFmt formatCode=\"#,##0.0\" sourceLinked=\"0\"/>"
    "<c:crossAx val=\"111\"/></c:valAx></c:plotArea><c:legend><c:legendPos val=\"r\"/><c:overlay val=\"0\"/>"
    "</c:legend><c:plotVisOnly val=\"1\"/></c:chart>");

// A chart whose only plot is a surface, which the model cannot hold.
inline const std::string surface_chart = chart_part(
    "<c:chart><c:plotArea><c:layout/><c:surfaceChart><c:wireframe val=\"1\"/><c:ser><c:idx val=\"0\"/><c:order "
    "val=\"0\"/><c:cat><c:strRef><c:f>Sheet1!$A$2:$A$4</c:f></c:strRef></c:cat><c:val><c:numRef><c:f>Sheet1!$B$2:"
    "$B$4</c:f></c:numRef></c:val></c:ser><c:bandFmts/><c:axId val=\"1\"/><c:axId val=\"2\"/><c:axId val=\"3\"/>"
    "</c:surfaceChart><c:catAx><c:axId val=\"1\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete "
    "val=\"0\"/><c:axPos val=\"b\"/><c:crossAx val=\"2\"/></c:catAx><c:valAx><c:axId val=\"2\"/><c:scaling>"
    "<c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"l\"/><c:crossAx val=\"1\"/>"
    "</c:valAx><c:serAx><c:axId val=\"3\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete "
    "val=\"0\"/><c:axPos val=\"b\"/><c:crossAx val=\"2\"/></c:serAx></c:plotArea></c:chart>");

inline const std::string drawing_ns_a14 = "http://schemas.microsoft.com/office/drawing/2010/main";
inline const std::string drawing_ns_mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// An anchor from cell (row, col) to (row + 2, col + 2) around `object`.
inline std::string drawing_anchor(int row, int col, const std::string& object, const std::string& edit_as = "") {
  const auto marker = [](const char* tag, int r, int c) {
    return std::string("<xdr:") + tag + "><xdr:col>" + std::to_string(c) + "</xdr:col><xdr:colOff>0</xdr:colOff>"
           "<xdr:row>" + std::to_string(r) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + tag + ">";
  };
  return "<xdr:twoCellAnchor" + (edit_as.empty() ? "" : " editAs=\"" + edit_as + "\"") + ">" + marker("from", row, col) +
         marker("to", row + 2, col + 2) + object + "<xdr:clientData/></xdr:twoCellAnchor>";
}

// Sheet1 holds `sheet_data` and the drawing `objects` (inside a root that also declares the a14
// and mc prefixes), related by `rels` (a short relationship kind, or a whole type) to the parts in
// `extra`; the workbook defines `defined_names` (a definedNames element).
inline std::string drawing_package(const std::string& objects, const std::vector<std::vector<std::string>>& rels,
                                   const Parts& extra, const std::string& sheet_data = "",
                                   const std::string& defined_names = "") {
  Parts p = book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>" + defined_names,
                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.emplace_back("[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
                 "ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/></Types>");
  p.emplace_back("xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + ns_main + "\" xmlns:r=\"" + rel_ns +
                                                 "\"><sheetData>" + sheet_data + "</sheetData><drawing r:id=\"rId1\"/></worksheet>");
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", rels_xml({{"rId1", "drawing", "../drawings/drawing1.xml"}}));
  p.emplace_back("xl/drawings/drawing1.xml",
                 "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" xmlns:a=\"" +
                     chart_ns_a + "\" xmlns:r=\"" + rel_ns + "\" xmlns:a14=\"" + drawing_ns_a14 + "\" xmlns:mc=\"" +
                     drawing_ns_mc + "\">" + objects + "</xdr:wsDr>");
  std::string drawing_rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& r : rels) {
    const std::string type = r[1].find("://") == std::string::npos ? std::string(rel_ns) + "/" + r[1] : r[1];
    drawing_rels += "<Relationship Id=\"" + r[0] + "\" Type=\"" + type + "\" Target=\"" + r[2] + "\"";
    if (r.size() > 3) drawing_rels += " TargetMode=\"External\"";
    drawing_rels += "/>";
  }
  p.emplace_back("xl/drawings/_rels/drawing1.xml.rels", drawing_rels + "</Relationships>");
  for (const auto& part : extra) p.push_back(part);
  return zip_parts(p);
}

}  // namespace quorvane::test
