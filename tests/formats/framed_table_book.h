// A small workbook as a file writes it: a table with header, three data rows and a totals row in
// a table style of the file's own that frames the table and formats every part the style options
// turn on.
#pragma once

#include <string>

#include "formats/xlsx_fixture.h"

namespace quorvane::test {

// The table "Scores" over A1:C5 (header, rows 2–4, totals in row 5) in the style "Framed", with
// the first column, last column and row stripes shown. Its parts:
// - whole table: a red medium frame, green thin lines between rows, blue thin lines between columns;
// - header row: bold white on dark grey (333333), a black double line under it;
// - first column: bold on light blue (CCE5FF); last column: italic on peach (FFE5CC);
// - first row stripe, two rows tall: pale yellow (FFFFCC) with an orange (FF8000) dashed line under
//   each stripe; the second row stripe has no format;
// - totals row: bold on light grey (E0E0E0), a purple (800080) thick line above it;
// - first totals cell: magenta (FF00FF) text.
// B2 has a fill of its own (cyan) and C3 a bottom line of its own (thin, 999999).
inline std::string framed_table_book() {
  Parts p = book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}});
  p.emplace_back("[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
                 "ContentType=\"application/xml\"/></Types>");
  const auto solid = [](const std::string& rgb) {
    return "<fill><patternFill patternType=\"solid\"><bgColor rgb=\"FF" + rgb + "\"/></patternFill></fill>";
  };
  const auto line = [](const std::string& side, const std::string& style, const std::string& rgb) {
    return "<" + side + " style=\"" + style + "\"><color rgb=\"FF" + rgb + "\"/></" + side + ">";
  };
  const std::string dxfs[] = {
      // 0 whole table
      "<dxf><border>" + line("left", "medium", "FF0000") + line("right", "medium", "FF0000") +
          line("top", "medium", "FF0000") + line("bottom", "medium", "FF0000") + line("vertical", "thin", "0000FF") +
          line("horizontal", "thin", "00FF00") + "</border></dxf>",
      // 1 header row
      "<dxf><font><b/><color rgb=\"FFFFFFFF\"/></font>" + solid("333333") + "<border>" +
          line("bottom", "double", "000000") + "</border></dxf>",
      // 2 first column, 3 last column
      "<dxf><font><b/></font>" + solid("CCE5FF") + "</dxf>",
      "<dxf><font><i/></font>" + solid("FFE5CC") + "</dxf>",
      // 4 first row stripe
      "<dxf>" + solid("FFFFCC") + "<border>" + line("bottom", "dashed", "FF8000") + "</border></dxf>",
      // 5 totals row, 6 first totals cell
      "<dxf><font><b/></font>" + solid("E0E0E0") + "<border>" + line("top", "thick", "800080") + "</border></dxf>",
      "<dxf><font><color rgb=\"FFFF00FF\"/></font></dxf>",
  };
  std::string dxf_list;
  for (const std::string& d : dxfs) dxf_list += d;
  p.emplace_back(
      "xl/styles.xml",
      std::string("<styleSheet xmlns=\"") + ns_main +
          "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts><fills count=\"3\"><fill>"
          "<patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill><fill>"
          "<patternFill patternType=\"solid\"><fgColor rgb=\"FF00FFFF\"/></patternFill></fill></fills><borders "
          "count=\"2\"><border/><border><bottom style=\"thin\"><color rgb=\"FF999999\"/></bottom></border></borders>"
          "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs><cellXfs count=\"3\"><xf/><xf fillId=\"2\" applyFill=\"1\"/>"
          "<xf borderId=\"1\" applyBorder=\"1\"/></cellXfs><dxfs count=\"7\">" +
          dxf_list +
          "</dxfs><tableStyles count=\"1\"><tableStyle name=\"Framed\" pivot=\"0\" count=\"7\"><tableStyleElement "
          "type=\"wholeTable\" dxfId=\"0\"/><tableStyleElement type=\"headerRow\" dxfId=\"1\"/><tableStyleElement "
          "type=\"firstColumn\" dxfId=\"2\"/><tableStyleElement type=\"lastColumn\" dxfId=\"3\"/><tableStyleElement "
          "type=\"firstRowStripe\" size=\"2\" dxfId=\"4\"/><tableStyleElement type=\"totalRow\" dxfId=\"5\"/>"
          "<tableStyleElement type=\"firstTotalCell\" dxfId=\"6\"/></tableStyle></tableStyles></styleSheet>");
  const auto text = [](const std::string& ref, const std::string& t, const std::string& s = "") {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"" + s + "><is><t>" + t + "</t></is></c>";
  };
  const auto num = [](const std::string& ref, int v, const std::string& s = "") {
    return "<c r=\"" + ref + "\"" + s + "><v>" + std::to_string(v) + "</v></c>";
  };
  const std::string rows =
      "<row r=\"1\">" + text("A1", "Name") + text("B1", "Q1") + text("C1", "Q2") + "</row><row r=\"2\">" +
      text("A2", "Ann") + num("B2", 3, " s=\"1\"") + num("C2", 4) + "</row><row r=\"3\">" + text("A3", "Bo") +
      num("B3", 5) + num("C3", 6, " s=\"2\"") + "</row><row r=\"4\">" + text("A4", "Cy") + num("B4", 7) + num("C4", 8) +
      "</row><row r=\"5\">" + text("A5", "Total") + num("B5", 15) + num("C5", 18) + "</row>";
  p.emplace_back("xl/worksheets/sheet1.xml",
                 std::string("<worksheet xmlns=\"") + ns_main + "\" xmlns:r=\"" + rel_ns + "\"><sheetData>" + rows +
                     "</sheetData><tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts></worksheet>");
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", rels_xml({{"rId1", "table", "../tables/table1.xml"}}));
  p.emplace_back("xl/tables/table1.xml",
                 std::string("<table xmlns=\"") + ns_main +
                     "\" id=\"1\" name=\"Scores\" displayName=\"Scores\" ref=\"A1:C5\" totalsRowCount=\"1\"><autoFilter "
                     "ref=\"A1:C4\"/><tableColumns count=\"3\"><tableColumn id=\"1\" name=\"Name\" totalsRowLabel=\"Total\"/>"
                     "<tableColumn id=\"2\" name=\"Q1\" totalsRowFunction=\"sum\"/><tableColumn id=\"3\" name=\"Q2\" "
                     "totalsRowFunction=\"sum\"/></tableColumns><tableStyleInfo name=\"Framed\" showFirstColumn=\"1\" "
                     "showLastColumn=\"1\" showRowStripes=\"1\" showColumnStripes=\"0\"/></table>");
  return zip_parts(p);
}

}  // namespace quorvane::test
