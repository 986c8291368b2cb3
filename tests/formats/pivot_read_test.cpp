// Importing PivotTables from hand-written pivot table and cache parts.
#include "formats/xlsx/pivots/pivot_part.h"

#include <gtest/gtest.h>

#include "formats/xlsx/xlsx_read.h"
#include "xlsx_fixture.h"

namespace quorvane {
namespace {

using test::Parts;

// What one read yields, held by value so that a test can keep it, or assign a second read over it,
// after the reader's own result has gone.
struct Opened {
  Workbook book;
  std::vector<std::string> warnings;
};

// Zips the parts into a package and reads it back in one step. A failed read is recorded as a test
// failure and gives an empty Opened, so the caller's size checks still run against a defined
// value.
Opened open(const Parts& parts) {
  auto r = read_xlsx(test::zip_parts(parts));
  // EXPECT rather than ASSERT: a fatal gtest assertion returns void, which a function with a
  // return value does not allow.
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  if (!r) return {};
  // The workbook is moved out of the first half of the pair; the warnings come from the second
  // half, which that move leaves alone.
  return {std::move(r->first), r->second.warnings()};
}

// Both arguments go in as raw XML, so a caller has to write entities for special characters
// itself. The source type is fixed to "worksheet"; a test that wants another type edits the
// returned text.
std::string cache_xml(const std::string& source, const std::string& fields) {
  return std::string("<pivotCacheDefinition xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns +
         "\"><cacheSource type=\"worksheet\">" + source + "</cacheSource>" + fields + "</pivotCacheDefinition>";
}

// attrs lands in the root's start tag and inner between the tags, both unescaped. Attributes a
// test leaves out are absent from the part, which is how the tests reach the reader's defaults for
// name and layout.
std::string table_xml(const std::string& attrs, const std::string& inner) {
  return std::string("<pivotTableDefinition xmlns=\"") + test::ns_main + "\" " + attrs + ">" + inner +
         "</pivotTableDefinition>";
}

// A workbook with one sheet named `sheet`; its tables each relate to the cache part given with it
// (or to none when the cache name is empty).
Parts with_pivots(const std::vector<std::pair<std::string, std::string>>& tables,
                  const std::vector<std::string>& caches, const std::string& sheet = "S",
                  const std::string& wb_extra = "", bool table_rels = true) {
  // Sheet, styles and caches use different id patterns (rId1, rIdS, rIdC1, rIdC2), so any number
  // of caches can be added without a clash, and wb_extra can refer to a cache by a known id.
  std::vector<std::vector<std::string>> wb_rels = {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                                   {"rIdS", "styles", "styles.xml"}};
  for (std::size_t i = 0; i < caches.size(); ++i)
    wb_rels.push_back({"rIdC" + std::to_string(i + 1), "pivotCacheDefinition",
                       "pivotCache/pivotCacheDefinition" + std::to_string(i + 1) + ".xml"});
  // The workbook is related to every cache part, but a pivotCaches element that ties a cacheId to
  // such a relationship exists only if the caller passes one in wb_extra.
  Parts p = test::book("<sheets><sheet name=\"" + sheet + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>" + wb_extra, wb_rels);
  p.emplace_back("xl/worksheets/sheet1.xml", test::sheet_xml(""));
  p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + test::ns_main + "\"/>");
  std::vector<std::vector<std::string>> sheet_rels;
  // Numbers are list positions plus one: tables[0] becomes pivotTable1.xml, related to the sheet
  // as rId1.
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    sheet_rels.push_back({"rId" + n, "pivotTable", "../pivotTables/pivotTable" + n + ".xml"});
    p.emplace_back("xl/pivotTables/pivotTable" + n + ".xml", tables[i].first);
    // Without this part a table has no direct path to its cache, and the reader has to go through
    // its cacheId and the workbook.
    if (table_rels && !tables[i].second.empty())
      p.emplace_back("xl/pivotTables/_rels/pivotTable" + n + ".xml.rels",
                     test::rels_xml({{"rId1", "pivotCacheDefinition", "../pivotCache/" + tables[i].second}}));
  }
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", test::rels_xml(sheet_rels));
  // Caches are numbered in list order too, so a table that names pivotCacheDefinition2.xml gets
  // caches[1].
  for (std::size_t i = 0; i < caches.size(); ++i)
    p.emplace_back("xl/pivotCache/pivotCacheDefinition" + std::to_string(i + 1) + ".xml", caches[i]);
  return p;
}

// The table parts refer to these fields by position: 0 Region, 1 Date, 2 Years, 3 Sales. Years is
// no source column (databaseField 0) but a grouping whose base is field 1. Its first and last
// group items are the out-of-range bounds, so 2024 is item 1 and 2025 item 2.
const std::string region_sales_fields =
    "<cacheFields count=\"4\">"
    "<cacheField name=\"Region\"><sharedItems><s v=\"East\"/><s v=\"West\"/><s v=\"North\"/></sharedItems></cacheField>"
    "<cacheField name=\"Date\"><sharedItems/></cacheField>"
    "<cacheField name=\"Years\" databaseField=\"0\"><fieldGroup base=\"1\"><rangePr groupBy=\"years\"/>"
    "<groupItems><s v=\"&lt;1/1/2024\"/><s v=\"2024\"/><s v=\"2025\"/><s v=\"&gt;1/1/2026\"/></groupItems></fieldGroup></cacheField>"
    "<cacheField name=\"Sales\"><sharedItems containsNumber=\"1\"/></cacheField>"
    "</cacheFields>";

// Reads one table that uses many features at once and compares it with a hand-built PivotTable,
// first as a value and then as JSON, so that the serialized form is checked as well.
TEST(PivotRead, WholeTable) {
  // Some entries are there to be ignored or defaulted: the default subtotal item marked hidden,
  // page item 9 on Sales, which has no items, and a data field on field 9 when the cache has four
  // fields.
  const std::string table = table_xml(
      "name=\"Report\" cacheId=\"1\" outline=\"1\" outlineData=\"1\" colGrandTotals=\"0\"",
      "<location ref=\"B5:D20\" firstHeaderRow=\"1\" firstDataRow=\"1\" firstDataCol=\"1\" rowPageCount=\"2\"/>"
      "<pivotFields count=\"4\">"
      "<pivotField axis=\"axisRow\" sortType=\"descending\" defaultSubtotal=\"0\"><items count=\"3\"><item x=\"0\" sd=\"0\"/>"
      "<item x=\"1\" h=\"1\"/><item x=\"2\"/><item t=\"default\" h=\"1\"/></items></pivotField>"
      "<pivotField axis=\"axisPage\"/>"
      "<pivotField axis=\"axisCol\"><items><item x=\"1\"/><item x=\"2\"/></items></pivotField>"
      "<pivotField dataField=\"1\"/></pivotFields>"
      "<rowFields count=\"1\"><field x=\"0\"/></rowFields>"
      "<colFields count=\"2\"><field x=\"2\"/><field x=\"-2\"/></colFields>"
      "<pageFields count=\"2\"><pageField fld=\"0\" item=\"1\" hier=\"-1\"/><pageField fld=\"3\" item=\"9\"/></pageFields>"
      "<dataFields count=\"3\"><dataField fld=\"3\" subtotal=\"countNums\" numFmtId=\"14\"/>"
      "<dataField name=\"Total\" fld=\"3\" showDataAs=\"percentOfCol\"/>"
      "<dataField name=\"\" fld=\"3\"><extLst><ext uri=\"{E15A36E0-9728-4e99-A89B-3F7291B0FE68}\"><dataField pivotShowAs=\"rankDescending\"/></ext></extLst></dataField>"
      "<dataField fld=\"9\"/></dataFields>"
      "<pivotTableStyleInfo name=\"PivotStyleMedium9\" showRowHeaders=\"1\"/>");
  const Opened o = open(with_pivots({{table, "pivotCacheDefinition1.xml"}},
                                    {cache_xml("<worksheetSource ref=\"A1:$D$9\" sheet=\"Data\"/>", region_sales_fields)}));
  ASSERT_EQ(o.book.sheet(0).pivots.size(), 1u);
  const PivotTable& t = o.book.sheet(0).pivots[0];
  PivotTable want;
  // Ids count the tables accepted so far, starting at 1.
  want.id = 1;
  want.name = "Report";
  // The cache gives the mixed reference A1:$D$9; the reader makes both corners absolute and puts
  // the sheet in front.
  want.source = "Data!$A$1:$D$9";
  want.anchor = CellRef{4, 1};
  // The location B5:D20 covers rows 4 to 19 counted from zero. Two page fields and one gap row lie
  // above it, so the range starts at row 4 - 3 = 1, while the anchor stays at B5.
  want.last_range = RangeRef(1, 1, 19, 3);
  want.layout = PivotLayout::Compact;
  want.subtotals = false;
  want.grand_totals_cols = false;
  want.style = "PivotStyleMedium9";
  // East is collapsed because its item carries sd="0". The hidden West does not show here; it
  // turns into a filter further down.
  want.rows = {PivotField{"Region", PivotSort::Desc, PivotDateGroup::None, {"East"}}};
  // Field 2 is the Years grouping, so it is resolved to its base field Date with the grouping
  // beside it. The -2 in colFields stands for the values and yields no column.
  want.columns = {PivotField{"Date", PivotSort::None, PivotDateGroup::Years, {}}};
  // Page fields come first, then filters made from hidden items. Page item 1 of Region is West.
  // Item 9 of Sales cannot be resolved, so that filter selects nothing in particular. Hiding West
  // on the row axis leaves East and North.
  want.filters = {PivotFilter{"Region", std::vector<std::string>{"West"}}, PivotFilter{"Sales", std::nullopt},
                  PivotFilter{"Region", std::vector<std::string>{"East", "North"}}};
  // An absent name is built from function and field ("Count of Sales"), while a name given as
  // empty stays empty. Format id 14 reads as m/d/yyyy, and the rank comes from the extension
  // element, since showDataAs is not set there.
  want.values = {PivotValue{"Sales", PivotFunc::CountNumbers, "Count of Sales", PivotShowAs::Normal, "m/d/yyyy"},
                 PivotValue{"Sales", PivotFunc::Sum, "Total", PivotShowAs::PercentOfColumnTotal, std::nullopt},
                 PivotValue{"Sales", PivotFunc::Sum, "", PivotShowAs::Rank, std::nullopt}};
  EXPECT_EQ(t, want);
  EXPECT_EQ(to_json(t).dump(), to_json(want).dump());
}

// The table part has no relationships here, so its cacheId 7 has to be matched with the workbook's
// pivotCaches entry, whose r:id leads to the cache part.
TEST(PivotRead, CacheThroughWorkbookAndMissing) {
  const std::string table = table_xml("cacheId=\"7\"", "<location ref=\"A3\"/>");
  const std::string cache = cache_xml("<worksheetSource ref=\"$A$1:$C$10\"/>", region_sales_fields);
  const std::string pivot_caches = "<pivotCaches><pivotCache cacheId=\"7\" r:id=\"rIdC1\"/></pivotCaches>";
  Opened o = open(with_pivots({{table, ""}}, {cache}, "Sales Q1", pivot_caches));
  ASSERT_EQ(o.book.sheet(0).pivots.size(), 1u);
  // The worksheetSource names no sheet, so the sheet holding the table is used, quoted because
  // "Sales Q1" contains a space.
  EXPECT_EQ(o.book.sheet(0).pivots[0].source, "'Sales Q1'!$A$1:$C$10");
  // A table part without a name gets a numbered one.
  EXPECT_EQ(o.book.sheet(0).pivots[0].name, "PivotTable1");
  EXPECT_EQ(o.book.sheet(0).pivots[0].last_range, RangeRef::parse("A3"));

  // The cache part is still in the package and related to the workbook, but nothing ties cacheId 7
  // to it now. The table is dropped with a warning and the read still succeeds.
  o = open(with_pivots({{table, ""}}, {cache}, "S"));
  EXPECT_TRUE(o.book.sheet(0).pivots.empty());
  EXPECT_EQ(o.warnings, std::vector<std::string>{"PivotTable in xl/pivotTables/pivotTable1.xml has no cache; kept as plain cells"});
}

// Five tables over four caches, two of them refused. It checks that a refusal is reported per
// cache and not per table, and that refused tables use up neither an id nor a default name.
TEST(PivotRead, RefusedCacheIsReportedOnceAndTakesNoIds) {
  const std::string table = table_xml("", "<location ref=\"A3:B9\"/>");
  const std::string bad = cache_xml("<consolidation/>", region_sales_fields);
  std::string ext = bad;
  // The 16 is the length of type="worksheet". The copy still has no worksheetSource, yet the
  // warning expected for it is the one about its type, so the type has to be judged first.
  ext.replace(ext.find("type=\"worksheet\""), 16, "type=\"external\"");
  // A name made of blanks counts as no name, so the ref is used; the next cache shows that a real
  // name is trimmed, " Src " to "Src", and wins over the ref.
  const std::string good = cache_xml("<worksheetSource name=\"  \" ref=\"A1:B2\"/>", region_sales_fields);
  const std::string named = cache_xml("<worksheetSource name=\" Src \" ref=\"A1:B2\"/>", region_sales_fields);
  // Tables 1 and 2 use bad, 3 uses good, 4 uses ext and 5 uses named. Tables 3 and 5 survive.
  Opened o = open(with_pivots({{table, "pivotCacheDefinition1.xml"},
                               {table, "pivotCacheDefinition1.xml"},
                               {table, "pivotCacheDefinition2.xml"},
                               {table, "pivotCacheDefinition3.xml"},
                               {table, "pivotCacheDefinition4.xml"}},
                              {bad, good, ext, named}));
  const auto& pivots = o.book.sheet(0).pivots;
  ASSERT_EQ(pivots.size(), 2u);
  EXPECT_EQ(pivots[0].id, 1u);
  // This is pivotTable3.xml in the package: default names follow the accepted tables, not the part
  // numbers.
  EXPECT_EQ(pivots[0].name, "PivotTable1");
  EXPECT_EQ(pivots[0].source, "S!$A$1:$B$2");
  EXPECT_EQ(pivots[1].name, "PivotTable2");
  EXPECT_EQ(pivots[1].source, "Src");
  // Two tables use the first refused cache, but its warning appears once.
  EXPECT_EQ(o.warnings, (std::vector<std::string>{
                            "a PivotTable's cache has no worksheet source; kept as plain cells",
                            "PivotTables with a external data source are not supported; kept as plain cells"}));
}

// Features the model cannot hold are dropped one at a time, each with a warning, and the table
// itself stays. The warnings are compared as a whole list, so their order counts too.
TEST(PivotRead, DroppedFeaturesWarn) {
  // By position: 0 Date, 1 Hours (grouped over 0), 2 Tax, 3 TAX, 4 Amount. Tax and TAX differ only
  // in case, to provoke a clash of calculated names.
  const std::string fields =
      "<cacheFields count=\"4\"><cacheField name=\"Date\"><sharedItems/></cacheField>"
      "<cacheField name=\"Hours\" databaseField=\"0\"><fieldGroup base=\"0\"><rangePr groupBy=\"hours\"/></fieldGroup></cacheField>"
      "<cacheField name=\"Tax\" formula=\" Sales * 0.2 \"/><cacheField name=\"TAX\" formula=\"=1\"/>"
      "<cacheField name=\"Amount\"><sharedItems/></cacheField></cacheFields>";
  const std::string table = table_xml(
      "name=\"T\" dataOnRows=\"1\"",
      "<location ref=\"A1:C4\"/><rowFields><field x=\"-2\"/><field x=\"1\"/><field x=\"2\"/></rowFields>"
      "<dataFields><dataField fld=\"4\" subtotal=\"Sum\"/><dataField fld=\"4\" showDataAs=\"percentOfCol\">"
      "<extLst><ext uri=\"{E15A36E0-9728-4e99-A89B-3F7291B0FE68}\"><dataField pivotShowAs=\"percentOfParent\"/></ext></extLst></dataField></dataFields>"
      "<filters><filter fld=\"0\"/></filters>");
  Opened o = open(with_pivots({{table, "pivotCacheDefinition1.xml"}},
                              {cache_xml("<worksheetSource ref=\"A1:E9\"/>", fields)}));
  ASSERT_EQ(o.book.sheet(0).pivots.size(), 1u);
  const PivotTable& t = o.book.sheet(0).pivots[0];
  // Of the three row fields, -2 stands for the values, Hours falls back to its base field Date
  // without grouping, and the calculated Tax cannot sit on an axis. One row field remains.
  EXPECT_EQ(t.rows, (std::vector<PivotField>{PivotField{"Date", PivotSort::None, PivotDateGroup::None, {}}}));
  // The formula is trimmed and given a leading "=". The second field, equal but for case, is not
  // taken.
  EXPECT_EQ(t.calculated_fields, (std::vector<PivotCalcField>{{"Tax", "=Sales * 0.2"}}));
  ASSERT_EQ(t.values.size(), 2u);
  // "Sum" with a capital is not a known function token, so the reader warns and falls back to Sum,
  // which also shapes the default name.
  EXPECT_EQ(t.values[0].name, "Sum of Amount");
  // The extension's percentOfParent overrides the plain showDataAs. As it is not supported the
  // result is Normal, not the percentOfCol given beside it.
  EXPECT_EQ(t.values[1].show_as, PivotShowAs::Normal);
  EXPECT_EQ(o.warnings, (std::vector<std::string>{
                            "PivotTable \"T\": values on rows are shown on columns",
                            "PivotTable \"T\": calculated items and label/value filters are not supported",
                            "PivotTable grouping of \"Hours\" is not supported; the field is ungrouped",
                            "calculated PivotTable fields are not supported",
                            "PivotTable function Sum is not supported; using Sum",
                            "PivotTable show-values-as percentOfParent is not supported"}));
}

// Two tables over the same fields: the first has no row fields and puts Region in the page area,
// the second puts fields with hidden items on the row axis.
TEST(PivotRead, HiddenItemsLayoutAndFilterArea) {
  const std::string table = table_xml(
      "compact=\"0\" outline=\"1\"",
      "<location ref=\"B2:D20\"/><pivotFields><pivotField><items><item x=\"0\" h=\"1\"/><item x=\"1\" h=\"1\"/>"
      "<item x=\"2\" h=\"1\"/></items></pivotField><pivotField/><pivotField/>"
      "<pivotField><items><item x=\"0\"/><item x=\"1\" h=\"true\"/></items></pivotField></pivotFields>"
      "<colFields><field x=\"-2\"/></colFields>"
      "<pageFields><pageField fld=\"0\"/><pageField fld=\"0\" item=\"0\"/><pageField fld=\"-1\"/></pageFields>");
  const std::string fields =
      "<cacheFields><cacheField name=\"Region\"><sharedItems><s v=\"East\"/><s v=\"West\"/><s v=\"North\"/>"
      "</sharedItems></cacheField><cacheField name=\"B\"/><cacheField name=\"C\"/><cacheField name=\"D\">"
      "<sharedItems><n v=\"1\"/><n v=\"2\"/></sharedItems></cacheField></cacheFields>";
  Opened o = open(with_pivots({{table, "pivotCacheDefinition1.xml"}},
                              {cache_xml("<worksheetSource ref=\"A1:D9\"/>", fields)}));
  ASSERT_EQ(o.book.sheet(0).pivots.size(), 1u);
  const PivotTable& t = o.book.sheet(0).pivots[0];
  EXPECT_EQ(t.layout, PivotLayout::Outline);  // decided by the root without axis fields
  EXPECT_EQ(t.last_range, RangeRef(0, 1, 19, 3));  // three page fields and a gap, floored at the first row
  // Without an item the page filter takes the items left visible, here none, so its list is empty
  // but present. With item 0 it is East, though that item is hidden. Field -1 gives no filter, nor
  // does D, which is on neither an axis nor a page.
  EXPECT_EQ(t.filters, (std::vector<PivotFilter>{PivotFilter{"Region", std::vector<std::string>{}},
                                                 PivotFilter{"Region", std::vector<std::string>{"East"}}}));

  const std::string rows = table_xml(
      "", "<location ref=\"A1\"/><pivotFields><pivotField compact=\"0\" outline=\"0\" subtotalTop=\"0\">"
          "<items><item x=\"0\" h=\"1\"/><item x=\"1\" h=\"1\"/><item x=\"2\" h=\"1\"/><item t=\"default\"/>"
          "</items></pivotField><pivotField/><pivotField/><pivotField><items><item x=\"0\"/><item x=\"1\" h=\"1\"/>"
          "<item x=\"7\"/></items></pivotField></pivotFields><rowFields><field x=\"0\"/><field x=\"3\"/>"
          "<field x=\"0\"/></rowFields>");
  o = open(with_pivots({{rows, "pivotCacheDefinition1.xml"}}, {cache_xml("<worksheetSource ref=\"A1:D9\"/>", fields)}));
  ASSERT_EQ(o.book.sheet(0).pivots.size(), 1u);
  const PivotTable& r = o.book.sheet(0).pivots[0];
  // The root sets nothing, so the layout comes from the first row field, whose compact and outline
  // are both 0.
  EXPECT_EQ(r.layout, PivotLayout::Tabular);
  EXPECT_FALSE(r.subtotals_top);
  // Region is listed twice on the rows and is kept twice, but its hidden items make one filter.
  EXPECT_EQ(r.rows.size(), 3u);
  // For D, item 0 is visible ("1"), item 1 is hidden, and item 7 lies outside the two shared items
  // and is ignored.
  EXPECT_EQ(r.filters, (std::vector<PivotFilter>{PivotFilter{"Region", std::vector<std::string>{}},
                                                 PivotFilter{"D", std::vector<std::string>{"1"}}}));
}

// Calls the label function directly, without a package. Labels are what filters and collapsed
// items are compared by, so numbers and dates need one fixed spelling: " 3.0 " becomes "3", and a
// date becomes its serial number. Text that does not parse is kept as it is.
TEST(PivotRead, ItemLabels) {
  struct Case {
    const char* xml;
    DateSystem sys;
    const char* label;
  } cases[] = {
      {"<b v=\"1\"/>", DateSystem::D1900, "TRUE"},
      {"<b v=\"0\"/>", DateSystem::D1900, "FALSE"},
      {"<n v=\" 3.0 \"/>", DateSystem::D1900, "3"},
      {"<n v=\"1.50\"/>", DateSystem::D1900, "1.5"},
      {"<n v=\"abc\"/>", DateSystem::D1900, "abc"},
      {"<m/>", DateSystem::D1900, "(blank)"},
      {"<d v=\"1900-01-03T00:00:00\"/>", DateSystem::D1900, "3"},
      {"<d v=\"2024-01-15T00:00:00\"/>", DateSystem::D1900, "45306"},
      {"<d v=\"someday\"/>", DateSystem::D1900, "someday"},
      {"<s v=\"East\"/>", DateSystem::D1900, "East"},
      {"<e v=\"#N/A\"/>", DateSystem::D1900, "#N/A"},
  };
  // The two dates lie on either side of the 29 February 1900 that the 1900 date system counts
  // although it never existed: 3 January 1900 is plainly 3, while 45306 includes that extra day.
  for (const Case& c : cases) {
    // Names the failing case by its XML, as the loop shares one set of assertions.
    SCOPED_TRACE(c.xml);
    auto el = xml::parse(c.xml);
    ASSERT_TRUE(el);
    EXPECT_EQ(item_label_el(*el, c.sys), c.label);
  }
}

}  // namespace
}  // namespace quorvane
