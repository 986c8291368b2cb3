// What a save keeps of PivotTables read from a file: the parts of one nobody changed with all the
// model does not hold, the parts of one over a cube the model cannot hold at all, and of a changed
// one the attributes, extensions and formats its change does not concern.
#include <gtest/gtest.h>

#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::Parts;

// Each pivot part below starts with exactly this text. The entity test relies on that when it cuts
// off decl.size() characters to put a document type in between.
const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string ns_mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
const std::string ns_xr = "http://schemas.microsoft.com/office/spreadsheetml/2014/revision";
const std::string ns_x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";

// As the application writes one: revision ids, captions, drop zones, versions, a format of the
// report's own (dxfId 1), number formats of the styles part on the value field, its pivot field
// and its cache field, and an extension.
const std::string sales_definition =
    decl + "<pivotTableDefinition xmlns=\"" + test::ns_main + "\" xmlns:mc=\"" + ns_mc + "\" mc:Ignorable=\"xr\" "
    "xmlns:xr=\"" + ns_xr + "\" xr:uid=\"{6F1A2B3C-0000-4000-8000-000000000001}\" name=\"Sales by region\" "
    "cacheId=\"3\" applyNumberFormats=\"0\" applyBorderFormats=\"0\" applyFontFormats=\"0\" applyPatternFormats=\"0\" "
    "applyAlignmentFormats=\"0\" applyWidthHeightFormats=\"1\" dataCaption=\"Werte\" updatedVersion=\"8\" "
    "minRefreshableVersion=\"3\" showCalcMbrs=\"0\" useAutoFormatting=\"1\" rowGrandTotals=\"0\" itemPrintTitles=\"1\" "
    "createdVersion=\"5\" indent=\"0\" outline=\"1\" outlineData=\"1\" multipleFieldFilters=\"0\" "
    "rowHeaderCaption=\"Region\" mergeItem=\"1\" gridDropZones=\"1\"><location ref=\"A3:B5\" firstHeaderRow=\"1\" "
    "firstDataRow=\"1\" firstDataCol=\"1\"/><pivotFields count=\"2\"><pivotField axis=\"axisRow\" showAll=\"0\" "
    "insertBlankRow=\"1\"><items count=\"3\"><item x=\"1\"/><item x=\"0\"/><item t=\"default\"/></items></pivotField>"
    "<pivotField dataField=\"1\" numFmtId=\"171\" showAll=\"0\"/></pivotFields><rowFields count=\"1\"><field x=\"0\"/>"
    "</rowFields><rowItems count=\"2\"><i><x/></i><i><x v=\"1\"/></i></rowItems><colItems count=\"1\"><i/></colItems>"
    "<dataFields count=\"1\"><dataField name=\"Total\" fld=\"1\" baseField=\"0\" baseItem=\"0\" numFmtId=\"170\"/>"
    "</dataFields><formats count=\"1\"><format dxfId=\"1\"><pivotArea outline=\"0\" collapsedLevelsAreSubtotals=\"1\" "
    "fieldPosition=\"0\"/></format></formats><pivotTableStyleInfo name=\"PivotStyleMedium9\" showRowHeaders=\"1\" "
    "showColHeaders=\"1\" showRowStripes=\"1\" showColStripes=\"0\" showLastColumn=\"1\"/><extLst><ext "
    "uri=\"{962EF5D1-5CA2-4c93-8EF4-DBF5C05439D2}\" xmlns:x14=\"" + ns_x14 + "\"><x14:pivotTableDefinition "
    "hideValuesRow=\"1\"/></ext></extLst></pivotTableDefinition>";

// Region lists its values as shared items, East as 0 and West as 1, while Sales gives only a
// range, so the records hold an index for the first field and the number itself for the second.
// The definition above lists item 1 before item 0, so the report shows West first, an order a save
// has to keep.
const std::string sales_cache =
    decl + "<pivotCacheDefinition xmlns=\"" + test::ns_main + "\" xmlns:r=\"" + test::rel_ns + "\" xmlns:mc=\"" + ns_mc +
    "\" mc:Ignorable=\"xr\" xmlns:xr=\"" + ns_xr + "\" r:id=\"rId1\" refreshedBy=\"Author\" refreshedDate=\"45000.5\" "
    "createdVersion=\"5\" refreshedVersion=\"8\" minRefreshableVersion=\"3\" recordCount=\"2\" "
    "xr:uid=\"{6F1A2B3C-0000-4000-8000-000000000002}\"><cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:B3\" "
    "sheet=\"Data\"/></cacheSource><cacheFields count=\"2\"><cacheField name=\"Region\" numFmtId=\"0\"><sharedItems "
    "count=\"2\"><s v=\"East\"/><s v=\"West\"/></sharedItems></cacheField><cacheField name=\"Sales\" numFmtId=\"171\">"
    "<sharedItems containsSemiMixedTypes=\"0\" containsString=\"0\" containsNumber=\"1\" containsInteger=\"1\" "
    "minValue=\"1\" maxValue=\"2\"/></cacheField></cacheFields><extLst><ext uri=\"{725AE2AE-9491-48be-B2B4-4EB974FC3084}\" "
    "xmlns:x14=\"" + ns_x14 + "\"><x14:pivotCacheDefinition pivotCacheId=\"1\"/></ext></extLst></pivotCacheDefinition>";

// The two records read East 1 and West 2, the same as rows 2 and 3 of the Data sheet in the
// package.
const std::string sales_records = decl + "<pivotCacheRecords xmlns=\"" + test::ns_main +
                                  "\" count=\"2\"><r><x v=\"0\"/><n v=\"1\"/></r><r><x v=\"1\"/><n v=\"2\"/></r>"
                                  "</pivotCacheRecords>";

// A report over an OLAP cube, reached through a data connection: nothing the model can hold.
const std::string cube_definition =
    decl + "<pivotTableDefinition xmlns=\"" + test::ns_main + "\" name=\"Cube report\" cacheId=\"4\" "
    "dataCaption=\"Values\" updatedVersion=\"6\" minRefreshableVersion=\"3\" createdVersion=\"6\" "
    "outline=\"1\" outlineData=\"1\" fieldListSortAscending=\"1\"><location ref=\"D3:D5\" firstHeaderRow=\"1\" "
    "firstDataRow=\"1\" firstDataCol=\"0\"/><pivotFields count=\"1\"><pivotField axis=\"axisRow\" allDrilled=\"1\" "
    "showAll=\"0\" dataSourceSort=\"1\"><items count=\"1\"><item s=\"1\" c=\"1\" x=\"0\"/></items></pivotField>"
    "</pivotFields><rowFields count=\"1\"><field x=\"0\"/></rowFields><rowItems count=\"1\"><i><x/></i></rowItems>"
    "<colItems count=\"1\"><i/></colItems><pivotHierarchies count=\"1\"><pivotHierarchy/></pivotHierarchies>"
    "<pivotTableStyleInfo name=\"PivotStyleLight16\" showRowHeaders=\"1\" showColHeaders=\"1\" showRowStripes=\"0\" "
    "showColStripes=\"0\" showLastColumn=\"1\"/><rowHierarchiesUsage count=\"1\"><rowHierarchyUsage hierarchyUsage=\"0\"/>"
    "</rowHierarchiesUsage></pivotTableDefinition>";

// The source is external and names a connection instead of a range, and the record count is 0, so
// package() gives this cache no records part.
const std::string cube_cache =
    decl + "<pivotCacheDefinition xmlns=\"" + test::ns_main + "\" xmlns:r=\"" + test::rel_ns + "\" saveData=\"0\" "
    "refreshedBy=\"Author\" refreshedDate=\"45000.5\" createdVersion=\"6\" refreshedVersion=\"6\" "
    "minRefreshableVersion=\"3\" recordCount=\"0\"><cacheSource type=\"external\" connectionId=\"1\"/><cacheFields "
    "count=\"1\"><cacheField name=\"[Geo].[Region].[Region]\" caption=\"Region\" numFmtId=\"0\" hierarchy=\"0\" "
    "level=\"1\"><sharedItems count=\"1\"><s v=\"[Geo].[Region].&amp;[East]\" c=\"East\"/></sharedItems></cacheField>"
    "</cacheFields><cacheHierarchies count=\"1\"><cacheHierarchy uniqueName=\"[Geo].[Region]\" caption=\"Region\" "
    "attribute=\"1\" defaultMemberUniqueName=\"[Geo].[Region].[All]\" allUniqueName=\"[Geo].[Region].[All]\" "
    "dimensionUniqueName=\"[Geo]\" displayFolder=\"\" count=\"2\" unbalanced=\"0\"/></cacheHierarchies><kpis "
    "count=\"0\"/><tupleCache/></pivotCacheDefinition>";

// Builds the whole workbook as zipped bytes. The arguments swap single parts: the sales records,
// the cube's cache definition and the differential formats. The styles part states a count of two
// for the last, so a replacement must also bring two, the second being the one the sales report
// uses.
std::string package(const std::string& records = sales_records, const std::string& cube = cube_cache,
                    const std::string& dxfs = "<dxf><font><i/></font></dxf><dxf><font><b/></font></dxf>") {
  // The cache ids 3 and 4 must match the cacheId of the two table definitions, and the
  // relationship ids lead to the cache parts. Since a save numbers the caches 1 and 2, starting at
  // 3 makes the renumbering visible.
  Parts p = test::book(
      "<sheets><sheet name=\"Report\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Data\" sheetId=\"2\" r:id=\"rId2\"/>"
      "</sheets><pivotCaches><pivotCache cacheId=\"3\" r:id=\"rId4\"/><pivotCache cacheId=\"4\" r:id=\"rId5\"/>"
      "</pivotCaches>",
      {{"rId1", "worksheet", "worksheets/sheet1.xml"},
       {"rId2", "worksheet", "worksheets/sheet2.xml"},
       {"rId3", "styles", "styles.xml"},
       {"rId4", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml"},
       {"rId5", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition2.xml"}});
  // The report sheet has no cells; both tables belong to it only through the relationships part
  // that follows.
  p.emplace_back("xl/worksheets/sheet1.xml", test::sheet_xml(""));
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                 test::rels_xml({{"rId1", "pivotTable", "../pivotTables/pivotTable1.xml"},
                                 {"rId2", "pivotTable", "../pivotTables/pivotTable2.xml"}}));
  // These cells agree with the cached fields and records, so a cache built anew from the sheet has
  // the same two fields and two rows.
  p.emplace_back("xl/worksheets/sheet2.xml",
                 test::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Region</t></is></c><c r=\"B1\" "
                                 "t=\"inlineStr\"><is><t>Sales</t></is></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\">"
                                 "<is><t>East</t></is></c><c r=\"B2\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\" "
                                 "t=\"inlineStr\"><is><t>West</t></is></c><c r=\"B3\"><v>2</v></c></row>"));
  // Format 170 belongs to the value field, 171 to the pivot field and the cache field. Of the two
  // differential formats only the second, bold by default, is used by the report, so a save that
  // writes used formats only has to turn dxfId 1 into 0.
  p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + test::ns_main +
                                      "\"><numFmts count=\"2\"><numFmt numFmtId=\"170\" formatCode=\"#,##0.00 &quot;EUR&quot;\"/>"
                                      "<numFmt numFmtId=\"171\" formatCode=\"0.0%\"/></numFmts><dxfs count=\"2\">" +
                                      dxfs + "</dxfs></styleSheet>");
  p.emplace_back("xl/pivotTables/pivotTable1.xml", sales_definition);
  p.emplace_back("xl/pivotTables/_rels/pivotTable1.xml.rels",
                 test::rels_xml({{"rId1", "pivotCacheDefinition", "../pivotCache/pivotCacheDefinition1.xml"}}));
  p.emplace_back("xl/pivotTables/pivotTable2.xml", cube_definition);
  p.emplace_back("xl/pivotTables/_rels/pivotTable2.xml.rels",
                 test::rels_xml({{"rId1", "pivotCacheDefinition", "../pivotCache/pivotCacheDefinition2.xml"}}));
  p.emplace_back("xl/pivotCache/pivotCacheDefinition1.xml", sales_cache);
  p.emplace_back("xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels",
                 test::rels_xml({{"rId1", "pivotCacheRecords", "pivotCacheRecords1.xml"}}));
  p.emplace_back("xl/pivotCache/pivotCacheRecords1.xml", records);
  p.emplace_back("xl/pivotCache/pivotCacheDefinition2.xml", cube);
  return test::zip_parts(p);
}

// A saved package, its parts, and the ids its styles part gives format codes.
struct Saved {
  std::string bytes;
  std::string part(const std::string& name) const { return test::part_of(bytes, name); }
  // Finds the code first and then steps back to the nearest numFmtId before it, so the id must be
  // written ahead of the code in the element. The added 10 is the length of the attribute name
  // with its equals sign and opening quote. The code has to be passed as it is escaped in the XML,
  // with &quot; for a quote. For the package's own styles, 0.0% gives 171.
  std::string format_id(const std::string& code) const {
    const std::string styles = part("xl/styles.xml");
    const std::size_t at = styles.find("formatCode=\"" + code + "\"");
    // A marker that is no number lets a test tell a lost format from a renumbered one.
    if (at == std::string::npos) return "(none)";
    const std::size_t id_at = styles.rfind("numFmtId=\"", at) + 10;
    return styles.substr(id_at, styles.find('"', id_at) - id_at);
  }
};

Saved save(const Workbook& wb) { return Saved{test::save_book(wb)}; }

// The result starts with the opening tag, count included, and stops before the closing tag. It is
// empty when either tag is absent, so comparing two results means something only once the section
// is known to be there.
std::string between_dxfs(const std::string& styles) {
  const std::size_t from = styles.find("<dxfs"), to = styles.find("</dxfs>");
  return from == std::string::npos || to == std::string::npos ? std::string() : styles.substr(from, to - from);
}
Workbook open(const std::string& bytes) { return test::open_book(bytes); }

// Replaces every occurrence in its own copy of the text, leaving the shared constants alone. The
// search resumes behind the inserted text, so a replacement that contains the searched text does
// not loop; the searched text itself must not be empty, or the loop would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t i = text.find(from); i != std::string::npos; i = text.find(from, i + to.size()))
    text.replace(i, from.size(), to);
  return text;
}

// A format of the report whose differential format only clears border sides is written as read,
// beside another format clearing other sides: the model's lines say nothing of either.
TEST(PivotKept, AFormatClearingBorderSidesIsWrittenAsRead) {
  // Format 0 clears top and bottom, format 1 left and right. The report uses format 1, so the save
  // must hold the left and right one alone, and mixing up the two would show.
  const Workbook wb = open(package(sales_records, cube_cache,
                                   "<dxf><border><top/><bottom/></border></dxf><dxf><border><left/><right/></border></dxf>"));
  ASSERT_EQ(wb.sheet(0).pivots.size(), 1u);
  const Saved s = save(wb);
  const std::string styles = s.part("xl/styles.xml");
  EXPECT_NE(styles.find("<dxfs count=\"1\"><dxf><border><left/><right/></border></dxf></dxfs>"), std::string::npos)
      << styles;
  // With the unused format gone the remaining one is first, and the table's reference has to
  // follow it from 1 to 0.
  EXPECT_NE(s.part("xl/pivotTables/pivotTable1.xml").find("<format dxfId=\"0\">"), std::string::npos);
  // Read again and saved, the same.
  EXPECT_EQ(between_dxfs(save(open(s.bytes)).part("xl/styles.xml")), between_dxfs(styles));
}

// Compares whole parts, not fragments: the expected text is the text that was read, with only the
// numbers replaced that a save assigns anew, namely cache ids, number format ids and the
// differential format index. Anything else lost, added or reordered fails the test.
TEST(PivotKept, UnchangedAndCubeTablesComeBackAsRead) {
  const Workbook wb = open(package());
  // The sales table is held by the model; the cube table is counted apart, among the tables kept
  // only as their parts.
  ASSERT_EQ(wb.sheet(0).pivots.size(), 1u);
  ASSERT_EQ(wb.sheet(0).kept_pivots.size(), 1u);
  const Saved s = save(wb);
  // The ids are looked up by code in the saved styles, as only the code has to survive and the
  // number may change.
  const std::string euro = s.format_id("#,##0.00 &quot;EUR&quot;");
  const std::string percent = s.format_id("0.0%");
  // Stops here if a format was lost, since the expected texts below are put together from these
  // ids.
  ASSERT_NE(euro, "(none)");
  ASSERT_NE(percent, "(none)");
  // The report's own format is the save's first differential format, bold as it was.
  EXPECT_NE(s.part("xl/styles.xml").find("<dxfs count=\"1\"><dxf><font><b/>"), std::string::npos) << s.part("xl/styles.xml");
  // The sales cache comes first in the save, so its id goes from 3 to 1.
  std::string sales = replaced(sales_definition, "cacheId=\"3\"", "cacheId=\"1\"");
  sales = replaced(replaced(sales, "numFmtId=\"170\"", "numFmtId=\"" + euro + "\""), "numFmtId=\"171\"",
                   "numFmtId=\"" + percent + "\"");
  // The last replacement: the bold format moved from index 1 to 0, as the check of the styles part
  // shows.
  EXPECT_EQ(s.part("xl/pivotTables/pivotTable1.xml"), replaced(sales, "dxfId=\"1\"", "dxfId=\"0\""));
  // Only the Sales field has a custom format; the id 0 of Region is the same in every workbook and
  // stays.
  EXPECT_EQ(s.part("xl/pivotCache/pivotCacheDefinition1.xml"),
            replaced(sales_cache, "numFmtId=\"171\"", "numFmtId=\"" + percent + "\""));
  EXPECT_EQ(s.part("xl/pivotCache/pivotCacheRecords1.xml"), sales_records);
  // The cube's parts come back byte for byte but for the cache's number.
  EXPECT_EQ(s.part("xl/pivotTables/pivotTable2.xml"), replaced(cube_definition, "cacheId=\"4\"", "cacheId=\"2\""));
  EXPECT_EQ(s.part("xl/pivotCache/pivotCacheDefinition2.xml"), cube_cache);
  // The table's new cache id is of use only if the workbook part lists a cache under the same
  // number.
  EXPECT_NE(s.part("xl/workbook.xml").find("<pivotCache cacheId=\"2\""), std::string::npos);
  // Opening the result shows that the kept parts are still connected: one table in the model, one
  // kept beside it.
  const Workbook back = open(s.bytes);
  EXPECT_EQ(back.sheet(0).pivots.size(), 1u);
  EXPECT_EQ(back.sheet(0).kept_pivots.size(), 1u);
}

// A part declaring entities is never saved as read: the table it belongs to is written from the
// model (its records with it), and a table the model cannot hold is left out; no declaration
// reaches the save.
TEST(PivotKept, PartsDeclaringEntitiesAreNotKeptAsRead) {
  // Runs once with the document type straight after the XML declaration and once with a prolog in
  // front of it, so the declaration must be noticed in both places.
  for (const std::string& prolog : {std::string(), test::long_prolog()}) {
  SCOPED_TRACE(prolog.size());
  const std::string doctype = prolog + "<!DOCTYPE pivotCacheRecords [<!ENTITY e \"x\">]>";
  // The XML declaration has to stay at the very start of a part, so it is written first, then the
  // document type, then the rest of the part without its own declaration. The sales table gets
  // this in its records only, the cube in its cache definition.
  const Workbook wb = open(package(decl + doctype + sales_records.substr(decl.size()), decl + doctype + cube_cache.substr(decl.size())));
  ASSERT_EQ(wb.sheet(0).pivots.size(), 1u);
  // The entity is in the records alone, yet the table as a whole loses its kept parts; it stays in
  // the model, which can write it again.
  EXPECT_FALSE(wb.sheet(0).pivots[0].kept);
  // The cube table has no model to fall back on, so nothing of it remains.
  EXPECT_TRUE(wb.sheet(0).kept_pivots.empty());
  const Saved s = save(wb);
  EXPECT_NE(s.part("xl/pivotTables/pivotTable1.xml").find("pivotTableDefinition"), std::string::npos);
  for (const char* name : {"xl/pivotCache/pivotCacheRecords1.xml", "xl/pivotCache/pivotCacheDefinition1.xml",
                                  "xl/pivotTables/pivotTable1.xml", "xl/pivotCache/pivotCacheDefinition2.xml"})
    EXPECT_EQ(s.part(name).find("<!DOCTYPE"), std::string::npos) << name;
  }
}

// A change writes the table from the model; what the model does not hold stays as read: the
// definition's attributes and namespaces, its extension, the style's settings, the fields' number
// formats by their codes, and the cache's version and extension.
TEST(PivotKept, AChangedTableKeepsWhatItsChangeDoesNotConcern) {
  Workbook wb = open(package());
  // A new name is the smallest change that makes the kept parts out of date, so all else found in
  // the save must have come through the merge.
  wb.sheet_mut(0)->pivots[0].name = "Renamed";
  const Saved s = save(wb);
  const std::string table = s.part("xl/pivotTables/pivotTable1.xml");
  // Fragments are searched for because a merged part need not match the file byte for byte: the
  // value's pivot field had its numFmtId before showAll when read and has it after showAll here.
  // Fragments that end in a closing tag also fix the place, such as the extension list being last
  // in the definition.
  for (const std::string& want : std::vector<std::string>{
           "name=\"Renamed\" cacheId=\"1\"", "xmlns:mc=\"" + ns_mc + "\"", "mc:Ignorable=\"xr\"", "xmlns:xr=\"" + ns_xr + "\"",
        std::string("xr:uid=\"{6F1A2B3C-0000-4000-8000-000000000001}\""), std::string("applyWidthHeightFormats=\"1\""),
        std::string("dataCaption=\"Werte\""), std::string("updatedVersion=\"8\""), std::string("createdVersion=\"5\""),
        std::string("showCalcMbrs=\"0\""), std::string("rowHeaderCaption=\"Region\""), std::string("mergeItem=\"1\""),
        std::string("gridDropZones=\"1\""), std::string("rowGrandTotals=\"0\""),
        // The items in the order the file listed them: West, then East.
        std::string("<pivotField axis=\"axisRow\" showAll=\"0\" insertBlankRow=\"1\"><items count=\"3\"><item x=\"1\"/>"
                    "<item x=\"0\"/>"),
        "<pivotField dataField=\"1\" showAll=\"0\" numFmtId=\"" + s.format_id("0.0%") + "\"/>",
        "numFmtId=\"" + s.format_id("#,##0.00 &quot;EUR&quot;") + "\"/></dataFields>",
        std::string("<pivotTableStyleInfo name=\"PivotStyleMedium9\" showRowHeaders=\"1\" showColHeaders=\"1\" "
                    "showRowStripes=\"1\""),
        "<extLst><ext uri=\"{962EF5D1-5CA2-4c93-8EF4-DBF5C05439D2}\" xmlns:x14=\"" + ns_x14 +
            "\"><x14:pivotTableDefinition hideValuesRow=\"1\"/></ext></extLst></pivotTableDefinition>"})
    EXPECT_NE(table.find(want), std::string::npos) << want << "\n" << table;
  // What the writer puts by default stays out where the file said nothing.
  EXPECT_EQ(table.find("useAutoFormatting=\"1\" itemPrintTitles=\"1\" createdVersion=\"6\""), std::string::npos);
  // The cache is merged in the same way: versions, revision id, the field's format and the
  // extension stay.
  const std::string cache = s.part("xl/pivotCache/pivotCacheDefinition1.xml");
  for (const std::string& want : std::vector<std::string>{
           std::string("createdVersion=\"5\""), std::string("xr:uid=\"{6F1A2B3C-0000-4000-8000-000000000002}\""),
        "<cacheField name=\"Sales\" numFmtId=\"" + s.format_id("0.0%") + "\">",
        std::string("<x14:pivotCacheDefinition pivotCacheId=\"1\"/>")})
    EXPECT_NE(cache.find(want), std::string::npos) << want << "\n" << cache;
  // The name of who last refreshed is not carried over, unlike the attributes checked above.
  EXPECT_EQ(cache.find("refreshedBy=\"Author\""), std::string::npos) << cache;
  // The merged parts read back.
  const Workbook back = open(s.bytes);
  // Must stop on failure, as the next lines index the first table.
  ASSERT_EQ(back.sheet(0).pivots.size(), 1u);
  EXPECT_EQ(back.sheet(0).pivots[0].name, "Renamed");
  // The code comes back with plain quotes, while the styles part has them escaped: the value
  // field's id led through the saved styles to the same format.
  EXPECT_EQ(back.sheet(0).pivots[0].values[0].number_format, "#,##0.00 \"EUR\"");
}

}  // namespace
}  // namespace quorvane
