// Every phase of an edit looks at the work's budgets as it goes: formulas of cells, names, rules,
// validations, charts, sparklines and kept markup rewritten, features carried, rows sorted. A stop
// met there (the time limit, a cancel, the memory budget) fails the command with the budget's
// message naming the edit, and the edit is dropped whole: the document and its history stay as
// they were. With no stop the same edit does its work.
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

// A formula of `n` references down column A, from row `from` ("A1+A2+…").
std::string long_sum(int n, int from = 1) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "+A" : "A") + std::to_string(from + i);
  return s;
}

constexpr int many = 5'000;  // items of the phase under test: far more steps than one look takes

class EditPhasesBudget : public engine_testing::SessionFixture {
 protected:
  // The command's answer, or "error: " and its message, under `budget`.
  std::string run_under(WorkBudget& budget, std::string_view id, const Json& params) {
    WorkScope scope(budget);
    auto r = s.execute_headless(id, params);
    return r ? r->dump() : "error: " + r.error().text();
  }
};

TEST_F(EditPhasesBudget, EachPhaseStopsAtTheBudgetAndTheEditIsDropped) {
  const std::string refs = long_sum(100);
  const Json insert_row = json(R"({"rows":"1:1"})");
  const struct Case {
    const char* what;
    std::function<void(Workbook&, Sheet&)> build;
    const char* id;
    Json params;
    // What the edit made of the phase's first item when it ran to its end.
    std::function<std::string(const Workbook&)> first;
    const char* after;  // that text after the row insertion
  } cases[] = {
      {"cell formulas",
       [&](Workbook&, Sheet& sh) {
         for (int r = 0; r < many; ++r) sh.set_cell(200 + r, 1, Cell::with_formula(Formula(long_sum(50, r + 1))));
       },
       "home.insertRows", insert_row, [](const Workbook& wb) { return wb.sheet(0).cell(201, 1)->formula->text().substr(0, 7); },
       "A2+A3+A"},
      {"defined names",
       [&](Workbook& wb, Sheet&) {
         std::string qualified;
         for (int i = 1; i <= 100; ++i) qualified += (i > 1 ? "+Sheet1!A" : "Sheet1!A") + std::to_string(i);
         for (int i = 0; i < many; ++i) wb.names.push_back(DefinedName{"n" + std::to_string(i), std::nullopt, qualified});
       },
       "home.insertRows", insert_row,
       [](const Workbook& wb) { return std::string(std::string_view(wb.names.front().formula).substr(0, 13)); },
       "Sheet1!A2+She"},
      {"conditional-format rules",
       [&](Workbook&, Sheet& sh) {
         for (int i = 0; i < many; ++i)
           sh.cond_formats.push_back(CondFormat{{RangeRef::cell(CellRef{200u + i, 1})}, CfRule::Expression{refs + ">0", Style{}}});
       },
       "home.insertRows", insert_row,
       [](const Workbook& wb) {
         return std::get<CfRule::Expression>(wb.sheet(0).cond_formats.front().rule.variant()).formula.substr(0, 5);
       },
       "A2+A3"},
      {"validations",
       [&](Workbook&, Sheet& sh) {
         for (int i = 0; i < many; ++i) {
           Validation v;
           v.ranges = {RangeRef::cell(CellRef{200u + i, 1})};
           v.kind = ValidationKind::Custom;
           v.f1 = refs + ">0";
           sh.validations.push_back(std::move(v));
         }
       },
       "home.insertRows", insert_row, [](const Workbook& wb) { return wb.sheet(0).validations.front().f1.substr(0, 5); },
       "A2+A3"},
      {"chart series",
       [&](Workbook&, Sheet& sh) {
         Chart chart;
         for (int i = 0; i < many; ++i) chart.series.push_back(Series{.values = "Sheet1!$A$1:$A$" + std::to_string(i + 2)});
         sh.charts.push_back(std::move(chart));
       },
       "home.insertRows", insert_row, [](const Workbook& wb) { return wb.sheet(0).charts.front().series.front().values; },
       "Sheet1!$A$2:$A$3"},
      {"sparklines",
       [&](Workbook&, Sheet& sh) {
         for (int i = 0; i < many; ++i)
           sh.sparklines.push_back(Sparkline{CellRef{200u + i, 3}, "Sheet1!A1:A" + std::to_string(i + 2)});
       },
       "home.insertRows", insert_row, [](const Workbook& wb) { return wb.sheet(0).sparklines.front().source; },
       "Sheet1!A2:A3"},
      {"kept markup",
       [&](Workbook&, Sheet& sh) {
         // Each piece declares its namespaces, as a read keeps them: the rewrite finds formulas by namespace.
         auto kept = std::make_shared<KeptContent>();
         for (int i = 0; i < many; ++i)
           kept->cells.extension_rules.push_back(quorvane::kept::with_slots_of(
               "<x14:conditionalFormatting xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
               "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:cfRule type=\"expression\" priority=\"" +
               std::to_string(i + 1) +
               "\"><xm:f>" + refs + "&gt;0</xm:f></x14:cfRule><xm:sqref>B" + std::to_string(201 + i) +
               "</xm:sqref></x14:conditionalFormatting>",
               "KeptCells::extension_rules"));
         sh.kept = std::move(kept);
       },
       "home.insertRows", insert_row,
       [](const Workbook& wb) {
         const std::string x(wb.sheet(0).kept->cells.extension_rules.front().markup());
         return x.substr(x.find("<xm:f>") + 6, 5);
       },
       "A2+A3"},
      {"merged ranges carried",
       [&](Workbook&, Sheet& sh) {
         for (std::uint32_t i = 0; i < 20 * many; ++i) sh.merges.push_back(RangeRef(200 + i, 1, 200 + i, 2));
       },
       "home.insertRows", insert_row, [](const Workbook& wb) { return wb.sheet(0).merges.front().a1(); }, "B202:C202"},
      {"sorted rows",
       [&](Workbook&, Sheet& sh) {
         for (int r = 0; r < many; ++r) {
           sh.set_cell(r, 0, Cell(Value::number(r)));
           sh.set_cell(r, 1, Cell::with_formula(Formula(long_sum(50, r + 1))));
         }
       },
       "data.sort", json(R"({"range":"A1:B5000","header":false,"keys":[{"column":"A","order":"desc"}]})"),
       [](const Workbook& wb) { return wb.sheet(0).value(0, 0).display(); }, "4999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.new_workbook();
    change_snapshot(c.build);
    budget_stops::expect_every_stop_keeps_the_document(
        [&](WorkBudget& budget) { return run_under(budget, c.id, c.params); }, [&] { return doc().wb; },
        [&] { return doc().undo.size(); });
    // Under no stop the edit runs to its end.
    WorkBudget none(0);
    EXPECT_FALSE(run_under(none, c.id, c.params).starts_with("error")) << c.id;
    EXPECT_EQ(c.first(wb()), c.after);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
