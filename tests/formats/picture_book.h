// A small workbook as a file writes it: two named pictures, the second hidden and cropped, a shape
// stacked between them, and a table in a custom table style of its own formats.
#pragma once

#include <string>

#include "formats/chart_package.h"

namespace quorvane::test {

// Builds one picture's XML by joining strings, with nothing escaped, so name, more and crop must
// already be valid XML. The text in more lands straight after the closing quote of name, so it has
// to start with a space, as in " descr=\"red\"". The crop goes between the blip and the stretch,
// where the schema wants a srcRect, and when empty the whole image shows. The fixed extent is in
// EMU, 9525 to a pixel at 96 dpi: 1219200 by 381000 is 128 by 40 pixels.
inline std::string picture_element(int id, const std::string& name, const std::string& more, const std::string& rid,
                                   const std::string& crop = "") {
  // The prefixes xdr, a and r are not declared here; the fragment parses only inside a root that
  // declares them, as the wsDr root of drawing1.xml does.
  return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name + "\"" + more +
         "/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip "
         "r:embed=\"" + rid + "\"/>" + crop + "<a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm>"
         "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"1219200\" cy=\"381000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
         "</a:prstGeom></xdr:spPr></xdr:pic>";
}

// Red Logo at B4, the shape "Note Box" at C5 over it, Blue Logo (hidden, 10% cut off the left and
// 20% off the right) at D6 on top; the table "Sales" over A1:B3 in the style "House Style", whose
// header row is bold white on dark red (dxf 0) and whose first row stripe is pale yellow (dxf 1).
inline std::string picture_book(const std::string& red_png, const std::string& blue_png) {
  // Anchors take a zero-based row, then column: (3, 1) is B4, (4, 2) is C5, (5, 3) is D6. Their
  // order in the string is the stacking order, last on top. The srcRect counts thousandths of a
  // percent, so l=10000 and r=20000 leave the middle 70% of the width.
  const std::string drawing =
      drawing_anchor(3, 1, picture_element(2, "Red Logo", " descr=\"red\"", "rId1")) +
      drawing_anchor(4, 2,
                     "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"3\" name=\"Note Box\"/><xdr:cNvSpPr/>"
                     "</xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr "
                     "val=\"00FF00\"/></a:solidFill></xdr:spPr></xdr:sp>") +
      drawing_anchor(5, 3,
                     picture_element(4, "Blue Logo", " descr=\"blue\" title=\"Blue\" hidden=\"1\"", "rId2",
                                     "<a:srcRect l=\"10000\" r=\"20000\"/>"));
  // These targets are relative to xl/, so they must match the sheet and styles part names added
  // below.
  Parts p = book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}});
  // Types are given by extension alone, so what each XML part is shows only in the relationship
  // that leads to it.
  p.emplace_back("[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
                 "ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/></Types>");
  // A dxfId is a zero-based position in dxfs, so reordering the two dxf elements would swap the
  // header and stripe looks. In a dxf a solid fill takes its colour from bgColor, not from fgColor
  // as a cell's fill does.
  p.emplace_back("xl/styles.xml",
                 std::string("<styleSheet xmlns=\"") + ns_main +
                     "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts><fills "
                     "count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
                     "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border/></borders><cellStyleXfs "
                     "count=\"1\"><xf/></cellStyleXfs><cellXfs count=\"1\"><xf/></cellXfs><dxfs count=\"2\"><dxf><font>"
                     "<b/><color rgb=\"FFFFFFFF\"/></font><fill><patternFill patternType=\"solid\"><bgColor "
                     "rgb=\"FF800000\"/></patternFill></fill></dxf><dxf><fill><patternFill patternType=\"solid\"><bgColor "
                     "rgb=\"FFFFFFCC\"/></patternFill></fill></dxf></dxfs><tableStyles count=\"1\"><tableStyle "
                     "name=\"House Style\" pivot=\"0\" count=\"2\"><tableStyleElement type=\"headerRow\" dxfId=\"0\"/>"
                     "<tableStyleElement type=\"firstRowStripe\" dxfId=\"1\"/></tableStyle></tableStyles></styleSheet>");
  // Inline strings spare the book a shared strings part. The schema wants drawing before
  // tableParts.
  p.emplace_back("xl/worksheets/sheet1.xml",
                 std::string("<worksheet xmlns=\"") + ns_main + "\" xmlns:r=\"" + rel_ns +
                     "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c><c r=\"B1\" "
                     "t=\"inlineStr\"><is><t>Sold</t></is></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Tea"
                     "</t></is></c><c r=\"B2\"><v>4</v></c></row><row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Cake"
                     "</t></is></c><c r=\"B3\"><v>7</v></c></row></sheetData><drawing r:id=\"rId1\"/><tableParts "
                     "count=\"1\"><tablePart r:id=\"rId2\"/></tableParts></worksheet>");
  // Relationship ids are local to the part that owns them: rId1 is the drawing here, the sheet in
  // the workbook and the red image in the drawing.
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                 rels_xml({{"rId1", "drawing", "../drawings/drawing1.xml"}, {"rId2", "table", "../tables/table1.xml"}}));
  // Column names repeat the texts of A1 and B1, and the style is found by its name. With
  // showRowStripes on, the first stripe falls on row 2 (Tea) and leaves row 3 (Cake) without it.
  p.emplace_back("xl/tables/table1.xml",
                 std::string("<table xmlns=\"") + ns_main +
                     "\" id=\"1\" name=\"Sales\" displayName=\"Sales\" ref=\"A1:B3\"><autoFilter ref=\"A1:B3\"/>"
                     "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Item\"/><tableColumn id=\"2\" "
                     "name=\"Sold\"/></tableColumns><tableStyleInfo name=\"House Style\" showRowStripes=\"1\"/></table>");
  p.emplace_back("xl/drawings/drawing1.xml",
                 "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" xmlns:a=\"" +
                     chart_ns_a + "\" xmlns:r=\"" + rel_ns + "\">" + drawing + "</xdr:wsDr>");
  // The ids must be those passed to picture_element as rid: rId1 for Red Logo, rId2 for Blue Logo.
  p.emplace_back("xl/drawings/_rels/drawing1.xml.rels",
                 rels_xml({{"rId1", "image", "../media/image1.png"}, {"rId2", "image", "../media/image2.png"}}));
  p.emplace_back("xl/media/image1.png", red_png);
  p.emplace_back("xl/media/image2.png", blue_png);
  return zip_parts(p);
}

}  // namespace quorvane::test
