// A sheet copy looks at the work's budgets in each of its phases: the copy's tables and the names
// they take, its PivotTables and theirs, the formulas naming a copied table (cells, rules,
// validations, charts, sparklines, slicers, kept markup), the names scoped to the sheet and the
// markup kept from the file. A stop met there (the time limit, a cancel, the memory budget) fails
// the copy with the budget's message naming the edit, and the copy is dropped whole: the document
// and its history stay as they were. With no stop the same copy is made.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/work_budget.h"
#include "formats/xlsx/kept/kept_slots.h"
#include "model/kept_content/content.h"
#include "budget_stops.h"
#include "session_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using engine_testing::json;

constexpr std::uint32_t many = 5'000;  // items of the phase under test: more steps than one look takes

// Table{n} over A{r}:A{r+1} with its header cell, one table every other row from `first`.
void add_tables(Sheet& sh, std::uint32_t count, std::uint32_t first = 0) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t row = first + 2 * i;
    Table t;
    t.id = i + 1;
    t.name = "Table" + std::to_string(i + 1);
    t.range = RangeRef(row, 0, row + 1, 0);
    t.columns = {TableColumn{.name = "a"}};
    sh.tables.push_back(std::move(t));
    sh.set_cell(row, 0, Cell(Value::text("a")));
    sh.set_cell(row + 1, 0, Cell(Value::number(i)));
  }
}

class SheetCopyBudget : public engine_testing::SessionFixture {
 protected:
  std::string run_under(WorkBudget& budget) {
    WorkScope scope(budget);
    auto r = s.execute_headless("sheet.move", json(R"({"sheet":0,"to":1,"copy":true})"));
    return r ? r->dump() : "error: " + r.error().text();
  }
};

TEST_F(SheetCopyBudget, EachPhaseStopsAtTheBudgetAndTheCopyIsDropped) {
  const struct Case {
    const char* what;
    std::function<void(Workbook&, Sheet&)> build;
    // What the copy (the sheet at 1) made of the phase's first item.
    std::function<std::string(const Workbook&)> first;
    const char* after;
  } cases[] = {
      {"tables and their names",
       [](Workbook&, Sheet& sh) { add_tables(sh, many); },
       // Table12 to Table1999 are taken.
       [](const Workbook& wb) { return wb.sheet(1).tables.front().name; }, "Table11000"},
      {"PivotTables and their names",
       [](Workbook&, Sheet& sh) {
         for (std::uint32_t i = 0; i < many; ++i) {
           PivotTable p;
           p.id = i + 1;
           p.name = "PivotTable" + std::to_string(i + 1);
           p.source = "Sheet1!$A$1:$B$3";
           p.anchor = CellRef{10 + 4 * i, 5};
           sh.pivots.push_back(std::move(p));
         }
       },
       [](const Workbook& wb) { return wb.sheet(1).pivots.front().name; }, "PivotTable5001"},
      {"cell formulas naming a table",
       [](Workbook&, Sheet& sh) {
         add_tables(sh, 1);
         for (std::uint32_t r = 0; r < many; ++r) sh.set_cell(10 + r, 2, Cell::with_formula(Formula("SUM(Table1[a])")));
       },
       [](const Workbook& wb) { return wb.sheet(1).cell(10, 2)->formula->text(); }, "SUM(Table12[a])"},
      {"rules naming a table",
       [](Workbook&, Sheet& sh) {
         add_tables(sh, 1);
         for (std::uint32_t i = 0; i < many; ++i)
           sh.cond_formats.push_back(
               CondFormat{{RangeRef::cell(CellRef{10 + i, 2})}, CfRule::Expression{"C11>SUM(Table1[a])", Style{}}});
       },
       [](const Workbook& wb) {
         return std::get<CfRule::Expression>(wb.sheet(1).cond_formats.front().rule.variant()).formula;
       },
       "C11>SUM(Table12[a])"},
      {"validations naming a table",
       [](Workbook&, Sheet& sh) {
         add_tables(sh, 1);
         for (std::uint32_t i = 0; i < many; ++i) {
           Validation v;
           v.ranges = {RangeRef::cell(CellRef{10 + i, 2})};
           v.kind = ValidationKind::Custom;
           v.f1 = "C11>SUM(Table1[a])";
           sh.validations.push_back(std::move(v));
         }
       },
       [](const Workbook& wb) { return wb.sheet(1).validations.front().f1; }, "C11>SUM(Table12[a])"},
      {"chart series naming a table",
       [](Workbook&, Sheet& sh) {
         add_tables(sh, 1);
         for (std::uint32_t i = 0; i < many; ++i) {
           Chart chart;
           chart.id = 10 + i;
           chart.series.push_back(Series{.values = "Table1[a]"});
           sh.charts.push_back(std::move(chart));
         }
       },
       [](const Workbook& wb) { return wb.sheet(1).charts.front().series.front().values; }, "Table12[a]"},
      {"sparklines naming a table",
       [](Workbook&, Sheet& sh) {
         add_tables(sh, 1);
         for (std::uint32_t i = 0; i < many; ++i) sh.sparklines.push_back(Sparkline{CellRef{10 + i, 3}, "Table1[a]"});
       },
       [](const Workbook& wb) { return wb.sheet(1).sparklines.front().source; }, "Table12[a]"},
      {"names scoped to the sheet",
       [](Workbook& wb, Sheet&) {
         for (std::uint32_t i = 0; i < many; ++i)
           wb.names.push_back(DefinedName{"n" + std::to_string(i), 0, "Sheet1!$A$" + std::to_string(i + 1)});
       },
       [](const Workbook& wb) {
         for (const DefinedName& n : wb.names)
           if (n.scope == 1u && n.name == "n0") return std::string(std::string_view(n.formula));
         return std::string("none");
       },
       "'Sheet1 (2)'!$A$1"},
      {"markup kept from the file",
       [](Workbook&, Sheet& sh) {
         auto kept = std::make_shared<KeptContent>();
         for (std::uint32_t i = 0; i < many; ++i)
           kept->cells.ignored_errors.push_back(quorvane::kept::with_slots_of(
               "<ignoredError xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" sqref=\"B" +
                   std::to_string(i + 1) + "\" numberStoredAsText=\"1\"/>",
               "KeptCells::ignored_errors"));
         sh.kept = std::move(kept);
       },
       [](const Workbook& wb) {
         const auto& kept = wb.sheet(1).kept;
         return kept ? std::to_string(kept->cells.ignored_errors.size()) : std::string("none");
       },
       "5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.new_workbook();
    change_snapshot(c.build);
    budget_stops::expect_every_stop_keeps_the_document(
        [&](WorkBudget& budget) { return run_under(budget); }, [&] { return doc().wb; },
        [&] { return doc().undo.size(); });
    // Under no stop the copy is made.
    WorkBudget none(0);
    EXPECT_EQ(run_under(none), "null");
    ASSERT_EQ(wb().sheets.size(), 2u);
    EXPECT_EQ(wb().sheet(1).name, "Sheet1 (2)");
    EXPECT_EQ(c.first(wb()), c.after);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
