// Table data ranges, column lookup and the JSON form of tables.
#include "model/features/table.h"

#include <gtest/gtest.h>

#include "feature_test_util.h"

namespace quorvane {
namespace {

using namespace testing_json;

// Checks which data rows a Table reports, how it finds a column by name, and its JSON form.
// table_over sets the two corners directly, so reversed ranges reach data_range as given.
// sample_table feeds the JSON tests, which write it out, then cut or edit that text to make the
// forms that are read or refused.
Table table_over(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1, bool header, bool totals) {
  Table t;
  t.range.start = CellRef{r0, c0};  // as stored, not normalised
  t.range.end = CellRef{r1, c1};
  t.header_row = header;
  t.totals_row = totals;
  return t;
}

TEST(TableDataRange, Cases) {
  // The largest 32-bit row number. Adding one for a header would wrap to 0, so the cases on this
  // row expect no range instead of one starting at the top.
  constexpr std::uint32_t top = 4'294'967'295u;
  struct Case {
    const char* what;
    Table table;
    std::optional<RangeRef> expected;
  };
  // Header and totals each take one row: rows 0 to 9 leave 1 to 8, while rows 0 to 1 would leave a
  // start of 1 after an end of 0, so there is no range. Columns and rows differ when reversed:
  // columns 5 to 2 come back as 2 to 5, but rows 9 to 2 give nothing.
  const Case cases[] = {
      {"header and totals over ten rows", table_over(0, 0, 9, 2, true, true), RangeRef(1, 0, 8, 2)},
      {"header and totals over two rows", table_over(0, 0, 1, 2, true, true), std::nullopt},
      {"header and totals over three rows", table_over(4, 1, 6, 1, true, true), RangeRef(5, 1, 5, 1)},
      {"neither", table_over(2, 3, 7, 5, false, false), RangeRef(2, 3, 7, 5)},
      {"one row with header", table_over(3, 0, 3, 4, true, false), std::nullopt},
      {"totals ending in the first row", table_over(0, 0, 0, 0, false, true), std::nullopt},
      {"columns stored right to left", table_over(0, 5, 4, 2, true, false), RangeRef(1, 2, 4, 5)},
      {"rows stored bottom to top", table_over(9, 0, 2, 0, false, false), std::nullopt},
      {"header on the last possible row", table_over(top, 0, top, 0, true, false), std::nullopt},
      {"header on the last row, totals below", table_over(top, 0, top, 0, true, true), std::nullopt},
      {"last possible rows without header", table_over(top - 1, 0, top, 0, false, true), RangeRef(top - 1, 0, top - 1, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.table.data_range(), c.expected);
  }
}

TEST(TableColumnIndex, Cases) {
  Table t;
  // Two names differ only in case, one holds UTF-8 bytes beyond ASCII, and one is empty, so the
  // expected indexes show which match wins and that an empty name can be found.
  for (const char* name : {"Region", "REGION", "\xc3\x89t\xc3\xa9", "", "Sales"}) t.columns.emplace_back().name = name;
  struct Case {
    std::string_view name;
    std::optional<std::size_t> expected;
  };
  const Case cases[] = {
      {"region", 0},                  // ASCII case ignored, first of two
      {"REGION", 0},
      {"\xc3\xa9t\xc3\xa9", std::nullopt},  // an accented capital does not match its small letter
      {"\xc3\x89T\xc3\xa9", 2},
      {"", 3},
      {"Sale", std::nullopt},         // a prefix does not match
      {"Sales ", std::nullopt},
      {"sALES", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(t.column_index(c.name), c.expected);
  }
  // Without columns the empty name finds nothing, whereas above it finds the unnamed column at
  // index 3.
  EXPECT_EQ(Table{}.column_index(""), std::nullopt);
}

Table sample_table() {
  Table t;
  t.id = 7;
  t.name = "Sales";
  t.range = RangeRef(0, 0, 5, 1);
  t.header_row = true;
  t.totals_row = true;
  // One column has a label and no formula, the other a formula and no label, so both optionals are
  // seen set and empty.
  t.columns = {{"Region", TotalsFn::None, "Total", std::nullopt},
               {"Amount", TotalsFn::Sum, std::nullopt, "[@Qty]*[@Price]"}};
  t.style = "TableStyleMedium2";
  t.filter = {{1, FilterCriterion::Top10{false, false, 3}}};
  return t;
}

TEST(TableJson, GoldenColumn) {
  // The raw string needs the delimiter j because the label ends in a parenthesis followed by a
  // quote, which would close a plain one early.
  EXPECT_EQ(pretty(TableColumn{"Amount", TotalsFn::Custom, "SUM([Amount])", std::nullopt}), R"j({
  "name": "Amount",
  "totals": "Custom",
  "totals_label": "SUM([Amount])",
  "formula": null
})j");
  // This pins the defaults too: the header row, banded rows and filter button start on, the other
  // flags off.
  EXPECT_EQ(file_form(Table{}),
            R"({"id":0,"name":"","range":{"start":{"row":0,"col":0},"end":{"row":0,"col":0}},"header_row":true,)"
            R"("totals_row":false,"columns":[],"style":"","banded_rows":true,"banded_cols":false,"first_col":false,)"
            R"("last_col":false,"filter_button":true,"filter":[]})");
}

TEST(TableJson, RoundTripsAndWritersAgree) {
  Table t = sample_table();
  // Values 0 to 9 cover the ten totals names listed in the error text of RefusedForms.
  for (std::size_t f = 0; f < 10; ++f) {
    t.columns[1].totals = static_cast<TotalsFn>(f);
    SCOPED_TRACE(f);
    expect_round_trip(t);
    expect_value_form_agrees(t);
  }
}

TEST(TableJson, ReadsForms) {
  std::string text = file_form(sample_table());
  // Filter is the last key written. Including the comma before it in the search means the cut
  // leaves no trailing comma, and one brace completes the object.
  const std::string filter_key = R"(,"filter":[)";
  std::string no_filter = text.substr(0, text.find(filter_key)) + "}";
  auto t = read_text<Table>(no_filter);
  ASSERT_TRUE(t) << t.error();
  EXPECT_TRUE(t->filter.empty());

  // Totals is given as an object with a null value, and label and formula are left out. Written
  // again, totals is a plain string and the two absent values are nulls.
  auto column = read_text<TableColumn>(R"({"totals": {"Average": null}, "name": "X"})");
  ASSERT_TRUE(column) << column.error();
  EXPECT_EQ(*column, (TableColumn{"X", TotalsFn::Average, std::nullopt, std::nullopt}));
  EXPECT_EQ(file_form(*column), R"({"name":"X","totals":"Average","totals_label":null,"formula":null})");

  // Twelve values: no filter.
  auto from_array = read_text<Table>(
      R"([1, "T", {"start": {"row": 0, "col": 0}, "end": {"row": 2, "col": 0}}, true, false, [["A", "None", null, null]],
          "", true, false, false, false, true])");
  ASSERT_TRUE(from_array) << from_array.error();
  // The column inside the text is itself an array, so the array form is read at both levels.
  EXPECT_EQ(from_array->columns.size(), 1u);
  EXPECT_TRUE(from_array->filter.empty());
}

TEST(TableJson, RefusedForms) {
  const ErrorCase column_cases[] = {
      {R"({"name": "A", "totals": "sum"})",
       "unknown variant `sum`, expected one of `None`, `Average`, `Count`, `CountNums`, `Max`, `Min`, `Sum`, "
       "`StdDev`, `Var`, `Custom`"},
      {R"({"name": "A"})", "missing field `totals`"},
      {R"(["A", "Sum", null])", "invalid length 3, expected struct TableColumn with 4 elements"},
      {R"("A")", "invalid type: string \"A\", expected struct TableColumn"},
  };
  expect_errors<TableColumn>(column_cases);

  std::string text = file_form(sample_table());
  std::string big_id = text;
  // 4294967296 is one more than 32 bits can hold, so it must be refused, not wrapped to 0.
  big_id.replace(big_id.find(R"("id":7)"), 6, R"("id":4294967296)");
  std::string no_style = text;
  no_style.replace(no_style.find(R"("style":)"), 8, R"("stile":)");
  // An empty object is refused for its first missing field, an empty array for its length.
  const ErrorCase table_cases[] = {
      {big_id, "invalid value: integer `4294967296`, expected u32"},
      {no_style, "missing field `style`"},
      {R"([1, "T"])", "invalid length 2, expected struct Table with 14 elements"},
      {"{}", "missing field `id`"},
      {"[]", "invalid length 0, expected struct Table with 14 elements"},
  };
  expect_errors<Table>(table_cases);
}

}  // namespace
}  // namespace quorvane
