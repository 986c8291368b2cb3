// The built program copying a sheet that holds hundreds of tables, PivotTables with their
// PivotCharts and names scoped to it, under the budgets: every table of the copy takes the first
// free numbered name in the order of the sheet's tables, its own formulas naming it; every
// PivotTable the first free "PivotTable{n}", its chart following; every scoped name comes again
// for the copy. The copy is saved as the model, read back here.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/text.h"
#include "model/workbook.h"
#include "model/workbook_json.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {

using testing::run_program;
using testing::slurp;
using testing::temp_path;

constexpr std::uint32_t tables = 300;  // Table1 to Table300: the copy's numbered names meet theirs
constexpr std::uint32_t pivots = 100;

// Src holds k/v over three rows; Data holds the tables, one every third row (a: a number, b: a
// calculated column doubling it), the PivotTables of Src beside them each with a chart bound to
// it, and names scoped to it.
std::string crowded_book() {
  Workbook wb = Workbook::without_sheets();
  wb.sheets.push_back(Workbook::share(Sheet("Src")));
  wb.sheets.push_back(Workbook::share(Sheet("Data")));
  Sheet& src = *wb.sheet_mut(0);
  src.set_value(0, 0, Value::text("k"));
  src.set_value(0, 1, Value::text("v"));
  for (std::uint32_t r = 1; r <= 2; ++r) {
    src.set_value(r, 0, Value::text(r == 1 ? "x" : "y"));
    src.set_value(r, 1, Value::number(r));
  }
  Sheet& data = *wb.sheet_mut(1);
  std::uint32_t id = 1;
  for (std::uint32_t i = 1; i <= tables; ++i) {
    const std::uint32_t row = 3 * (i - 1);
    const std::string name = "Table" + std::to_string(i);
    const std::string doubled = name + "[[#This Row],[a]]*2";
    Table t;
    t.id = id++;
    t.name = name;
    t.range = RangeRef(row, 0, row + 1, 1);
    t.style = "TableStyleMedium2";
    t.columns = {TableColumn{.name = "a"}, TableColumn{.name = "b", .formula = doubled}};
    data.set_value(row, 0, Value::text("a"));
    data.set_value(row, 1, Value::text("b"));
    data.set_value(row + 1, 0, Value::number(i));
    data.set_cell(row + 1, 1, Cell::with_formula(Formula(doubled)));
    data.tables.push_back(std::move(t));
  }
  for (std::uint32_t i = 1; i <= pivots; ++i) {
    PivotTable p;
    p.id = id++;
    p.name = "PivotTable" + std::to_string(i);
    p.source = "Src!$A$1:$B$3";
    p.anchor = CellRef{5 * (i - 1) + 1, 4};
    p.rows = {PivotField{.source_col = "k"}};
    p.values = {PivotValue{.source_col = "v", .name = "Sum of v"}};
    data.pivots.push_back(std::move(p));
    Chart chart;
    chart.id = id++;
    chart.anchor.cell = CellRef{5 * (i - 1), 8};
    chart.pivot = "Data!PivotTable" + std::to_string(i);
    chart.series.push_back(Series{.values = "Data!$F$3:$F$4"});
    data.charts.push_back(std::move(chart));
  }
  for (std::uint32_t i = 1; i <= pivots; ++i)
    wb.names.push_back(DefinedName{"n" + std::to_string(i), 1, "Data!$A$" + std::to_string(3 * i - 1)});
  const std::string path = temp_path("crowded.json");
  std::ofstream(path, std::ios::binary) << write_workbook_json(wb);
  return path;
}

TEST(ProgramSheetCopy, HundredsOfTablesAndPivotTablesTakeNamesOfTheirOwnUnderTheBudgets) {
  const std::string book = crowded_book();
  const std::string out = temp_path("crowded_copy.json");
  auto o = run_program({"run", "--in", book, "--cmd", R"(sheet.move={"sheet":"Data","to":2,"copy":true})", "--out", out,
                        "--quiet", "--max-seconds", "60", "--max-memory", "1G"});
  ASSERT_EQ(o.status, 0) << o.err;
  auto read = read_workbook_json(slurp(out));
  ASSERT_TRUE(read) << read.error();
  const Workbook& wb = *read;
  ASSERT_EQ(wb.sheets.size(), 3u);
  const Sheet& copy = wb.sheet(2);
  EXPECT_EQ(copy.name, "Data (2)");

  // Each table in turn takes the first numbered name (Table1 2, 3, …) that no table or name bears.
  std::set<std::string> taken;
  for (const Table& t : wb.sheet(1).tables) taken.insert(ascii_lower(t.name));
  ASSERT_EQ(copy.tables.size(), tables);
  for (std::uint32_t i = 1; i <= tables; ++i) {
    const Table& t = copy.tables[i - 1];
    std::string want;
    for (int k = 2;; ++k)
      if (want = "Table" + std::to_string(i) + std::to_string(k); !taken.contains(ascii_lower(want))) break;
    taken.insert(ascii_lower(want));
    ASSERT_EQ(t.name, want);
    EXPECT_EQ(t.columns[1].formula.value_or(""), want + "[@a]*2");
    const Cell* b = copy.cell(t.range.start.row + 1, 1);
    ASSERT_TRUE(b && b->formula);
    EXPECT_EQ(b->formula->text(), want + "[@a]*2");
    EXPECT_EQ(copy.value(t.range.start.row + 1, 1).display(), std::to_string(2 * i));
  }
  EXPECT_EQ(wb.sheet(1).tables.front().name, "Table1");

  // PivotTable1 to PivotTable100 stay; the copy's take PivotTable101 to PivotTable200, in order,
  // and each chart of the copy shows its own.
  ASSERT_EQ(copy.pivots.size(), pivots);
  ASSERT_EQ(copy.charts.size(), pivots);
  std::set<std::uint32_t> ids;
  for (const Sheet* sh : {&wb.sheet(1), &copy}) {
    for (const PivotTable& p : sh->pivots) ids.insert(p.id);
    for (const Chart& c : sh->charts) ids.insert(c.id);
    for (const Table& t : sh->tables) ids.insert(t.id);
  }
  EXPECT_EQ(ids.size(), 2 * (tables + 2 * pivots));
  for (std::uint32_t i = 1; i <= pivots; ++i) {
    EXPECT_EQ(wb.sheet(1).pivots[i - 1].name, "PivotTable" + std::to_string(i));
    EXPECT_EQ(copy.pivots[i - 1].name, "PivotTable" + std::to_string(pivots + i));
    EXPECT_EQ(copy.charts[i - 1].pivot.value_or(""), "'Data (2)'!PivotTable" + std::to_string(pivots + i));
    EXPECT_EQ(wb.sheet(1).charts[i - 1].pivot.value_or(""), "Data!PivotTable" + std::to_string(i));
  }

  // The names scoped to the sheet come again for the copy, naming it.
  std::uint32_t scoped = 0;
  for (const DefinedName& n : wb.names) {
    if (n.scope != 2u) continue;
    ++scoped;
    EXPECT_TRUE(std::string_view(n.formula).starts_with("'Data (2)'!$A$")) << n.name;
  }
  EXPECT_EQ(scoped, pivots);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
