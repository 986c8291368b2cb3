// Layout, totals, style, filtering, sorting, grouping and collapsing.
#include <string>

#include "pivot_cmd_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using pivot_cmd_test::PivotSession;
using pivot_cmd_test::report_text;

TEST(PivotShape, EachCommandRewritesTheReportAndUndoesInOneStep) {
  struct Case {
    std::string_view id, params, report;
  };
  // Each case is read through the same five-row window. The filtered report is one line shorter,
  // so its last row must come back empty, which shows that cells of the larger report before it
  // were cleared. Turning the grand totals off has to empty column D in the same way.
  const Case cases[] = {
      {"pivot.sort", R"({"field":"Region","order":"desc"})",
       "Sum of Sales,Column Labels,, / Row Labels,2023,2024,Grand Total / West,20,7,27 / East,10,5,15 / Grand Total,30,12,42"},
      {"pivot.filter", R"({"field":"Region","selected":["east"]})",
       "Sum of Sales,Column Labels,, / Row Labels,2023,2024,Grand Total / East,10,5,15 / Grand Total,10,5,15 / ,,,"},
      {"pivot.grandTotals", R"({"mode":"off"})",
       "Sum of Sales,Column Labels,, / Row Labels,2023,2024, / East,10,5, / West,20,7, / ,,,"},
      {"pivot.reportLayout", R"({"layout":"tabular"})",
       "Sum of Sales,Year,, / Region,2023,2024,Grand Total / East,10,5,15 / West,20,7,27 / Grand Total,30,12,42"},
      {"pivot.layout", R"({"showHeaders":false})",
       "Sum of Sales,,, / ,2023,2024,Grand Total / East,10,5,15 / West,20,7,27 / Grand Total,30,12,42"},
  };
  // A new session for each case keeps one command's settings out of the next report.
  for (const Case& c : cases) {
    PivotSession t;
    t.with_pivot();
    t.ok(c.id, c.params);
    EXPECT_EQ(t.csv("Sheet2", "A3:D7"), c.report) << c.id << " " << c.params;
    // A single undo has to bring back the whole report, so the command may not record its change
    // of the definition and its rewriting of the cells as separate steps.
    t.ok("edit.undo");
    EXPECT_EQ(t.csv("Sheet2", "A3:D7"), report_text) << c.id;
  }
}

TEST(PivotShape, LayoutSettings) {
  PivotSession t;
  t.with_pivot();
  const PivotTable& p = t.pivot();
  // Layout words are read in any letter case and answered in lower case.
  EXPECT_EQ(t.out("pivot.layout", R"({"layout":"OUTLINE"})"), R"({"layout":"outline","range":"A3:D7"})");
  EXPECT_EQ(t.pivot().layout, PivotLayout::Outline);
  // Tabular clears the subtotals' place on top, unless the same command asks for it.
  t.ok("pivot.reportLayout", R"({"layout":"tabular"})");
  EXPECT_FALSE(t.pivot().subtotals_top);
  // Leaving tabular form does not put the subtotals back on top; the cleared setting stays until a
  // command changes it.
  t.ok("pivot.layout", R"({"layout":"compact"})");
  EXPECT_FALSE(t.pivot().subtotals_top);
  t.ok("pivot.layout", R"({"layout":"tabular","subtotals":"top"})");
  EXPECT_TRUE(t.pivot().subtotals_top);
  // Subtotals: off keeps the place, true brings them back there; the adapter's default is top.
  t.ok("pivot.subtotals", R"({"mode":"off"})");
  EXPECT_FALSE(t.pivot().subtotals);
  EXPECT_TRUE(t.pivot().subtotals_top);
  t.ok("pivot.layout", R"({"subtotals":true})");
  EXPECT_TRUE(t.pivot().subtotals);
  t.ok("pivot.subtotals", R"({"mode":"Bottom"})");
  EXPECT_FALSE(t.pivot().subtotals_top);
  // A number is not taken as a mode, so the default applies, unlike an unknown word, which is
  // refused.
  t.ok("pivot.subtotals", R"({"mode":5})");
  EXPECT_TRUE(t.pivot().subtotals_top);
  // Grand totals by mode, by switch, and together with a style.
  t.ok("pivot.grandTotals", R"({"mode":"COLUMNS"})");
  EXPECT_FALSE(t.pivot().grand_totals_rows);
  EXPECT_TRUE(t.pivot().grand_totals_cols);
  t.ok("pivot.grandTotals", R"({"rows":true})");
  EXPECT_TRUE(t.pivot().grand_totals_rows);
  // When both are given, the mode wins over the single switch, so the row totals stay on despite
  // "rows":false.
  t.ok("pivot.grandTotals", R"({"mode":"on","rows":false,"style":"PivotStyleDark3"})");
  EXPECT_TRUE(t.pivot().grand_totals_rows);
  EXPECT_EQ(t.pivot().style, "PivotStyleDark3");
  // A layout of another JSON type is absent: the report is still rewritten.
  EXPECT_EQ(t.out("pivot.layout", R"({"layout":2})"), R"({"layout":"tabular","range":"A3:D7"})");
  t.ok("pivot.style", R"({"style":"PivotStyleMedium9"})");
  EXPECT_EQ(t.ok("pivot.list").as_array()->at(0).get("style")->dump(), R"("PivotStyleMedium9")");
  // 64 characters is the longest style name accepted; the next test has 65 refused.
  t.ok("pivot.style", R"({"style":")" + std::string(64, 's') + R"("})");
  EXPECT_EQ(t.pivot().style.size(), 64u);
  (void)p;
}

TEST(PivotShape, ParameterFaultsComeBeforeThePivotTableIsSought) {
  struct Case {
    std::string_view id, params, message;
  };
  const std::string long_style = R"({"style":")" + std::string(65, 's') + R"("})";
  // The messages for pivot.reportLayout, pivot.subtotals and pivot.style name pivot.layout, the
  // command that checks their values. Words are not trimmed, so " tabular" is unknown. Most
  // unknown words are quoted in lower case, but pivot.group repeats its word as given.
  const Case cases[] = {
      {"pivot.layout", R"({"layout":" tabular","pivot":"Nope"})", "invalid parameters for `pivot.layout`: unknown layout ` tabular` (compact|outline|tabular)"},
      {"pivot.reportLayout", R"({"layout":"Grid"})", "invalid parameters for `pivot.layout`: unknown layout `grid` (compact|outline|tabular)"},
      {"pivot.subtotals", R"({"mode":"Sides"})", "invalid parameters for `pivot.layout`: unknown subtotals `sides` (top|bottom|none)"},
      {"pivot.style", long_style, "invalid parameters for `pivot.layout`: style name too long"},
      {"pivot.grandTotals", R"({"mode":"Both"})", "invalid parameters for `pivot.grandTotals`: unknown mode `both` (off|on|rows|columns)"},
      {"pivot.sort", R"({"field":"Region","order":"Up"})", "invalid parameters for `pivot.sort`: unknown order `up` (asc|desc|none)"},
      {"pivot.sort", R"({"field":"Region","order":""})", "invalid parameters for `pivot.sort`: unknown order `` (asc|desc|none)"},
      {"pivot.group", R"({"field":"Region","by":"Week"})", "invalid parameters for `pivot.group`: unknown grouping `Week` (years|quarters|months|days|none)"},
      {"pivot.filter", R"({"field":"Region","selected":[]})", "You must select at least one item."},
      {"pivot.filter", R"({"field":"Region","selected":{}})", "invalid parameters for `pivot.filter`: `selected` is a list of item labels or null"},
      {"pivot.filter", R"({"selected":null})", "invalid parameters for `pivot.filter`: missing `field`"},
      {"pivot.collapse", R"({"field":7})", "invalid parameters for `pivot.collapse`: missing `field`"},
  };
  for (const Case& c : cases) {
    PivotSession t;  // no pivot table at all
    t.ok("range.setValues", pivot_cmd_test::setup_block);
    // There is no pivot table here, so a command that looked for one first would answer with a
    // different error.
    EXPECT_EQ(t.out(c.id, c.params), "error: " + std::string(c.message)) << c.id << " " << c.params;
  }
  PivotSession t;
  t.ok("range.setValues", pivot_cmd_test::setup_block);
  // One entry over the limit. Entries are counted before duplicates are dropped, as all of them
  // are the same label.
  JsonArray many(100'001, Json("East"));
  const std::string too_many = Json(JsonObject{{"field", "Region"}, {"selected", Json(many)}}).dump();
  EXPECT_EQ(t.out("pivot.filter", too_many), "error: invalid parameters for `pivot.filter`: too many items");
}

TEST(PivotShape, FiltersSelectItemsOfPageAndAxisFields) {
  PivotSession t;
  t.with_pivot();
  // A single text counts as a list of one, and the answer spells the field as the source does. The
  // range ends at row 6: two header lines, East and the grand total.
  EXPECT_EQ(t.out("pivot.filter", R"({"field":"region","selected":"East"})"), R"({"field":"Region","range":"A3:D6"})");
  ASSERT_EQ(t.pivot().filters.size(), 1u);
  // Selections are kept as label texts, so null becomes "(blank)", and numbers and booleans become
  // their text.
  t.ok("pivot.filter", R"({"field":"Region","selected":[null,5,true,"x",2.5]})");
  EXPECT_EQ(t.pivot().filters[0].selected, (std::vector<std::string>{"(blank)", "5", "true", "x", "2.5"}));
  // Clearing a row field's selection removes its entry.
  t.ok("pivot.filter", R"({"field":"Region","selected":null})");
  EXPECT_TRUE(t.pivot().filters.empty());
  t.ok("pivot.filter", R"({"field":"Region"})");  // nothing to clear: still a refresh
  EXPECT_TRUE(t.pivot().filters.empty());
  // A field in no area becomes a page field; clearing it keeps it there.
  t.ok("pivot.removeField", R"({"field":"Year"})");
  t.ok("pivot.filter", R"({"field":"Year","selected":["2024"]})");
  // The page filter takes row 1 and its blank line row 2, so the report itself still starts at A3.
  EXPECT_EQ(t.csv("Sheet2", "A1:B2"), "Year,2024 / ,");
  EXPECT_EQ(t.csv("Sheet2", "A3:B6"), "Row Labels,Sum of Sales / East,5 / West,7 / Grand Total,12");
  t.ok("pivot.filter", R"({"field":"Year","selected":["2023"]})");
  EXPECT_EQ(t.pivot().filters[0].selected, std::vector<std::string>{"2023"});
  t.ok("pivot.filter", R"({"field":"Year","selected":null})");
  ASSERT_EQ(t.pivot().filters.size(), 1u);
  // An unset selection means all items. It differs from an empty list, which would let no record
  // through.
  EXPECT_EQ(t.pivot().filters[0].selected, std::nullopt);
  EXPECT_EQ(t.out("pivot.filter", R"({"field":"Nope","selected":"x"})"),
            "error: invalid parameters for `pivot.filter`: no field `Nope` in the source data");
  JsonArray most(100'000, Json("East"));
  t.ok("pivot.filter", Json(JsonObject{{"field", "Region"}, {"selected", Json(most)}}).dump());
}

TEST(PivotShape, SortWords) {
  PivotSession t;
  t.with_pivot();
  const std::pair<std::string_view, PivotSort> cases[] = {{"Z-A", PivotSort::Desc}, {"DESCENDING", PivotSort::Desc},
                                                          {"source", PivotSort::None}, {"a-z", PivotSort::Asc}};
  for (const auto& [word, want] : cases) {
    // The cases share one session, so each word has to replace the order set by the one before it.
    t.ok("pivot.sort", std::string(R"({"field":"year","order":")") + std::string(word) + R"("})");
    EXPECT_EQ(t.pivot().columns[0].sort, want) << word;
  }
  // An order that is not text is no fault and leaves the field ascending, while an unknown word is
  // refused.
  t.ok("pivot.sort", R"({"field":"Region","order":7})");
  EXPECT_EQ(t.pivot().rows[0].sort, PivotSort::Asc);
  EXPECT_EQ(t.out("pivot.sort", R"({"field":"Sales"})"),
            "error: invalid parameters for `pivot.sort`: `Sales` isn't in the rows or columns area");
}

TEST(PivotShape, GroupingDatesAndCollapsingItems) {
  PivotSession t;
  // The serials are 15 and 31 January 2023 and 3 January 2024: one month, but two different years.
  t.ok("range.setValues",
       R"({"range":"A1:C5","values":[["Date","Region","Sales"],[44941,"East",1],[44957,"West",2],[45294,"East",4],["","West",8]]})");
  // The last record keeps its sales but has no date. It gets the label "(blank)" and does not stop
  // the other dates from being grouped.
  t.ok("range.setValues", R"({"range":"A5","values":[[null]]})");
  t.ok("insert.pivotTable", R"({"source":"A1:C5","rows":["Date","Region"],"values":["Sales"]})");
  // An item that is not in the data is accepted, which gives the grouping below something to
  // clear.
  t.ok("pivot.collapse", R"({"field":"Date","items":["x"]})");
  t.ok("pivot.group", R"({"field":"date","by":"Quarter"})");
  EXPECT_TRUE(t.pivot().rows[0].collapsed_items.empty());  // grouping empties them
  EXPECT_EQ(t.pivot().rows[0].date_group, PivotDateGroup::Quarters);
  // Without "by" the dates are grouped by months.
  t.ok("pivot.group", R"({"field":"Date"})");
  EXPECT_EQ(t.pivot().rows[0].date_group, PivotDateGroup::Months);
  // January of both years falls into one item: 1 + 2 + 4 = 7, with 1 + 4 = 5 for East.
  EXPECT_EQ(t.csv("Sheet2", "A4:B5"), "Jan,7 / East,5");  // months of any year
  t.ok("pivot.group", R"({"field":"Date","by":"UNGROUP"})");
  EXPECT_EQ(t.pivot().rows[0].date_group, PivotDateGroup::None);
  EXPECT_EQ(t.out("pivot.group", R"({"field":"Region","by":"years"})"), "error: Cannot group that selection.");
  EXPECT_EQ(t.out("pivot.group", R"({"field":"Sales","by":"years"})"),
            "error: invalid parameters for `pivot.group`: `Sales` isn't in the rows or columns area");
  EXPECT_EQ(t.out("pivot.group", R"({"field":"Nope","by":"years"})"),
            "error: invalid parameters for `pivot.group`: no field `Nope` in the source data");
  t.ok("pivot.group", R"({"field":"Region","by":"none"})");  // ungrouping checks nothing
  // Collapsing: the given texts only, once each in any letter case; all items; expanding.
  EXPECT_EQ(t.out("pivot.collapse", R"({"field":"Region","items":[1,"East",null,"east"]})"),
            R"({"collapsed":["East"],"range":"A3:B12"})");
  t.ok("pivot.collapse", R"({"field":"Region","items":["EAST"],"collapse":false})");
  EXPECT_TRUE(t.pivot().rows[1].collapsed_items.empty());
  // Only the boolean false expands; the text "false" still collapses. Without "items" the command
  // covers all items of the field.
  EXPECT_EQ(t.ok("pivot.collapse", R"({"field":"Region","collapse":"false"})").get("collapsed")->dump(), R"(["East","West"])");
  // An empty list names no item, so nothing is expanded. It is not the same as leaving "items"
  // out, as the next command does.
  t.ok("pivot.collapse", R"({"field":"Region","items":[],"collapse":false})");
  EXPECT_EQ(t.pivot().rows[1].collapsed_items.size(), 2u);
  t.ok("pivot.collapse", R"({"field":"Region","collapse":false})");
  EXPECT_TRUE(t.pivot().rows[1].collapsed_items.empty());
  t.ok("pivot.collapse", R"({"field":"Date"})");
  // Dates without grouping are recorded by their serial numbers as text, with the blank item last.
  EXPECT_EQ(t.pivot().rows[0].collapsed_items, (std::vector<std::string>{"44941", "44957", "45294", "(blank)"}));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
