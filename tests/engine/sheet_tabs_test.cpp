// Sheet tabs: rename, move or copy, tab colour, hide, unhide and activation.
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

using Names = std::vector<std::string>;

// Runs the tab commands and checks both the sheet itself and everything that refers to it by name
// or by index. A rename must reach formulas, names, charts, sparklines, rules and validations; a
// move or copy must renumber scopes and give copied objects identities of their own; hiding and
// activation must leave a visible sheet active. The tests shape the workbook outside the bus,
// which also empties the history, so a later look at the undo list sees only what the commands
// did. Activation differs from the edits in that it neither dirties the document nor adds an undo
// entry.
class SheetRename : public SheetBook {};
class SheetMove : public SheetBook {};
class SheetTab : public SheetBook {};
class SheetActivate : public SheetBook {};

TEST_F(SheetRename, TrimsAndCarriesEveryReference) {
  sheets({"Sheet1", "Sheet2"});
  put(0, "A1", "3");
  put(1, "A1", "=Sheet1!A1+1");
  change([](Workbook& b) {
    b.names.push_back(DefinedName{"whole", std::nullopt, "Sheet1!$A$1"});
    Sheet& two = *b.sheet_mut(1);
    Chart chart;
    chart.series.push_back(Series{.name = "Sheet1!$A$1", .values = "Sheet1!$B$2:$B$3", .bubble_sizes = "Sheet1!C2:C3"});
    // The chart's pivot source carries a sheet name as well, so a rename that only followed the
    // series would leave it pointing at the old name.
    chart.pivot = "Sheet1!PivotTable1";
    two.charts.push_back(chart);
    two.sparklines.push_back(Sparkline{.cell = CellRef{}, .source = "Sheet1!B2:F2"});
    two.cond_formats.push_back(CondFormat{.ranges = {RangeRef::cell(CellRef{})},
                                          .rule = CfRule::Expression{.formula = "Sheet1!$A$1>2"}});
    Validation v;
    v.ranges = {RangeRef::cell(CellRef{})};
    v.kind = ValidationKind::List;
    // This formula is stored with its leading equals sign, unlike the rule and the name above, and
    // the rename must keep it.
    v.f1 = "=Sheet1!$A$1:$A$3";
    two.validations.push_back(v);
  });
  // The outer spaces are trimmed but the inner one stays, which is why the references below come
  // out in quotes.
  EXPECT_EQ(outcome("sheet.rename", R"({"sheet":0,"name":"  My Data  "})"), "null");
  EXPECT_EQ(names(), (Names{"My Data", "Sheet2"}));
  EXPECT_EQ(cell(1, "A1"), "='My Data'!A1+1");
  // The renamed reference still resolves: 3 + 1 = 4.
  EXPECT_EQ(value(1, "A1"), "4");
  EXPECT_EQ(wb().names[0].formula, "'My Data'!$A$1");
  const Sheet& two = wb().sheet(1);
  EXPECT_EQ(two.charts[0].series[0].values, "'My Data'!$B$2:$B$3");
  EXPECT_EQ(two.charts[0].series[0].name, "'My Data'!$A$1");
  EXPECT_EQ(two.charts[0].series[0].bubble_sizes, "'My Data'!C2:C3");
  EXPECT_EQ(two.charts[0].pivot, "'My Data'!PivotTable1");
  EXPECT_EQ(two.sparklines[0].source, "'My Data'!B2:F2");
  EXPECT_EQ(std::get<CfRule::Expression>(two.cond_formats[0].rule.variant()).formula, "'My Data'!$A$1>2");
  EXPECT_EQ(two.validations[0].f1, "='My Data'!$A$1:$A$3");
  EXPECT_EQ(doc().undo.back().label, "Rename Sheet");
}

// The copies of a filled formula take one renamed tree at their own offsets; a copy whose other
// reference would leave the grid at that offset is not among them, and a shape that does not
// name the sheet keeps its formulas.
TEST_F(SheetRename, CopiesOfAFormulaShareTheRenamedTree) {
  sheets({"Sheet1", "Sheet2"});
  for (const char* at : {"A1", "A2", "A3", "A4"}) put(0, at, "5");
  // Relative references shift with each row of the fill, so B1 reads Sheet1!A1 and C1 while B4
  // reads Sheet1!A4 and C4.
  ASSERT_EQ(outcome("range.fill", R"({"sheet":1,"range":"B1:B4","input":"=Sheet1!A1*2+C1"})"), "null");
  ASSERT_EQ(outcome("range.fill", R"({"sheet":1,"range":"D1:D4","input":"=C1+1"})"), "null");
  // Row 2, column 3 is D3, whose formula doesn't name Sheet1. It is held across the rename so that
  // the cell's formula can be compared with it afterwards.
  const auto kept = wb().sheet(1).cell(2, 3)->formula;
  EXPECT_EQ(outcome("sheet.rename", R"({"sheet":0,"name":"Data"})"), "null");
  const struct {
    const char* at;
    const char* formula;
    const char* shown;
  } want[] = {{"B1", "=Data!A1*2+C1", "10"}, {"B4", "=Data!A4*2+C4", "10"}, {"D4", "=C4+1", "1"}};
  for (const auto& w : want) {
    EXPECT_EQ(cell(1, w.at), w.formula) << w.at;
    EXPECT_EQ(value(1, w.at), w.shown) << w.at;
  }
  const Sheet& two = wb().sheet(1);
  EXPECT_EQ(two.cell(0, 1)->formula->shape_tree, two.cell(3, 1)->formula->shape_tree);
  // Sharing one tree must not lose a copy's own offset: read from B4, the tree has to equal the
  // one parsed from that cell's full text.
  EXPECT_EQ(*two.cell(3, 1)->formula->tree(), *Formula("Data!A4*2+C4").tree());
  EXPECT_EQ(two.cell(2, 3)->formula, kept);
  // Deleting the sheet turns each copy's reference to it into #REF!.
  EXPECT_EQ(outcome("home.deleteSheet", R"({"sheet":0})"), "null");
  // With the first sheet gone, the former Sheet2 is at index 0.
  EXPECT_EQ(cell(0, "B3"), "=#REF!*2+C3");
}

TEST_F(SheetRename, NamesAreCheckedExceptingItself) {
  sheets({"Sheet1", "Sheet2"});
  // A sheet's own name doesn't count as taken, so a rename that only changes the case goes
  // through.
  EXPECT_EQ(outcome("sheet.rename", R"({"sheet":0,"name":"SHEET1"})"), "null");
  EXPECT_EQ(names()[0], "SHEET1");
  EXPECT_EQ(outcome("sheet.rename", R"({"sheet":0,"name":"sheet2"})"),
            "error: That name is already taken. Try a different one.");
  EXPECT_EQ(outcome("sheet.rename", R"({"sheet":0,"name":"   "})"), "error: A sheet name can't be blank.");
  EXPECT_EQ(outcome("sheet.rename", R"({"sheet":0,"name":""})"), "error: A sheet name can't be blank.");
  // A missing name is a parameter error, unlike an empty one, which is refused as blank.
  EXPECT_EQ(outcome("sheet.rename", R"({"sheet":0})"), "error: invalid parameters for `sheet.rename`: missing `name`");
  EXPECT_EQ(outcome("sheet.rename", R"({"sheet":"Nope","name":"X"})"),
            "error: invalid parameters for `sheet`: no sheet named `Nope`");
}

TEST_F(SheetRename, AProtectedStructureRefusesTheTabCommands) {
  sheets({"A", "B"});
  // B is hidden so that there is a sheet to unhide; otherwise the unhide commands could be refused
  // for having nothing to show.
  change([](Workbook& b) {
    b.protected_structure = true;
    b.sheet_mut(1)->visibility = Visibility::Hidden;
  });
  for (const auto& [id, params] : std::vector<std::pair<std::string, std::string>>{
           {"sheet.rename", R"({"name":"X"})"},
           {"sheet.move", R"({"to":1})"},
           {"sheet.move", R"({"to":1,"copy":true})"},
           {"sheet.hide", R"({})"},
           {"sheet.unhide", R"({"sheet":"B"})"},
           {"sheet.unhide", R"({})"}}) {
    EXPECT_EQ(outcome(id, params), "error: The workbook is protected and cannot be changed.") << id << params;
  }
  EXPECT_EQ(names(), (Names{"A", "B"}));
  EXPECT_TRUE(doc().undo.empty());
  // A refused command isn't journalled either.
  EXPECT_TRUE(s.journal.empty());
}

TEST_F(SheetMove, MovesAndRenumbersScopedNames) {
  sheets({"A", "B", "C"});
  change([](Workbook& b) {
    b.names.push_back(DefinedName{"onA", 0, "A!$A$1"});
    b.names.push_back(DefinedName{"onB", 1, "B!$A$1"});
  });
  // A target past the end means the last place, here index 2, and the moved sheet becomes active.
  // A's scope goes from 0 to 2, and B's from 1 to 0 as it closes the gap.
  ASSERT_TRUE(run("sheet.move", R"({"sheet":0,"to":9})"));
  EXPECT_EQ(names(), (Names{"B", "C", "A"}));
  EXPECT_EQ(wb().active_sheet, 2u);
  EXPECT_EQ(wb().names[0].scope, 2u);
  EXPECT_EQ(wb().names[1].scope, 0u);
  ASSERT_TRUE(run("sheet.move", R"({"sheet":"A","to":0})"));
  EXPECT_EQ(names(), (Names{"A", "B", "C"}));
  EXPECT_EQ(wb().names[0].scope, 0u);
  EXPECT_EQ(wb().names[1].scope, 1u);
  // Only the JSON value true copies.
  ASSERT_TRUE(run("sheet.move", R"({"sheet":0,"to":1,"copy":"yes"})"));
  EXPECT_EQ(names(), (Names{"B", "A", "C"}));
  EXPECT_EQ(outcome("sheet.move", R"({"sheet":0})"), "error: invalid parameters for `sheet.move`: missing `to`");
  // A negative target is treated as if it weren't given, hence the message about a missing
  // parameter.
  EXPECT_EQ(outcome("sheet.move", R"({"sheet":0,"to":-1})"), "error: invalid parameters for `sheet.move`: missing `to`");
}

TEST_F(SheetMove, CopiesGetNumberedNamesAndTablesOfTheirOwn) {
  sheets({"Sheet1", "Sheet2", "Sheet3"});
  change([](Workbook& b) {
    Table t;
    t.id = 1;
    t.name = "Table1";
    t.range = *RangeRef::parse("A1:B3");
    b.sheet_mut(0)->tables.push_back(t);
  });
  ASSERT_TRUE(run("sheet.move", R"({"sheet":0,"copy":true,"to":1})"));
  EXPECT_EQ(names(), (Names{"Sheet1", "Sheet1 (2)", "Sheet2", "Sheet3"}));
  EXPECT_EQ(wb().active_sheet, 1u);
  // The copy keeps the table, under a name and an id of its own.
  ASSERT_EQ(wb().sheet(1).tables.size(), 1u);
  // The number is appended to the whole old name and starts at 2, so "Table1" becomes "Table12",
  // not "Table2".
  EXPECT_EQ(wb().sheet(1).tables[0].name, "Table12");
  EXPECT_NE(wb().sheet(1).tables[0].id, 1u);
  EXPECT_EQ(wb().sheet(0).tables.size(), 1u);
  EXPECT_EQ(wb().sheet(0).tables[0].name, "Table1");
  // The source is again Sheet1, and since "Sheet1 (2)" is taken the number goes up to 3.
  ASSERT_TRUE(run("sheet.move", R"({"sheet":0,"copy":true,"to":99})"));
  EXPECT_EQ(names().back(), "Sheet1 (3)");
  EXPECT_EQ(doc().undo.back().label, "Move or Copy Sheet");

  const std::string long_name(31, 'x');
  sheets({long_name});
  ASSERT_TRUE(run("sheet.move", R"({"sheet":0,"copy":true,"to":1})"));
  // The source name is cut to make room for the suffix: 27 characters plus the 4 of " (2)" keep
  // the copy at 31.
  EXPECT_EQ(names()[1], std::string(27, 'x') + " (2)");
}

TEST_F(SheetMove, CopyFirstDuplicatesTheSourcesScopedNames) {
  sheets({"Data", "B"});
  change([](Workbook& b) {
    b.names.push_back(DefinedName{"total", 0, "Data!$A$1", "note", true});
    b.names.push_back(DefinedName{"onB", 1, "B!$A$1"});
  });
  ASSERT_TRUE(run("sheet.move", R"({"sheet":"Data","copy":true,"to":0})"));
  EXPECT_EQ(names(), (Names{"Data (2)", "Data", "B"}));
  ASSERT_EQ(wb().names.size(), 3u);
  // The copy goes in at index 0, so Data's scope moves from 0 to 1 and B's from 1 to 2. The
  // duplicated name is added at the end, scoped to the copy, with its formula pointing there and
  // its other fields carried over.
  EXPECT_EQ(wb().names[0].scope, 1u);
  EXPECT_EQ(wb().names[1].scope, 2u);
  EXPECT_EQ(wb().names[2], (DefinedName{"total", 0, "'Data (2)'!$A$1", "note", true}));
}

TEST_F(SheetMove, CopiedObjectsGetFreshIds) {
  sheets({"A", "B"});
  change([](Workbook& b) {
    Sheet& a = *b.sheet_mut(0);
    a.charts.push_back(Chart{.id = 3});
    a.images.push_back(Image{.id = 4});
    a.shapes.push_back(Shape{.id = 5});
    // The highest id sits on the sheet that isn't copied, so numbering from the source sheet's ids
    // alone would reach 9 and clash.
    b.sheet_mut(1)->shapes.push_back(Shape{.id = 9});
  });
  ASSERT_TRUE(run("sheet.move", R"({"sheet":0,"copy":true,"to":2})"));
  std::set<std::uint32_t> ids;
  std::size_t count = 0;
  for (const auto& sh : wb().sheets) {
    for (const auto& o : sh->charts) ids.insert(o.id), ++count;
    for (const auto& o : sh->images) ids.insert(o.id), ++count;
    for (const auto& o : sh->shapes) ids.insert(o.id), ++count;
  }
  // Three objects on A, three on its copy and one on B make seven. As many distinct ids means that
  // none is shared between sheets or between kinds of object.
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(ids.size(), 7u);
  // The first fresh id is one above the highest in the workbook, 9 + 1 = 10.
  EXPECT_EQ(wb().sheet(2).charts[0].id, 10u);
}

TEST_F(SheetTab, ColourIsSetOrCleared) {
  struct Case {
    const char* params;
    bool red;
  };
  // Only a readable colour sets the tab. "None", a missing value, an unknown word and a number all
  // clear it without an error.
  for (const Case c : {Case{R"({"color":"#FF0000"})", true}, Case{R"({"color":"None"})", false},
                       Case{R"({})", false}, Case{R"({"color":"reddish"})", false}, Case{R"({"color":7})", false}}) {
    // The tab is made blue again before each case, so a clearing case has a colour to remove.
    change([](Workbook& b) { b.sheet_mut(0)->tab_color = Color::rgb(0x0000FF); });
    ASSERT_TRUE(run("sheet.tabColor", c.params)) << c.params;
    if (c.red) {
      EXPECT_EQ(wb().sheet(0).tab_color, Color::rgb(0xFF0000));
    } else {
      EXPECT_FALSE(wb().sheet(0).tab_color) << c.params;
    }
  }
}

TEST_F(SheetTab, HidingMovesTheActiveSheetToTheFirstVisible) {
  sheets({"A", "B", "C"});
  change([](Workbook& b) {
    b.sheet_mut(0)->visibility = Visibility::Hidden;
    b.active_sheet = 1;
  });
  // No sheet is given, so the active one, B, is hidden. A is hidden already, which makes C at
  // index 2 the first visible sheet.
  ASSERT_TRUE(run("sheet.hide"));
  EXPECT_EQ(wb().sheet(1).visibility, Visibility::Hidden);
  EXPECT_EQ(wb().active_sheet, 2u);
  EXPECT_EQ(outcome("sheet.hide"), "error: A workbook must contain at least one visible worksheet.");
  // A is already hidden, yet the command is still refused, because C is the only visible sheet
  // left.
  EXPECT_EQ(outcome("sheet.hide", R"({"sheet":"A"})"),
            "error: A workbook must contain at least one visible worksheet.");
}

TEST_F(SheetTab, UnhideNamesASheetOrAsksForOne) {
  EXPECT_EQ(outcome("sheet.unhide"), "error: No sheets are hidden.");
  sheets({"A", "B", "C"});
  change([](Workbook& b) {
    b.sheet_mut(1)->visibility = Visibility::Hidden;
    b.sheet_mut(2)->visibility = Visibility::VeryHidden;
  });
  const auto before = doc().wb;
  ASSERT_TRUE(run("sheet.unhide"));
  // Asking which sheet to show only queues a dialog request; the document must still hold the very
  // workbook it held before.
  EXPECT_EQ(doc().wb, before);
  ASSERT_EQ(s.requests.size(), 1u);
  const auto* dialog = std::get_if<UiRequest::Dialog>(&s.requests[0].v);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->name, "unhideSheet");
  // Hidden and very hidden sheets are both offered, in tab order.
  EXPECT_EQ(dialog->params.dump(), R"({"sheets":["B","C"]})");
  // The sheet is found without regard to case, and showing it also makes it active.
  ASSERT_TRUE(run("sheet.unhide", R"({"sheet":"b"})"));
  EXPECT_EQ(wb().sheet(1).visibility, Visibility::Visible);
  EXPECT_EQ(wb().active_sheet, 1u);
}

TEST_F(SheetActivate, ByIndexOrNameKeepingEachSheetsSelection) {
  sheets({"Sheet1", "Sheet2"});
  doc().selection = Selection::at(3, 3);
  EXPECT_EQ(outcome("sheet.activate", R"({"sheet":1})"), R"({"name":"Sheet2","sheet":1})");
  EXPECT_EQ(doc().selection.active, CellRef{});
  EXPECT_EQ(outcome("sheet.activate", R"({"sheet":"SHEET1"})"), R"({"name":"Sheet1","sheet":0})");
  // The selection left on Sheet1 comes back when the sheet does, while Sheet2, which had none
  // saved, opened at A1.
  EXPECT_EQ(doc().selection.active, (CellRef{3, 3}));
  EXPECT_FALSE(doc().dirty());
  EXPECT_TRUE(doc().undo.empty());
  // Both activations are journalled although neither is an edit that can be undone.
  EXPECT_EQ(s.journal.size(), 2u);
  const auto before = doc().wb;
  EXPECT_EQ(outcome("sheet.activate", R"({"sheet":0})"), R"({"name":"Sheet1","sheet":0})");
  // Activating the sheet that is already active leaves the workbook as it is.
  EXPECT_EQ(doc().wb, before);
  EXPECT_EQ(outcome("sheet.activate", R"({"sheet":5})"), "error: invalid parameters for `sheet`: no such sheet");
}

TEST_F(SheetActivate, NextAndPreviousSkipHiddenSheetsWithoutWrapping) {
  sheets({"A", "B", "C", "D"});
  change([](Workbook& b) {
    b.sheet_mut(1)->visibility = Visibility::Hidden;
    b.sheet_mut(3)->visibility = Visibility::Hidden;
  });
  // A is the first sheet, so nothing lies before it; wrapping round would have ended on C.
  ASSERT_TRUE(run("sheet.previous"));
  EXPECT_EQ(wb().active_sheet, 0u);
  // The step passes over hidden B, going from index 0 to 2, and the last step back passes over it
  // again.
  ASSERT_TRUE(run("sheet.next"));
  EXPECT_EQ(wb().active_sheet, 2u);
  // Only hidden sheets lie ahead: the active sheet stays.
  ASSERT_TRUE(run("sheet.next"));
  EXPECT_EQ(wb().active_sheet, 2u);
  ASSERT_TRUE(run("sheet.previous"));
  EXPECT_EQ(wb().active_sheet, 0u);
  EXPECT_FALSE(doc().dirty());
  EXPECT_TRUE(doc().undo.empty());
}

}  // namespace
}  // namespace quorvane::test
