// A save of many small parts looks at the budgets of its work per part: a sheet of thousands of
// tables and no cells, whose rows and strings never come near a look, stops at a cancel or a
// spent clock while its table parts are made, with the budget's message and no package.
#include <gtest/gtest.h>

#include <string>

#include "core/work_budget.h"
#include "formats/xlsx/xlsx_write.h"
#include "model/workbook.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// One sheet holding `count` one-column tables side by side, each a single data row without a
// header, and not one cell: the table parts are all the save writes in number.
Workbook many_tables(std::uint32_t count) {
  Workbook wb;
  std::vector<Table>& tables = wb.sheet_mut(0)->tables;
  for (std::uint32_t i = 0; i < count; ++i) {
    Table t;
    t.name = "T" + std::to_string(i + 1) + "x";
    t.id = i + 1;
    t.header_row = false;
    t.filter_button = false;
    t.range = RangeRef{CellRef{0, i}, CellRef{0, i}};
    TableColumn c;
    c.name = "Column1";
    t.columns.push_back(c);
    tables.push_back(std::move(t));
  }
  return wb;
}

TEST(SaveBudget, ASaveOfManyTablesStopsAtItsBudgetWhileItsPartsAreMade) {
  const Workbook wb = many_tables(4'000);
  {
    // Unstopped, every table goes out.
    WorkBudget budget(0);
    WorkScope scope(budget);
    const auto saved = write_xlsx_as(wb, XlsxKind::Workbook);
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_NE(saved->find("xl/tables/table4000.xml"), std::string::npos);
  }
  struct Stop {
    const char* what;
    double seconds;
    bool cancel;
    const char* reason;
  };
  const Stop stops[] = {
      {"cancelled", 0, true, "s: the request was cancelled"},
      {"time", 1e-9, false, "s: it reached its time limit of 0.0 s (--max-seconds)"},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.what);
    WorkBudget budget(stop.seconds);
    if (stop.cancel) budget.cancel();
    WorkScope scope(budget);
    const auto saved = write_xlsx_as(wb, XlsxKind::Workbook);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().text().starts_with("saving stopped after ")) << saved.error().text();
    EXPECT_TRUE(saved.error().text().ends_with(stop.reason)) << saved.error().text();
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
