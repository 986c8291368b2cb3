// Writing PivotTables: cache parts, table parts, numbering, and a round trip through a package.
#include "formats/xlsx/pivots/pivot_part.h"

#include <gtest/gtest.h>

#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"

namespace quorvane {
namespace {

// Sheet "Data": Region, Date, Sales, Cost over eight rows (dates from 15 January to 10 March 2024).
Workbook sales_book() {
  // A new Workbook already has a sheet 0, so the tests add sheets only beyond the first.
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  s->name = "Data";
  const char* heads[] = {"Region", "Date", "Sales", "Cost"};
  for (std::uint32_t c = 0; c < 4; ++c) s->set_value(0, c, Value::text(heads[c]));
  // The third row's "east" differs from "East" only in case. The cache has to treat them as one
  // item, which leaves East, West and North as items 0, 1 and 2.
  const char* regions[] = {"East", "West", "east", "North", "West", "East", "North", "West"};
  // Serial day numbers in ascending order: 45306 is 15 January 2024, and 55 days later 45361 is 10
  // March.
  const double dates[] = {45306, 45310, 45330, 45340, 45350, 45355, 45360, 45361};
  // Row 0 holds the headers, so record r goes to row r + 1. Sales runs from 10 to 27.5 in steps of
  // 2.5. Cost runs from 0 to 7 without repeats, so its item index equals its value.
  for (std::uint32_t r = 0; r < 8; ++r) {
    s->set_value(r + 1, 0, Value::text(regions[r]));
    s->set_value(r + 1, 1, Value::number(dates[r]));
    s->set_value(r + 1, 2, Value::number(10 + r * 2.5));
    s->set_value(r + 1, 3, Value::number(r));
  }
  return wb;
}

// The smallest useful table, for tests to change: one row field, one value, anchored at F3. It has
// no id or name, which lets the writer's default names show.
PivotTable region_table(const std::string& source = "Data!$A$1:$D$9") {
  PivotTable t;
  t.source = source;
  t.anchor = CellRef{2, 5};
  t.rows = {PivotField{"Region", PivotSort::Asc, PivotDateGroup::None, {}}};
  t.values = {PivotValue{"Sales", PivotFunc::Sum, "Total", PivotShowAs::Normal, std::nullopt}};
  return t;
}

// The pointer reaches into out.parts, so it is good only until that list changes. A null result
// means that no such part was written.
const std::string* part(const write::Out& out, std::string_view name) {
  for (const auto& [n, bytes] : out.parts)
    if (n == name) return &bytes;
  return nullptr;
}

// Cuts out the text from the first match of from through the end of the next to, both included. If
// either is not found the result is empty, so a comparison fails and shows the expected text.
std::string between(const std::string& text, std::string_view from, std::string_view to) {
  const auto a = text.find(from);
  if (a == std::string::npos) return {};
  const auto b = text.find(to, a);
  return b == std::string::npos ? std::string() : text.substr(a, b + to.size() - a);
}

// Runs add_sheet alone, without finish: the cache, its records and the relationships are already
// written at that stage.
TEST(PivotWrite, CacheFieldsAndRecords) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  s->set_value(0, 0, Value::text("Region"));
  s->set_value(0, 1, Value::text("Sales"));
  s->set_value(1, 0, Value::text("East"));
  s->set_value(1, 1, Value::number(10));
  s->set_value(2, 0, Value::text("West"));
  s->set_value(2, 1, Value::number(30));
  // Joins "East" from row 1 as item 0, and the first spelling is the one kept. The third record
  // therefore starts with index 0 again.
  s->set_value(3, 0, Value::text("EAST"));
  s->set_value(3, 1, Value::number(20));
  // The block reaches one row past the data. That empty last row makes no record, hence a
  // recordCount of 3, though the written ref stays A1:B5. With no sheet named, the table's own
  // sheet is the source.
  PivotTable t = region_table("A1:B5");
  // "Profit" loses its equals sign and outer blanks in the file. "region" clashes with the Region
  // column when case is ignored, so it is left out and three fields remain.
  t.calculated_fields = {PivotCalcField{"Profit", "= Sales-Cost "}, PivotCalcField{"region", "=1"}};
  s->pivots = {t};
  PivotWriter w;
  write::Out out;
  write::Rels rels;
  w.add_sheet(wb, 0, out, rels);
  const std::string* def = part(out, "xl/pivotCache/pivotCacheDefinition1.xml");
  ASSERT_TRUE(def);
  EXPECT_NE(def->find("<pivotCacheDefinition xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:id=\"rId1\" "
                      "recordCount=\"3\" refreshOnLoad=\"1\" refreshedBy=\"Quorvane\""),
            std::string::npos);
  EXPECT_EQ(between(*def, "<cacheSource", "</cacheSource>"),
            "<cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:B5\" sheet=\"Sheet1\"/></cacheSource>");
  // Region lists its distinct texts because the records refer to them by index. Sales needs only
  // its type flags and its range of 10 to 30, as its numbers stand in the records themselves.
  EXPECT_EQ(between(*def, "<cacheFields", "</cacheFields>"),
            "<cacheFields count=\"3\"><cacheField name=\"Region\" numFmtId=\"0\"><sharedItems count=\"2\"><s v=\"East\"/>"
            "<s v=\"West\"/></sharedItems></cacheField><cacheField name=\"Sales\" numFmtId=\"0\"><sharedItems "
            "containsSemiMixedTypes=\"0\" containsString=\"0\" containsNumber=\"1\" containsInteger=\"1\" minValue=\"10\" "
            "maxValue=\"30\"/></cacheField><cacheField name=\"Profit\" numFmtId=\"0\" formula=\"Sales-Cost\" "
            "databaseField=\"0\"></cacheField></cacheFields>");
  const std::string* rec = part(out, "xl/pivotCache/pivotCacheRecords1.xml");
  ASSERT_TRUE(rec);
  EXPECT_NE(rec->find("count=\"3\"><r><x v=\"0\"/><n v=\"10\"/></r><r><x v=\"1\"/><n v=\"30\"/></r><r><x v=\"0\"/>"
                      "<n v=\"20\"/></r></pivotCacheRecords>"),
            std::string::npos);
  ASSERT_EQ(rels.entries().size(), 1u);
  // Targets are relative to the part that holds the relationship, here a sheet in the worksheets
  // folder.
  EXPECT_EQ(rels.entries()[0].target, "../pivotTables/pivotTable1.xml");
  EXPECT_NE(part(out, "xl/pivotTables/_rels/pivotTable1.xml.rels")->find("Target=\"../pivotCache/pivotCacheDefinition1.xml\""),
            std::string::npos);
  EXPECT_NE(part(out, "xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels")->find("Target=\"pivotCacheRecords1.xml\""),
            std::string::npos);
}

// One writer takes four sheets in turn. Part numbers and cache ids run on across sheets, and a
// table without a readable source takes no number.
TEST(PivotWrite, NumberingSkipsTablesWithoutCache) {
  Workbook wb = sales_book();
  // The new sheets have indexes 1 to 3, behind Data at 0.
  for (const char* n : {"P1", "P2", "P3"}) wb.sheets.push_back(Workbook::share(Sheet(n)));
  wb.sheet_mut(1)->pivots = {region_table()};
  // The first source names a sheet that does not exist. The other two get numbers 2 and 3,
  // following the single table of sheet 1.
  wb.sheet_mut(3)->pivots = {region_table("Nowhere!A1:B2"), region_table(), region_table("Data!A:D")};
  PivotWriter w;
  write::Out out;
  std::vector<write::Rels> rels(4);
  // Each sheet has its own relationships, while the writer and the output are shared; that is what
  // carries the numbering on.
  for (std::size_t i = 0; i < 4; ++i) w.add_sheet(wb, i, out, rels[i]);
  EXPECT_TRUE(rels[0].empty());
  ASSERT_EQ(rels[1].entries().size(), 1u);
  EXPECT_EQ(rels[1].entries()[0].target, "../pivotTables/pivotTable1.xml");
  ASSERT_EQ(rels[3].entries().size(), 2u);
  EXPECT_EQ(rels[3].entries()[1].target, "../pivotTables/pivotTable3.xml");
  ASSERT_EQ(w.pending().size(), 3u);
  // This is the position in the sheet's own table list, not the running number: the dropped table
  // keeps position 0, so the next one is 1.
  EXPECT_EQ(w.pending()[1].pivot, 1u);
  EXPECT_EQ(w.pending()[2].cache_id, 3u);
  // The table left out is named with its sheet, so the save can say what it dropped.
  EXPECT_EQ(w.left_out(), std::vector<std::string>{"PivotTable \"PivotTable1\" on sheet \"P3\" was not saved: its "
                                                   "source data could not be read"});
  // Whole columns are cut to the used range.
  EXPECT_NE(part(out, "xl/pivotCache/pivotCacheDefinition3.xml")->find("<worksheetSource ref=\"A1:D9\" sheet=\"Data\"/>"),
            std::string::npos);
  write::Rels wb_rels;
  // Takes rId1 beforehand, so the caches have to continue at rId2.
  wb_rels.add("worksheet", "worksheets/sheet1.xml");
  // Returns the element and also adds one relationship per cache to wb_rels, so the ids in the
  // text are those of the list passed in.
  EXPECT_EQ(w.workbook_xml(wb_rels),
            "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rId2\"/><pivotCache cacheId=\"2\" r:id=\"rId3\"/>"
            "<pivotCache cacheId=\"3\" r:id=\"rId4\"/></pivotCaches>");
  // With no tables the result is nothing at all, not an empty pivotCaches element.
  EXPECT_EQ(PivotWriter().workbook_xml(wb_rels), "");
}

// First one date column grouped twice, then the naming of blank and repeated headers.
TEST(PivotWrite, DateGroupsAndHeaderNames) {
  Workbook wb = sales_book();
  // Occupies the name that the added grouping field would take, which forces "Years2".
  wb.sheet_mut(0)->set_value(0, 3, Value::text("Years"));
  PivotTable t = region_table();
  t.rows = {PivotField{"Date", PivotSort::Asc, PivotDateGroup::Months, {}}};
  // "date" in lower case must find the column Date, so that both groupings share base field 1.
  t.columns = {PivotField{"date", PivotSort::Asc, PivotDateGroup::Years, {}}};
  auto cache = pivot::build_cache(wb, t, 0);
  ASSERT_TRUE(cache);
  // Four source columns plus one added field for the second grouping. The months stay on Date
  // itself, whose par points to the years field at index 4.
  ASSERT_EQ(cache->fields.size(), 5u);
  EXPECT_EQ(cache->fields[4].name, "Years2");
  ASSERT_TRUE(cache->fields[1].group);
  EXPECT_EQ(cache->fields[1].group->par, 4u);
  // One entry for each axis field, rows before columns: months is field 1, years is field 4.
  EXPECT_EQ(cache->axis, (std::vector<std::optional<std::uint32_t>>{1u, 4u}));
  const auto& items = cache->fields[1].group->items;
  // Twelve months with a bound on either side. The lower bound is the first date, the upper one
  // the day after the last, 10 March, so the end is exclusive.
  ASSERT_EQ(items.size(), 14u);
  EXPECT_EQ(items.front(), "<1/15/2024");
  EXPECT_EQ(items.back(), ">3/11/2024");
  PivotWriter w;
  write::Out out;
  write::Rels rels;
  wb.sheet_mut(0)->pivots = {t};
  w.add_sheet(wb, 0, out, rels);
  const std::string& def = *part(out, "xl/pivotCache/pivotCacheDefinition1.xml");
  EXPECT_NE(def.find("<cacheField name=\"Date\" numFmtId=\"14\"><sharedItems containsSemiMixedTypes=\"0\" "
                     "containsNonDate=\"0\" containsDate=\"1\" containsString=\"0\" minDate=\"2024-01-15T00:00:00\" "
                     "maxDate=\"2024-03-10T00:00:00\"/><fieldGroup par=\"4\" base=\"1\"><rangePr groupBy=\"months\" "
                     "startDate=\"2024-01-15T00:00:00\" endDate=\"2024-03-11T00:00:00\"/><groupItems count=\"14\">"
                     "<s v=\"&lt;1/15/2024\"/><s v=\"Jan\"/>"),
            std::string::npos);
  EXPECT_NE(def.find("<cacheField name=\"Years2\" numFmtId=\"14\" databaseField=\"0\"><fieldGroup base=\"1\">"
                     "<rangePr groupBy=\"years\""),
            std::string::npos);

  Workbook names;
  Sheet* s = names.sheet_mut(0);
  // Names are compared without regard to case but keep their own spelling. A blank header takes
  // its column number, here 2, and a repeat takes the next free number: Name, Name2, name3.
  const char* heads[] = {"Name", "", "Name", "name", "Amount", "amount", "Amount"};
  for (std::uint32_t c = 0; c < 7; ++c) s->set_value(0, c, Value::text(heads[c]));
  // A header row without data is still a usable source: the cache builds with no records. It also
  // builds although the table's Region and Sales are not among these headers.
  auto header_cache = pivot::build_cache(names, region_table("A1:G1"), 0);
  ASSERT_TRUE(header_cache);
  std::vector<std::string> got;
  for (const auto& f : header_cache->fields) got.push_back(f.name);
  EXPECT_EQ(got, (std::vector<std::string>{"Name", "Column2", "Name2", "name3", "Amount", "amount2", "Amount3"}));
  EXPECT_EQ(header_cache->record_count, 0u);
  EXPECT_EQ(header_cache->records, "");
}

// Walks through the writer's full order: add_sheet, then number_formats so that the caller can
// register the codes, then finish, which writes the table parts with the ids looked up.
TEST(PivotWrite, TableParts) {
  Workbook wb = sales_book();
  PivotTable t = region_table();
  t.layout = PivotLayout::Tabular;
  t.subtotals = false;
  t.style.clear();
  // Matched to the item West whatever the case, giving sd="0" on item 1.
  t.rows[0].collapsed_items = {"WEST"};
  // Blank names get the default "Sum of Sales", and clashes are numbered with case ignored, hence
  // "Sum of Sales2" and "sum of sales3". The value over an unknown column is dropped, leaving
  // three.
  t.values = {PivotValue{"Sales", PivotFunc::Sum, "", PivotShowAs::Normal, "0.00"},
              PivotValue{"sales", PivotFunc::Sum, " ", PivotShowAs::RunningTotal, "0%"},
              PivotValue{"Sales", PivotFunc::Count, "sum of sales", PivotShowAs::Rank, std::nullopt},
              PivotValue{"Missing", PivotFunc::Sum, "", PivotShowAs::Normal, std::nullopt}};
  // Region is already on the rows, so its filter only hides West there. Cost becomes a page field
  // with one item, and its second filter adds nothing. Date selects two values, so it needs
  // multiple selection with the other six items hidden.
  t.filters = {PivotFilter{"region", std::vector<std::string>{"east", "north"}},
               PivotFilter{"Cost", std::vector<std::string>{"3"}}, PivotFilter{"Cost", std::nullopt},
               PivotFilter{"Date", std::vector<std::string>{"45306", "45310"}}};
  wb.sheet_mut(0)->pivots = {t};
  PivotWriter w;
  write::Out out;
  write::Rels rels;
  w.add_sheet(wb, 0, out, rels);
  // The codes a caller has to register before finish, in order of use.
  EXPECT_EQ(w.number_formats(wb), (std::vector<std::string>{"0.00", "0%"}));
  // Called on an rvalue, so the writer is used up here. The lookup knows only "0.00"; for "0%" it
  // returns nothing, and that data field is written without a numFmtId.
  std::move(w).finish(wb, out, [](std::string_view code) -> std::optional<std::uint32_t> {
    if (code == "0.00") return 164;
    return std::nullopt;
  });
  const std::string* xml = part(out, "xl/pivotTables/pivotTable1.xml");
  ASSERT_TRUE(xml);
  EXPECT_NE(xml->find("name=\"PivotTable1\" cacheId=\"1\""), std::string::npos);
  EXPECT_NE(xml->find(" compact=\"0\" compactData=\"0\" multipleFieldFilters=\"0\">"), std::string::npos);
  // Without a last range the location is just the anchor, F3. The page count of 2 stands for Cost
  // and Date.
  EXPECT_EQ(between(*xml, "<location", "/>"),
            "<location ref=\"F3\" firstHeaderRow=\"1\" firstDataRow=\"1\" firstDataCol=\"1\" rowPageCount=\"2\" "
            "colPageCount=\"1\"/>");
  // No default item is listed, as subtotals are off. Region's West carries both marks, hidden by
  // the filter and collapsed.
  EXPECT_EQ(between(*xml, "<pivotFields", "</pivotFields>"),
            "<pivotFields count=\"4\"><pivotField axis=\"axisRow\" compact=\"0\" outline=\"0\" showAll=\"0\" "
            "sortType=\"ascending\" defaultSubtotal=\"0\"><items count=\"3\"><item x=\"0\"/><item x=\"1\" h=\"1\" sd=\"0\"/>"
            "<item x=\"2\"/></items></pivotField>"
            "<pivotField axis=\"axisPage\" compact=\"0\" outline=\"0\" multipleItemSelectionAllowed=\"1\" showAll=\"0\" "
            "defaultSubtotal=\"0\"><items count=\"8\"><item x=\"0\"/><item x=\"1\"/><item x=\"2\" h=\"1\"/>"
            "<item x=\"3\" h=\"1\"/><item x=\"4\" h=\"1\"/><item x=\"5\" h=\"1\"/><item x=\"6\" h=\"1\"/>"
            "<item x=\"7\" h=\"1\"/></items></pivotField>"
            "<pivotField dataField=\"1\" compact=\"0\" outline=\"0\" showAll=\"0\" defaultSubtotal=\"0\"/>"
            "<pivotField axis=\"axisPage\" compact=\"0\" outline=\"0\" showAll=\"0\" defaultSubtotal=\"0\"><items count=\"8\">"
            "<item x=\"0\"/><item x=\"1\"/><item x=\"2\"/><item x=\"3\"/><item x=\"4\"/><item x=\"5\"/><item x=\"6\"/>"
            "<item x=\"7\"/></items></pivotField></pivotFields>");
  // Page fields follow the order of the filters, Cost before Date, and not the field index. Date
  // has no item because its choice is made by hidden items.
  EXPECT_EQ(between(*xml, "<pageFields", "</pageFields>"),
            "<pageFields count=\"2\"><pageField fld=\"3\" item=\"3\" hier=\"-1\"/><pageField fld=\"1\" hier=\"-1\"/></pageFields>");
  // With more than one value the values themselves need a place on an axis; -2 marks it among the
  // columns.
  EXPECT_EQ(between(*xml, "<colFields", "</colFields>"), "<colFields count=\"1\"><field x=\"-2\"/></colFields>");
  EXPECT_EQ(between(*xml, "<dataFields", "</dataFields>"),
            "<dataFields count=\"3\"><dataField name=\"Sum of Sales\" fld=\"2\" baseField=\"0\" baseItem=\"0\" "
            "numFmtId=\"164\"/><dataField name=\"Sum of Sales2\" fld=\"2\" showDataAs=\"runTotal\" baseField=\"0\" "
            "baseItem=\"0\"/><dataField name=\"sum of sales3\" fld=\"2\" subtotal=\"count\" baseField=\"0\" baseItem=\"0\">"
            "<extLst><ext uri=\"{E15A36E0-9728-4e99-A89B-3F7291B0FE68}\" "
            "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:dataField "
            "pivotShowAs=\"rankDescending\"/></ext></extLst></dataField></dataFields>");
  EXPECT_NE(xml->find("<pivotTableStyleInfo showRowHeaders=\"1\""), std::string::npos);
}

// Writes two differing tables to one sheet, reads the package back and expects each to return
// unchanged, apart from the spelling of the source.
TEST(PivotWrite, RoundTripKeepsRecords) {
  Workbook wb = sales_book();
  wb.sheets.push_back(Workbook::share(Sheet("Report")));
  PivotTable a = region_table();
  // Set to what the reader will assign, since it numbers the tables itself.
  a.id = 1;
  a.name = "Regions";
  a.anchor = CellRef{4, 1};
  // The anchor is row 4. One page field, Cost, and a gap row put the start of the range at row 2.
  // Region's filter sits on the row axis and takes no row.
  a.last_range = RangeRef(2, 1, 19, 3);
  a.layout = PivotLayout::Outline;
  a.subtotals_top = false;
  a.grand_totals_rows = false;
  a.rows[0].collapsed_items = {"North"};
  a.rows.push_back(PivotField{"Date", PivotSort::Desc, PivotDateGroup::Months, {}});
  a.columns = {PivotField{"Date", PivotSort::None, PivotDateGroup::Years, {}}};
  // The second value uses the calculated field defined below, so its name has to be found there
  // and not among the source columns.
  a.values = {PivotValue{"Sales", PivotFunc::Average, "Mean", PivotShowAs::RunningTotal, "0.00"},
              PivotValue{"Double", PivotFunc::Sum, "Twice", PivotShowAs::Rank, "0%"}};
  // The reader lists page filters before those from hidden items, so Cost has to stand first for
  // the comparison to hold.
  a.filters = {PivotFilter{"Cost", std::vector<std::string>{"3"}},
               PivotFilter{"Region", std::vector<std::string>{"East", "West"}}};
  a.calculated_fields = {PivotCalcField{"Double", "=Sales*2"}};
  PivotTable b = region_table("Data!A1:C9");
  b.id = 2;
  b.name = "Plain";
  b.style.clear();
  b.layout = PivotLayout::Tabular;
  b.last_range = RangeRef(2, 5, 10, 6);
  b.show_headers = false;
  b.values[0].name = "Sum of Sales";
  wb.sheet_mut(1)->pivots = {a, b};
  std::vector<std::string> warnings;
  auto bytes = write_xlsx(wb, XlsxKind::Workbook, &warnings);
  ASSERT_TRUE(bytes) << bytes.error().text();
  EXPECT_EQ(warnings, std::vector<std::string>{});
  auto back = read_xlsx(*bytes);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_TRUE(back->first.sheet(0).pivots.empty());
  ASSERT_EQ(back->first.sheet(1).pivots.size(), 2u);
  // The reader returns absolute references, so the expected sources are put into that form; b was
  // built with a plain A1:C9.
  a.source = "Data!$A$1:$D$9";
  b.source = "Data!$A$1:$C$9";
  // Compared as JSON text, so a mismatch shows which values differ.
  EXPECT_EQ(to_json(back->first.sheet(1).pivots[0]).dump(), to_json(a).dump());
  EXPECT_EQ(to_json(back->first.sheet(1).pivots[1]).dump(), to_json(b).dump());
  EXPECT_EQ(back->second.warnings(), std::vector<std::string>{});
}

// Tables whose source is gone, or a table without a header row, are left out of the package and
// named in the save's warnings; the tables that remain are saved and read back.
TEST(PivotWrite, SaveNamesTablesLeftOut) {
  Workbook wb = sales_book();
  wb.sheets.push_back(Workbook::share(Sheet("Report")));
  PivotTable gone = region_table("Nowhere!$A$1:$C$6");
  gone.name = "Lost";
  PivotTable kept = region_table();
  kept.name = "Kept";
  wb.sheet_mut(1)->pivots = {gone, kept};
  std::vector<std::string> warnings;
  // A table that cannot be saved does not fail the save; it is reported through the warnings.
  auto bytes = write_xlsx(wb, XlsxKind::Workbook, &warnings);
  ASSERT_TRUE(bytes) << bytes.error().text();
  EXPECT_EQ(warnings, std::vector<std::string>{"PivotTable \"Lost\" on sheet \"Report\" was not saved: its source "
                                               "data could not be read"});
  auto back = read_xlsx(*bytes);
  ASSERT_TRUE(back) << back.error().text();
  ASSERT_EQ(back->first.sheet(1).pivots.size(), 1u);
  EXPECT_EQ(back->first.sheet(1).pivots[0].name, "Kept");

  wb.sheet_mut(1)->pivots = {gone};
  // Cleared so that the count below belongs to the second save alone.
  warnings.clear();
  bytes = write_xlsx(wb, XlsxKind::Workbook, &warnings);
  ASSERT_TRUE(bytes) << bytes.error().text();
  EXPECT_EQ(warnings.size(), 1u);
  // Zip stores part names uncompressed, so a search of the raw bytes would find any pivot part.
  // With the only table dropped, neither a cache nor a table part may be left behind.
  EXPECT_EQ(std::string_view(*bytes).find("pivotCache"), std::string_view::npos);
  EXPECT_EQ(std::string_view(*bytes).find("pivotTable"), std::string_view::npos);
}

}  // namespace
}  // namespace quorvane
