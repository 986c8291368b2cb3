// Slicers and timelines read from a file survive a save while what they filter exists, and go
// cleanly, every reference with them, once it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// declare() below inserts at decl.size(), so the parts it changes must begin with exactly this
// text. A document type declaration has to come after the XML declaration.
const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string ns_x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
const std::string ns_x15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
const std::string ns_mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
const std::string office = "http://schemas.microsoft.com/office/";

// An entry is id, type and target, in that order. The type is written as given, unlike in
// test::rels_xml, which takes short kinds such as "officeDocument": slicer and timeline types lie
// under another base address.
std::string rels_of(const std::vector<std::vector<std::string>>& rels) {
  std::string s = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& r : rels) s += "<Relationship Id=\"" + r[0] + "\" Type=\"" + r[1] + "\" Target=\"" + r[2] + "\"/>";
  return s + "</Relationships>";
}
// Completes a short kind to the full type that rels_of needs for the ordinary relationships.
std::string ooxml(const std::string& kind) { return std::string(test::rel_ns) + "/" + kind; }

// The drawing anchor of a slicer or a timeline, as the application writes one.
// `declared`: the choice declares the prefix it requires itself, as the application writes it;
// otherwise the drawing's root does.
std::string anchor(const std::string& name, bool timeline, int row, bool declared = true) {
  // Requires names a prefix, not a namespace, so that prefix has to be bound where the Choice
  // stands. For a slicer it is sle15, while the slicer element binds sle to the same namespace;
  // the two prefixes do not depend on each other.
  const std::string req = timeline ? "tsle" : "sle15";
  const std::string uri = timeline ? office + "drawing/2012/timeslicer" : office + "drawing/2010/slicer";
  const std::string el = timeline ? "<tsle:timeslicer xmlns:tsle=\"" + office + "drawing/2012/timeslicer\" name=\"" + name + "\"/>"
                                  : "<sle:slicer xmlns:sle=\"" + office + "drawing/2010/slicer\" name=\"" + name + "\"/>";
  const std::string r = std::to_string(row);
  // The shape covers columns 5 to 8 and ten rows, so row 4 gives 4 to 14. A reader that knows the
  // required namespace takes the Choice, another one the Fallback rectangle. `name` repeats the
  // name given to the slicer or timeline in its own part.
  return "<xdr:twoCellAnchor editAs=\"oneCell\"><xdr:from><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + r +
         "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>8</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
         std::to_string(row + 10) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><mc:AlternateContent><mc:Choice "
         "xmlns:" + req + "=\"" + uri + "\" Requires=\"" + req + "\"><xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr>"
         "<xdr:cNvPr id=\"2\" name=\"" + name + "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off "
         "x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData uri=\"" + uri + "\">" + el +
         "</a:graphicData></a:graphic></xdr:graphicFrame></mc:Choice><mc:Fallback><xdr:sp macro=\"\" textlink=\"\">"
         "<xdr:nvSpPr><xdr:cNvPr id=\"0\" name=\"\"/><xdr:cNvSpPr><a:spLocks noTextEdit=\"1\"/></xdr:cNvSpPr></xdr:nvSpPr>"
         "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1828800\" cy=\"2524125\"/></a:xfrm><a:prstGeom "
         "prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr><xdr:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>This shape "
         "represents a slicer.</a:t></a:r></a:p></xdr:txBody></xdr:sp></mc:Fallback></mc:AlternateContent><xdr:clientData/>"
         "</xdr:twoCellAnchor>";
}

// The anchors use xdr, a and mc without declaring them, so they have a meaning only inside a root
// that does, such as this one.
std::string drawing(const std::string& anchors) {
  return decl + "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:mc=\"" + ns_mc +
         "\" xmlns:tsle=\"" + office + "drawing/2012/timeslicer\">" + anchors + "</xdr:wsDr>";
}

// Begins with a space because it is put straight after the element name. It also binds r, which
// the sheets need for their r:id references.
const std::string sheet_ns = std::string(" xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns + "\"";

// Sheet "Data" holds the table Sales (A1:B3) and a slicer on its Region column; sheet "Report"
// holds the PivotTable PT over that block, a slicer on its Region field and a timeline.
test::Parts package_parts() {
  // The links run in two directions. The workbook's extension lists lead by relationship to the
  // caches, and a cache names the table or PivotTable it filters; a sheet's lists lead to its
  // slicer or timeline parts, which name their cache. The drawing shows them by name. Ids are
  // chosen out of sequence (sheets 4 and 9, table 3), so that a number copied unchanged into a
  // save can be told from a renumbered one.
  test::Parts p;
  // Only the two defaults are given, so no slicer or timeline part has a content type of its own
  // here; the types looked for after a save have to come from the writer.
  p.emplace_back("[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
                 "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                 "ContentType=\"application/xml\"/></Types>");
  p.emplace_back("_rels/.rels", test::rels_xml({{"rId1", "officeDocument", "xl/workbook.xml"}}));
  // There are two lists of slicer caches: the x14 one refers to the PivotTable's cache by rId4,
  // the x15 one to the table's by rId5, though its entries are x14 elements too. A third list
  // refers to the timeline's cache by rId6. A defined name with the value #N/A goes with each of
  // the three caches.
  p.emplace_back(
      "xl/workbook.xml",
      std::string("<workbook xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns + "\"><sheets><sheet name=\"Data\" "
      "sheetId=\"4\" r:id=\"rId1\"/><sheet name=\"Report\" sheetId=\"9\" r:id=\"rId2\"/></sheets><definedNames>"
      "<definedName name=\"NativeTimeline_Sales\">#N/A</definedName><definedName name=\"Slicer_Region\">#N/A</definedName>"
      "<definedName name=\"Slicer_Region1\">#N/A</definedName></definedNames><pivotCaches><pivotCache cacheId=\"5\" "
      "r:id=\"rId3\"/></pivotCaches><extLst><ext uri=\"{BBE1A952-AA13-448e-AADC-164F8A28A991}\" xmlns:x14=\"" + ns_x14 +
      "\"><x14:slicerCaches><x14:slicerCache r:id=\"rId4\"/></x14:slicerCaches></ext><ext "
      "uri=\"{46BE6895-7355-4a93-B00E-2C351335B9C9}\" xmlns:x15=\"" + ns_x15 + "\"><x15:slicerCaches xmlns:x14=\"" + ns_x14 +
      "\"><x14:slicerCache r:id=\"rId5\"/></x15:slicerCaches></ext><ext uri=\"{D0CA8CA8-9F24-4464-BF8E-62219DCF47F9}\" "
      "xmlns:x15=\"" + ns_x15 + "\"><x15:timelineCacheRefs><x15:timelineCacheRef r:id=\"rId6\"/></x15:timelineCacheRefs>"
      "</ext></extLst></workbook>");
  p.emplace_back("xl/_rels/workbook.xml.rels",
                 rels_of({{"rId1", ooxml("worksheet"), "worksheets/sheet1.xml"},
                          {"rId2", ooxml("worksheet"), "worksheets/sheet2.xml"},
                          {"rId3", ooxml("pivotCacheDefinition"), "pivotCache/pivotCacheDefinition1.xml"},
                          {"rId4", office + "2007/relationships/slicerCache", "slicerCaches/slicerCache1.xml"},
                          {"rId5", office + "2007/relationships/slicerCache", "slicerCaches/slicerCache2.xml"},
                          {"rId6", office + "2011/relationships/timelineCache", "timelineCaches/timelineCache1.xml"}}));
  p.emplace_back(
      "xl/worksheets/sheet1.xml",
      "<worksheet" + sheet_ns + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Region</t></is></c><c r=\"B1\" "
      "t=\"inlineStr\"><is><t>Sales</t></is></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>East</t></is></c>"
      "<c r=\"B2\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>West</t></is></c><c r=\"B3\"><v>2</v>"
      "</c></row></sheetData><drawing r:id=\"rId1\"/><tableParts count=\"1\"><tablePart r:id=\"rId2\"/></tableParts>"
      "<extLst><ext uri=\"{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}\" xmlns:x15=\"" + ns_x15 + "\"><x15:slicerList "
      "xmlns:x14=\"" + ns_x14 + "\"><x14:slicer r:id=\"rId3\"/></x15:slicerList></ext></extLst></worksheet>");
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                 rels_of({{"rId1", ooxml("drawing"), "../drawings/drawing1.xml"},
                          {"rId2", ooxml("table"), "../tables/table3.xml"},
                          {"rId3", office + "2007/relationships/slicer", "../slicers/slicer1.xml"}}));
  p.emplace_back("xl/drawings/drawing1.xml", drawing(anchor("Region 1", false, 4)));
  // The table's slicer cache refers to this table by id 3 and to the Region column by id 1, so
  // these numbers must match those in slicerCache2.xml.
  p.emplace_back("xl/tables/table3.xml",
                 std::string("<table xmlns=\"") + test::ns_main + "\" id=\"3\" name=\"Sales\" displayName=\"Sales\" "
                 "ref=\"A1:B3\"><autoFilter ref=\"A1:B3\"/><tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Region\"/>"
                 "<tableColumn id=\"2\" name=\"Sales\"/></tableColumns><tableStyleInfo name=\"TableStyleMedium2\" "
                 "showRowStripes=\"1\"/></table>");
  // The `cache` attribute holds the cache's name, not a part name or a relationship id. Ignorable
  // lists the prefix x, so x must stay declared on the root although no element here uses it.
  p.emplace_back("xl/slicers/slicer1.xml",
                 decl + "<slicers xmlns=\"" + ns_x14 + "\" xmlns:mc=\"" + ns_mc + "\" mc:Ignorable=\"x\" xmlns:x=\"" +
                     test::ns_main + "\"><slicer name=\"Region 1\" cache=\"Slicer_Region1\" caption=\"Region\" "
                     "rowHeight=\"241300\"/></slicers>");
  // The default namespace is x14, so the extension entry, which belongs to the main namespace, is
  // written x:ext. Code that looked for it by the bare written name would miss the table link
  // inside.
  p.emplace_back("xl/slicerCaches/slicerCache2.xml",
                 decl + "<slicerCacheDefinition xmlns=\"" + ns_x14 + "\" xmlns:mc=\"" + ns_mc + "\" mc:Ignorable=\"x "
                     "x15\" xmlns:x=\"" + test::ns_main + "\" xmlns:x15=\"" + ns_x15 + "\" name=\"Slicer_Region1\" "
                     "sourceName=\"Region\"><extLst><x:ext uri=\"{2F2917AC-EB37-4324-AD4E-5DD8C200BD13}\" xmlns:x15=\"" +
                     ns_x15 + "\"><x15:tableSlicerCache tableId=\"3\" column=\"1\"/></x:ext></extLst>"
                     "</slicerCacheDefinition>");
  // The sheet's text does not mention the PivotTable; only relationship rId1 in the next part ties
  // it to this sheet.
  p.emplace_back(
      "xl/worksheets/sheet2.xml",
      "<worksheet" + sheet_ns + "><sheetData/><drawing r:id=\"rId2\"/><extLst><ext "
      "uri=\"{A8765BA9-456A-4dab-B4F3-ACF838C121DE}\" xmlns:x14=\"" + ns_x14 + "\"><x14:slicerList><x14:slicer "
      "r:id=\"rId3\"/></x14:slicerList></ext><ext uri=\"{7E03D99C-DC04-49d9-9315-930204A7B6E9}\" xmlns:x15=\"" + ns_x15 +
      "\"><x15:timelineRefs><x15:timelineRef r:id=\"rId4\"/></x15:timelineRefs></ext></extLst></worksheet>");
  p.emplace_back("xl/worksheets/_rels/sheet2.xml.rels",
                 rels_of({{"rId1", ooxml("pivotTable"), "../pivotTables/pivotTable1.xml"},
                          {"rId2", ooxml("drawing"), "../drawings/drawing2.xml"},
                          {"rId3", office + "2007/relationships/slicer", "../slicers/slicer2.xml"},
                          {"rId4", office + "2011/relationships/timeline", "../timelines/timeline1.xml"}}));
  // The slicer covers rows 2 to 12 and the timeline rows 14 to 24 of the same drawing, so the
  // saved drawing must hold two shapes of different kinds.
  p.emplace_back("xl/drawings/drawing2.xml", drawing(anchor("Region", false, 2) + anchor("Sales", true, 14, false)));
  // A3:B6 is four rows: the header, East, West and the grand total, as the three row items say.
  // The cacheId 5 leads through the workbook's pivotCaches to the cache definition.
  p.emplace_back(
      "xl/pivotTables/pivotTable1.xml",
      decl + "<pivotTableDefinition xmlns=\"" + test::ns_main + "\" name=\"PT\" cacheId=\"5\" dataCaption=\"Values\" "
      "updatedVersion=\"6\" minRefreshableVersion=\"3\" createdVersion=\"6\" indent=\"0\" outline=\"1\" outlineData=\"1\">"
      "<location ref=\"A3:B6\" firstHeaderRow=\"1\" firstDataRow=\"1\" firstDataCol=\"1\"/><pivotFields count=\"2\">"
      "<pivotField axis=\"axisRow\" showAll=\"0\"><items count=\"3\"><item x=\"0\"/><item x=\"1\"/><item t=\"default\"/>"
      "</items></pivotField><pivotField dataField=\"1\" showAll=\"0\"/></pivotFields><rowFields count=\"1\"><field x=\"0\"/>"
      "</rowFields><rowItems count=\"3\"><i><x/></i><i><x v=\"1\"/></i><i t=\"grand\"><x/></i></rowItems><colItems "
      "count=\"1\"><i/></colItems><dataFields count=\"1\"><dataField name=\"Sum of Sales\" fld=\"1\" baseField=\"0\" "
      "baseItem=\"0\"/></dataFields></pivotTableDefinition>");
  p.emplace_back("xl/pivotTables/_rels/pivotTable1.xml.rels",
                 test::rels_xml({{"rId1", "pivotCacheDefinition", "../pivotCache/pivotCacheDefinition1.xml"}}));
  // The cache has two numbers. The workbook and the PivotTable call it 5; the pivotCacheId 2 in
  // the extension is the one the slicer cache and the timeline cache use.
  p.emplace_back(
      "xl/pivotCache/pivotCacheDefinition1.xml",
      decl + "<pivotCacheDefinition xmlns=\"" + test::ns_main + "\" xmlns:r=\"" + test::rel_ns + "\" r:id=\"rId1\" "
      "createdVersion=\"6\" refreshedVersion=\"6\" minRefreshableVersion=\"3\" recordCount=\"2\"><cacheSource "
      "type=\"worksheet\"><worksheetSource ref=\"A1:B3\" sheet=\"Data\"/></cacheSource><cacheFields count=\"2\"><cacheField "
      "name=\"Region\" numFmtId=\"0\"><sharedItems count=\"2\"><s v=\"East\"/><s v=\"West\"/></sharedItems></cacheField>"
      "<cacheField name=\"Sales\" numFmtId=\"0\"><sharedItems containsSemiMixedTypes=\"0\" containsString=\"0\" "
      "containsNumber=\"1\" containsInteger=\"1\" minValue=\"1\" maxValue=\"2\"/></cacheField></cacheFields><extLst><ext "
      "uri=\"{725AE2AE-9491-48be-B2B4-4EB974FC3084}\" xmlns:x14=\"" + ns_x14 + "\"><x14:pivotCacheDefinition "
      "pivotCacheId=\"2\"/></ext></extLst></pivotCacheDefinition>");
  p.emplace_back("xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels",
                 test::rels_xml({{"rId1", "pivotCacheRecords", "pivotCacheRecords1.xml"}}));
  // An x value is an index from 0 into the shared items, so the records read East 1 and West 2,
  // the same as rows 2 and 3 of the sheet Data.
  p.emplace_back("xl/pivotCache/pivotCacheRecords1.xml",
                 decl + "<pivotCacheRecords xmlns=\"" + test::ns_main + "\" count=\"2\"><r><x v=\"0\"/><n v=\"1\"/></r><r>"
                     "<x v=\"1\"/><n v=\"2\"/></r></pivotCacheRecords>");
  p.emplace_back("xl/slicers/slicer2.xml",
                 decl + "<slicers xmlns=\"" + ns_x14 + "\"><slicer name=\"Region\" cache=\"Slicer_Region\" "
                     "caption=\"Region\" rowHeight=\"241300\"/></slicers>");
  // The tabId 9 is the sheetId of Report, not its position among the sheets. The items 0 and 1 are
  // indexes of the shared items East and West.
  p.emplace_back("xl/slicerCaches/slicerCache1.xml",
                 decl + "<slicerCacheDefinition xmlns=\"" + ns_x14 + "\" name=\"Slicer_Region\" sourceName=\"Region\">"
                     "<pivotTables><pivotTable tabId=\"9\" name=\"PT\"/></pivotTables><data><tabular pivotCacheId=\"2\">"
                     "<items count=\"2\"><i x=\"0\" s=\"1\"/><i x=\"1\" s=\"1\"/></items></tabular></data>"
                     "</slicerCacheDefinition>");
  p.emplace_back("xl/timelines/timeline1.xml",
                 decl + "<timelines xmlns=\"" + ns_x15 + "\"><timeline name=\"Sales\" cache=\"NativeTimeline_Sales\" "
                     "caption=\"Sales\" level=\"2\" selectionLevel=\"2\"/></timelines>");
  p.emplace_back("xl/timelineCaches/timelineCache1.xml",
                 decl + "<timelineCacheDefinition xmlns=\"" + ns_x15 + "\" name=\"NativeTimeline_Sales\" "
                     "sourceName=\"Sales\"><pivotTables><pivotTable tabId=\"9\" name=\"PT\"/></pivotTables><state "
                     "minimalRefreshVersion=\"6\" lastRefreshVersion=\"6\" pivotCacheId=\"2\" filterType=\"unknown\"/>"
                     "</timelineCacheDefinition>");
  return p;
}

std::string package() { return test::zip_parts(package_parts()); }

// The package with one part's text changed by `change`.
std::string package_with(const std::string& name, const std::function<std::string(const std::string&)>& change) {
  // Works on a new set of parts, so a change does not reach other tests. A name that fits no part
  // leaves the package as it was without an error, so it must be spelled as in package_parts().
  test::Parts p = package_parts();
  for (auto& [part, text] : p)
    if (part == name) text = change(text);
  return test::zip_parts(p);
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The target of the relationship of that id in a relationships part.
std::string target(const std::string& rels, const std::string& id) {
  // With both quotes in the search, rId1 does not match rId10. The target is looked for after the
  // id, so the element must name Id before Target, as rels_of does.
  const std::size_t at = rels.find("Id=\"" + id + "\"");
  if (at == std::string::npos) return "(none)";
  const std::size_t t = rels.find("Target=\"", at) + 8;
  return rels.substr(t, rels.find('"', t) - t);
}

// The relationship id an extension-list entry of that uri names first.
std::string entry_id(const std::string& part, const std::string& uri) {
  // Takes the first r:id after the uri; an entry listing several parts would give only the first
  // of them.
  const std::size_t at = part.find("uri=\"" + uri + "\"");
  if (at == std::string::npos) return "(none)";
  const std::size_t id = part.find("r:id=\"", at) + 6;
  return part.substr(id, part.find('"', id) - id);
}

// A sheet relationship's target as a part name.
std::string from_sheet(const std::string& target) {
  // For example, "../slicers/slicer1.xml" becomes "xl/slicers/slicer1.xml". One step up is
  // resolved, which is as far as the targets in these tests go.
  return target.starts_with("../") ? "xl/" + target.substr(3) : "xl/worksheets/" + target;
}

// Holds the saved package as bytes and looks a part up when asked. A part that is not there reads
// as "(missing)", so a search in it finds nothing and the expectation fails without ending the
// test.
struct Saved {
  std::string bytes;
  std::string part(const std::string& name) const { return test::part_of(bytes, name); }
};

TEST(SlicerKept, SlicersAndTimelinesSurviveASave) {
  std::vector<std::string> warnings;
  const Workbook wb = test::open_book(package(), &warnings);
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "slicers and timelines are not shown; they are kept for saving"),
            warnings.end());
  for (const std::string& w : warnings) EXPECT_EQ(w.find("skipped"), std::string::npos) << w;
  Saved s{test::save_book(wb)};
  // Round 0 checks the save of the package built above. The end of the loop opens and saves that
  // result again, so round 1 makes the same checks on a file the program wrote itself.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The caches are reached through the workbook's lists and relationships, not by fixed part
    // names, because a save may number ids and parts anew. A broken link gives "(none)", and the
    // searches in that part then fail.
    const std::string book = s.part("xl/workbook.xml");
    const std::string book_rels = s.part("xl/_rels/workbook.xml.rels");
    const std::string types = s.part("[Content_Types].xml");
    // Each workbook list names its cache, and the cache part is there.
    const std::string pivot_cache = target(book_rels, entry_id(book, "{BBE1A952-AA13-448e-AADC-164F8A28A991}"));
    const std::string table_cache = target(book_rels, entry_id(book, "{46BE6895-7355-4a93-B00E-2C351335B9C9}"));
    const std::string time_cache = target(book_rels, entry_id(book, "{D0CA8CA8-9F24-4464-BF8E-62219DCF47F9}"));
    EXPECT_NE(s.part("xl/" + pivot_cache).find("name=\"Slicer_Region\""), std::string::npos) << pivot_cache;
    EXPECT_NE(s.part("xl/" + time_cache).find("name=\"NativeTimeline_Sales\""), std::string::npos) << time_cache;
    // The caches name the sheets, tables and columns by this save's numbers.
    EXPECT_NE(s.part("xl/" + pivot_cache).find("<pivotTable tabId=\"2\" name=\"PT\"/>"), std::string::npos);
    EXPECT_NE(s.part("xl/" + time_cache).find("<pivotTable tabId=\"2\" name=\"PT\"/>"), std::string::npos);
    // The file read had table id 3, and the save writes the table as number 1; in the same way
    // Report's tabId goes from 9 to 2. A cache copied without change would refer to a table and a
    // sheet that no longer have those numbers.
    EXPECT_NE(s.part("xl/" + table_cache).find("<x15:tableSlicerCache tableId=\"1\" column=\"1\"/>"), std::string::npos)
        << s.part("xl/" + table_cache);
    EXPECT_NE(s.part("xl/tables/table1.xml").find("id=\"1\" name=\"Sales\""), std::string::npos);
    EXPECT_NE(types.find("application/vnd.ms-excel.slicerCache+xml"), std::string::npos);
    EXPECT_NE(types.find("application/vnd.ms-excel.timelineCache+xml"), std::string::npos);
    for (const char* name : {"Slicer_Region", "Slicer_Region1", "NativeTimeline_Sales"})
      EXPECT_NE(book.find(std::string("<definedName name=\"") + name + "\">#N/A</definedName>"), std::string::npos);
    // Each sheet lists its parts, and its drawing shows them.
    const std::string data = s.part("xl/worksheets/sheet1.xml");
    const std::string data_rels = s.part("xl/worksheets/_rels/sheet1.xml.rels");
    const std::string table_slicers = target(data_rels, entry_id(data, "{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}"));
    EXPECT_NE(s.part(from_sheet(table_slicers)).find("cache=\"Slicer_Region1\""), std::string::npos);
    const std::string report = s.part("xl/worksheets/sheet2.xml");
    const std::string report_rels = s.part("xl/worksheets/_rels/sheet2.xml.rels");
    EXPECT_NE(s.part(from_sheet(target(report_rels, entry_id(report, "{A8765BA9-456A-4dab-B4F3-ACF838C121DE}"))))
                  .find("cache=\"Slicer_Region\""),
              std::string::npos);
    EXPECT_NE(s.part(from_sheet(target(report_rels, entry_id(report, "{7E03D99C-DC04-49d9-9315-930204A7B6E9}"))))
                  .find("cache=\"NativeTimeline_Sales\""),
              std::string::npos);
    // Exactly one: the shape must be neither lost nor written a second time beside the kept one.
    EXPECT_EQ(count_of(s.part("xl/drawings/drawing1.xml"), "<sle:slicer "), 1u) << s.part("xl/drawings/drawing1.xml");
    const std::string second = s.part("xl/drawings/drawing2.xml");
    EXPECT_EQ(count_of(second, "<sle:slicer "), 1u) << second;
    EXPECT_EQ(count_of(second, "<tsle:timeslicer "), 1u) << second;
    // A choice needs the prefix it requires declared where it is written.
    const std::string timeline = second.substr(second.find("<xdr:twoCellAnchor", second.find("</xdr:twoCellAnchor>")));
    EXPECT_NE(timeline.find("xmlns:tsle=\"" + office + "drawing/2012/timeslicer\""), std::string::npos) << timeline;
    s = Saved{test::save_book(test::open_book(s.bytes))};
  }
}

TEST(SlicerKept, ASlicerGoesCleanlyWithItsTable) {
  Workbook wb = test::open_book(package());
  // Only the table is removed from the model. Everything checked below has to follow from the save
  // noticing that the slicer's source is gone.
  wb.sheet_mut(0)->tables.clear();
  const Saved s{test::save_book(wb)};
  const std::string book = s.part("xl/workbook.xml");
  EXPECT_EQ(book.find("{46BE6895-7355-4a93-B00E-2C351335B9C9}"), std::string::npos) << book;
  EXPECT_EQ(book.find("Slicer_Region1"), std::string::npos) << book;
  // The cache part itself must be gone, not just the references to it.
  EXPECT_EQ(s.part("xl/slicerCaches/slicerCache2.xml"), "(missing)");
  const std::string data = s.part("xl/worksheets/sheet1.xml");
  EXPECT_EQ(data.find("slicerList"), std::string::npos) << data;
  EXPECT_EQ(s.part("xl/worksheets/_rels/sheet1.xml.rels").find("slicer"), std::string::npos);
  // The slicer was the only shape on this sheet, so the sheet must not refer to a drawing either.
  EXPECT_EQ(data.find("<drawing "), std::string::npos) << data;
  // One slicer part is left, the PivotTable's. The cache's type ends in slicerCache+xml, so this
  // search does not count it.
  EXPECT_EQ(count_of(s.part("[Content_Types].xml"), "application/vnd.ms-excel.slicer+xml"), 1u);
  // What filters the PivotTable stays.
  EXPECT_NE(book.find("Slicer_Region\">"), std::string::npos);
  EXPECT_NE(book.find("{BBE1A952-AA13-448e-AADC-164F8A28A991}"), std::string::npos);
  // Both drawings are counted together, so the check holds whichever number the remaining drawing
  // gets.
  EXPECT_EQ(count_of(s.part("xl/drawings/drawing1.xml") + s.part("xl/drawings/drawing2.xml"), "<sle:slicer "), 1u);
}

TEST(SlicerKept, PivotSlicersGoWhenTheirPivotTableNoLongerHoldsTheCacheRead) {
  struct Case {
    const char* what;
    void (*change)(Workbook&);
  };
  // In the first case the PivotTable is gone. In the second it is still there under its name, and
  // only its layout differs from what was read; its slicer and timeline must go all the same.
  const Case cases[] = {
      {"deleted", [](Workbook& wb) { wb.sheet_mut(1)->pivots.clear(); }},
      {"rearranged", [](Workbook& wb) { wb.sheet_mut(1)->pivots[0].layout = PivotLayout::Tabular; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbook wb = test::open_book(package());
    c.change(wb);
    const Saved s{test::save_book(wb)};
    const std::string book = s.part("xl/workbook.xml");
    EXPECT_EQ(book.find("{BBE1A952-AA13-448e-AADC-164F8A28A991}"), std::string::npos) << book;
    EXPECT_EQ(book.find("{D0CA8CA8-9F24-4464-BF8E-62219DCF47F9}"), std::string::npos) << book;
    // The quotes on both sides matter: without them the table's Slicer_Region1, which has to stay,
    // would match.
    EXPECT_EQ(book.find("\"Slicer_Region\""), std::string::npos) << book;
    EXPECT_EQ(book.find("NativeTimeline_Sales"), std::string::npos) << book;
    // The slicer and timeline entries were the sheet's only extensions, so the list must go as a
    // whole and not stay behind empty.
    EXPECT_EQ(s.part("xl/worksheets/sheet2.xml").find("<extLst>"), std::string::npos);
    EXPECT_EQ(s.part("xl/worksheets/sheet2.xml").find("<drawing "), std::string::npos);
    // The table's slicer stays.
    EXPECT_NE(book.find("Slicer_Region1"), std::string::npos);
    EXPECT_EQ(count_of(s.part("xl/drawings/drawing1.xml"), "<sle:slicer "), 1u);
  }
}

// A cache or a slicer part written back is written as it was read: one whose document type
// declaration declares entities (a bomb, an outside file) is not kept, and its slicers go with it;
// nor is anything of a drawing that declares them (its anchors would carry the references).
// However long the prolog before the declaration; and a part referring to an entity it does not
// declare goes the same way.
TEST(SlicerKept, APartDeclaringEntitiesIsNotWrittenBack) {
  // Three variants: a declaration right after the XML declaration, one after a long prolog, and
  // "none". The last is a mark and not text to insert: it leaves the declaration out, so the
  // reference to j has nothing to refer to.
  for (const std::string& prolog : {std::string(), test::long_prolog(), std::string("none")}) {
  const bool none = prolog == "none";
  // The entity a is ten letters and b is ten times a, so 100 letters; j joins b with the outside
  // entity x. A single reference to j therefore involves both kinds.
  const std::string doctype = none ? std::string() :
      prolog + "<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY x SYSTEM \"file:///etc/passwd\"><!ENTITY j \"&b;&x;\">]>";
  // Right after the declaration, and the caption made a reference to the bomb.
  const auto declare = [&](const std::string& text) {
    std::string out = text;
    out.insert(decl.size(), doctype);
    // The slicer and timeline parts have a caption, whose value is replaced; the 10 is the length
    // of the text searched for, so `value` is just past the opening quote. The caches and the
    // drawing have none, so a caption is added before their first name attribute.
    if (const std::size_t caption = out.find(" caption=\""); caption != std::string::npos) {
      const std::size_t value = caption + 10;
      out.replace(value, out.find('"', value) - value, "&j;");
    } else {
      out.insert(out.find(" name=\""), " caption=\"&j;\"");
    }
    return out;
  };
  for (const char* part : {"xl/slicerCaches/slicerCache1.xml", "xl/slicerCaches/slicerCache2.xml",
                           "xl/timelineCaches/timelineCache1.xml", "xl/slicers/slicer1.xml", "xl/timelines/timeline1.xml",
                           "xl/drawings/drawing1.xml"}) {
    SCOPED_TRACE(part);
    std::vector<std::string> warnings;
    const Saved s{test::save_book(test::open_book(package_with(part, declare), &warnings))};
    SCOPED_TRACE(prolog.size());
    // The part's name belongs to the expected ending, so a warning about another part does not
    // satisfy the check. What stands before it in the message is left open.
    const std::string why = std::string(part) + (none ? " refers to the XML entity &j;, which it does not declare"
                                                      : " declares XML entities or an outside definition in a <!DOCTYPE>");
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) { return w.ends_with(why); }))
        << testing::PrintToString(warnings);
    auto saved = Package::open(s.bytes);
    ASSERT_TRUE(saved);
    // Looks through all entries of the saved package, since kept text could end up in a part with
    // another name than the one it was read from.
    for (const std::string& name : saved->entry_names()) {
      const std::string text = s.part(name);
      EXPECT_EQ(text.find("<!DOCTYPE"), std::string::npos) << name;
      EXPECT_EQ(text.find("&j;"), std::string::npos) << name;
    }
  }
  }
}

// The drawing that shows the slicers is read for their shapes however large it is (within what a
// part read whole may be): a slicer is never written without its shape.
TEST(SlicerKept, ALargeDrawingKeepsItsSlicerShapes) {
  // A comment of 17 MiB of spaces, 17825792 bytes. The size is a std::size_t before the shift, as
  // the string's constructor wants it.
  const std::string pad = "<!--" + std::string(std::size_t{17} << 20, ' ') + "-->";
  const std::string bytes = package_with("xl/drawings/drawing1.xml", [&](const std::string& text) {
    std::string out = text;
    // Placed before the first anchor, so a reader that gave up part way through the padding would
    // never get to the slicer's shape.
    out.insert(out.find("<xdr:twoCellAnchor"), pad);
    return out;
  });
  std::vector<std::string> warnings;
  const Saved s{test::save_book(test::open_book(bytes, &warnings))};
  for (const std::string& w : warnings) EXPECT_EQ(w.find("dropped"), std::string::npos) << w;
  const std::string data = s.part("xl/worksheets/sheet1.xml");
  const std::string data_rels = s.part("xl/worksheets/_rels/sheet1.xml.rels");
  // The listing in the sheet and the shape in the drawing are checked together, because one
  // without the other is just what must not be written.
  EXPECT_NE(s.part(from_sheet(target(data_rels, entry_id(data, "{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}"))))
                .find("cache=\"Slicer_Region1\""),
            std::string::npos);
  EXPECT_EQ(count_of(s.part("xl/drawings/drawing1.xml"), "<sle:slicer "), 1u);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
