// What a save keeps of a sheet beside the model: settings it does not hold (a split window, a
// paper it has no name for, print flags, ignored-error marks, protected ranges of the extension
// list, header and footer pictures, R1C1 style, locked windows), row heights against the sheet's
// own default, notes' runs and boxes, and table parts as written.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/package/xml_entities.h"
#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

const std::string types =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
    "ContentType=\"application/xml\"/><Default Extension=\"vml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/><Default Extension=\"png\" "
    "ContentType=\"image/png\"/></Types>";
const std::string x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
const std::string xm = "http://schemas.microsoft.com/office/excel/2006/main";

std::string sheet_of(const std::string& bytes) { return test::part_of(bytes, "xl/worksheets/sheet1.xml"); }

// The sheet's settings, as an application writes them.
std::string settings_package() {
  const std::string body =
      "<sheetViews><sheetView workbookViewId=\"0\"><pane xSplit=\"2400\" ySplit=\"1800\" topLeftCell=\"D7\" "
      "activePane=\"bottomRight\"/><selection pane=\"bottomRight\" activeCell=\"D7\" sqref=\"D7\"/></sheetView>"
      "</sheetViews><sheetFormatPr defaultRowHeight=\"14.4\"/><sheetData><row r=\"1\" ht=\"15\"><c r=\"A1\"><v>1</v>"
      "</c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>007</t></is></c></row></sheetData>"
      "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
      "<pageSetup paperSize=\"10\" orientation=\"landscape\" blackAndWhite=\"1\" draft=\"1\" firstPageNumber=\"3\" "
      "useFirstPageNumber=\"1\"/><headerFooter><oddHeader>&amp;L&amp;G</oddHeader></headerFooter>"
      "<ignoredErrors><ignoredError sqref=\"A2\" numberStoredAsText=\"1\"/></ignoredErrors>"
      "<legacyDrawingHF r:id=\"rId1\"/><extLst><ext uri=\"{FC87AEE6-9EDD-4A0A-B7FB-166176984837}\" xmlns:x14=\"" + x14 +
      "\"><x14:protectedRanges><x14:protectedRange name=\"Inputs\" xmlns:xm=\"" + xm + "\"><xm:sqref>B2:B9</xm:sqref>"
      "</x14:protectedRange></x14:protectedRanges></ext></extLst>";
  test::Parts p = test::sheet_package("", "", {{"rId1", "vmlDrawing", "../drawings/vmlDrawing1.vml"}},
                                      {{"[Content_Types].xml", types},
                                       {"xl/drawings/vmlDrawing1.vml",
                                        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-"
                                        "com:office:office\"><v:shape id=\"LH\" style=\"width:10pt;height:10pt\"><v:imagedata "
                                        "o:relid=\"rId1\" o:title=\"logo\"/></v:shape></xml>"},
                                       {"xl/drawings/_rels/vmlDrawing1.vml.rels",
                                        test::rels_xml({{"rId1", "image", "../media/image1.png"}})},
                                       {"xl/media/image1.png", "\x89PNG\r\n"}});
  for (auto& [name, text] : p) {
    if (name == "xl/worksheets/sheet1.xml")
      text = std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns + "\">" + body +
             "</worksheet>";
    if (name == "xl/workbook.xml")
      text.replace(text.find("<sheets>"), 0, "<workbookProtection lockWindows=\"1\"/>");
    if (name == "xl/workbook.xml") text.replace(text.find("</workbook>"), 0, "<calcPr calcId=\"191029\" refMode=\"R1C1\"/>");
  }
  return test::zip_parts(p);
}

TEST(KeptSettings, WhatTheModelDoesNotHoldSurvivesASave) {
  const Workbook wb = test::open_book(settings_package());
  const std::string saved = test::save_book(wb);
  const std::string sheet = sheet_of(saved);
  for (const std::string& want : std::vector<std::string>{
           // The view as written, split window and all.
           "<pane xSplit=\"2400\" ySplit=\"1800\" topLeftCell=\"D7\" activePane=\"bottomRight\"/>",
           // 15 points is no default on a sheet of 14.4: the row keeps it.
           "<row r=\"1\" ht=\"15\">",
           "paperSize=\"10\"", "blackAndWhite=\"1\"", "draft=\"1\"", "firstPageNumber=\"3\"", "useFirstPageNumber=\"1\"",
           "<ignoredErrors><ignoredError sqref=\"A2\" numberStoredAsText=\"1\"/></ignoredErrors>", "<legacyDrawingHF ",
           "<x14:protectedRange name=\"Inputs\""})
    EXPECT_NE(sheet.find(want), std::string::npos) << want << "\n" << sheet;
  EXPECT_LT(sheet.find("<ignoredErrors>"), sheet.find("<legacyDrawingHF"));
  const std::string book = test::part_of(saved, "xl/workbook.xml");
  EXPECT_NE(book.find("<workbookProtection lockWindows=\"1\"/>"), std::string::npos) << book;
  EXPECT_NE(book.find("refMode=\"R1C1\""), std::string::npos) << book;
  // The header picture's drawing comes with its image.
  const std::string rels = test::part_of(saved, "xl/worksheets/_rels/sheet1.xml.rels");
  const std::size_t at = rels.find("vmlDrawing\" Target=\"");
  ASSERT_NE(at, std::string::npos) << rels;
  const std::string vml = rels.substr(at + 20, rels.find('"', at + 20) - at - 20);
  EXPECT_NE(test::part_of(saved, vml.substr(1)).find("o:title=\"logo\""), std::string::npos) << vml;

  // A paper the model names goes in its code; the flags it does not hold stay.
  Workbook a4 = wb;
  a4.sheet_mut(0)->print.paper = "A4";
  const std::string changed = sheet_of(test::save_book(a4));
  EXPECT_NE(changed.find("paperSize=\"9\""), std::string::npos) << changed;
  EXPECT_NE(changed.find("blackAndWhite=\"1\""), std::string::npos) << changed;
  // A changed view is written from the model, the split as read; a freeze replaces the split.
  Workbook zoomed = wb;
  zoomed.sheet_mut(0)->view.zoom = 150;
  EXPECT_NE(sheet_of(test::save_book(zoomed)).find("<pane xSplit=\"2400\" ySplit=\"1800\" topLeftCell=\"D7\" "
                                                   "activePane=\"bottomRight\" state=\"split\"/>"),
            std::string::npos);
  Workbook frozen = wb;
  frozen.sheet_mut(0)->view.freeze = std::pair<std::uint32_t, std::uint32_t>{1, 0};
  EXPECT_EQ(sheet_of(test::save_book(frozen)).find("xSplit=\"2400\""), std::string::npos);
}

// A note whose author begins its text in bold, drawn as a rounded rectangle of its own size.
std::string notes_package() {
  const std::string comments =
      std::string("<comments xmlns=\"") + test::ns_main + "\"><authors><author>Ann</author></authors><commentList>"
      "<comment ref=\"B2\" authorId=\"0\"><text><r><rPr><b/><sz val=\"9\"/><rFont val=\"Tahoma\"/></rPr><t>Ann:</t></r>"
      "<r><rPr><sz val=\"9\"/><rFont val=\"Tahoma\"/></rPr><t xml:space=\"preserve\">\ncheck this</t></r></text>"
      "</comment></commentList></comments>";
  const std::string vml =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:roundrect id=\"_x0000_s5417\" style='position:absolute;"
      "margin-left:200pt;margin-top:40pt;width:300pt;height:90pt;z-index:1;visibility:hidden' arcsize=\"10923f\" "
      "fillcolor=\"infoBackground\"><x:ClientData ObjectType=\"Note\"><x:Anchor>\n 4, 5, 2, 7, 9, 20, 8, 1</x:Anchor>"
      "<x:Row>1</x:Row><x:Column>1</x:Column></x:ClientData></v:roundrect></xml>";
  return test::zip_parts(test::sheet_package("<legacyDrawing r:id=\"rId2\"/>", "",
                                             {{"rId1", "comments", "../comments1.xml"},
                                              {"rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml"}},
                                             {{"xl/comments1.xml", comments}, {"xl/drawings/vmlDrawing1.vml", vml}}));
}

TEST(KeptSettings, NotesKeepTheirRunsAndBoxesWhileUnchanged) {
  const Workbook wb = test::open_book(notes_package());
  ASSERT_EQ(wb.sheet(0).comments.size(), 1u);
  EXPECT_EQ(wb.sheet(0).comments.begin()->second.text, "check this");
  struct Case {
    const char* what;
    void (*change)(Workbook&);
    bool runs;
    bool box;
  };
  const Case cases[] = {
      {"as read", [](Workbook&) {}, true, true},
      {"new text", [](Workbook& w) { w.sheet_mut(0)->comments.begin()->second.text = "done"; }, false, true},
      {"shown", [](Workbook& w) { w.sheet_mut(0)->comments.begin()->second.visible = true; }, true, false},
      {"moved",
       [](Workbook& w) {
         auto& cs = w.sheet_mut(0)->comments;
         Comment c = cs.begin()->second;
         cs.clear();
         cs[CellRef{2, 1}] = c;
       },
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbook w = wb;
    c.change(w);
    const std::string saved = test::save_book(w);
    const std::string comments = test::part_of(saved, "xl/comments1.xml");
    EXPECT_EQ(comments.find("<rPr><b/><sz val=\"9\"/><rFont val=\"Tahoma\"/></rPr><t>Ann:</t>") != std::string::npos, c.runs)
        << comments;
    const std::string vml = test::part_of(saved, "xl/drawings/vmlDrawing1.vml");
    EXPECT_EQ(vml.find("<v:roundrect id=\"_x0000_s") != std::string::npos, c.box) << vml;
    EXPECT_EQ(vml.find("4, 5, 2, 7, 9, 20, 8, 1") != std::string::npos, c.box) << vml;
    EXPECT_EQ(vml.find("ObjectType=\"Note\""), vml.rfind("ObjectType=\"Note\"")) << "one shape per note\n" << vml;
  }
}

// Two notes filled with pictures, written as an application writes them (the fill naming its
// picture three times over), and a third without a fill.
std::string note_fills_package() {
  std::string comments = std::string("<comments xmlns=\"") + test::ns_main +
                         "\"><authors><author>Ann</author></authors><commentList>";
  for (const char* at : {"A2", "A3", "B5"})
    comments += std::string("<comment ref=\"") + at + "\" authorId=\"0\"><text><t>look</t></text></comment>";
  comments += "</commentList></comments>";
  const auto shape = [](int id, int row, int col, const std::string& fill) {
    return "<v:shape id=\"_x0000_s" + std::to_string(id) + "\" type=\"#_x0000_t202\" style='position:absolute;"
           "width:129.75pt;height:119.25pt;z-index:1;visibility:hidden'>" + fill +
           "<x:ClientData ObjectType=\"Note\"><x:Anchor>1, 15, 9, 27, 2, 0, 17, 3</x:Anchor><x:Row>" +
           std::to_string(row) + "</x:Row><x:Column>" + std::to_string(col) + "</x:Column></x:ClientData></v:shape>";
  };
  const auto fill = [](const std::string& rid) {
    return "<v:fill o:relid=\"" + rid + "\" o:relid=\"" + rid + "\" o:relid=\"" + rid + "\" o:title=\"photo\" "
           "recolor=\"t\" rotate=\"t\" type=\"frame\"/>";
  };
  const std::string vml =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" "
      "data=\"2\"/></o:shapelayout><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
      "path=\"m,l,21600r21600,l21600,xe\"/>" + shape(2049, 1, 0, fill("rId3")) + shape(2050, 2, 0, fill("rId7")) +
      shape(2051, 4, 1, "") + "</xml>";
  return test::zip_parts(test::sheet_package(
      "<legacyDrawing r:id=\"rId2\"/>", "",
      {{"rId1", "comments", "../comments1.xml"}, {"rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml"}},
      {{"[Content_Types].xml", types},
       {"xl/comments1.xml", comments},
       {"xl/drawings/vmlDrawing1.vml", vml},
       {"xl/drawings/_rels/vmlDrawing1.vml.rels",
        test::rels_xml({{"rId3", "image", "../media/image16.png"}, {"rId7", "image", "../media/image17.png"}})},
       {"xl/media/image16.png", "\x89PNG first"},
       {"xl/media/image17.png", "\x89PNG second"}}));
}

// The picture a relationship of the saved note drawing names, by the id of a fill.
std::string fill_picture(const std::string& saved, const std::string& shape_start) {
  const std::string vml = test::part_of(saved, "xl/drawings/vmlDrawing1.vml");
  const std::size_t at = vml.find(shape_start);
  if (at == std::string::npos) return "(no shape)";
  const std::size_t id = vml.find("o:relid=\"", at);
  if (id == std::string::npos || id > vml.find("</v:shape>", at)) return "(no fill)";
  const std::string rid = vml.substr(id + 9, vml.find('"', id + 9) - id - 9);
  const std::string rels = test::part_of(saved, "xl/drawings/_rels/vmlDrawing1.vml.rels");
  const std::size_t r = rels.find("Id=\"" + rid + "\"");
  if (r == std::string::npos) return "(no relationship " + rid + ")";
  const std::size_t t = rels.find("Target=\"", r) + 8;
  const std::string target = rels.substr(t, rels.find('"', t) - t);
  return test::part_of(saved, target.starts_with("/") ? target.substr(1) : "xl/drawings/" + target);
}

TEST(KeptSettings, NotesKeepThePicturesTheyAreFilledWith) {
  const Workbook wb = test::open_book(note_fills_package());
  ASSERT_EQ(wb.sheet(0).comments.size(), 3u);
  const std::string saved = test::save_book(wb);
  const std::string vml = test::part_of(saved, "xl/drawings/vmlDrawing1.vml");
  // Each box keeps its fill as written, naming a relationship to its own picture.
  EXPECT_NE(vml.find("o:title=\"photo\" recolor=\"t\" rotate=\"t\" type=\"frame\"/>"), std::string::npos) << vml;
  EXPECT_EQ(fill_picture(saved, "<v:shape id=\"_x0000_s1025\""), "\x89PNG first") << vml;
  EXPECT_EQ(fill_picture(saved, "<v:shape id=\"_x0000_s1026\""), "\x89PNG second") << vml;
  EXPECT_EQ(fill_picture(saved, "<v:shape id=\"_x0000_s1027\""), "(no fill)");
  // Saved twice, the same.
  const std::string again = test::save_book(test::open_book(saved));
  EXPECT_EQ(fill_picture(again, "<v:shape id=\"_x0000_s1026\""), "\x89PNG second");
  // A note moved to another cell is drawn anew, without the picture.
  Workbook moved = wb;
  auto& cs = moved.sheet_mut(0)->comments;
  Comment c = cs.begin()->second;
  cs.erase(cs.begin());
  cs[CellRef{9, 9}] = c;
  const std::string after = test::save_book(moved);
  EXPECT_EQ(test::part_of(after, "xl/drawings/vmlDrawing1.vml").find("o:relid=\"rId3\""), std::string::npos);
  EXPECT_EQ(fill_picture(after, "<v:shape id=\"_x0000_s1025\""), "\x89PNG second");
}

TEST(KeptSettings, TablesGoBackAsTheirPartWasWritten) {
  // A label under the first column although no totals row shows, a sort and an insert row: none
  // of them the model's.
  const std::string part =
      std::string("<table xmlns=\"") + test::ns_main + "\" id=\"7\" name=\"Costs\" displayName=\"Costs\" ref=\"A1:B4\" "
      "insertRow=\"1\" totalsRowShown=\"0\" headerRowDxfId=\"0\"><autoFilter ref=\"A1:B4\"/><sortState ref=\"A2:B4\">"
      "<sortCondition descending=\"1\" ref=\"B2:B4\"/></sortState><tableColumns count=\"2\"><tableColumn id=\"1\" "
      "name=\"Item\" totalsRowLabel=\"Total\"/><tableColumn id=\"2\" name=\"Amount\"/></tableColumns>"
      "<tableStyleInfo name=\"TableStyleLight9\" showFirstColumn=\"0\" showLastColumn=\"0\" showRowStripes=\"1\" "
      "showColumnStripes=\"0\"/></table>";
  test::Parts p = test::sheet_package("<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>",
                                      "<dxfs count=\"2\"><dxf><font><i/></font></dxf><dxf><font><b/></font></dxf></dxfs>",
                                      {{"rId1", "table", "../tables/table7.xml"}}, {{"xl/tables/table7.xml", part}});
  for (auto& [name, text] : p)
    if (name == "xl/worksheets/sheet1.xml")
      text.replace(text.find("<sheetData/>"), 12,
                   "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c><c r=\"B1\" "
                   "t=\"inlineStr\"><is><t>Amount</t></is></c></row></sheetData>");
  const Workbook wb = test::open_book(test::zip_parts(p));
  ASSERT_EQ(wb.sheet(0).tables.size(), 1u);
  const std::string saved = test::save_book(wb);
  const std::string table = test::part_of(saved, "xl/tables/table1.xml");
  for (const std::string& want : {std::string("id=\"1\" name=\"Costs\" displayName=\"Costs\""), std::string("insertRow=\"1\""),
                                  std::string("<sortCondition descending=\"1\" ref=\"B2:B4\"/>"),
                                  std::string("totalsRowLabel=\"Total\""), std::string("headerRowDxfId=\"0\"")})
    EXPECT_NE(table.find(want), std::string::npos) << want << "\n" << table;
  // The header's format is this save's first differential format, italic as read.
  EXPECT_NE(test::part_of(saved, "xl/styles.xml").find("<dxfs count=\"1\"><dxf><font><i/>"), std::string::npos);
  // A changed table is written from the model over its part: the sort state and the header's
  // format stay, the insert row (the rows' as read) goes.
  Workbook changed = wb;
  changed.sheet_mut(0)->tables[0].banded_cols = true;
  const std::string written = test::part_of(test::save_book(changed), "xl/tables/table1.xml");
  EXPECT_NE(written.find("<sortCondition descending=\"1\" ref=\"B2:B4\"/>"), std::string::npos) << written;
  EXPECT_NE(written.find("headerRowDxfId=\"0\""), std::string::npos) << written;
  EXPECT_EQ(written.find("insertRow"), std::string::npos) << written;
  EXPECT_NE(written.find("showColumnStripes=\"1\""), std::string::npos) << written;
  // Sorted since: the sort state goes.
  changed.sheet_mut(0)->tables[0].sorted();
  EXPECT_EQ(test::part_of(test::save_book(changed), "xl/tables/table1.xml").find("sortState"), std::string::npos);
  // A part declaring entities is not kept: its declaration would go into the save with it.
  for (auto& [name, text] : p)
    if (name == "xl/tables/table7.xml") text = "<?xml version=\"1.0\"?><!DOCTYPE table [<!ENTITY e \"x\">]>" + text;
  const Workbook declared = test::open_book(test::zip_parts(p));
  ASSERT_EQ(declared.sheet(0).tables.size(), 1u);
  const std::string rewritten = test::part_of(test::save_book(declared), "xl/tables/table1.xml");
  EXPECT_EQ(rewritten.find("<!"), std::string::npos) << rewritten;
  EXPECT_EQ(rewritten.find("sortState"), std::string::npos) << rewritten;
}

// A worksheet that declares an entity and uses it in markup a save keeps as written (a rule's
// formula, an ignored-error mark, a protected range of the extension list) is saved well-formed:
// no declaration goes with it, so each reference is written as the text it was read as.
TEST(KeptSettings, EntitiesInMarkupKeptAsWrittenAreSavedAsText) {
  test::Parts p = test::sheet_package(
      "<conditionalFormatting sqref=\"A1:A2\"><cfRule type=\"expression\" dxfId=\"0\" priority=\"1\">"
      "<formula>A1=&e;</formula></cfRule></conditionalFormatting>"
      "<ignoredErrors><ignoredError sqref=\"A2\" numberStoredAsText=\"1\"/><!--&e;--></ignoredErrors>"
      "<extLst><ext uri=\"{FC87AEE6-9EDD-4A0A-B7FB-166176984837}\" xmlns:x14=\"" + x14 +
          "\"><x14:protectedRanges><x14:protectedRange name=\"In&e;\" xmlns:xm=\"" + xm +
          "\"><xm:sqref>B2:B9</xm:sqref></x14:protectedRange></x14:protectedRanges></ext></extLst>",
      "<dxfs count=\"1\"><dxf><font><b/></font></dxf></dxfs>", {}, {{"[Content_Types].xml", types}});
  for (auto& [name, text] : p)
    if (name == "xl/worksheets/sheet1.xml")
      text = "<?xml version=\"1.0\"?>" + test::long_prolog() + "<!DOCTYPE worksheet [<!ENTITY e \"1\">]>" + text;
  std::vector<std::string> warnings;
  const Workbook wb = test::open_book(test::zip_parts(p), &warnings);
  EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      "sheet \"S\": markup kept as written refers to the XML entity &e;, which a saved part cannot "
                      "declare; it is kept as that text"),
            warnings.end())
      << testing::PrintToString(warnings);
  const std::string sheet = sheet_of(test::save_book(wb));
  EXPECT_EQ(sheet.find("<!DOCTYPE"), std::string::npos) << sheet;
  EXPECT_EQ(xml::foreign_entity(sheet), std::nullopt) << sheet;
  for (const std::string want : {"<formula>A1=&amp;e;</formula>", "name=\"In&amp;e;\"", "numberStoredAsText=\"1\""})
    EXPECT_NE(sheet.find(want), std::string::npos) << want << "\n" << sheet;
  // Read again, the saved text says what the first reading took it for.
  const Workbook back = test::open_book(test::save_book(wb));
  ASSERT_EQ(back.sheet(0).cond_formats.size(), 1u);
  EXPECT_EQ(sheet_of(test::save_book(back)), sheet);
}

// The shared strings and the styles are written again from what was read (runs, run properties,
// fonts and table styles kept as read, extension entries as plain text), so a reference to
// an entity their part declares goes back as the text it was read as, with a warning for each part.
TEST(KeptSettings, EntitiesInSharedStringsAndStylesAreSavedAsText) {
  const std::string doctype = "<?xml version=\"1.0\"?>" + test::long_prolog() + "<!DOCTYPE x [<!ENTITY e \"1\">]>";
  const std::string sst = doctype + "<sst xmlns=\"" + std::string(test::ns_main) +
                          "\" count=\"2\" uniqueCount=\"2\"><si><r><rPr><b/><rFont val=\"A&e;\"/></rPr><t>x&e;</t></r>"
                          "<r><t>y</t></r></si><si><t>p&e;</t></si></sst>";
  const std::string styles =
      "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts><fills count=\"2\"><fill>"
      "<patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
      "<borders count=\"1\"><border/></borders><cellXfs count=\"1\"><xf fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
      "</cellXfs><dxfs count=\"1\"><dxf><font>"
      "<name val=\"F&e;\"/><b/></font></dxf></dxfs><tableStyles count=\"1\"><tableStyle name=\"T&e;\" count=\"1\">"
      "<tableStyleElement type=\"wholeTable\" dxfId=\"0\"/></tableStyle></tableStyles><extLst>"
      "<ext uri=\"{EB79DEF2-80B8-43e5-95BD-54CBDDF9020C}\" xmlns:x14=\"" + x14 +
      "\"><x14:slicerStyles defaultSlicerStyle=\"S&e;\"/></ext></extLst>";
  test::Parts p = test::sheet_package("", styles, {},
                                      {{"[Content_Types].xml", types}, {"xl/sharedStrings.xml", sst}},
                                      {{"rId3", "sharedStrings", "sharedStrings.xml"}});
  for (auto& [name, text] : p) {
    if (name == "xl/worksheets/sheet1.xml")
      text.replace(text.find("<sheetData/>"), 12,
                   "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                   "</row></sheetData>");
    if (name == "xl/styles.xml") text = doctype + text;
  }
  std::vector<std::string> warnings;
  const Workbook wb = test::open_book(test::zip_parts(p), &warnings);
  for (const std::string part : {"the shared strings", "the styles"})
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        part + " refer to the XML entity &e;, which a saved part cannot declare; it is kept as that text"),
              warnings.end())
        << part << "\n" << testing::PrintToString(warnings);
  // The references read as their text, as everywhere.
  EXPECT_EQ(wb.sheet(0).cells.get(0, 0)->value, Value::text("x&e;y"));
  EXPECT_EQ(wb.sheet(0).cells.get(0, 1)->value, Value::text("p&e;"));
  const std::string saved = test::save_book(wb);
  auto pkg = Package::open(saved);
  ASSERT_TRUE(pkg);
  for (const std::string& name : pkg->entry_names()) {
    const std::string text = test::part_of(saved, name);
    EXPECT_EQ(text.find("<!DOCTYPE"), std::string::npos) << name;
    EXPECT_EQ(xml::foreign_entity(text), std::nullopt) << name << "\n" << text;
  }
  const std::string saved_sst = test::part_of(saved, "xl/sharedStrings.xml");
  for (const std::string want : {"<t>x&amp;e;</t>", "val=\"A&amp;e;\"", "<t>p&amp;e;</t>"})
    EXPECT_NE(saved_sst.find(want), std::string::npos) << want << "\n" << saved_sst;
  const std::string saved_styles = test::part_of(saved, "xl/styles.xml");
  for (const std::string want : {"\"F&amp;e;\"", "name=\"T&amp;e;\"", "defaultSlicerStyle=\"S&amp;e;\""})
    EXPECT_NE(saved_styles.find(want), std::string::npos) << want << "\n" << saved_styles;
  // Read again, the saved text says what the first reading took it for, and says it without a word.
  std::vector<std::string> again;
  const Workbook back = test::open_book(saved, &again);
  EXPECT_TRUE(again.empty()) << testing::PrintToString(again);
  EXPECT_EQ(back.sheet(0).cells.get(0, 0)->value, Value::text("x&e;y"));
  const std::string resaved = test::save_book(back);
  EXPECT_EQ(test::part_of(resaved, "xl/sharedStrings.xml"), saved_sst);
  EXPECT_EQ(test::part_of(resaved, "xl/styles.xml"), saved_styles);
}

// The header and footer pictures' drawing is no note drawing: what it holds is never taken for
// note shapes, and a fault of it speaks of the header and footer pictures alone.
TEST(KeptSettings, TheHeaderAndFooterDrawingIsNotReadForNotes) {
  std::string bytes = notes_package();
  test::Parts p;
  {
    auto pkg = Package::open(bytes);
    ASSERT_TRUE(pkg);
    for (const std::string& name : pkg->entry_names()) p.emplace_back(name, **pkg->read(name));
  }
  const std::string hf_vml =
      "<!DOCTYPE xml [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><xml xmlns:v=\"urn:schemas-microsoft-com:vml\" "
      "xmlns:o=\"urn:schemas-microsoft-com:office:office\"><v:shape id=\"LH\" style=\"width:10pt;height:10pt\">"
      "<v:imagedata o:relid=\"rId1\" o:title=\"&x;\"/></v:shape></xml>";
  for (auto& [name, text] : p) {
    if (name == "xl/worksheets/sheet1.xml") text.replace(text.find("<legacyDrawing "), 0, "<legacyDrawingHF r:id=\"rId3\"/>");
    if (name == "xl/worksheets/_rels/sheet1.xml.rels")
      text.replace(text.find("</Relationships>"), 0,
                   "<Relationship Id=\"rId3\" Type=\"" + std::string(test::rel_ns) +
                       "/vmlDrawing\" Target=\"../drawings/vmlDrawingHF.vml\"/>");
  }
  p.emplace_back("xl/drawings/vmlDrawingHF.vml", hf_vml);
  p.emplace_back("[Content_Types].xml", types);
  std::vector<std::string> warnings;
  const Workbook wb = test::open_book(test::zip_parts(p), &warnings);
  EXPECT_EQ(warnings, (std::vector<std::string>{"sheet \"S\": header and footer pictures were dropped: "
                                                "xl/drawings/vmlDrawingHF.vml declares XML entities or an outside "
                                                "definition in a <!DOCTYPE>"}));
  // The note keeps its box from the note drawing.
  const std::string saved = test::save_book(wb);
  const std::string vml = test::part_of(saved, "xl/drawings/vmlDrawing1.vml");
  EXPECT_NE(vml.find("4, 5, 2, 7, 9, 20, 8, 1"), std::string::npos) << vml;
  auto pkg = Package::open(saved);
  ASSERT_TRUE(pkg);
  for (const std::string& name : pkg->entry_names()) EXPECT_EQ(test::part_of(saved, name).find("<!DOCTYPE"), std::string::npos) << name;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
