// Adding and deleting worksheets: positions, names, scoped names, references and the active sheet.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

using Names = std::vector<std::string>;

// Runs the insert and delete commands on small workbooks and checks what follows from the shifted
// sheet indexes: scoped names, references, saved selections and the active sheet. The tests shape
// a book with the fixture's helpers, run commands through the bus and read the document back.
// Building or changing a book this way closes the document and opens a new one with an empty
// history, so anything set directly on the document, such as a selection, has to come after it.
class SheetInsert : public SheetBook {};
class SheetDelete : public SheetBook {};

TEST_F(SheetInsert, GoesAfterTheActiveSheetAndBecomesActiveAtA1) {
  sheets({"Sheet1", "Sheet2"});
  // A selection away from A1 is needed here, or the later check for A1 would pass without any
  // reset.
  doc().selection = Selection::at(4, 4);
  EXPECT_EQ(outcome("home.insertSheet"), R"({"index":1,"name":"Sheet3"})");
  EXPECT_EQ(names(), (Names{"Sheet1", "Sheet3", "Sheet2"}));
  EXPECT_EQ(wb().active_sheet, 1u);
  EXPECT_EQ(doc().selection.active, CellRef{});
  EXPECT_EQ(doc().undo.back().label, "Insert Sheet");
  ASSERT_TRUE(run("edit.undo"));
  EXPECT_EQ(names(), (Names{"Sheet1", "Sheet2"}));
}

TEST_F(SheetInsert, BeforeIsAWholeNonNegativeNumber) {
  struct Case {
    const char* params;
    const char* result;
  };
  // A position past the end is held to the end, so 99 gives index 3 in a book of three sheets. A
  // negative, fractional or text value counts as absent, and the sheet goes after the active one
  // at index 0, which gives index 1.
  const Case cases[] = {
      {R"({"before":0})", R"({"index":0,"name":"Sheet4"})"},
      {R"({"before":99})", R"({"index":3,"name":"Sheet4"})"},
      {R"({"before":-1})", R"({"index":1,"name":"Sheet4"})"},
      {R"({"before":1.5})", R"({"index":1,"name":"Sheet4"})"},
      {R"({"before":"2"})", R"({"index":1,"name":"Sheet4"})"},
  };
  for (const Case& c : cases) {
    sheets({"Sheet1", "Sheet2", "Sheet3"});
    EXPECT_EQ(outcome("home.insertSheet", c.params), c.result) << c.params;
  }
}

TEST_F(SheetInsert, NamesAreCheckedButNotTrimmed) {
  // The fixture's own workbook already has Sheet1, and names are compared without regard to case.
  EXPECT_EQ(outcome("home.insertSheet", R"({"name":"sheet1"})"),
            "error: That name is already taken. Try a different one.");
  EXPECT_EQ(outcome("home.insertSheet", R"({"name":"history"})"), "error: \"History\" is a reserved name.");
  EXPECT_EQ(outcome("home.insertSheet", R"({"name":"a:b"})"),
            "error: A sheet name can't contain any of these characters: : \\ / ? * [ ]");
  EXPECT_EQ(outcome("home.insertSheet", R"({"name":" Data"})"), R"({"index":1,"name":" Data"})");
  EXPECT_EQ(names(), (Names{"Sheet1", " Data"}));
  // Only the accepted insert leaves an undo entry; the three refused ones add nothing.
  EXPECT_EQ(doc().undo.size(), 1u);
}

TEST_F(SheetInsert, ScopedNamesFollowTheirSheet) {
  for (int before : {0, 1, 2}) {
    sheets({"A", "B", "C"});
    change([](Workbook& b) { b.names.push_back(DefinedName{"local", 1, "B!$A$1"}); });
    ASSERT_TRUE(run("home.insertSheet", "{\"before\":" + std::to_string(before) + "}"));
    // B starts at index 1. A sheet put at 0 or 1 pushes it to 2, while one put at 2 lands behind
    // it and leaves the scope at 1.
    EXPECT_EQ(wb().names[0].scope, before <= 1 ? 2u : 1u) << before;
  }
}

TEST_F(SheetInsert, KeepsTheSavedSelectionsInStep) {
  sheets({"A", "B"});
  doc().sheet_selections = {Selection::at(1, 1), Selection::at(2, 2)};
  ASSERT_TRUE(run("home.insertSheet", R"({"before":1})"));
  ASSERT_EQ(doc().sheet_selections.size(), 3u);
  // The saved selections run parallel to the sheets, so the new sheet gets an entry of its own at
  // 1 and B's moves from 1 to 2.
  EXPECT_EQ(doc().sheet_selections[1].active, CellRef{});
  EXPECT_EQ(doc().sheet_selections[2].active, (CellRef{2, 2}));
}

TEST_F(SheetDelete, ReferencesToTheSheetBecomeRefErrors) {
  sheets({"A", "B", "C"});
  put(1, "A1", "5");
  put(0, "A1", "=B!A1+1");
  // B lies inside this span, so the span outlives it unchanged. The next formula's span ends on B
  // and shrinks to A alone, which is then written as a plain sheet reference.
  put(0, "A2", "=SUM(A:C!A1)");
  put(0, "A3", "=SUM(A:B!A1)");
  put(2, "A1", "=SUM(A:C!B1)");
  // The change works on a copy of the current workbook, so the cells put above are kept while
  // their history entries are dropped.
  change([](Workbook& b) {
    b.names.push_back(DefinedName{"whole", std::nullopt, "B!$A$1"});
    b.names.push_back(DefinedName{"onB", 1, "B!$A$2"});
    b.names.push_back(DefinedName{"onC", 2, "C!$A$2"});
  });
  ASSERT_TRUE(run("home.deleteSheet", R"({"sheet":"B"})"));
  EXPECT_EQ(names(), (Names{"A", "C"}));
  EXPECT_EQ(cell(0, "A1"), "=#REF!+1");
  EXPECT_EQ(cell(0, "A2"), "=SUM(A:C!A1)");
  EXPECT_EQ(cell(0, "A3"), "=SUM(A!A1)");
  // The name scoped to B goes with its sheet. The workbook-wide one stays with a broken formula,
  // and the one on C has its scope lowered from 2 to 1.
  ASSERT_EQ(wb().names.size(), 2u);
  EXPECT_EQ(wb().names[0].formula, "#REF!");
  EXPECT_EQ(wb().names[1].name, "onC");
  EXPECT_EQ(wb().names[1].scope, 1u);
}

TEST_F(SheetDelete, ASpanEndingOnTheSheetNarrows) {
  sheets({"A", "B", "C"});
  put(0, "A1", "=SUM(A:C!A1)");
  ASSERT_TRUE(run("home.deleteSheet", R"({"sheet":"C"})"));
  EXPECT_EQ(cell(0, "A1"), "=SUM(A:B!A1)");
}

TEST_F(SheetDelete, ChartSeriesAndSparklinesFollow) {
  sheets({"A", "B"});
  change([](Workbook& b) {
    Sheet& a = *b.sheet_mut(0);
    Chart chart;
    chart.series.push_back(Series{.name = "B!$A$1", .categories = "A!$A$2:$A$3", .values = "B!$B$2:$B$3"});
    a.charts.push_back(chart);
    a.sparklines.push_back(Sparkline{.cell = CellRef{}, .source = "B!B2:F2"});
  });
  ASSERT_TRUE(run("home.deleteSheet", R"({"sheet":"B"})"));
  const Series& series = wb().sheet(0).charts[0].series[0];
  EXPECT_EQ(series.values, "#REF!");
  EXPECT_EQ(series.name, "#REF!");
  // The categories refer to A, so they must come through untouched although they share a series
  // with two broken references.
  EXPECT_EQ(series.categories, "A!$A$2:$A$3");
  EXPECT_EQ(wb().sheet(0).sparklines[0].source, "#REF!");
}

TEST_F(SheetDelete, TheActiveSheetMovesToTheNeighbour) {
  struct Case {
    std::size_t active, deleted, now;
  };
  // Deleting the active last sheet activates the one before; a middle one, the one that took
  // its index; a sheet before the active one keeps the same sheet active.
  for (const Case c : {Case{2, 2, 1}, Case{1, 1, 1}, Case{2, 0, 1}, Case{0, 2, 0}}) {
    sheets({"A", "B", "C"});
    change([&](Workbook& b) { b.active_sheet = c.active; });
    ASSERT_TRUE(run("home.deleteSheet", "{\"sheet\":" + std::to_string(c.deleted) + "}"));
    EXPECT_EQ(wb().active_sheet, c.now) << c.active << " " << c.deleted;
  }
}

TEST_F(SheetDelete, OneVisibleSheetMustStay) {
  EXPECT_EQ(outcome("home.deleteSheet"), "error: A workbook must contain at least one visible worksheet.");
  sheets({"A", "B"});
  change([](Workbook& b) { b.sheet_mut(1)->visibility = Visibility::Hidden; });
  // What counts is how many sheets are visible, not which one is deleted: with A alone visible
  // even the hidden B can't go, while below, with A and C visible, it can.
  EXPECT_EQ(outcome("home.deleteSheet", R"({"sheet":"B"})"),
            "error: A workbook must contain at least one visible worksheet.");
  sheets({"A", "B", "C"});
  change([](Workbook& b) { b.sheet_mut(1)->visibility = Visibility::Hidden; });
  ASSERT_TRUE(run("home.deleteSheet", R"({"sheet":"B"})"));
  EXPECT_EQ(names(), (Names{"A", "C"}));
}

TEST_F(SheetDelete, RemovesTheSavedSelectionAndFormulasRecalculate) {
  sheets({"A", "B", "C"});
  put(2, "A1", "4");
  put(0, "A1", "=C!A1*2");
  doc().sheet_selections = {Selection::at(1, 1), Selection::at(2, 2), Selection::at(3, 3)};
  ASSERT_TRUE(run("home.deleteSheet", R"({"sheet":1})"));
  ASSERT_EQ(doc().sheet_selections.size(), 2u);
  // C moves from index 2 to 1 and takes its saved selection along.
  EXPECT_EQ(doc().sheet_selections[1].active, (CellRef{3, 3}));
  // The formula still finds C at its new index: 4 * 2 = 8.
  EXPECT_EQ(value(0, "A1"), "8");
  EXPECT_EQ(doc().undo.back().label, "Delete Sheet");
}

TEST_F(SheetDelete, AProtectedStructureRefusesBothCommands) {
  sheets({"A", "B"});
  change([](Workbook& b) { b.protected_structure = true; });
  // The name is a reserved one, so getting the protection message shows that protection is looked
  // at before the name.
  EXPECT_EQ(outcome("home.insertSheet", R"({"name":"history"})"),
            "error: The workbook is protected and cannot be changed.");
  EXPECT_EQ(outcome("home.deleteSheet"), "error: The workbook is protected and cannot be changed.");
  EXPECT_EQ(names(), (Names{"A", "B"}));
  EXPECT_TRUE(doc().undo.empty());
}

}  // namespace
}  // namespace quorvane::test
