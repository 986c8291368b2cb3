// A package full of content the model does not hold opens and saves with every kept part intact.
#include <gtest/gtest.h>

#include "formats/package/xml.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "kept_fixture.h"
#include "model/kept_content/content.h"

namespace quorvane {
namespace {

using namespace test::kept;

// Builds small spreadsheet packages in memory, sends them through read_xlsx and write_xlsx, and
// checks what survives. The string constants are the raw parts and markup fragments; sheet_text
// and fixture join them into one package, while the two later tests assemble their own. Each test
// reads a package, inspects the model and the warnings, saves, opens the result as a map of part
// names to bytes, and follows relationship ids with id_of. The saved bytes are then read again, to
// show that a second pass loses nothing. The ids in the markup, the relationship lists and the
// part names must agree, so they have to be changed together.
const std::string ns_mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
const std::string ns_x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";

const std::string custom_props =
    "<?xml version=\"1.0\"?><Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\">"
    "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"Owner\"><vt:lpwstr "
    "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">Ops</vt:lpwstr></property></Properties>";
// The three escaped bytes are the euro sign in UTF-8, so a save that re-encoded this part would
// fail the byte comparison.
const std::string item1 = "<root xmlns=\"urn:example\"><entry>\xE2\x82\xAC 12</entry></root>";
const std::string item_props = "<ds:datastoreItem ds:itemID=\"{0A}\" xmlns:ds=\"http://schemas.openxmlformats.org/officeDocument/2006/customXml\"/>";
const std::string connections = "<connections xmlns=\"" + std::string(test::ns_main) + "\"><connection id=\"1\" name=\"q\" type=\"5\"/></connections>";
// The r:id here resolves through the link part's own relationships, not the workbook's, which is
// why fixture adds a separate .rels part for it.
const std::string ext_link = "<externalLink xmlns=\"" + std::string(test::ns_main) +
                             "\" xmlns:r=\"" + ns_r + "\"><externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"S\"/></sheetNames></externalBook></externalLink>";
const std::string query_table = "<queryTable xmlns=\"" + std::string(test::ns_main) + "\" name=\"q\" connectionId=\"1\" autoFormatId=\"16\"/>";
// The length is passed because the data starts with a zero byte; built from the bare literal the
// string would be empty. It counts 2 bytes, the 7 letters of "printer" and 1 last byte, 10 in all.
const std::string printer = std::string("\x00\x01printer\xFF", 10);
// The length is explicit here too, since a zero byte sits near the end: 4 bytes, 9 for "ole-bytes"
// and 2 more make 15.
const std::string ole = std::string("\xD0\xCF\x11\xE0ole-bytes\x00\x01", 15);
const std::string emf = std::string("\x01\x00\x00\x00emf", 7);
const std::string ctrl_prop = "<formControlPr xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" objectType=\"CheckBox\"/>";

// The number in the shape id, 1026, is the shapeId that the control element in the sheet markup
// uses; the object's shape pairs with 1025 in the same way.
const std::string control_shape =
    "<v:shape id=\"_x0000_s1026\" type=\"#_x0000_t201\" style=\"position:absolute\"><x:ClientData ObjectType=\"Checkbox\">"
    "<x:Anchor>1, 0, 1, 0, 3, 0, 2, 0</x:Anchor></x:ClientData></v:shape>";
// The image is named by o:relid, which resolves through the drawing's own relationships. As the
// shape is kept byte for byte, that relationship has to stay rId1 after a save.
const std::string ole_shape =
    "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t75\" style=\"position:absolute\"><v:imagedata o:relid=\"rId1\"/>"
    "<x:ClientData ObjectType=\"Pict\"><x:CF>Pict</x:CF></x:ClientData></v:shape>";
const std::string note_shape =
    "<v:shape id=\"_x0000_s1027\" type=\"#_x0000_t202\"><x:ClientData ObjectType=\"Note\"><x:Row>0</x:Row>"
    "<x:Column>0</x:Column></x:ClientData></v:shape>";
const std::string vml_head =
    "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" "
    "data=\"1\"/></o:shapelayout><v:shapetype id=\"_x0000_t201\" coordsize=\"21600,21600\"/>";
// The note stands between the two shapes that are kept, so cutting it out must leave both
// neighbours whole. The newline on each side of it remains, which gives the two newlines in a row
// expected later. This line must stay below the strings it joins, because globals of one source
// file are initialized in the order they are defined.
const std::string vml = vml_head + ole_shape + "\n" + note_shape + "\n" + control_shape + "</xml>";

// The object's id rId4 occurs in both the Choice and the Fallback branch, while the picture's rId5
// occurs in the Choice alone, so renumbering has to reach both branches.
const std::string ole_objects = "<oleObjects><mc:AlternateContent><mc:Choice Requires=\"x14\"><oleObject progId=\"Package\" "
                                "shapeId=\"1025\" r:id=\"rId4\"><objectPr defaultSize=\"0\" r:id=\"rId5\"/></oleObject>"
                                "</mc:Choice><mc:Fallback><oleObject progId=\"Package\" shapeId=\"1025\" r:id=\"rId4\"/>"
                                "</mc:Fallback></mc:AlternateContent></oleObjects>";
// The alternate content wraps the whole controls element and appears again inside it, so the
// outermost element to keep is mc:AlternateContent and not controls.
const std::string controls = "<mc:AlternateContent><mc:Choice Requires=\"x14\"><controls><mc:AlternateContent><mc:Choice "
                             "Requires=\"x14\"><control shapeId=\"1026\" r:id=\"rId6\" name=\"Check Box 1\"><controlPr "
                             "defaultSize=\"0\"/></control></mc:Choice></mc:AlternateContent></controls></mc:Choice>"
                             "</mc:AlternateContent>";

// The ids rId2 to rId6 used in this markup must match the sheet's relationship list in fixture.
// The x14 prefix is declared on the root because the Requires attributes name it. The query
// table's rId1 has no element here; its relationship alone ties it to the sheet.
std::string sheet_text() {
  return "<worksheet xmlns=\"" + std::string(test::ns_main) + "\" xmlns:r=\"" + ns_r + "\" xmlns:mc=\"" + ns_mc +
         "\" xmlns:x14=\"" + ns_x14 + "\" mc:Ignorable=\"x14\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
         "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
         "<pageSetup orientation=\"portrait\" r:id=\"rId2\"/><legacyDrawing r:id=\"rId3\"/>" +
         ole_objects + controls + "</worksheet>";
}

// Relationship targets are relative to the part that owns them, and the names added below must be
// what they resolve to. From xl/worksheets, "../media/image1.emf" is xl/media/image1.emf; the
// drawing in xl/drawings reaches the same image by the same text, so one part has two owners.
Pkg fixture() {
  Pkg p = workbook({{"Data", sheet_text(),
                     {{"rId1", "queryTable", "../queryTables/queryTable1.xml"},
                      {"rId2", "printerSettings", "../printerSettings/printerSettings1.bin"},
                      {"rId3", "vmlDrawing", "../drawings/vmlDrawing1.vml"},
                      {"rId4", "oleObject", "../embeddings/oleObject1.bin"},
                      {"rId5", "image", "../media/image1.emf"},
                      {"rId6", "ctrlProp", "../ctrlProps/ctrlProp1.xml"}}}},
                   {{"rIdX", "customXml", "../customXml/item1.xml"},
                    {"rIdC", "connections", "connections.xml"},
                    {"rIdE", "externalLink", "externalLinks/externalLink1.xml"}},
                   "<externalReferences><externalReference r:id=\"rIdE\"/></externalReferences>",
                   {{"rId2", "custom-properties", "docProps/custom.xml"}});
  // Parts added below without a content type of their own take it from these extension defaults.
  // The embedded object also ends in .bin but is not printer settings, so it is added with an
  // explicit type.
  p.defaults["bin"] = "application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings";
  p.defaults["vml"] = ct_vml;
  p.defaults["emf"] = "image/x-emf";
  p.add("docProps/custom.xml", custom_props, "application/vnd.openxmlformats-officedocument.custom-properties+xml");
  p.add("customXml/item1.xml", item1);
  p.add("customXml/_rels/item1.xml.rels", rels({{"rId1", "customXmlProps", "itemProps1.xml"}}));
  p.add("customXml/itemProps1.xml", item_props, "application/vnd.openxmlformats-officedocument.customXmlProperties+xml");
  p.add("xl/connections.xml", connections, "application/vnd.openxmlformats-officedocument.spreadsheetml.connections+xml");
  p.add("xl/externalLinks/externalLink1.xml", ext_link,
        "application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml");
  // The last value marks the target as external: it names a file outside the package, so no part
  // is added for it, and the save must still write TargetMode="External".
  p.add("xl/externalLinks/_rels/externalLink1.xml.rels",
        rels({{"rId1", "externalLinkPath", "file:///C:/books/other.xlsx", true}}));
  p.add("xl/queryTables/queryTable1.xml", query_table,
        "application/vnd.openxmlformats-officedocument.spreadsheetml.queryTable+xml");
  p.add("xl/printerSettings/printerSettings1.bin", printer);
  p.add("xl/drawings/vmlDrawing1.vml", vml);
  p.add("xl/drawings/_rels/vmlDrawing1.vml.rels", rels({{"rId1", "image", "../media/image1.emf"}}));
  p.add("xl/embeddings/oleObject1.bin", ole, "application/vnd.openxmlformats-officedocument.oleObject");
  p.add("xl/media/image1.emf", emf);
  p.add("xl/ctrlProps/ctrlProp1.xml", ctrl_prop, "application/vnd.ms-excel.controlproperties+xml");
  return p;
}

// The id of the relationship whose target is `target`, in a relationships part.
std::string id_of(const std::string& rels_xml, const std::string& target) {
  // The result is empty when the text does not parse, when no relationship has the target, or when
  // the match has no Id, so callers check for an empty id where it matters.
  auto root = xml::parse(rels_xml);
  if (!root) return {};
  // Targets are compared as plain text and not resolved, so a caller has to spell one as the
  // writer does, for example "/xl/media/kept1.emf" with its leading slash. If two relationships
  // share a target, the first one gives the id.
  for (const El& r : root->kids("Relationship"))
    if (r.attr("Target") == target) return std::string(r.attr("Id").value_or(""));
  return {};
}

// Runs in four stages: read and look at the kept content, save and compare part bytes, check that
// ids in the markup agree with the relationships, then read and save once more. Most parts keep
// their names, but image1.emf comes out as kept1.emf.
TEST(KeptRoundTrip, FixtureKeepsEveryPartUnderPredictedNames) {
  const Pkg p = fixture();
  auto read = read_xlsx(p.zip());
  ASSERT_TRUE(read) << read.error().text();
  const auto& warnings = read->second.warnings();
  // The whole list is compared, so both the order and the absence of other warnings count: the
  // connections, query table, printer settings and custom properties must be kept without a
  // message.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "sheet \"Data\": embedded objects and form controls are not shown; they are kept for saving",
                          "links to external workbooks were kept; they are not followed or refreshed",
                      }));
  const Workbook& book = read->first;
  // Both kept pointers are asserted before they are followed, since a failed ASSERT leaves the
  // test at once.
  ASSERT_TRUE(book.kept);
  ASSERT_TRUE(book.sheet(0).kept);
  const KeptContent& sk = *book.sheet(0).kept;
  ASSERT_TRUE(sk.vml);
  // The note shape is gone from the kept drawing; the control and the object stay byte for byte.
  EXPECT_EQ(*sk.vml->bytes, vml_head + ole_shape + "\n\n" + control_shape + "</xml>");

  auto saved = write_xlsx(book, XlsxKind::Workbook);
  ASSERT_TRUE(saved) << saved.error().text();
  const Opened o = open(*saved);
  ASSERT_TRUE(o.ok);
  // Kept shapes can end up in one of two places. If the sheet has comments, they share the drawing
  // written for the notes, vmlDrawing1.vml; otherwise they get a drawing of their own, kept2.vml.
  // The checks below use vml_name so that they hold in either case.
  const bool notes = !book.sheet(0).comments.empty();
  const std::string vml_name = notes ? "xl/drawings/vmlDrawing1.vml" : "xl/drawings/kept2.vml";
  // These parts must come back byte for byte. The drawing is left out because its note shape is
  // cut, so it is checked by searching for the two kept shapes.
  const std::vector<std::pair<std::string, std::string>> same = {
      {"docProps/custom.xml", custom_props},
      {"customXml/item1.xml", item1},
      {"customXml/itemProps1.xml", item_props},
      {"xl/connections.xml", connections},
      {"xl/externalLinks/externalLink1.xml", ext_link},
      {"xl/queryTables/queryTable1.xml", query_table},
      {"xl/printerSettings/printerSettings1.bin", printer},
      {"xl/embeddings/oleObject1.bin", ole},
      {"xl/media/kept1.emf", emf},
      {"xl/ctrlProps/ctrlProp1.xml", ctrl_prop},
  };
  for (const auto& [name, bytes] : same) {
    SCOPED_TRACE(name);
    // Asserted first because at() throws for a missing name.
    ASSERT_TRUE(o.parts.contains(name));
    EXPECT_EQ(o.parts.at(name), bytes);
    // Each part needs an entry by name in the content types, including those such as
    // printerSettings1.bin that had only an extension default in the package read.
    EXPECT_NE(o.content_types.find("PartName=\"/" + name + "\""), std::string::npos);
  }
  ASSERT_TRUE(o.parts.contains(vml_name));
  EXPECT_NE(o.parts.at(vml_name).find(control_shape), std::string::npos);
  EXPECT_NE(o.parts.at(vml_name).find(ole_shape), std::string::npos);

  // The kept parts' own relationships keep their ids and point at the new names.
  EXPECT_EQ(id_of(o.parts.at("customXml/_rels/item1.xml.rels"), "/customXml/itemProps1.xml"), "rId1");
  // An external target is written as it was read, without the leading slash that targets inside
  // the package get.
  EXPECT_EQ(id_of(o.parts.at("xl/externalLinks/_rels/externalLink1.xml.rels"), "file:///C:/books/other.xlsx"), "rId1");
  EXPECT_NE(o.parts.at("xl/externalLinks/_rels/externalLink1.xml.rels").find("TargetMode=\"External\""), std::string::npos);
  const std::string vml_rels = o.parts.at(package::rels_part_name(vml_name));
  // The kept object shape still says o:relid="rId1", so any other id here would cut it off from
  // its image.
  EXPECT_EQ(id_of(vml_rels, "/xl/media/kept1.emf"), "rId1");

  // The owners' relationships are new, and the kept elements carry the new ids.
  const std::string& sheet_rels = o.parts.at("xl/worksheets/_rels/sheet1.xml.rels");
  const std::string ole_id = id_of(sheet_rels, "/xl/embeddings/oleObject1.bin");
  const std::string img_id = id_of(sheet_rels, "/xl/media/kept1.emf");
  const std::string ctrl_id = id_of(sheet_rels, "/xl/ctrlProps/ctrlProp1.xml");
  // An empty id would only turn up later as a failed search for r:id="", so it is caught here.
  ASSERT_FALSE(ole_id.empty());
  ASSERT_FALSE(ctrl_id.empty());
  // No sheet element names the query table, so losing this relationship would orphan the part even
  // if its bytes were saved.
  EXPECT_FALSE(id_of(sheet_rels, "/xl/queryTables/queryTable1.xml").empty());
  const std::string& ws = o.parts.at("xl/worksheets/sheet1.xml");
  std::string want_ole = ole_objects;
  // The search resumes after the inserted text. This matters when the new id equals the old one:
  // replacing rId4 with rId4 from the same position would never end.
  auto replace_all = [](std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  };
  replace_all(want_ole, "r:id=\"rId4\"", "r:id=\"" + ole_id + "\"");
  replace_all(want_ole, "r:id=\"rId5\"", "r:id=\"" + img_id + "\"");
  // The prefixes were declared on the worksheet root in the package read. The kept element has to
  // carry them itself, so the expected text gains the three declarations right after the tag name,
  // in this order.
  want_ole.insert(std::string("<oleObjects").size(), " xmlns:r=\"" + ns_r + "\" xmlns:mc=\"" + ns_mc + "\" xmlns:x14=\"" + ns_x14 + "\"");
  EXPECT_NE(ws.find(want_ole), std::string::npos) << ws;
  EXPECT_NE(ws.find("<control shapeId=\"1026\" r:id=\"" + ctrl_id + "\""), std::string::npos) << ws;
  // The worksheet schema fixes the order of its children: legacyDrawing, then oleObjects, then
  // controls.
  EXPECT_LT(ws.find("<legacyDrawing"), ws.find("<oleObjects"));
  // The controls are found by their outer wrapper, which carries namespace declarations; the
  // mc:AlternateContent inside oleObjects has none, so this search does not stop there.
  EXPECT_LT(ws.find("<oleObjects"), ws.find("<mc:AlternateContent xmlns:r="));
  // The two cases also spell the target differently: relative for the drawing that holds the
  // notes, absolute for a kept one.
  const std::string vml_id = id_of(sheet_rels, notes ? "../drawings/vmlDrawing1.vml" : "/" + vml_name);
  EXPECT_NE(ws.find("<legacyDrawing r:id=\"" + vml_id + "\"/>"), std::string::npos);
  if (ws.find("<pageSetup") != std::string::npos)
    EXPECT_NE(ws.find("r:id=\"" + id_of(sheet_rels, "/xl/printerSettings/printerSettings1.bin") + "\""), std::string::npos);

  const std::string& wb_rels = o.parts.at("xl/_rels/workbook.xml.rels");
  const std::string link_id = id_of(wb_rels, "/xl/externalLinks/externalLink1.xml");
  // The custom XML and connections parts are reached by relationship alone, so only the
  // relationship can be checked; the external link also needs its element in the workbook, which
  // is matched below.
  EXPECT_FALSE(id_of(wb_rels, "/customXml/item1.xml").empty());
  EXPECT_FALSE(id_of(wb_rels, "/xl/connections.xml").empty());
  const std::string& wb = o.parts.at("xl/workbook.xml");
  // The match includes the closing sheets tag, so it fixes the position of the references as well
  // as their content, the new id and the prefix declaration.
  EXPECT_NE(wb.find("</sheets><externalReferences xmlns:r=\"" + ns_r + "\"><externalReference r:id=\"" + link_id +
                    "\"/></externalReferences>"),
            std::string::npos)
      << wb;
  const std::string& pkg_rels = o.parts.at("_rels/.rels");
  // The package read had this relationship as rId2, so ids at package level are assigned afresh
  // too.
  EXPECT_EQ(id_of(pkg_rels, "/docProps/custom.xml"), "rId4");

  // A second round trip keeps the same content again.
  auto again = read_xlsx(*saved);
  ASSERT_TRUE(again);
  auto saved2 = write_xlsx(again->first, XlsxKind::Workbook);
  ASSERT_TRUE(saved2);
  const Opened o2 = open(*saved2);
  // Using the same table again means names must be stable as well: kept1.emf has to stay kept1.emf
  // on the second save.
  for (const auto& [name, bytes] : same) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(o2.parts.contains(name));
    EXPECT_EQ(o2.parts.at(name), bytes);
  }
}

// A drawing that names the VML namespaces by other prefixes ("vv", "oo", "xvml") holding a form
// control and two notes: the notes are found and told shown or hidden by namespace (a Visible
// saying False hides), the control's drawing is kept without them, and the save's drawing holds
// the control as read and the notes, reading as XML.
TEST(KeptRoundTrip, ADrawingOfOtherPrefixesIsReadByNamespace) {
  const std::string head =
      "<xml xmlns:vv=\"urn:schemas-microsoft-com:vml\" xmlns:oo=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:xvml=\"urn:schemas-microsoft-com:office:excel\"><oo:shapelayout vv:ext=\"edit\"><oo:idmap vv:ext=\"edit\" "
      "data=\"1\"/></oo:shapelayout>";
  const std::string control =
      "<vv:shape id=\"_x0000_s1025\" type=\"#_x0000_t201\" style=\"position:absolute\"><xvml:ClientData "
      "ObjectType=\"Checkbox\"><xvml:Anchor>1, 0, 1, 0, 3, 0, 2, 0</xvml:Anchor></xvml:ClientData></vv:shape>";
  // The shape number is 1025 + n, so notes 1 and 2 get 1026 and 1027 and stay clear of the
  // control's 1025. The row counts from zero and ties a note to its comment: "0" is A1 and "1" is
  // A2. The visible argument goes in as raw markup.
  const auto note = [](int n, const char* cell_row, const char* visible) {
    return "<vv:shape id=\"_x0000_s" + std::to_string(1025 + n) +
           "\" type=\"#_x0000_t202\" style=\"position:absolute;width:96pt;height:55pt\"><vv:fill color2=\"#ffffe1\"/>"
           "<xvml:ClientData ObjectType=\"Note\"><xvml:Row>" + cell_row + "</xvml:Row><xvml:Column>0</xvml:Column>" +
           visible + "</xvml:ClientData></vv:shape>";
  };
  // An empty Visible element shows its note and one saying False hides it, so a reader that tested
  // only for the element's presence would show both. The pieces are joined without separators,
  // which lets the kept drawing be compared exactly with head, control and end tag.
  const std::string vml_text = head + control + note(1, "0", "<xvml:Visible/>") + note(2, "1", "<xvml:Visible>False</xvml:Visible>") + "</xml>";
  const std::string comments = "<comments xmlns=\"" + std::string(test::ns_main) +
                               "\"><authors><author>me</author></authors><commentList><comment ref=\"A1\" authorId=\"0\">"
                               "<text><t>shown</t></text></comment><comment ref=\"A2\" authorId=\"0\"><text><t>hidden</t>"
                               "</text></comment></commentList></comments>";
  const std::string sheet =
      "<worksheet xmlns=\"" + std::string(test::ns_main) + "\" xmlns:r=\"" + ns_r + "\" xmlns:mc=\"" + ns_mc +
      "\" xmlns:x14=\"" + ns_x14 + "\" mc:Ignorable=\"x14\"><sheetData/><legacyDrawing r:id=\"rId3\"/>" + controls +
      "</worksheet>";
  Pkg p = workbook({{"Data", sheet,
                     {{"rId1", "comments", "../comments1.xml"},
                      {"rId3", "vmlDrawing", "../drawings/vmlDrawing1.vml"},
                      {"rId6", "ctrlProp", "../ctrlProps/ctrlProp1.xml"}}}},
                   {});
  p.defaults["vml"] = ct_vml;
  p.add("xl/comments1.xml", comments, "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml");
  p.add("xl/drawings/vmlDrawing1.vml", vml_text);
  p.add("xl/ctrlProps/ctrlProp1.xml", ctrl_prop, "application/vnd.ms-excel.controlproperties+xml");

  auto read = read_xlsx(p.zip());
  ASSERT_TRUE(read) << read.error().text();
  const Sheet& data = read->first.sheet(0);
  ASSERT_EQ(data.comments.size(), 2u);
  // CellRef takes the row first, counted from zero, so {1, 0} is A2, the hidden note.
  EXPECT_TRUE(data.comments.at(CellRef{0, 0}).visible);
  EXPECT_FALSE(data.comments.at(CellRef{1, 0}).visible);
  ASSERT_TRUE(data.kept && data.kept->vml);
  EXPECT_EQ(*data.kept->vml->bytes, head + control + "</xml>");

  auto saved = write_xlsx(read->first, XlsxKind::Workbook);
  ASSERT_TRUE(saved);
  const Opened o = open(*saved);
  ASSERT_TRUE(o.parts.contains("xl/drawings/vmlDrawing1.vml"));
  const std::string& out = o.parts.at("xl/drawings/vmlDrawing1.vml");
  // The saved drawing mixes shapes under two sets of prefixes, the control's as read and the
  // writer's own for the notes, so it is parsed to show that the joined text is still one
  // document.
  EXPECT_TRUE(xml::parse(out)) << out;
  EXPECT_NE(out.find(control), std::string::npos) << out;
  // The notes under the prefixes the save declares, each with its box as read; the id map lists
  // their block.
  EXPECT_NE(out.find("xmlns:x=\"urn:schemas-microsoft-com:office:excel\""), std::string::npos) << out;
  EXPECT_NE(out.find("<x:Row>0</x:Row><x:Column>0</x:Column><x:Visible/>"), std::string::npos) << out;
  EXPECT_NE(out.find("<x:Row>1</x:Row><x:Column>0</x:Column><x:Visible>False</x:Visible>"), std::string::npos) << out;
  EXPECT_NE(out.find("width:96pt;height:55pt"), std::string::npos) << out;
  // The drawing read listed only block 1, so the save has to add a second block to the map and
  // keep the first.
  EXPECT_NE(out.find("data=\"1,2\""), std::string::npos) << out;
  auto back = read_xlsx(*saved);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->first.sheet(0).comments.at(CellRef{0, 0}).visible);
  EXPECT_FALSE(back->first.sheet(0).comments.at(CellRef{1, 0}).visible);
}

// Extension entries of the workbook and styles parts that name parts by relationship go back
// with those parts, their ids renumbered to the relationships the save gives them; one that names
// a part the writer makes from the model cannot be kept and is told.
TEST(KeptRoundTrip, BookAndStylesExtensionEntriesKeepThePartsTheyName) {
  const std::string q = "urn:example:ext";
  // One entry names two parts, so each link has to receive its own new id. It uses the r prefix
  // without declaring it, unlike the styles entry, whose root below declares only the main
  // namespace.
  const std::string book_entry = "<ext uri=\"{0B0B0B0B-0000-4000-8000-000000000001}\" xmlns:q=\"" + q +
                                 "\"><q:links><q:link r:id=\"rIdQ\"/><q:link r:id=\"rIdR\"/></q:links></ext>";
  // This entry sits beside the one that is kept, which shows that dropping it does not take its
  // neighbour along.
  const std::string cache_entry = "<ext uri=\"{876F7934-8845-4945-9796-88D515C7AA90}\" xmlns:x15=\"" +
                                  std::string("http://schemas.microsoft.com/office/spreadsheetml/2010/11/main") +
                                  "\"><x15:pivotCaches><pivotCache cacheId=\"9\" r:id=\"rIdC\"/></x15:pivotCaches></ext>";
  const std::string styles_entry = "<ext uri=\"{0B0B0B0B-0000-4000-8000-000000000002}\" xmlns:q=\"" + q +
                                   "\" xmlns:r=\"" + ns_r + "\"><q:palette r:id=\"rIdP\"/></ext>";
  Pkg p = workbook({{"S", "<worksheet xmlns=\"" + std::string(test::ns_main) + "\"><sheetData/></worksheet>", {}}},
                   {{"rIdQ", "urn:example:rel/thing", "custom/thing.xml"},
                    {"rIdR", "urn:example:rel/thing", "custom/other.xml"},
                    {"rIdC", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml"}},
                   "<extLst>" + book_entry + cache_entry + "</extLst>");
  // The package already has a styles part, so its text is replaced in place instead of adding a
  // second part under the same name.
  for (auto& [name, text] : p.parts)
    if (name == "xl/styles.xml")
      text = "<styleSheet xmlns=\"" + std::string(test::ns_main) + "\"><extLst>" + styles_entry + "</extLst></styleSheet>";
  p.add("xl/_rels/styles.xml.rels", rels({{"rIdP", "urn:example:rel/palette", "custom/palette.xml"}}));
  p.add("xl/custom/thing.xml", "<thing/>");
  p.add("xl/custom/other.xml", "<other/>");
  p.add("xl/custom/palette.xml", "<palette/>");
  // The part exists, so the entry is dropped for the kind of part it names and not because its
  // target is missing.
  p.add("xl/pivotCache/pivotCacheDefinition1.xml", "<pivotCacheDefinition/>");

  auto read = read_xlsx(p.zip());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->second.warnings(),
            (std::vector<std::string>{"the workbook: an extension entry naming other parts was dropped "
                                      "({876F7934-8845-4945-9796-88D515C7AA90}): it refers to pivotCacheDefinition"}));
  auto saved = write_xlsx(read->first, XlsxKind::Workbook);
  ASSERT_TRUE(saved);
  const Opened o = open(*saved);
  ASSERT_TRUE(o.ok);
  // Kept parts outside the folders the writer never uses are written under names of their own.
  const auto target_of = [&](const std::string& bytes) {
    for (const auto& [name, text] : o.parts)
      if (text == bytes) return "/" + name;
    return std::string("(missing)");
  };
  const std::string& wb = o.parts.at("xl/workbook.xml");
  const std::string thing = id_of(o.parts.at("xl/_rels/workbook.xml.rels"), target_of("<thing/>"));
  const std::string other = id_of(o.parts.at("xl/_rels/workbook.xml.rels"), target_of("<other/>"));
  ASSERT_FALSE(thing.empty());
  ASSERT_FALSE(other.empty());
  // Both links are matched in one string, so swapped ids or one id used twice would fail.
  EXPECT_NE(wb.find("<q:link r:id=\"" + thing + "\"/><q:link r:id=\"" + other + "\"/>"), std::string::npos) << wb;
  EXPECT_EQ(wb.find("pivotCaches"), std::string::npos) << wb;
  ASSERT_TRUE(o.parts.contains("xl/_rels/styles.xml.rels"));
  const std::string palette = id_of(o.parts.at("xl/_rels/styles.xml.rels"), target_of("<palette/>"));
  ASSERT_FALSE(palette.empty());
  EXPECT_NE(o.parts.at("xl/styles.xml").find("<q:palette r:id=\"" + palette + "\"/>"), std::string::npos)
      << o.parts.at("xl/styles.xml");

  // Read again, nothing is dropped, and a second save holds the same entries.
  auto again = read_xlsx(*saved);
  ASSERT_TRUE(again);
  // The dropped entry was not written, so the second read has nothing left to report.
  EXPECT_TRUE(again->second.warnings().empty()) << testing::PrintToString(again->second.warnings());
  auto resaved = write_xlsx(again->first, XlsxKind::Workbook);
  ASSERT_TRUE(resaved);
  const Opened o2 = open(*resaved);
  // Equal text here and in the two checks below means that the ids and part names settle after one
  // save and do not drift with each further one.
  EXPECT_EQ(o2.parts.at("xl/workbook.xml"), wb);
  EXPECT_EQ(o2.parts.at("xl/styles.xml"), o.parts.at("xl/styles.xml"));
  EXPECT_EQ(o2.parts.at("xl/_rels/styles.xml.rels"), o.parts.at("xl/_rels/styles.xml.rels"));
}

}  // namespace
}  // namespace quorvane
