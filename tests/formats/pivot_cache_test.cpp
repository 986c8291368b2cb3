// Pivot cache building: source resolution, field statistics, shared items and their texts.
#include "formats/xlsx/pivots/pivot_cache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane {
namespace {

using pivot::resolve_source;

// Sheets "Data" (A1:D9 filled), "It's" and an empty "Blank"; a table, defined names in a chain.
Workbook sources_book() {
  // Sheet 0 gets row * 4 + column as numbers in A1:D9, so A1 is 0 and D9 is 35. The filled area
  // ends at row 9, and that is where the whole-column source Data!A:D has to stop.
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  s->name = "Data";
  for (std::uint32_t r = 0; r < 9; ++r)
    for (std::uint32_t c = 0; c < 4; ++c) s->set_value(r, c, Value::number(r * 4 + c));
  Table sales;
  sales.name = "Sales_2024";
  sales.range = RangeRef(0, 0, 8, 3);
  sales.totals_row = true;
  // Both copies keep the range and the totals row of the first table and differ in one point each:
  // one has a name that also reads as a cell address, the other has no header row to take field
  // names from.
  Table odd = sales;
  odd.name = "AB12";
  Table headless = sales;
  headless.name = "NoHead";
  headless.header_row = false;
  s->tables = {sales, odd, headless};
  // Order matters: these become sheets 1 and 2, and the cases below, like the scope of the name
  // Local, refer to sheets by index.
  wb.sheets.push_back(Workbook::share(Sheet("It's")));
  wb.sheets.push_back(Workbook::share(Sheet("Blank")));
  wb.names = {DefinedName{"SrcData", std::nullopt, "Data!A1:C9"},
              DefinedName{"Local", 2, "Data!$A$1:$B$3"},
              DefinedName{"Chain1", std::nullopt, "Chain2"},
              DefinedName{"Chain2", std::nullopt, "Chain3"},
              DefinedName{"Chain3", std::nullopt, "Chain4"},
              DefinedName{"Chain4", std::nullopt, "SrcData"}};  // Chain2 passes through four names, Chain1 five
  return wb;
}

TEST(PivotCache, ResolveSource) {
  const Workbook wb = sources_book();
  // The sheet is the one the text is resolved from. It decides where an address without a sheet
  // name points (B2:C3 from sheet 1 lands on It's) and whether a sheet's own name is visible:
  // Local resolves from sheet 2 but not from sheet 1.
  struct Case {
    const char* text;
    std::size_t sheet;
    const char* xml;  // "" when nothing resolves
  } cases[] = {
      {" =Data!$A$1:$D$100", 1, "<worksheetSource ref=\"A1:D100\" sheet=\"Data\"/>"},
      {"data!a1:d100", 1, "<worksheetSource ref=\"A1:D100\" sheet=\"Data\"/>"},
      {"'It''s'!A1:B5", 0, "<worksheetSource ref=\"A1:B5\" sheet=\"It's\"/>"},
      {"B2:C3", 1, "<worksheetSource ref=\"B2:C3\" sheet=\"It's\"/>"},
      {"Data!A:D", 1, "<worksheetSource ref=\"A1:D9\" sheet=\"Data\"/>"},
      {"Blank!A:D", 0, ""},
      {"Nowhere!A1:B2", 0, ""},
      {"sales_2024", 1, "<worksheetSource name=\"Sales_2024\"/>"},
      {"AB12", 1, "<worksheetSource ref=\"A1:D8\" sheet=\"Data\"/>"},
      {"NoHead", 0, ""},
      {"SrcData", 1, "<worksheetSource name=\"SrcData\"/>"},
      {"Local", 2, "<worksheetSource ref=\"A1:B3\" sheet=\"Data\"/>"},
      {"Local", 1, ""},
      {"Chain2", 0, "<worksheetSource name=\"Chain2\"/>"},
      {"Chain1", 0, ""},
      {"  = ", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = resolve_source(wb, c.text, c.sheet, 0);
    // An unresolved source becomes an empty string, so failures and successes share one
    // comparison.
    EXPECT_EQ(r ? r->xml : std::string(), c.xml);
  }
  const auto table = resolve_source(wb, "Sales_2024", 0, 0);
  ASSERT_TRUE(table);
  // The table covers rows 0 to 8, but its totals row is no record, so the source range ends at row
  // 7.
  EXPECT_EQ(table->range, RangeRef(0, 0, 7, 3));
}

TEST(PivotCache, StatsItemsAndTexts) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  s->set_value(0, 0, Value::text("Amount"));
  s->set_value(0, 1, Value::text("Name"));
  const Value amounts[] = {Value::number(0), Value::number(-0.0), Value::number(2.5), Value::text("n/a"),
                           Value::empty(), Value::number(7)};
  const Value names[] = {Value::text("Apple"), Value::text("apple"), Value::text("APPLE"), Value::boolean(true),
                         Value::error(CellError::NA), Value::text("Pear")};
  for (std::uint32_t r = 0; r < 6; ++r) {
    s->set_value(r + 1, 0, amounts[r]);
    s->set_value(r + 1, 1, names[r]);
  }
  PivotTable t;
  // The source reaches one row past the data: a header, six filled rows and an empty row 8, which
  // must not count as a record.
  t.source = "A1:B8";
  // The field name differs from the header Amount in case only and must still find cache field 0.
  t.rows = {PivotField{"AMOUNT", PivotSort::Asc, PivotDateGroup::Months, {}}};
  auto cache = pivot::build_cache(wb, t, 0);
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->record_count, 6u);
  const pivot::CField& amount = cache->fields[0];
  EXPECT_FALSE(amount.group);  // a text among the dates keeps the field ungrouped
  EXPECT_EQ(cache->axis, (std::vector<std::optional<std::uint32_t>>{0u}));
  ASSERT_EQ(amount.items.size(), 5u);  // both zeros are one item
  EXPECT_TRUE(amount.stats.text && amount.stats.number && amount.stats.fraction && amount.stats.blank);
  EXPECT_EQ(amount.stats.min, 0);
  EXPECT_EQ(amount.stats.max, 7);
  const pivot::CField& name = cache->fields[1];
  // The three spellings of apple fold into one item under the first spelling met; with TRUE, the
  // error and Pear that makes four.
  ASSERT_EQ(name.items.size(), 4u);
  EXPECT_EQ(name.items[0], Value::text("Apple"));

  // The date flag matters only to a number that can be a date: 45356 becomes a date element, while
  // -1 stays a plain number. The label takes no flag, so it shows the serial, and it shows text
  // unescaped.
  struct Case {
    Value v;
    bool as_date;
    const char* xml;
    const char* label;
  } cases[] = {
      {Value::empty(), false, "<m/>", "(blank)"},
      {Value::number(45356), true, "<d v=\"2024-03-05T00:00:00\"/>", "45356"},
      {Value::number(45356.5), false, "<n v=\"45356.5\"/>", "45356.5"},
      {Value::number(-1), true, "<n v=\"-1\"/>", "-1"},
      {Value::text("a<b"), false, "<s v=\"a&lt;b\"/>", "a<b"},
      {Value::boolean(false), false, "<b v=\"0\"/>", "FALSE"},
      {Value::error(CellError::Div0), false, "<e v=\"#DIV/0!\"/>", "#DIV/0!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(pivot::item_xml(c.v, DateSystem::D1900, c.as_date), c.xml);
    EXPECT_EQ(pivot::label(c.v), c.label);
  }
}

// Every list has one item before and one after the groups, for values outside the range, so real
// groups start at index 1. Serials 1 to 2,958,465 run from 1900 to 9999, which gives 8,100 years
// and the two ends.
TEST(PivotCache, GroupItems) {
  const auto years = pivot::group_items(DateSystem::D1900, PivotDateGroup::Years, 45306, 45727);
  EXPECT_EQ(years, (std::vector<std::string>{"<1/15/2024", "2024", "2025", ">3/11/2025"}));
  // Two days of data still list every day of a leap year: 366 + 2 = 368. Index 60 is 31 January
  // days plus 29.
  const auto days = pivot::group_items(DateSystem::D1900, PivotDateGroup::Days, 45306, 45307);
  ASSERT_EQ(days.size(), 368u);
  EXPECT_EQ(days[60], "29-Feb");
  EXPECT_EQ(pivot::group_items(DateSystem::D1900, PivotDateGroup::Quarters, 45306, 45307)[4], "Qtr4");
  // A huge span of years stops after 10,001 items.
  EXPECT_EQ(pivot::group_items(DateSystem::D1900, PivotDateGroup::Years, 1, 2'958'465).size(), 2u + 8'100u);
}

}  // namespace
}  // namespace quorvane
