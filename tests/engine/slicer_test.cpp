// Slicers: placement and clamps, ids, the values a column offers, single and multi selection,
// select all, delete, and the table's AutoFilter they write through (the sheet's, for a table
// without a header row).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cmd/slicer/handlers.h"
#include "formats/package/package.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

class Slicers : public SheetBook {
 protected:
  // A table over A1:B6: Region East, West, East, North, (empty); Sales 10 to 50.
  void SetUp() override {
    SheetBook::SetUp();
    ASSERT_EQ(outcome("range.setValues", R"({"range":"A1","values":[["Region","Sales"],["East",10],["West",20],)"
                                         R"(["East",30],["North",40],[null,50]]})"),
              R"({"cells":12})");
    ASSERT_EQ(outcome("insert.table", R"({"range":"A1:B6","header":true})"), R"({"range":"A1:B6","table":"Table1"})");
  }
  const Sheet& sheet() { return wb().sheet(0); }
  const Table& table() { return sheet().tables.at(0); }
  // The table as a file without its header row would hold it, beside an AutoFilter of the sheet.
  void headerless(std::string_view filter_range, std::vector<FilterEntry> criteria = {}) {
    change([&](Workbook& book) {
      book.sheet_mut(0)->tables[0].header_row = false;
      book.sheet_mut(0)->autofilter = AutoFilter{*RangeRef::parse(filter_range), criteria};
    });
  }
  const Slicer& slicer() { return sheet().slicers.back(); }
  std::string hidden() {
    std::string out;
    for (std::uint32_t row = 1; row <= 5; ++row) out += sheet().is_row_hidden(row) ? 'h' : '.';
    return out;
  }
  std::vector<std::string> selected() { return slicer().selected.value_or(std::vector<std::string>{"(all)"}); }
  void select_cell(std::string_view a1) { ASSERT_TRUE(run("selection.set", R"({"cell":")" + std::string(a1) + R"("})")); }
};

TEST_F(Slicers, InsertPlacesThePanelBesideTheTable) {
  select_cell("B3");
  EXPECT_EQ(outcome("insert.slicer"), R"({"slicer":2})");
  const Slicer& s = slicer();
  EXPECT_EQ(s.table, "Table1");
  EXPECT_EQ(s.column, "Sales");  // the column under the active cell
  EXPECT_EQ(s.caption, "Sales");
  EXPECT_EQ(s.anchor, (Anchor{CellRef{0, 3}, 4, 4, 168, 200, AnchorMode::MoveOnly}));
  EXPECT_FALSE(s.selected);
  EXPECT_EQ(s.columns, 1u);
  EXPECT_FALSE(sheet().autofilter);
  EXPECT_EQ(doc().undo.back().label, "Slicer");

  // Outside the table: the table named, its first column.
  select_cell("H9");
  EXPECT_EQ(outcome("table.insertSlicer", R"({"table":"TABLE1","at":"K3"})"), R"({"slicer":3})");
  EXPECT_EQ(slicer().column, "Region");
  EXPECT_EQ(slicer().anchor.cell, (CellRef{2, 10}));
  EXPECT_EQ(doc().undo.back().label, "Insert Slicer");
}

TEST_F(Slicers, SizesAndButtonColumnsAreClamped) {
  struct Case {
    const char* params;
    std::uint32_t columns;
    float width, height;
  };
  const Case cases[] = {
      {R"({"table":"Table1","columns":0,"width":20,"height":50000})", 1, 60, 10'000},
      {R"({"table":"Table1","columns":25,"width":50000,"height":20})", 10, 10'000, 60},
      {R"({"table":"Table1","columns":4,"width":300.5})", 4, 300.5, 200},
      {R"({"table":"Table1","columns":-1,"width":"wide"})", 1, 168, 200},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(run("insert.slicer", c.params)) << c.params;
    EXPECT_EQ(slicer().columns, c.columns) << c.params;
    EXPECT_EQ(slicer().anchor.width, c.width) << c.params;
    EXPECT_EQ(slicer().anchor.height, c.height) << c.params;
  }
}

TEST_F(Slicers, AnchorStopsAtTheLastColumnAndIdsFollowEveryObject) {
  change([](Workbook& book) {
    Sheet* sh = book.sheet_mut(0);
    Table t = sh->tables[0];
    t.name = "Edge";
    t.id = 2;
    t.range = RangeRef(0, CellRef::max_col - 1, 3, CellRef::max_col);
    sh->tables.push_back(t);
    Chart chart;
    chart.id = 4;
    sh->charts.push_back(chart);
  });
  EXPECT_EQ(outcome("insert.slicer", R"({"table":"edge"})"), R"({"slicer":5})");
  EXPECT_EQ(slicer().anchor.cell, (CellRef{0, CellRef::max_col}));
}

TEST_F(Slicers, InsertRefusals) {
  select_cell("H9");
  EXPECT_EQ(outcome("insert.slicer"), "error: Select a cell inside a table first, or pass `table`.");
  EXPECT_EQ(outcome("insert.slicer", R"({"table":"Nope"})"), "error: Select a cell inside a table first, or pass `table`.");
  EXPECT_EQ(outcome("table.insertSlicer", R"({"table":"Table1","column":"Price"})"),
            "error: invalid parameters for `table.insertSlicer`: table has no column `Price`");
  // The shared cell reader reports for `cell`.
  EXPECT_EQ(outcome("insert.slicer", R"({"table":"Table1","at":"nowhere"})").substr(0, 35),
            "error: invalid parameters for `cell");
  EXPECT_TRUE(sheet().slicers.empty());
  EXPECT_EQ(outcome("slicer.toggle", R"({"value":"East"})"),
            "error: invalid parameters for `slicer`: no slicer on this sheet");
}

TEST_F(Slicers, ColumnValuesAreDistinctShownTextsWithoutRegardToCase) {
  ASSERT_TRUE(run("range.setValues", R"({"range":"A3","values":[["east"],["ÉTÉ"]]})"));
  ASSERT_TRUE(run("range.setValues", R"({"range":"A6","values":[["été"]]})"));
  const auto values = cmd::slicer::column_values(wb(), 0, "table1", "REGION");
  EXPECT_EQ(values, (std::vector<std::string>{"East", "ÉTÉ", "North"}));
  EXPECT_TRUE(cmd::slicer::column_values(wb(), 0, "Table1", "Price").empty());
  EXPECT_TRUE(cmd::slicer::column_values(wb(), 0, "Other", "Region").empty());
  // Sales shows numbers as text; the empty Region cell gives nothing.
  EXPECT_EQ(cmd::slicer::column_values(wb(), 0, "Table1", "Sales").size(), 5u);
}

TEST_F(Slicers, SingleModeSelectsOneValueAndTogglesBackToAll) {
  ASSERT_TRUE(run("insert.slicer", R"({"table":"Table1"})"));
  EXPECT_EQ(outcome("slicer.toggle", R"({"value":"East"})"), "null");
  EXPECT_EQ(selected(), (std::vector<std::string>{"East"}));
  // The criterion is the table's own, as the AutoFilter commands put it for a table.
  EXPECT_FALSE(sheet().autofilter);
  EXPECT_TRUE(table().filter_button);
  EXPECT_EQ(table().filter, (std::vector<FilterEntry>{{0, FilterCriterion::Values{{"East"}, false}}}));
  EXPECT_EQ(hidden(), ".h.hh");  // the empty cell never passes
  EXPECT_EQ(doc().undo.back().label, "Toggle Slicer Value");

  EXPECT_EQ(outcome("slicer.toggle", R"({"value":"West"})"), "null");
  EXPECT_EQ(selected(), (std::vector<std::string>{"West"}));
  EXPECT_EQ(hidden(), "h.hhh");

  ASSERT_TRUE(run("slicer.toggle", R"({"value":"west"})"));
  EXPECT_EQ(selected(), (std::vector<std::string>{"(all)"}));
  EXPECT_TRUE(table().filter.empty());
  EXPECT_EQ(hidden(), ".....");
}

TEST_F(Slicers, MultiModeAddsAndRemovesValues) {
  ASSERT_TRUE(run("insert.slicer", R"({"table":"Table1"})"));
  ASSERT_TRUE(run("slicer.toggle", R"({"value":"East","multi":true})"));
  EXPECT_EQ(selected(), (std::vector<std::string>{"West", "North"}));
  EXPECT_EQ(hidden(), "h.h.h");
  ASSERT_TRUE(run("slicer.toggle", R"({"value":"EAST","multi":true})"));
  EXPECT_EQ(selected(), (std::vector<std::string>{"(all)"}));

  // Down to an empty list: every data row is hidden.
  ASSERT_TRUE(run("slicer.toggle", R"({"value":"North"})"));
  ASSERT_TRUE(run("slicer.toggle", R"({"value":"North","multi":true})"));
  EXPECT_EQ(selected(), std::vector<std::string>{});
  EXPECT_EQ(hidden(), "hhhhh");
  // `multi` other than true is single mode.
  ASSERT_TRUE(run("slicer.toggle", R"({"value":"north","multi":"yes"})"));
  EXPECT_EQ(selected(), (std::vector<std::string>{"north"}));
  EXPECT_EQ(hidden(), "hhh.h");  // the written spelling still matches North
}

TEST_F(Slicers, ToggleRefusals) {
  ASSERT_TRUE(run("insert.slicer", R"({"table":"Table1"})"));
  EXPECT_EQ(outcome("slicer.toggle", R"({"value":"South"})"),
            "error: invalid parameters for `slicer.toggle`: value is not in the column");
  EXPECT_EQ(outcome("slicer.toggle", R"({"value":3})"), "error: invalid parameters for `slicer.toggle`: missing `value`");
  EXPECT_EQ(outcome("slicer.toggle", R"({"slicer":9,"value":"East"})"),
            "error: invalid parameters for `slicer`: no slicer on this sheet");
  EXPECT_FALSE(sheet().autofilter);
}

TEST_F(Slicers, AddressedByIdElseTheLatest) {
  ASSERT_TRUE(run("insert.slicer", R"({"table":"Table1","column":"Region"})"));  // 2
  ASSERT_TRUE(run("insert.slicer", R"({"table":"Table1","column":"Sales"})"));   // 3
  ASSERT_TRUE(run("slicer.toggle", R"({"value":"20"})"));
  EXPECT_EQ(sheet().slicers[1].selected, (std::vector<std::string>{"20"}));
  ASSERT_TRUE(run("slicer.toggle", R"({"slicer":2,"value":"East"})"));
  EXPECT_EQ(sheet().slicers[0].selected, (std::vector<std::string>{"East"}));
  // Both criteria stand side by side: East rows with Sales 20 are none.
  EXPECT_EQ(table().filter.size(), 2u);
  EXPECT_EQ(hidden(), "hhhhh");
  // A slicer id written with a fraction addresses the latest slicer.
  ASSERT_TRUE(run("slicer.clear", R"({"slicer":2.0})"));
  EXPECT_FALSE(sheet().slicers[1].selected);
  EXPECT_EQ(hidden(), ".h.hh");
}

TEST_F(Slicers, SelectAllShowsTheFilterAndClearsTheColumn) {
  ASSERT_TRUE(run("insert.slicer", R"({"table":"Table1"})"));
  change([](Workbook& book) { book.sheet_mut(0)->tables[0].filter_button = false; });
  EXPECT_EQ(outcome("slicer.selectAll"), "null");
  EXPECT_TRUE(table().filter_button);
  EXPECT_TRUE(table().filter.empty());
  ASSERT_TRUE(run("slicer.toggle", R"({"value":"East"})"));
  EXPECT_EQ(outcome("slicer.clear"), "null");
  EXPECT_EQ(doc().undo.back().label, "Clear Slicer Filter");
  EXPECT_EQ(hidden(), ".....");
  EXPECT_FALSE(slicer().selected);
}

TEST_F(Slicers, AFilterCommandLeavesTheSelectionUntilTheNextToggle) {
  ASSERT_TRUE(run("insert.slicer", R"({"table":"Table1"})"));
  ASSERT_TRUE(run("slicer.toggle", R"({"value":"East"})"));
  ASSERT_TRUE(run("data.filterBy", R"({"column":"A"})"));
  EXPECT_EQ(selected(), (std::vector<std::string>{"East"}));
  EXPECT_EQ(hidden(), ".....");
  ASSERT_TRUE(run("slicer.toggle", R"({"value":"West"})"));
  EXPECT_EQ(hidden(), "h.hhh");
}

// Without a header row a table has no filter of its own, and the sheet's holds the criterion. A
// filter that starts right of the slicer's column does not hold it: the slicer would otherwise
// write its selection onto that filter's first column.
TEST_F(Slicers, AFilterBesideTheColumnIsRefused) {
  ASSERT_TRUE(run("insert.slicer", R"({"table":"Table1","column":"Region"})"));
  headerless("B1:B6", {{0, FilterCriterion::Values{{"10"}, false}}});
  const AutoFilter before = *sheet().autofilter;
  const std::string refusal = "error: " + std::string(cmd::slicer::uncovered_column);
  EXPECT_EQ(outcome("slicer.toggle", R"({"value":"East"})"), refusal);
  EXPECT_EQ(outcome("slicer.selectAll"), refusal);
  EXPECT_EQ(*sheet().autofilter, before);
  EXPECT_EQ(selected(), (std::vector<std::string>{"(all)"}));
  // Deleting goes ahead, leaving the filter's criteria alone.
  EXPECT_EQ(outcome("slicer.delete"), "null");
  EXPECT_TRUE(sheet().slicers.empty());
  EXPECT_EQ(*sheet().autofilter, before);
}

TEST_F(Slicers, ACoveringFilterTakesTheCriterionAtTheColumnsOffset) {
  ASSERT_TRUE(run("insert.slicer", R"({"table":"Table1","column":"Sales"})"));
  headerless("A1:B6");
  ASSERT_TRUE(run("slicer.toggle", R"({"value":"30"})"));
  EXPECT_EQ(sheet().autofilter->criteria, (std::vector<FilterEntry>{{1, FilterCriterion::Values{{"30"}, false}}}));
  EXPECT_EQ(hidden(), "hh.hh");
}

TEST_F(Slicers, DeleteTakesTheCriterionAndKeepsTheFilter) {
  ASSERT_TRUE(run("insert.slicer", R"({"table":"Table1"})"));
  ASSERT_TRUE(run("slicer.toggle", R"({"value":"East"})"));
  EXPECT_EQ(outcome("slicer.delete"), "null");
  EXPECT_EQ(doc().undo.back().label, "Delete Slicer");
  EXPECT_TRUE(sheet().slicers.empty());
  EXPECT_TRUE(table().filter_button);
  EXPECT_TRUE(table().filter.empty());
  EXPECT_EQ(hidden(), ".....");
  EXPECT_EQ(outcome("slicer.delete"), "error: invalid parameters for `slicer`: no slicer on this sheet");
  ASSERT_TRUE(run("edit.undo"));
  ASSERT_EQ(sheet().slicers.size(), 1u);
  EXPECT_EQ(hidden(), ".h.hh");
}

// A slicer whose table went away still resets and deletes, but has no values to toggle.
TEST_F(Slicers, ASlicerWithoutItsTable) {
  ASSERT_TRUE(run("insert.slicer", R"({"table":"Table1"})"));
  ASSERT_TRUE(run("slicer.toggle", R"({"value":"East"})"));
  change([](Workbook& book) { book.sheet_mut(0)->tables.clear(); });
  EXPECT_EQ(outcome("slicer.toggle", R"({"value":"East"})"),
            "error: invalid parameters for `slicer.toggle`: value is not in the column");
  EXPECT_EQ(outcome("slicer.selectAll"), "null");
  EXPECT_FALSE(slicer().selected);
  EXPECT_FALSE(sheet().autofilter);  // its criterion went with the table
  EXPECT_EQ(hidden(), ".h.hh");      // and nothing resolves the column to show the rows again
  EXPECT_EQ(outcome("slicer.delete"), "null");
  EXPECT_TRUE(sheet().slicers.empty());
}

// The total row stays in view whatever the slicer hides, and a save writes the criterion that
// explains the hidden rows, so the reopened file can be unfiltered.
TEST_F(Slicers, TheTableFilterIsSavedAndSparesTheTotalRow) {
  ASSERT_TRUE(run("table.totalRow", R"({"table":"Table1","on":true})"));
  ASSERT_EQ(table().range.a1(), "A1:B7");
  ASSERT_TRUE(run("insert.slicer", R"({"table":"Table1"})"));
  ASSERT_TRUE(run("slicer.toggle", R"({"value":"West"})"));
  EXPECT_EQ(hidden(), "h.hhh");
  EXPECT_FALSE(sheet().is_row_hidden(6));
  auto bytes = write_xlsx(wb(), XlsxKind::Workbook);
  ASSERT_TRUE(bytes);
  auto pkg = Package::open(*bytes);
  ASSERT_TRUE(pkg);
  auto part = pkg->read("xl/tables/table1.xml");
  ASSERT_TRUE(part && *part);
  EXPECT_NE((*part)->find("<autoFilter ref=\"A1:B6\"><filterColumn colId=\"0\"><filters><filter val=\"West\"/>"),
            std::string::npos)
      << **part;
  // The slicer itself lives in the JSON workbook format only: the file has no part of it.
  auto types = pkg->read("[Content_Types].xml");
  ASSERT_TRUE(types && *types);
  EXPECT_EQ((*types)->find("slicer"), std::string::npos) << **types;
  auto back = read_xlsx(*bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->first.sheet(0).slicers.empty());
  change([&](Workbook& book) { book = std::move(back->first); });
  EXPECT_EQ(hidden(), "h.hhh");
  select_cell("A2");
  ASSERT_TRUE(run("data.filterBy", R"({"column":"A","clear":true})"));
  EXPECT_EQ(hidden(), ".....");
}

TEST_F(Slicers, FoundOnlyOnTheActiveSheet) {
  ASSERT_TRUE(run("insert.slicer", R"({"table":"Table1"})"));
  ASSERT_TRUE(run("home.insertSheet", "{}"));
  EXPECT_EQ(outcome("slicer.toggle", R"({"value":"East"})"),
            "error: invalid parameters for `slicer`: no slicer on this sheet");
  // Inserting onto another sheet by `sheet` still reads the table there.
  EXPECT_EQ(outcome("insert.slicer", R"({"sheet":"Sheet1","table":"Table1"})"), R"({"slicer":3})");
  EXPECT_EQ(wb().sheet(0).slicers.size(), 2u);
}

}  // namespace
}  // namespace quorvane::test
