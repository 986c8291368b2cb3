// JSON forms of pivot table definitions and their field records, with their defaults.
#include "model/features/pivot_table.h"

#include <gtest/gtest.h>

#include "feature_test_util.h"

namespace quorvane {
namespace {

using namespace testing_json;

// Builds a pivot definition with many members moved off their defaults, for the tests that write,
// read back and compare a whole table. The small records for fields, values, filters and
// calculated fields are tested first, then PivotTable, which nests them. Literal text goes through
// read_text or read_error, and the result is matched against a built record, exact output or an
// exact message. Absent members are filled with defaults, while wrong types, repeated keys,
// unknown variants and extra array elements are refused.
PivotTable sample_pivot() {
  PivotTable p;
  p.id = 12;
  p.name = "Sales by Region";
  p.source = "'Raw Data'!$A$1:$E$200";
  p.anchor = CellRef{2, 0};
  p.rows = {PivotField{"Region", PivotSort::Desc, PivotDateGroup::None, {"East"}},
            PivotField{"Date", PivotSort::None, PivotDateGroup::Quarters, {}}};
  p.columns = {PivotField{"Year", PivotSort::Asc, PivotDateGroup::Years, {}}};
  p.values = {PivotValue{"Sales", PivotFunc::CountNumbers, "Count Numbers of Sales", PivotShowAs::RunningTotal, "#,##0"},
              PivotValue{"Bonus", PivotFunc::VarP, "Varp of Bonus", PivotShowAs::Rank, std::nullopt}};
  // The three filters cover a list of items, no selection at all, and a selection that is present
  // but empty. The round trip fails if the last two are merged.
  p.filters = {PivotFilter{"Region", std::vector<std::string>{"East", "(blank)"}}, PivotFilter{"Rep", std::nullopt},
               PivotFilter{"Year", std::vector<std::string>{}}};
  p.layout = PivotLayout::Tabular;
  p.grand_totals_rows = false;
  p.subtotals_top = false;
  p.style = "PivotStyleMedium9";
  p.show_headers = false;
  p.last_range = RangeRef(0, 0, 40, 6);
  p.calculated_fields = {PivotCalcField{"Bonus", "=Sales*0.1"}};
  return p;
}

// An absent key leaves its member at the constructed default, so {} equals a default-built record.
// For sort that default is Asc, although None exists as a variant.
TEST(PivotFieldsJson, EmptyObjectsGiveDefaults) {
  auto field = read_text<PivotField>("{}");
  ASSERT_TRUE(field);
  EXPECT_EQ(*field, PivotField{});
  EXPECT_EQ(file_form(*field), R"({"source_col":"","sort":"Asc","date_group":"None","collapsed_items":[]})");
  auto value = read_text<PivotValue>("{}");
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, PivotValue{});
  EXPECT_EQ(file_form(*value), R"({"source_col":"","func":"Sum","name":"","show_as":"Normal","number_format":null})");
  EXPECT_EQ(read_text<PivotValue>(R"({"number_format": null})").value(), PivotValue{});
  EXPECT_EQ(read_text<PivotFilter>("{}").value(), PivotFilter{});
  // Array elements fill the members in written order and may stop early: [] gives the defaults,
  // and ["Region"] below sets source_col alone.
  EXPECT_EQ(read_text<PivotCalcField>("[]").value(), PivotCalcField{});
  PivotField region;
  region.source_col = "Region";
  EXPECT_EQ(read_text<PivotField>(R"(["Region"])").value(), region);
  EXPECT_EQ(read_text<PivotValue>(R"({"func": "CountNumbers"})").value().func, PivotFunc::CountNumbers);
  // The unknown key x is skipped without an error.
  EXPECT_EQ(read_text<PivotField>(R"({"date_group": {"Years": null}, "x": 1})").value().date_group, PivotDateGroup::Years);
  EXPECT_EQ(read_text<PivotCalcField>(R"({"formula": "Sales*2"})").value().formula, "Sales*2");
}

// Here null leaves the optional unset, while [] gives a set optional with no items. If a writer or
// reader turned one into the other, a filter would change its meaning after one save and load.
TEST(PivotFieldsJson, SelectedNoneAndEmptyDiffer) {
  const auto none = read_text<PivotFilter>(R"({"source_col": "A", "selected": null})").value();
  const auto empty = read_text<PivotFilter>(R"({"source_col": "A", "selected": []})").value();
  EXPECT_EQ(none.selected, std::nullopt);
  ASSERT_TRUE(empty.selected.has_value());
  EXPECT_TRUE(empty.selected->empty());
  EXPECT_EQ(file_form(none), R"({"source_col":"A","selected":null})");
  EXPECT_EQ(file_form(empty), R"({"source_col":"A","selected":[]})");
}

TEST(PivotFieldsJson, RefusedForms) {
  // source_col may be absent but not null, since it is a plain string. PivotField has four
  // members, so a fifth array element counts as trailing characters.
  const ErrorCase field_cases[] = {
      {R"({"sort": "asc"})", "unknown variant `asc`, expected one of `Asc`, `Desc`, `None`"},
      {R"({"sort": "Asc", "sort": "Desc"})", "duplicate field `sort`"},
      {R"(["a", "Asc", "None", [], 1])", "trailing characters"},
      {R"({"source_col": null})", "invalid type: null, expected a string"},
      {"1", "invalid type: integer `1`, expected struct PivotField"},
  };
  expect_errors<PivotField>(field_cases);
  // The messages list the variants in full and in order, so adding or renaming one in PivotFunc or
  // PivotShowAs means changing these texts too.
  const ErrorCase value_cases[] = {
      {R"({"func": "countNumbers"})",
       "unknown variant `countNumbers`, expected one of `Sum`, `Count`, `Average`, `Max`, `Min`, `Product`, "
       "`CountNumbers`, `StdDev`, `StdDevP`, `Var`, `VarP`"},
      {R"({"show_as": "percent"})",
       "unknown variant `percent`, expected one of `Normal`, `PercentOfGrandTotal`, `PercentOfColumnTotal`, "
       "`PercentOfRowTotal`, `RunningTotal`, `Rank`"},
      {"\"x\"", "invalid type: string \"x\", expected struct PivotValue"},
  };
  expect_errors<PivotValue>(value_cases);
  // A null is accepted for selected, but not in place of the whole record.
  const ErrorCase filter_cases[] = {{"null", "invalid type: null, expected struct PivotFilter"},
                                    {R"({"selected": "a"})", "invalid type: string \"a\", expected a sequence"}};
  expect_errors<PivotFilter>(filter_cases);
  const ErrorCase calc_cases[] = {{"true", "invalid type: boolean `true`, expected struct PivotCalcField"},
                                  {R"(["a", "b", "c"])", "trailing characters"}};
  expect_errors<PivotCalcField>(calc_cases);
}

TEST(PivotTableJson, EmptyObjectGivesDefaults) {
  auto p = read_text<PivotTable>("{}");
  ASSERT_TRUE(p) << p.error();
  // Five of the booleans default to true, as the text below shows. A table that lacks
  // show_headers, for example, has to read it as true and not as a zeroed false.
  EXPECT_EQ(*p, PivotTable::defaults());
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(p->anchor, (CellRef{0, 0}));
  EXPECT_EQ(read_text<PivotTable>("[]").value(), PivotTable::defaults());
  EXPECT_EQ(pretty(PivotTable::defaults()), R"({
  "id": 0,
  "name": "PivotTable1",
  "source": "",
  "anchor": {
    "row": 0,
    "col": 0
  },
  "rows": [],
  "columns": [],
  "values": [],
  "filters": [],
  "layout": "Compact",
  "grand_totals_rows": true,
  "grand_totals_cols": true,
  "subtotals": true,
  "subtotals_top": true,
  "style": "PivotStyleLight16",
  "show_headers": true,
  "last_range": null,
  "calculated_fields": []
})");
  auto two = read_text<PivotTable>(R"([7, "Mine"])");
  ASSERT_TRUE(two);
  // Elements past the second fall back to defaults, so only id and name are changed here. The
  // comparison also ties a default-built PivotTable to the values the reader fills in.
  PivotTable expected;
  expected.id = 7;
  expected.name = "Mine";
  EXPECT_EQ(*two, expected);
  EXPECT_EQ(read_text<PivotTable>(R"({"layout": {"Tabular": null}, "last_range": null})").value().layout,
            PivotLayout::Tabular);
}

TEST(PivotTableJson, RoundTripsAndWritersAgree) {
  PivotTable p = sample_pivot();
  // Three is the number of PivotLayout variants listed in RefusedForms, and the bound has to grow
  // with them. Each pass overwrites the layout that sample_pivot set.
  for (std::size_t layout = 0; layout < 3; ++layout) {
    p.layout = static_cast<PivotLayout>(layout);
    expect_round_trip(p);
    expect_value_form_agrees(p);
  }
  // The sample fills every list and the range, so the defaults add empty lists and a null
  // last_range to the comparison.
  expect_value_form_agrees(PivotTable::defaults());
}

TEST(PivotTableJson, RefusedForms) {
  // A number with a fraction or an exponent counts as floating point even when it is whole: 1e3 is
  // reported as 1000.0 and refused for id. By contrast -1 is an integer and fails by value. The
  // long array fills all 17 members and then adds one more. Unlike last_range, anchor has no unset
  // state, so null is refused.
  const ErrorCase cases[] = {
      {R"({"layout": "compact"})", "unknown variant `compact`, expected one of `Compact`, `Outline`, `Tabular`"},
      {R"({"anchor": null})", "invalid type: null, expected struct CellRef"},
      {R"({"name": "a", "name": "b"})", "duplicate field `name`"},
      {R"({"id": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"id": 1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"id": 1e3})", "invalid type: floating point `1000.0`, expected u32"},
      {R"({"grand_totals_rows": null})", "invalid type: null, expected a boolean"},
      {"[0, \"\", \"\", {\"row\": 0, \"col\": 0}, [], [], [], [], \"Compact\", true, true, true, true, \"\", true, null, "
       "[], 1]",
       "trailing characters"},
      {"3", "invalid type: integer `3`, expected struct PivotTable"},
  };
  expect_errors<PivotTable>(cases);
}

}  // namespace
}  // namespace quorvane
