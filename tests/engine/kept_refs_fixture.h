// A workbook whose file names cells inside content the program keeps as read, for the tests that
// follow those references through every edit.
//
// Sheet1: A1:A30 and B1:B30 hold numbers.
//   a text box at K11:M13 showing A12 (`textlink="$A$12"`), another showing Sheet2!$B$2
//   a sparkline in E20 over B20:B24, its group's date axis Sheet1!A20:A24
//   a check box at H9:J11 linked to $A$10, its list range $A$1:$A$3 (its properties part), its
//     anchor in the controls element and in the VML drawing
//   a scenario "sc1" changing B5 and B6, a watched cell B7, consolidation from A5:B8 of Sheet1
// Sheet2: B2 holds "other"; consolidation from Sheet1!A1:A3 and its own B1:B2.
#pragma once

#include <string>

#include "formats/xlsx_fixture.h"

namespace quorvane::test {

// Returns the worksheet part as one string. The relationship ids it uses (rIdD, rIdV, rIdCt) are
// resolved by the rels part that kept_refs_parts() writes, and shapeId 1025 must match the shape
// _x0000_s1025 in the VML drawing. Change an id here and its partner there together, or the
// drawing, the check box and its shape come apart.
inline std::string kept_refs_sheet1() {
  std::string rows;
  // Column A holds the row number and column B twice that, so a moved reference can be told by its
  // value: A12 is 12, B7 is 14, and the sparkline's B20:B24 runs from 40 to 48.
  for (int r = 1; r <= 30; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\"><v>" +
            std::to_string(r * 2) + "</v></c></row>";
  }
  // The elements after sheetData stand in the order the worksheet schema fixes, from scenarios
  // through dataConsolidate, cellWatches and the drawings to controls and extLst, so a new topic
  // has to go in at its schema place. The control's anchor counts from zero: column 7, row 8 is H9
  // and column 9, row 10 is J11. The Fallback copy of the control carries no anchor. The sparkline
  // formulas name their sheet, while the scenario and watch cells are bare addresses on this
  // sheet.
  return std::string("<worksheet xmlns=\"") + ns_main + "\" xmlns:r=\"" + rel_ns +
         "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
         "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
         "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" mc:Ignorable=\"x14\">"
         "<sheetData>" + rows + "</sheetData>"
         "<scenarios current=\"0\" show=\"0\"><scenario name=\"sc1\" locked=\"0\" hidden=\"0\" user=\"me\" count=\"2\">"
         "<inputCells r=\"B5\" val=\"100\"/><inputCells r=\"B6\" val=\"200\"/></scenario></scenarios>"
         "<dataConsolidate function=\"sum\"><dataRefs count=\"1\"><dataRef ref=\"A5:B8\" sheet=\"Sheet1\"/></dataRefs>"
         "</dataConsolidate>"
         "<pageMargins left=\"0.75\" right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0.5\" footer=\"0.5\"/>"
         "<cellWatches><cellWatch r=\"B7\"/></cellWatches>"
         "<drawing r:id=\"rIdD\"/><legacyDrawing r:id=\"rIdV\"/>"
         "<mc:AlternateContent><mc:Choice Requires=\"x14\"><controls><mc:AlternateContent><mc:Choice Requires=\"x14\">"
         "<control shapeId=\"1025\" r:id=\"rIdCt\" name=\"Check Box 1\"><controlPr defaultSize=\"0\" autoFill=\"0\" "
         "autoLine=\"0\" autoPict=\"0\"><anchor moveWithCells=\"1\"><from><xdr:col>7</xdr:col><xdr:colOff>0</xdr:colOff>"
         "<xdr:row>8</xdr:row><xdr:rowOff>0</xdr:rowOff></from><to><xdr:col>9</xdr:col><xdr:colOff>0</xdr:colOff>"
         "<xdr:row>10</xdr:row><xdr:rowOff>0</xdr:rowOff></to></anchor></controlPr></control></mc:Choice><mc:Fallback>"
         "<control shapeId=\"1025\" r:id=\"rIdCt\" name=\"Check Box 1\"/></mc:Fallback></mc:AlternateContent></controls>"
         "</mc:Choice></mc:AlternateContent>"
         "<extLst><ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\"><x14:sparklineGroups "
         "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:sparklineGroup displayEmptyCellsAs=\"gap\" "
         "dateAxis=\"1\"><x14:colorSeries rgb=\"FF376092\"/><xm:f>Sheet1!A20:A24</xm:f><x14:sparklines><x14:sparkline>"
         "<xm:f>Sheet1!B20:B24</xm:f><xm:sqref>E20</xm:sqref></x14:sparkline></x14:sparklines></x14:sparklineGroup>"
         "</x14:sparklineGroups></ext></extLst></worksheet>";
}

// Builds one anchored text box, three columns wide (10 to 12, K to M) and three rows high. The row
// is zero-based, so 10 gives K11:M13. The link goes into the attribute unescaped, so it must hold
// no quote, ampersand or angle bracket. The id must be a single digit, since it also supplies the
// last digit of the field's GUID.
inline std::string kept_refs_text_box(int id, int row, const std::string& link) {
  // The drawing's root declares just the default namespace, so each outermost a: element has to
  // bring this declaration itself; the elements nested inside inherit it.
  const std::string a = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
  // The field's text is the literal 12 whatever link is passed. It equals the value of A12, but
  // the reference itself stands in textlink, and that is the attribute to look at after an edit.
  return "<twoCellAnchor><from><col>10</col><colOff>0</colOff><row>" + std::to_string(row) +
         "</row><rowOff>0</rowOff></from><to><col>12</col><colOff>0</colOff><row>" + std::to_string(row + 2) +
         "</row><rowOff>0</rowOff></to><sp macro=\"\" textlink=\"" + link + "\"><nvSpPr><cNvPr id=\"" +
         std::to_string(id) + "\" name=\"TextBox " + std::to_string(id) +
         "\"/><cNvSpPr txBox=\"1\"/></nvSpPr><spPr><a:xfrm " + a +
         "><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1000000\" cy=\"300000\"/></a:xfrm><a:prstGeom " + a +
         " prst=\"rect\"><a:avLst/></a:prstGeom></spPr><txBody><a:bodyPr " + a + "/><a:p " + a +
         "><a:fld id=\"{11111111-1111-1111-1111-11111111111" + std::to_string(id) +
         "}\" type=\"TxLink\"><a:t>12</a:t></a:fld></a:p></txBody></sp><clientData/></twoCellAnchor>";
}

// Assembles the package as a list of part names and contents, not yet zipped. Starting from what
// book() returns, it puts the content types in front and adds the two sheets, the drawings and the
// control's properties. A part added here also needs a relationship that leads to it and, unless
// its extension's default fits, an Override in the content types.
inline Parts kept_refs_parts() {
  // The prefix stops before "spreadsheetml" because the drawing and vmlDrawing types do not lie
  // under it. The control's properties have a vendor type with another prefix, so that one is
  // spelled out in full.
  const std::string ct = "application/vnd.openxmlformats-officedocument.";
  // The r:id of each sheet element must equal the id of its entry in the relationship list: rId1
  // leads to Sheet1's part, rId2 to Sheet2's.
  Parts p = book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Sheet2\" sheetId=\"2\" "
                 "r:id=\"rId2\"/></sheets>",
                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "worksheet", "worksheets/sheet2.xml"}});
  p.insert(p.begin(),
           {"[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
            "ContentType=\"application/xml\"/><Default Extension=\"vml\" ContentType=\"" + ct +
                "vmlDrawing\"/><Override PartName=\"/xl/workbook.xml\" ContentType=\"" + ct +
                "spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + ct +
                "spreadsheetml.worksheet+xml\"/><Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"" + ct +
                "spreadsheetml.worksheet+xml\"/><Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"" + ct +
                "drawing+xml\"/><Override PartName=\"/xl/ctrlProps/ctrlProp1.xml\" "
                "ContentType=\"application/vnd.ms-excel.controlproperties+xml\"/></Types>"});
  p.emplace_back("xl/worksheets/sheet1.xml", kept_refs_sheet1());
  // Targets are relative to xl/worksheets, hence the leading "../". Each id answers one element of
  // the sheet: drawing, legacyDrawing and control.
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                 rels_xml({{"rIdD", "drawing", "../drawings/drawing1.xml"},
                           {"rIdV", "vmlDrawing", "../drawings/vmlDrawing1.vml"},
                           {"rIdCt", "ctrlProp", "../ctrlProps/ctrlProp1.xml"}}));
  // One reference points at the other sheet and one at this sheet itself, so an edit of Sheet1
  // concerns A1:A3 and leaves B1:B2 alone, and the reverse holds for an edit of Sheet2.
  p.emplace_back("xl/worksheets/sheet2.xml",
                 std::string("<worksheet xmlns=\"") + ns_main +
                     "\"><sheetData><row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>other</t></is></c></row>"
                     "</sheetData><dataConsolidate><dataRefs count=\"2\"><dataRef ref=\"A1:A3\" sheet=\"Sheet1\"/>"
                     "<dataRef ref=\"B1:B2\" sheet=\"Sheet2\"/></dataRefs></dataConsolidate></worksheet>");
  // The first box sits at K11:M13 and the second, from row 20, at K21:M23. The first link names no
  // sheet and so means the sheet that carries the drawing; the second names Sheet2, so the two
  // follow edits of different sheets.
  p.emplace_back("xl/drawings/drawing1.xml",
                 "<wsDr xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\">" +
                     kept_refs_text_box(2, 10, "$A$12") + kept_refs_text_box(3, 20, "Sheet2!$B$2") + "</wsDr>");
  // The anchor lists column, offset, row, offset for the top left corner and then for the bottom
  // right: 7, 0, 8, 0 is H9 and 9, 0, 10, 0 is J11. It repeats the anchor in the controls element,
  // so the two must be changed together. This shape holds the checked state but no cell link.
  p.emplace_back("xl/drawings/vmlDrawing1.vml",
                 "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                 "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\"><o:idmap "
                 "v:ext=\"edit\" data=\"1\"/></o:shapelayout><v:shapetype id=\"_x0000_t201\" coordsize=\"21600,21600\" "
                 "o:spt=\"201\" path=\"m,l,21600r21600,l21600,xe\"/><v:shape id=\"_x0000_s1025\" type=\"#_x0000_t201\" "
                 "style=\"position:absolute;margin-left:0;margin-top:0;width:60pt;height:15pt;z-index:1\" filled=\"f\" "
                 "stroked=\"f\"><x:ClientData ObjectType=\"Checkbox\"><x:Anchor>7, 0, 8, 0, 9, 0, 10, 0</x:Anchor>"
                 "<x:Checked>1</x:Checked></x:ClientData></v:shape></xml>");
  // The linked cell and the list range stand here and in no other part of the package. Both are
  // written without a sheet name, so they mean the sheet that holds the control.
  p.emplace_back("xl/ctrlProps/ctrlProp1.xml",
                 "<formControlPr xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
                 "objectType=\"CheckBox\" checked=\"Checked\" fmlaLink=\"$A$10\" fmlaRange=\"$A$1:$A$3\" lmsExt=\"1\"/>");
  return p;
}

// A sheet "Query" whose table A1:D4 is filled by a query: its first column no query column fills,
// the others the query's fields "id", "name", "amount"; the table's rows sorted by its column C.
inline Parts query_table_parts() {
  // All the overrides below lie under spreadsheetml, so this prefix runs further than the one in
  // kept_refs_parts().
  const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  std::string rows = "<row r=\"1\">";
  // These texts must equal the tableColumn names in the table part, in the same order, because a
  // table's header cells and its column names have to agree.
  const char* heads[] = {"n", "id", "name", "amount"};
  const char* cols = "ABCD";
  for (int c = 0; c < 4; ++c)
    rows += std::string("<c r=\"") + cols[c] + "1\" t=\"inlineStr\"><is><t>" + heads[c] + "</t></is></c>";
  rows += "</row>";
  // Each value is ten times the row plus the column index, so it tells where it came from: A2 is
  // 20, B2 is 21 and D4 is 43.
  for (int r = 2; r <= 4; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = 0; c < 4; ++c)
      rows += std::string("<c r=\"") + cols[c] + std::to_string(r) + "\"><v>" + std::to_string(r * 10 + c) + "</v></c>";
    rows += "</row>";
  }
  Parts p = book("<sheets><sheet name=\"Query\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.insert(p.begin(),
           {"[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
            "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" ContentType=\"" + ct +
                "sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + ct +
                "worksheet+xml\"/><Override PartName=\"/xl/tables/table1.xml\" ContentType=\"" + ct +
                "table+xml\"/><Override PartName=\"/xl/queryTables/queryTable1.xml\" ContentType=\"" + ct +
                "queryTable+xml\"/></Types>"});
  // The header texts are inline strings, so the package needs no shared strings part. The
  // tablePart id rIdT is resolved by the sheet's rels below.
  p.emplace_back("xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + ns_main + "\" xmlns:r=\"" + rel_ns +
                                                 "\"><sheetData>" + rows +
                                                 "</sheetData><tableParts count=\"1\"><tablePart r:id=\"rIdT\"/>"
                                                 "</tableParts></worksheet>");
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", rels_xml({{"rIdT", "table", "../tables/table1.xml"}}));
  // Column ids do not follow position: A to D have ids 5, 1, 2, 3, so code that takes an id for an
  // index picks the wrong column. The filter covers A1:D4 with its header, while the sort covers
  // the data rows A2:D4 and has B2:B4 as its key.
  p.emplace_back("xl/tables/table1.xml",
                 std::string("<table xmlns=\"") + ns_main +
                     "\" id=\"1\" name=\"Q\" displayName=\"Q\" ref=\"A1:D4\" tableType=\"queryTable\" "
                     "totalsRowShown=\"0\"><autoFilter ref=\"A1:D4\"/><sortState ref=\"A2:D4\"><sortCondition "
                     "ref=\"B2:B4\"/></sortState><tableColumns count=\"4\"><tableColumn id=\"5\" uniqueName=\"5\" "
                     "name=\"n\" queryTableFieldId=\"5\"/><tableColumn id=\"1\" uniqueName=\"1\" name=\"id\" "
                     "queryTableFieldId=\"1\"/><tableColumn id=\"2\" uniqueName=\"2\" name=\"name\" "
                     "queryTableFieldId=\"2\"/><tableColumn id=\"3\" uniqueName=\"3\" name=\"amount\" "
                     "queryTableFieldId=\"3\"/></tableColumns><tableStyleInfo name=\"TableStyleMedium2\" "
                     "showFirstColumn=\"0\" showLastColumn=\"0\" showRowStripes=\"1\" showColumnStripes=\"0\"/></table>");
  // The query table hangs on the table, not on the sheet, so the chain runs from sheet1 through
  // table1 to queryTable1.
  p.emplace_back("xl/tables/_rels/table1.xml.rels", rels_xml({{"rId1", "queryTable", "../queryTables/queryTable1.xml"}}));
  // Fields and table columns point at each other by id: field 5 to column 5 (A), then 1, 2 and 3
  // to B, C and D. Field 5 is not data bound and has no name, and unboundColumnsLeft counts that
  // one column left of the query's own. nextId is 6, one above the highest id in use, so a new
  // field would not repeat an id.
  p.emplace_back("xl/queryTables/queryTable1.xml",
                 std::string("<queryTable xmlns=\"") + ns_main +
                     "\" name=\"Query1\" connectionId=\"1\" autoFormatId=\"16\" applyNumberFormats=\"0\" "
                     "applyBorderFormats=\"0\" applyFontFormats=\"0\" applyPatternFormats=\"0\" "
                     "applyAlignmentFormats=\"0\" applyWidthHeightFormats=\"0\"><queryTableRefresh nextId=\"6\" "
                     "unboundColumnsLeft=\"1\"><queryTableFields count=\"4\"><queryTableField id=\"5\" dataBound=\"0\" "
                     "tableColumnId=\"5\"/><queryTableField id=\"1\" name=\"id\" tableColumnId=\"1\"/><queryTableField "
                     "id=\"2\" name=\"name\" tableColumnId=\"2\"/><queryTableField id=\"3\" name=\"amount\" "
                     "tableColumnId=\"3\"/></queryTableFields></queryTableRefresh></queryTable>");
  return p;
}

}  // namespace quorvane::test
