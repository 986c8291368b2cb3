// PivotTables that share one cache in a file share it in the saved file: as read, after a refresh
// that finds the same source, and not once one of them reads other source data.
#include <gtest/gtest.h>

#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// The saved cache and records are compared with the constants below byte for byte, so this
// declaration, line break included, has to match what a saved part starts with.
const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string ns_x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";

// Two tables that differ only in name and place. Both carry cacheId 3, and the ref has to span
// four rows by two columns: a header, East, West and the grand total.
std::string definition(const std::string& name, const std::string& ref) {
  return decl + "<pivotTableDefinition xmlns=\"" + test::ns_main + "\" name=\"" + name +
         "\" cacheId=\"3\" dataCaption=\"Values\" updatedVersion=\"6\" minRefreshableVersion=\"3\" createdVersion=\"6\" "
         "indent=\"0\" outline=\"1\" outlineData=\"1\"><location ref=\"" + ref +
         "\" firstHeaderRow=\"1\" firstDataRow=\"1\" firstDataCol=\"1\"/><pivotFields count=\"2\"><pivotField "
         "axis=\"axisRow\" showAll=\"0\"><items count=\"3\"><item x=\"0\"/><item x=\"1\"/><item t=\"default\"/></items>"
         "</pivotField><pivotField dataField=\"1\" showAll=\"0\"/></pivotFields><rowFields count=\"1\"><field x=\"0\"/>"
         "</rowFields><rowItems count=\"3\"><i><x/></i><i><x v=\"1\"/></i><i t=\"grand\"><x/></i></rowItems><colItems "
         "count=\"1\"><i/></colItems><dataFields count=\"1\"><dataField name=\"Sum of Sales\" fld=\"1\" baseField=\"0\" "
         "baseItem=\"0\"/></dataFields><pivotTableStyleInfo name=\"PivotStyleLight16\" showRowHeaders=\"1\" "
         "showColHeaders=\"1\" showRowStripes=\"0\" showColStripes=\"0\" showLastColumn=\"1\"/></pivotTableDefinition>";
}

// Two numbers identify this cache and must not be confused: the workbook's cacheId 3, which a save
// may renumber, and pivotCacheId 7 in the extension, which belongs to the cache's own content. The
// field contents agree with the cells of sheet Data.
const std::string cache =
    decl + "<pivotCacheDefinition xmlns=\"" + test::ns_main + "\" xmlns:r=\"" + test::rel_ns +
    "\" r:id=\"rId1\" refreshedBy=\"Author\" refreshedDate=\"45000.5\" createdVersion=\"6\" refreshedVersion=\"6\" "
    "minRefreshableVersion=\"3\" recordCount=\"2\"><cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:B3\" "
    "sheet=\"Data\"/></cacheSource><cacheFields count=\"2\"><cacheField name=\"Region\" numFmtId=\"0\"><sharedItems "
    "count=\"2\"><s v=\"East\"/><s v=\"West\"/></sharedItems></cacheField><cacheField name=\"Sales\" numFmtId=\"0\">"
    "<sharedItems containsSemiMixedTypes=\"0\" containsString=\"0\" containsNumber=\"1\" containsInteger=\"1\" "
    "minValue=\"1\" maxValue=\"2\"/></cacheField></cacheFields><extLst><ext uri=\"{725AE2AE-9491-48be-B2B4-4EB974FC3084}\" "
    "xmlns:x14=\"" + ns_x14 + "\"><x14:pivotCacheDefinition pivotCacheId=\"7\"/></ext></extLst></pivotCacheDefinition>";

// An x value is an index into Region's shared items, an n value a plain number: the first record
// is East with 1, the second West with 2, as in rows 2 and 3 of sheet Data.
const std::string records = decl + "<pivotCacheRecords xmlns=\"" + test::ns_main +
                            "\" count=\"2\"><r><x v=\"0\"/><n v=\"1\"/></r><r><x v=\"1\"/><n v=\"2\"/></r>"
                            "</pivotCacheRecords>";

// Two reports on sheet "Report" over one cache of the block Data!A1:B3.
std::string package() {
  // Report comes first, so the tests find the tables on sheet 0 and the source on sheet 1.
  test::Parts p = test::book(
      "<sheets><sheet name=\"Report\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Data\" sheetId=\"2\" r:id=\"rId2\"/>"
      "</sheets><pivotCaches><pivotCache cacheId=\"3\" r:id=\"rId3\"/></pivotCaches>",
      {{"rId1", "worksheet", "worksheets/sheet1.xml"},
       {"rId2", "worksheet", "worksheets/sheet2.xml"},
       {"rId3", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", test::sheet_xml(""));
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                 test::rels_xml({{"rId1", "pivotTable", "../pivotTables/pivotTable1.xml"},
                                 {"rId2", "pivotTable", "../pivotTables/pivotTable2.xml"}}));
  // These cells repeat what the cache and its records hold, so a refresh finds the same data.
  // Changing one side alone would defeat the tests that expect the cache back unchanged.
  p.emplace_back("xl/worksheets/sheet2.xml",
                 test::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Region</t></is></c><c r=\"B1\" "
                                 "t=\"inlineStr\"><is><t>Sales</t></is></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\">"
                                 "<is><t>East</t></is></c><c r=\"B2\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\" "
                                 "t=\"inlineStr\"><is><t>West</t></is></c><c r=\"B3\"><v>2</v></c></row>"));
  // The tables stand side by side, in A3:B6 and E3:F6, so that they do not overlap.
  p.emplace_back("xl/pivotTables/pivotTable1.xml", definition("First", "A3:B6"));
  p.emplace_back("xl/pivotTables/pivotTable2.xml", definition("Second", "E3:F6"));
  // Both tables are related to the one cache part; this is the sharing under test.
  for (const char* n : {"1", "2"})
    p.emplace_back(std::string("xl/pivotTables/_rels/pivotTable") + n + ".xml.rels",
                   test::rels_xml({{"rId1", "pivotCacheDefinition", "../pivotCache/pivotCacheDefinition1.xml"}}));
  p.emplace_back("xl/pivotCache/pivotCacheDefinition1.xml", cache);
  p.emplace_back("xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels",
                 test::rels_xml({{"rId1", "pivotCacheRecords", "pivotCacheRecords1.xml"}}));
  p.emplace_back("xl/pivotCache/pivotCacheRecords1.xml", records);
  return test::zip_parts(p);
}

// The cache part each table part of a saved package is related to, in table order.
std::vector<std::string> caches_of_tables(const std::string& bytes) {
  std::vector<std::string> out;
  // Counts up from 1 until a relationships part is not there, so it relies on table parts being
  // numbered without gaps.
  for (int t = 1;; ++t) {
    const std::string rels = test::part_of(bytes, "xl/pivotTables/_rels/pivotTable" + std::to_string(t) + ".xml.rels");
    if (rels == "(missing)") return out;
    // The first Target is taken, which suits a table part with one relationship. The 8 skips the
    // text Target=" so that the result is the bare path up to the closing quote.
    const std::size_t at = rels.find("Target=\"");
    out.push_back(rels.substr(at + 8, rels.find('"', at + 8) - at - 8));
  }
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Moves on by one character after a match, so overlapping matches count as well: "aa" occurs
  // twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PivotShare, TablesSharingACacheShareItThroughSaves) {
  const Workbook wb = test::open_book(package());
  ASSERT_EQ(wb.sheet(0).pivots.size(), 2u);
  std::string bytes = test::save_book(wb);
  // Round 0 looks at the save of the package as read, round 1 at the save of that result opened
  // again, so sharing must survive the writer's own output too.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(caches_of_tables(bytes),
              (std::vector<std::string>{"../pivotCache/pivotCacheDefinition1.xml", "../pivotCache/pivotCacheDefinition1.xml"}));
    // The blank after the element name keeps the enclosing pivotCaches element from being counted.
    EXPECT_EQ(count_of(test::part_of(bytes, "xl/workbook.xml"), "<pivotCache "), 1u);
    EXPECT_EQ(test::part_of(bytes, "xl/pivotCache/pivotCacheDefinition2.xml"), "(missing)");
    // The records are not rebuilt: the saved part equals the one read, byte for byte.
    EXPECT_EQ(test::part_of(bytes, "xl/pivotCache/pivotCacheRecords1.xml"), records);
    // The save numbers caches from 1, so the cacheId 3 that was read becomes 1, and both tables
    // have to follow.
    for (const char* t : {"1", "2"})
      EXPECT_NE(test::part_of(bytes, std::string("xl/pivotTables/pivotTable") + t + ".xml").find("cacheId=\"1\""),
                std::string::npos);
    bytes = test::save_book(test::open_book(bytes));
  }
}

// Refreshing alone must not split the tables. Both are refreshed over unchanged cells, and the
// save still has to find that one cache serves them.
TEST(PivotShare, ARefreshOverTheSameSourceKeepsTheCacheShared) {
  Workbook wb = test::open_book(package());
  for (PivotTable& t : wb.sheet_mut(0)->pivots) t.refreshed();
  const std::string bytes = test::save_book(wb);
  EXPECT_EQ(caches_of_tables(bytes),
            (std::vector<std::string>{"../pivotCache/pivotCacheDefinition1.xml", "../pivotCache/pivotCacheDefinition1.xml"}));
  // Equality with the text read means that even refreshedBy and refreshedDate stay as they were.
  EXPECT_EQ(test::part_of(bytes, "xl/pivotCache/pivotCacheDefinition1.xml"), cache);
}

// One of two sharing tables is pointed at other data. It must get a cache of its own, while the
// table left behind keeps the shared one untouched.
TEST(PivotShare, ATableOverOtherSourceDataSplitsOffWithANumberOfItsOwn) {
  Workbook wb = test::open_book(package());
  PivotTable& second = wb.sheet_mut(0)->pivots[1];
  // One row less than the shared block A1:B3, so the West record falls outside it.
  second.source = "Data!$A$1:$B$2";
  second.refreshed();
  const std::string bytes = test::save_book(wb);
  const std::vector<std::string> caches = caches_of_tables(bytes);
  // Fatal, because the next check indexes both entries.
  ASSERT_EQ(caches.size(), 2u);
  EXPECT_NE(caches[0], caches[1]);
  EXPECT_EQ(count_of(test::part_of(bytes, "xl/workbook.xml"), "<pivotCache "), 2u);
  // The first table keeps the cache as read; the other's cache reads its own block and numbers
  // itself apart, so that whatever names the shared cache by its number still finds one.
  EXPECT_EQ(test::part_of(bytes, "xl/pivotCache/pivotCacheDefinition1.xml"), cache);
  const std::string own = test::part_of(bytes, "xl/pivotCache/pivotCacheDefinition2.xml");
  EXPECT_NE(own.find("ref=\"A1:B2\""), std::string::npos) << own;
  // One above the 7 that the shared cache carries.
  EXPECT_NE(own.find("<x14:pivotCacheDefinition pivotCacheId=\"8\"/>"), std::string::npos) << own;
  const Workbook back = test::open_book(bytes);
  ASSERT_EQ(back.sheet(0).pivots.size(), 2u);
  // The part stores the sheet and a plain A1:B2; reading joins them again into the absolute form
  // set above.
  EXPECT_EQ(back.sheet(0).pivots[1].source, second.source);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
