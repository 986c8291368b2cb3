// Frozen panes, the show and print flags, zoom, zoom to selection, the formula bar and the view
// family's command list.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cmd/page_layout/page_layout.h"
#include "engine/cmd/view/view.h"
#include "view_fixture.h"

namespace quorvane {
namespace {

using view_testing::json;
using view_testing::ViewFixture;

// Inside this namespace the fixture's name hides `quorvane::SheetView`, so tests that need the
// engine's view struct must write its qualified name.
class SheetView : public ViewFixture {};

TEST(ViewFamily, RowsInTheirFixedOrder) {
  // The comparison at the end is exact, order included, so adding, removing or moving a row in
  // either family means editing this list too.
  const std::vector<std::string> want = {
      "view.freezePanes",      "view.freezeTopRow",      "view.freezeFirstColumn", "view.unfreezePanes",
      "view.gridlines",        "view.headings",          "view.showZeros",         "view.rightToLeft",
      "view.zoom",             "view.zoom100",           "view.formulaBar",        "view.zoomToSelection",
      "pageLayout.orientation", "pageLayout.size",       "pageLayout.margins",     "pageLayout.printArea",
      "pageLayout.printTitles", "pageLayout.scaleToFit", "pageLayout.printGridlines", "pageLayout.printHeadings",
      "pageLayout.breaks",     "pageLayout.headerFooter", "pageLayout.theme"};
  std::vector<std::string> got;
  // The page layout rows follow the view rows at once.
  std::vector<CommandSpec> rows(cmd::view::specs().begin(), cmd::view::specs().end());
  rows.insert(rows.end(), cmd::page_layout::specs().begin(), cmd::page_layout::specs().end());
  for (const CommandSpec& row : rows) {
    got.emplace_back(row.id);
    EXPECT_TRUE(row.shortcut.empty()) << row.id;
    // The formula bar is the one exception in both families: it runs with no document open, so it
    // has no undo step or journal entry and its predicate is `always`.
    const bool bar = row.id == "view.formulaBar";
    EXPECT_EQ(row.journaled(), !bar) << row.id;
    EXPECT_EQ(row.undoable(), !bar) << row.id;
    // This compares the predicate pointers themselves, so another function with the same result
    // would still fail.
    EXPECT_EQ(row.enabled, bar ? &always : &has_doc) << row.id;
  }
  EXPECT_EQ(got, want);
  // The view family's rows stand right after the review family's in the registry.
  const CommandSpec* first = find_command("view.freezePanes");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->label, "Freeze Panes");
}

// The answer is [rows, columns] held above and left of the cell, so B3 gives two rows and one
// column, [2,1]. A1 has nothing above or left of it and gives null.
TEST_F(SheetView, FreezeAtACell) {
  struct Case {
    const char* params;
    const char* answer;
  } cases[] = {
      {R"({"cell":"B2"})", R"({"freeze":[1,1]})"}, {R"({"cell":"A5"})", R"({"freeze":[4,0]})"},
      {R"({"cell":"C1"})", R"({"freeze":[0,2]})"}, {R"({"cell":"A1"})", R"({"freeze":null})"},
      {R"({"cell":"Sheet1!B3"})", R"({"freeze":[2,1]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    // Each case starts unfrozen, so its answer can't be left over from the case before.
    run("view.unfreezePanes");
    EXPECT_EQ(run_text("view.freezePanes", c.params), c.answer);
  }
  // A frozen sheet given a cell is frozen again there, not toggled.
  run_text("view.freezePanes", R"({"cell":"B2"})");
  EXPECT_EQ(run_text("view.freezePanes", R"({"cell":"D4"})"), R"({"freeze":[3,3]})");
  EXPECT_EQ(sheet().view.freeze, (std::pair<std::uint32_t, std::uint32_t>{3, 3}));
}

TEST_F(SheetView, FreezeWithoutACellTogglesAtTheActiveCell) {
  EXPECT_EQ(run_text("view.freezePanes", "{}"), R"({"freeze":null})");  // active cell A1
  select("C4");
  // C4 has three rows above it and two columns to its left. The same call again finds the sheet
  // frozen and clears it instead.
  EXPECT_EQ(run_text("view.freezePanes", "{}"), R"({"freeze":[3,2]})");
  EXPECT_EQ(run_text("view.freezePanes", "{}"), R"({"freeze":null})");
  EXPECT_FALSE(sheet().view.freeze.has_value());
  EXPECT_EQ(run_text("view.freezeTopRow", "{}"), R"({"freeze":[1,0]})");
  // The first column replaces the frozen top row rather than joining it: the answer is [0,1], not
  // [1,1].
  EXPECT_EQ(run_text("view.freezeFirstColumn", "{}"), R"({"freeze":[0,1]})");
  EXPECT_EQ(run_text("view.unfreezePanes", "{}"), R"({"freeze":null})");
}

TEST_F(SheetView, FreezeRefusesBadCells) {
  // With this sheet present, `Other!B2` names a real sheet, so the refusal below is about it being
  // the wrong one.
  add_sheet("Other");
  EXPECT_EQ(fail("view.freezePanes", R"({"cell":"nope"})"),
            "invalid parameters for `cell`: invalid cell reference `nope` for `cell`");
  EXPECT_EQ(fail("view.freezePanes", R"({"cell":"Other!B2"})"),
            "invalid parameters for `cell`: `Other!B2` for `cell` names a sheet other than the one this command "
            "works on");
  EXPECT_FALSE(sheet().view.freeze.has_value());
}

TEST_F(SheetView, FlagsSetOrToggle) {
  struct Case {
    const char* id;
    bool quorvane::SheetView::*field;
    bool initially;
  } cases[] = {
      {"view.gridlines", &quorvane::SheetView::show_gridlines, true},
      {"view.headings", &quorvane::SheetView::show_headings, true},
      {"view.showZeros", &quorvane::SheetView::show_zeros, true},
      {"view.rightToLeft", &quorvane::SheetView::right_to_left, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(sheet().view.*c.field, c.initially);
    // Without `on` the command flips the flag, so two runs bring it back to its initial value.
    EXPECT_EQ(run(c.id).get("on")->dump(), c.initially ? "false" : "true");
    EXPECT_EQ(sheet().view.*c.field, !c.initially);
    EXPECT_EQ(run(c.id).get("on")->dump(), c.initially ? "true" : "false");
    // Only a JSON boolean sets; a text, even "true", toggles.
    EXPECT_EQ(run_text(c.id, R"({"on":true})"), R"({"on":true})");
    // Repeating the call tells setting from toggling: a toggle would answer false here.
    EXPECT_EQ(run_text(c.id, R"({"on":true})"), R"({"on":true})");
    // The flag is on at this point, so a text read as true would leave it on; false shows that it
    // toggled.
    EXPECT_EQ(run_text(c.id, R"({"on":"true"})"), R"({"on":false})");
  }
  EXPECT_EQ(run_text("pageLayout.printGridlines", "{}"), R"({"on":true})");
  EXPECT_EQ(run_text("pageLayout.printHeadings", R"({"on":true})"), R"({"on":true})");
  EXPECT_TRUE(print().gridlines);
  EXPECT_TRUE(print().headings);
  // One undo takes back the latest command only, which is the headings flag.
  run("edit.undo");
  EXPECT_FALSE(print().headings);
}

// Zoom is held to 10 through 400 and fractions are dropped, so 99.9 is stored as 99, not 100. A
// negative percent lands on the lower bound.
TEST_F(SheetView, ZoomClampsAndTruncates) {
  struct Case {
    const char* params;
    unsigned stored;
  } cases[] = {{R"({"percent":5})", 10},    {R"({"percent":1000})", 400}, {R"({"percent":99.9})", 99},
               {R"({"percent":-20})", 10},  {R"({"percent":150})", 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(run("view.zoom", json(c.params)).get("zoom")->dump(), std::to_string(c.stored));
    EXPECT_EQ(sheet().view.zoom, c.stored);
  }
  EXPECT_EQ(run_text("view.zoom100", "{}"), R"({"zoom":100})");
  // Unlike the flags, zoom has no fallback for a value of the wrong type: a text or null counts as
  // missing, and the stored 100 stays.
  for (const char* params : {R"({"percent":"50"})", "{}", R"({"percent":null})"})
    EXPECT_EQ(fail("view.zoom", params), "invalid parameters for `view.zoom`: missing `percent`");
  EXPECT_EQ(sheet().view.zoom, 100);
}

// Zoom adds an undo step without marking the document dirty. It doesn't clear the mark either:
// after the gridlines change, another zoom leaves the document dirty.
TEST_F(SheetView, ZoomKeepsACleanDocumentClean) {
  ASSERT_FALSE(doc().dirty());
  const std::size_t undo = doc().undo.size();
  run_text("view.zoom", R"({"percent":150})");
  EXPECT_FALSE(doc().dirty());
  ASSERT_EQ(doc().undo.size(), undo + 1);
  EXPECT_EQ(doc().undo.back().label, "Zoom");
  run_text("view.gridlines", "{}");
  EXPECT_TRUE(doc().dirty());
  run_text("view.zoom", R"({"percent":50})");
  EXPECT_TRUE(doc().dirty());
}

TEST_F(SheetView, ZoomToSelection) {
  select("A1:J20");  // 640 x 400 pixels at the default sizes
  // The smaller of the two ratios wins. Height decides here, since 700 / 400 gives 175, while a
  // width near 1200 would allow 187.
  EXPECT_EQ(run_text("view.zoomToSelection", "{}"), R"({"zoom":175})");
  EXPECT_EQ(doc().undo.back().label, "Zoom to Selection");
  // 320 / 640 gives 50. The text height is ignored, and the default height would allow more, so
  // width decides.
  EXPECT_EQ(run_text("view.zoomToSelection", R"({"viewWidth":320,"viewHeight":"x"})"), R"({"zoom":50})");
  select("C3");
  // A single default cell would need far more than the maximum, so the result stops at 400.
  EXPECT_EQ(run_text("view.zoomToSelection", "{}"), R"({"zoom":400})");

  // Rows all hidden: the height counts as 1 pixel and the width alone decides.
  auto copy = std::make_shared<Workbook>(*doc().wb);
  Sheet* sh = copy->sheet_mut(0);
  for (std::uint32_t r = 0; r < 20; ++r) sh->rows[r].hidden = true;
  // The edited copy replaces the workbook directly, with no command run, so hiding the rows adds
  // no undo step.
  doc().wb = copy;
  select("A1:T20");  // 1280 pixels wide
  // A width of 1200 over 1280 is 93.75, cut to 93. Counting the hidden height as 1 also avoids a
  // division by zero.
  EXPECT_EQ(run_text("view.zoomToSelection", "{}"), R"({"zoom":93})");
}

// The preference starts on, so the first call turns it off. The text "yes" toggles it back on, and
// the boolean true then leaves it on.
TEST(ViewFormulaBar, WorksWithoutADocument) {
  Session s;
  auto r = s.execute_headless("view.formulaBar", Json::object());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->dump(), R"({"on":false})");
  r = s.execute_headless("view.formulaBar", json(R"({"on":"yes"})"));
  EXPECT_EQ(r->dump(), R"({"on":true})");
  r = s.execute_headless("view.formulaBar", json(R"({"on":true})"));
  EXPECT_EQ(r->dump(), R"({"on":true})");
  EXPECT_TRUE(s.prefs.formula_bar);
  EXPECT_TRUE(s.journal.empty());

  // An open document changes nothing: the command still touches neither its undo list nor the
  // session's journal.
  s.new_workbook();
  ASSERT_TRUE(s.execute_headless("view.formulaBar", Json::object()));
  EXPECT_TRUE(s.documents[0].undo.empty());
  EXPECT_TRUE(s.journal.empty());
}

}  // namespace
}  // namespace quorvane
