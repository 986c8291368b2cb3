// A workbook whose file carries the markup of every kept topic, for the tests of the commands
// that change those topics.
//
// Sheet "S":
//   A1:B4  the table "People" (Name, N: b 2, a 1, c 3), its part recording a sort
//   D1, E1 a white-to-blue gradient fill; F1 a font with an outline; G1 a thin left border;
//          H1 right-to-left reading order; C1 the text "x" in the default format
//   J1:J5  1..5 with a rule (greater than 2, red) and a data list validation in L1:L5
//   K1:K5  1..5 with a rule only the extension list holds (three stars)
//   M1     a sparkline over J1:J5 in a group with a colour and markers
//   D10:E14 an AutoFilter with a top-10 filter on E (its cut-off kept) and a recorded sort
//   C2     a note by Ann, "Old text", drawn in its own box
//   G6:H9  a picture "Red Logo"; a column chart over J1:J5 at N1
//   the view split (and zoomed to 90%), a background picture, a header naming a picture (&G)
//   with its drawing, A4 paper with its dimensions in black and white, margins, a row break
// Sheet "T": protected (objects and scenarios left free, formats allowed), and without page
//   setup, margins or format defaults; A1 "t".
// The workbook: its windows locked behind a password, its structure free.
#pragma once

#include <string>

#include "formats/sheet_layout_fixture.h"
#include "picture_fixture.h"

namespace quorvane::test {

// Namespace of the extension elements: the icon rule on K1:K5 and the sparkline group.
// kept_book_sheet binds it to the prefix x14 on the worksheet root, so nothing inside extLst
// declares it again.
inline const std::string kept_ns_x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
// Formulas and cell references inside those extension elements (xm:f, xm:sqref) belong to this
// namespace, not to the sheet's main one.
inline const std::string kept_ns_xm = "http://schemas.microsoft.com/office/excel/2006/main";

// The position of an xf in cellXfs is the number a cell gives in its s attribute: 0 default, 1
// gradient, 2 outlined font, 3 left border, 4 reading order. kept_book_sheet writes those numbers
// by hand, so an xf put in anywhere but at the end moves cells onto the wrong format. Fills 0 and
// 1 are the two the format reserves, which puts the gradient at fillId 2. The single dxf is the
// red that the rule on J1:J5 names as dxfId 0.
inline std::string kept_book_styles() {
  return std::string("<styleSheet xmlns=\"") + ns_main +
         "\"><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
         "<font><outline/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
         "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
         "<fill><gradientFill degree=\"90\"><stop position=\"0\"><color rgb=\"FFFFFFFF\"/></stop>"
         "<stop position=\"1\"><color rgb=\"FF0000FF\"/></stop></gradientFill></fill></fills>"
         "<borders count=\"2\"><border/><border><left style=\"thin\"><color rgb=\"FF00FF00\"/></left></border></borders>"
         "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs><cellXfs count=\"5\">"
         "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
         "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" applyFill=\"1\"/>"
         "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" applyFont=\"1\"/>"
         "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" applyBorder=\"1\"/>"
         "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" applyAlignment=\"1\"><alignment readingOrder=\"2\"/></xf>"
         "</cellXfs><dxfs count=\"1\"><dxf><fill><patternFill><bgColor rgb=\"FFFF0000\"/></patternFill></fill></dxf></dxfs>"
         "</styleSheet>";
}

// The rows are built as text first and then set into one long literal. The elements around
// sheetData stand in the order the worksheet schema demands, so new markup has to go in at its own
// place in that sequence. Each r:id used here has its match in the relationships kept_book_parts
// writes for sheet1.xml.
inline std::string kept_book_sheet() {
  // Inline strings keep the text in the cell, so no shared strings part is needed. The arguments
  // are not escaped: an ampersand or angle bracket in t would break the XML. An empty style leaves
  // out s, which means format 0.
  auto text = [](const std::string& ref, const std::string& t, const std::string& style = "") {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"" + (style.empty() ? "" : " s=\"" + style + "\"") + "><is><t>" + t +
           "</t></is></c>";
  };
  auto num = [](const std::string& ref, int v) { return "<c r=\"" + ref + "\"><v>" + std::to_string(v) + "</v></c>"; };
  std::string rows;
  // Indexed with r - 1, so only rows 1 to 4 may read it.
  const char* names[] = {"Name", "b", "a", "c"};
  // Rows 6 to 9 come out as empty row elements. Cells must rise by column within a row, and the
  // order of the ifs gives that: A, B, C to H, then J and K, with D and E alone from row 10 on.
  for (int r = 1; r <= 14; ++r) {
    const std::string n = std::to_string(r);
    std::string row = "<row r=\"" + n + "\">";
    // Row 1 holds the headers, which the table part repeats as its column names. Rows 2 to 4 give
    // N the values 2, 1, 3, in neither ascending nor descending order, so a sort by N has to move
    // rows.
    if (r <= 4) row += text("A" + n, names[r - 1]) + (r == 1 ? text("B1", "N") : num("B" + n, r == 2 ? 2 : r == 3 ? 1 : 3));
    if (r == 1)
      row += text("C1", "x") + "<c r=\"D1\" s=\"1\"/><c r=\"E1\" s=\"1\"/>" + text("F1", "f", "2") + text("G1", "g", "3") +
             text("H1", "h", "4");
    if (r <= 5) row += num("J" + n, r) + num("K" + n, r);
    if (r == 10) row += text("D10", "Item") + text("E10", "Qty");
    // Rows 11 to 14 get D = 11, 12, 13, 14 and E = 9, 8, 7, 6. The top two of E are 9 and 8, which
    // agrees with the filterVal of 8 below. D rises although the sortState records it as
    // descending, so an ascending sort by D finds nothing to move.
    if (r > 10) row += num("D" + n, r) + num("E" + n, 20 - r);
    rows += row + "</row>";
  }
  const std::string x14 = kept_ns_x14;
  const std::string xm = kept_ns_xm;
  // The pane has no state, so it is a split, and 2400 and 1800 are twentieths of a point (120 pt
  // and 90 pt), not counts of columns and rows. colId counts from 0 at the filter's left edge, so
  // 1 is column E. The header has the picture code &G on the left and the page number on the
  // right. The icon rule has priority 1 and the rule on J1:J5 priority 2, one numbering across
  // both lists.
  return std::string("<worksheet xmlns=\"") + ns_main + "\" xmlns:r=\"" + rel_ns + "\" xmlns:x14=\"" + x14 +
         "\" xmlns:xm=\"" + xm +
         "\"><sheetViews><sheetView tabSelected=\"1\" zoomScale=\"90\" zoomScaleNormal=\"90\" workbookViewId=\"0\">"
         "<pane xSplit=\"2400\" ySplit=\"1800\" topLeftCell=\"C4\" activePane=\"bottomRight\"/>"
         "<selection pane=\"bottomRight\" activeCell=\"C4\" sqref=\"C4\"/></sheetView></sheetViews>"
         "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>" + rows + "</sheetData>"
         "<autoFilter ref=\"D10:E14\"><filterColumn colId=\"1\"><top10 val=\"2\" filterVal=\"8\"/></filterColumn>"
         "<sortState ref=\"D11:E14\"><sortCondition descending=\"1\" ref=\"D11:D14\"/></sortState></autoFilter>"
         "<conditionalFormatting sqref=\"J1:J5\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"2\" operator=\"greaterThan\">"
         "<formula>2</formula></cfRule></conditionalFormatting>"
         "<dataValidations count=\"1\"><dataValidation type=\"list\" allowBlank=\"1\" sqref=\"L1:L5\">"
         "<formula1>\"yes,no\"</formula1></dataValidation></dataValidations>"
         "<pageMargins left=\"0.5\" right=\"0.5\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
         "<pageSetup paperSize=\"9\" paperHeight=\"297mm\" paperWidth=\"210mm\" blackAndWhite=\"1\" orientation=\"portrait\"/>"
         "<headerFooter><oddHeader>&amp;L&amp;G&amp;RPage &amp;P</oddHeader></headerFooter>"
         "<rowBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"20\" max=\"16383\" man=\"1\"/></rowBreaks>"
         "<drawing r:id=\"rIdD\"/><legacyDrawing r:id=\"rIdV\"/><legacyDrawingHF r:id=\"rIdH\"/><picture r:id=\"rIdB\"/>"
         "<tableParts count=\"1\"><tablePart r:id=\"rIdT\"/></tableParts><extLst>"
         "<ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\"><x14:conditionalFormattings><x14:conditionalFormatting>"
         "<x14:cfRule type=\"iconSet\" priority=\"1\" id=\"{00000000-0000-0000-0000-000000000001}\"><x14:iconSet "
         "iconSet=\"3Stars\"><x14:cfvo type=\"percent\"><xm:f>0</xm:f></x14:cfvo><x14:cfvo type=\"percent\"><xm:f>33</xm:f>"
         "</x14:cfvo><x14:cfvo type=\"percent\"><xm:f>67</xm:f></x14:cfvo></x14:iconSet></x14:cfRule><xm:sqref>K1:K5</xm:sqref>"
         "</x14:conditionalFormatting></x14:conditionalFormattings></ext>"
         "<ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\"><x14:sparklineGroups><x14:sparklineGroup "
         "displayEmptyCellsAs=\"gap\" markers=\"1\" high=\"1\"><x14:colorSeries rgb=\"FF112233\"/><x14:colorHigh "
         "rgb=\"FFAA0000\"/><x14:sparklines><x14:sparkline><xm:f>S!J1:J5</xm:f><xm:sqref>M1</xm:sqref></x14:sparkline>"
         "</x14:sparklines></x14:sparklineGroup></x14:sparklineGroups></ext></extLst></worksheet>";
}

inline std::string kept_book_table() {
  // The sortState starts at A2 because the header takes no part in a sort. It reaches row 4, so a
  // table cut down to A1:B3 no longer covers it, which the table.resize row relies on. The column
  // names must equal the texts of A1 and B1.
  return std::string("<table xmlns=\"") + ns_main +
         "\" id=\"1\" name=\"People\" displayName=\"People\" ref=\"A1:B4\" totalsRowShown=\"0\">"
         "<autoFilter ref=\"A1:B4\"/><sortState ref=\"A2:B4\"><sortCondition descending=\"1\" ref=\"B2:B4\"/></sortState>"
         "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Name\"/><tableColumn id=\"2\" name=\"N\"/></tableColumns>"
         "<tableStyleInfo name=\"TableStyleLight9\" showFirstColumn=\"0\" showLastColumn=\"0\" showRowStripes=\"1\" "
         "showColumnStripes=\"0\"/></table>";
}

inline std::string kept_book_drawing() {
  const std::string a = "http://schemas.openxmlformats.org/drawingml/2006/main";
  const std::string c = "http://schemas.openxmlformats.org/drawingml/2006/chart";
  // Columns and rows count from 0, and with offsets of 0 the second corner is the cell just past
  // the object. anchor(6, 5, 8, 9, ...) runs from the top left of G6 to the top left of I10 and so
  // covers G6:H9; anchor(13, 0, 20, 12, ...) starts at N1 and ends with T12.
  auto anchor = [](int c0, int r0, int c1, int r1, const std::string& inner) {
    auto at = [](const char* n, int col, int row) {
      return std::string("<xdr:") + n + "><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
             std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + n + ">";
    };
    // With oneCell the object moves with its first cell but keeps its size. The
    // object.setAnchorMode row looks for this attribute changed to absolute.
    return "<xdr:twoCellAnchor editAs=\"oneCell\">" + at("from", c0, r0) + at("to", c1, r1) + inner +
           "<xdr:clientData/></xdr:twoCellAnchor>";
  };
  // The picture comes before the chart, and document order is stacking order, so the chart lies on
  // top. rId1 and rId2 are looked up in the drawing's own relationships, not in the sheet's. The
  // picture's 1219200 by 762000 EMU is 128 by 80 pixels at 9525 EMU to the pixel.
  return "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" xmlns:a=\"" + a +
         "\" xmlns:r=\"" + std::string(rel_ns) + "\">" +
         anchor(6, 5, 8, 9,
                "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"Red Logo\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill>"
                "<a:blip r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off "
                "x=\"0\" y=\"0\"/><a:ext cx=\"1219200\" cy=\"762000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
                "</a:prstGeom></xdr:spPr></xdr:pic>") +
         anchor(13, 0, 20, 12,
                "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"3\" name=\"Chart 1\"/>"
                "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" "
                "cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData uri=\"" + c + "\"><c:chart xmlns:c=\"" + c +
                "\" r:id=\"rId2\"/></a:graphicData></a:graphic></xdr:graphicFrame>") +
         "</xdr:wsDr>";
}

inline std::string kept_book_chart() {
  // The axis ids tie the parts together: the bars name 1 and 2, the category axis is 1 and crosses
  // 2, the value axis is 2 and crosses 1. The series has neither cached numbers nor categories,
  // only the reference to J1:J5. The colour 4472C4 and that reference are the texts the chart rows
  // look for, so changing either here means changing them there.
  return "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" xmlns:a=\""
         "http://schemas.openxmlformats.org/drawingml/2006/main\"><c:roundedCorners val=\"0\"/><c:chart>"
         "<c:autoTitleDeleted val=\"1\"/><c:plotArea><c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>"
         "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:spPr><a:solidFill><a:srgbClr val=\"4472C4\"/></a:solidFill>"
         "</c:spPr><c:val><c:numRef><c:f>S!$J$1:$J$5</c:f></c:numRef></c:val></c:ser><c:axId val=\"1\"/><c:axId val=\"2\"/>"
         "</c:barChart><c:catAx><c:axId val=\"1\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:axPos "
         "val=\"b\"/><c:crossAx val=\"2\"/></c:catAx><c:valAx><c:axId val=\"2\"/><c:scaling><c:orientation "
         "val=\"minMax\"/></c:scaling><c:axPos val=\"l\"/><c:crossAx val=\"1\"/></c:valAx></c:plotArea>"
         "<c:plotVisOnly val=\"1\"/></c:chart></c:chartSpace>";
}

inline std::string kept_book_notes_vml() {
  // Row and Column count from 0, so 1 and 2 mean C2, and they must agree with the ref in
  // comments1.xml. The fill #ccffcc marks the box as the file's own, and the tests search for it
  // after a plain save and after a cut and paste.
  return "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
         "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" "
         "data=\"1\"/></o:shapelayout><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
         "path=\"m,l,21600r21600,l21600,xe\"/><v:shape id=\"_x0000_s1025\" type=\"#_x0000_t202\" "
         "style=\"position:absolute;margin-left:200pt;margin-top:10pt;width:150pt;height:80pt;z-index:1;"
         "visibility:hidden\" fillcolor=\"#ccffcc\"><x:ClientData ObjectType=\"Note\"><x:Anchor>3, 15, 1, 2, 6, 15, 6, 4"
         "</x:Anchor><x:Row>1</x:Row><x:Column>2</x:Column></x:ClientData></v:shape></xml>";
}

inline std::string kept_book_header_vml() {
  // The shape id LH ties the image to the left section of the header, where the sheet puts its &G.
  // The image is named by o:relid, which is looked up in this part's own relationships. Shape
  // numbers come in blocks of 1024 per idmap entry, so 2049 belongs to block 2 as the note's 1025
  // belongs to block 1.
  return "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
         "xmlns:r=\"" + std::string(rel_ns) + "\"><o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"2\"/>"
         "</o:shapelayout><v:shape id=\"LH\" o:spid=\"_x0000_s2049\" type=\"#_x0000_t75\" style=\"position:absolute;"
         "margin-left:0;margin-top:0;width:40pt;height:20pt;z-index:1\"><v:imagedata o:relid=\"rId1\" o:title=\"logo\"/>"
         "<o:lock v:ext=\"edit\" rotation=\"t\"/></v:shape></xml>";
}

inline Parts kept_book_parts() {
  // Sheet S must stay first, since the tests take the picture and chart ids from sheet 0. The
  // relationship ids do not follow the sheet order: rId2 is the styles part and sheet T is rId3.
  Parts p = book("<workbookPr/><workbookProtection workbookPassword=\"CC3D\" lockWindows=\"1\"/>"
                 "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"T\" sheetId=\"2\" r:id=\"rId3\"/>"
                 "</sheets>",
                 {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                  {"rId2", "styles", "styles.xml"},
                  {"rId3", "worksheet", "worksheets/sheet2.xml"}});
  p.emplace_back("[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" "
                 "ContentType=\"image/png\"/><Default Extension=\"vml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/></Types>");
  p.emplace_back("xl/worksheets/sheet1.xml", kept_book_sheet());
  // No element of the sheet names rIdC: the comments part is reached by its relationship type
  // alone. The other five ids each appear in the markup of kept_book_sheet.
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                 rels_xml({{"rIdT", "table", "../tables/table1.xml"},
                           {"rIdC", "comments", "../comments1.xml"},
                           {"rIdV", "vmlDrawing", "../drawings/vmlDrawing1.vml"},
                           {"rIdH", "vmlDrawing", "../drawings/vmlDrawing2.vml"},
                           {"rIdB", "image", "../media/background.png"},
                           {"rIdD", "drawing", "../drawings/drawing1.xml"}}));
  // In sheetProtection a 0 means the right is not locked, so objects, scenarios and cell formats
  // stay free while the sheet itself is protected. Adding pageSetup, pageMargins or sheetFormatPr
  // here would empty the rows that check a command writes them.
  p.emplace_back("xl/worksheets/sheet2.xml",
                 std::string("<worksheet xmlns=\"") + ns_main +
                     "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>t</t></is></c></row></sheetData>"
                     "<sheetProtection sheet=\"1\" objects=\"0\" scenarios=\"0\" formatCells=\"0\"/></worksheet>");
  p.emplace_back("xl/drawings/drawing1.xml", kept_book_drawing());
  p.emplace_back("xl/drawings/_rels/drawing1.xml.rels",
                 rels_xml({{"rId1", "image", "../media/image1.png"}, {"rId2", "chart", "../charts/chart1.xml"}}));
  p.emplace_back("xl/charts/chart1.xml", kept_book_chart());
  // The sizes differ so the three pictures stay distinct: this one belongs to the drawing, the
  // next is the sheet's background and the last is the header's logo.
  p.emplace_back("xl/media/image1.png", make_png(4, 4));
  p.emplace_back("xl/media/background.png", make_png(8, 8));
  p.emplace_back("xl/media/logo.png", make_png(2, 2));
  p.emplace_back("xl/drawings/vmlDrawing1.vml", kept_book_notes_vml());
  p.emplace_back("xl/drawings/vmlDrawing2.vml", kept_book_header_vml());
  p.emplace_back("xl/drawings/_rels/vmlDrawing2.vml.rels", rels_xml({{"rId1", "image", "../media/logo.png"}}));
  p.emplace_back("xl/tables/table1.xml", kept_book_table());
  // authorId is an index into the authors list, so 0 is its only entry. The text is a bold run
  // rather than a plain t, which makes it rich text.
  p.emplace_back("xl/comments1.xml", std::string("<comments xmlns=\"") + ns_main +
                                         "\"><authors><author>Ann</author></authors><commentList><comment ref=\"C2\" "
                                         "authorId=\"0\"><text><r><rPr><b/></rPr><t>Old text</t></r></text></comment>"
                                         "</commentList></comments>");
  p.emplace_back("xl/styles.xml", kept_book_styles());
  return p;
}

}  // namespace quorvane::test
