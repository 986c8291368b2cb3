// Custom views, windows and the view modes: what a view records and shows, and how windows are
// opened, hidden, unhidden and listed.
#include <string>

#include <gtest/gtest.h>

#include "engine/names/stash.h"
#include "session_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using engine_testing::obj;

// Drives the view commands and checks their replies, the session's window list and the undo stack.
// A custom view stores sheet position, selection, zoom and frozen panes in the workbook, so saving
// one is an undoable edit, and sheet inserts, moves and deletions adjust the stored positions.
// Windows are documents of the session, and the hidden ones are kept as a list of document
// positions in the order they were hidden. Closing a document therefore has to renumber that list.
class CustomViews : public engine_testing::CommandFixture {
 protected:
  Json views(Json params = Json::object()) { return run("view.customViews", std::move(params)); }
};

TEST_F(CustomViews, SavedRecordsAreShownAgainAndDeleted) {
  EXPECT_EQ(views().dump(), "{}");
  add_sheet("Second");
  run("selection.set", obj({{"range", "B2:C4,E5"}}));
  run("view.zoom", obj({{"percent", 150}}));
  run("view.freezePanes", obj({{"cell", "B3"}}));
  // Freezing at B3 keeps the two rows above it and the one column to its left, hence [2,1].
  EXPECT_EQ(views(obj({{"save", "v"}})).dump(),
            R"({"v":{"freeze":[2,1],"selection":"B2:C4,E5","sheet":0,"zoom":150}})");
  run("sheet.activate", obj({{"sheet", "Second"}}));
  // Names differ by letter case: "V" is a second view beside "v", recorded on sheet 1.
  EXPECT_EQ(views(obj({{"save", "V"}, {"show", "v"}})).get("V")->get("sheet")->dump(), "1")
      << "save and show together only save";
  EXPECT_EQ(wb().active_sheet, 1u);
  // What "v" recorded is changed back and another sheet made active, so the checks after showing
  // it cannot pass on leftover state.
  run("sheet.activate", obj({{"sheet", 0}}));
  run("view.unfreezePanes");
  run("view.zoom", obj({{"percent", 100}}));
  run("selection.set", obj({{"cell", "A1"}}));
  run("sheet.activate", obj({{"sheet", "Second"}}));
  views(obj({{"show", "v"}}));
  EXPECT_EQ(wb().active_sheet, 0u);
  EXPECT_EQ(doc().selection.a1(), "B2:C4,E5");
  // With several areas selected, the active cell comes back in the last one.
  EXPECT_EQ(doc().selection.active.a1(), "E5");
  EXPECT_EQ(sheet(0).view.zoom, 150);
  EXPECT_FALSE(sheet(0).view.freeze) << "the frozen panes are recorded, not applied";
  // "V" was taken on the untouched second sheet, so it holds no frozen panes, A1 and the plain
  // zoom of 100.
  EXPECT_EQ(views(obj({{"delete", "v"}})).dump(), R"({"V":{"freeze":null,"selection":"A1","sheet":1,"zoom":100}})");
  EXPECT_EQ(fail("view.customViews", obj({{"show", "v"}})), "invalid parameters for `view.customViews`: no such view");
}

// A view names its sheet by its place, which follows the sheets as they are inserted, moved and
// deleted; a view of a deleted sheet goes with it, as that sheet's own view does, and the edit
// says so. A place past the last sheet (a store written by hand) still fails to show.
TEST_F(CustomViews, AViewFollowsItsSheetAndUndoTakesTheSaveBack) {
  add_sheet("Later");
  run("sheet.activate", obj({{"sheet", "Later"}}));
  views(obj({{"save", "later"}}));
  // Later stands at 1. A sheet inserted before it makes that 2, the move to the front makes it 0,
  // and deleting First, which now stands behind it, changes nothing.
  run("home.insertSheet", obj({{"name", "First"}, {"before", 0}}));
  EXPECT_EQ(views().get("later")->get("sheet")->dump(), "2");
  run("sheet.move", obj({{"sheet", "Later"}, {"to", 0}}));
  EXPECT_EQ(views().get("later")->get("sheet")->dump(), "0");
  run("home.deleteSheet", obj({{"sheet", "First"}}));
  EXPECT_EQ(views().get("later")->get("sheet")->dump(), "0");
  views(obj({{"show", "later"}}));
  EXPECT_EQ(wb().sheet(wb().active_sheet).name, "Later");
  run("home.deleteSheet", obj({{"sheet", "Later"}}));
  EXPECT_EQ(told(), R"(["custom view 'later' showed the deleted sheet 'Later' and was deleted with it"])");
  EXPECT_EQ(fail("view.customViews", obj({{"show", "later"}})), "invalid parameters for `view.customViews`: no such view");
  {
    auto copy = std::make_shared<Workbook>(wb());
    // The store is written directly because the save command records the active sheet's place; 9
    // is past the single sheet left. The view is found, so the error is about the sheet and not
    // the view.
    stash_set(*copy, stash_custom_views, *parse_json(R"({"far":{"sheet":9}})"));
    doc().wb = copy;
  }
  EXPECT_EQ(fail("view.customViews", obj({{"show", "far"}})), "invalid parameters for `view.customViews`: no such sheet");

  set("A1", "1");
  views(obj({{"save", "mine"}}));
  // Reading the views must add no undo step, or the undo below would take back the reading and
  // leave "mine" in place.
  EXPECT_NE(views().get("mine"), nullptr);
  run("edit.undo");
  EXPECT_EQ(views().get("mine"), nullptr);
  run("edit.undo");  // the entry before the save
  EXPECT_EQ(shown("A1"), "");
  EXPECT_EQ(views().get("mine"), nullptr);
}

class Windows : public engine_testing::CommandFixture {
 protected:
  std::string windows() { return run("view.switchWindows").dump(); }
};

TEST_F(Windows, NewWindowsHideUnhideAndSwitch) {
  EXPECT_EQ(run("view.newWindow").dump(), R"({"index":1})");
  run("sheet.activate", obj({{"sheet", 0}}));
  s.active = 0;
  EXPECT_EQ(run("view.newWindow").dump(), R"({"index":2})");
  EXPECT_EQ(s.documents[2].display_title(), "Book1:2") << "every new window of Book1 is Book1:2";
  // The hides go 2, 0, 1, as the list {2, 0} shows once 1 has been taken out. With nothing left to
  // switch to, document 0 stays active though hidden.
  run("view.hideWindow");
  run("view.hideWindow");
  run("view.hideWindow");
  EXPECT_EQ(windows(),
            R"([{"active":true,"hidden":true,"index":0,"title":"Book1"},)"
            R"({"active":false,"hidden":true,"index":1,"title":"Book1:2"},)"
            R"({"active":false,"hidden":true,"index":2,"title":"Book1:2"}])");
  EXPECT_TRUE(run("view.unhideWindow").is_null());
  EXPECT_EQ(s.active, 1u) << "the most recently hidden";
  // There are three documents, so 7 points at none. Unhiding it removes the entry without moving
  // the active window.
  s.hidden_windows.push_back(7);
  run("view.unhideWindow", obj({{"index", 7}}));
  EXPECT_EQ(s.active, 1u) << "a position past the last document only leaves the list";
  EXPECT_EQ(s.hidden_windows, (std::vector<std::size_t>{2, 0}));
  run("view.unhideWindow");
  run("view.unhideWindow");
  EXPECT_EQ(windows().find(R"("hidden":true)"), std::string::npos);
  // With nothing hidden the command still succeeds and returns null.
  EXPECT_TRUE(run("view.unhideWindow").is_null());
}

TEST_F(Windows, ClosingADocumentMovesTheHiddenPositionsAboveItDown) {
  s.new_workbook();
  s.new_workbook();
  // Of three documents the last is hidden; closing the first shifts it from 2 to 1.
  s.hidden_windows = {2};
  s.close_document(0);
  EXPECT_EQ(s.hidden_windows, std::vector<std::size_t>{1});
  // Two documents remain, both hidden. Closing 0 drops its own entry, and the entry for 1 becomes
  // 0.
  s.hidden_windows = {0, 1};
  s.close_document(0);
  EXPECT_EQ(s.hidden_windows, std::vector<std::size_t>{0});
}

TEST_F(Windows, SplitFreezesAtTheActiveCellAndTogglesBack) {
  run("selection.set", obj({{"cell", "C4"}}));
  // C4 has three rows above and two columns to its left. The second call finds the panes frozen
  // and removes them, while A1 has nothing above or beside it to freeze.
  EXPECT_EQ(run("view.split").dump(), R"({"freeze":[3,2]})");
  EXPECT_EQ(doc().undo.back().label, "Split");
  EXPECT_EQ(run("view.split").dump(), R"({"freeze":null})");
  EXPECT_FALSE(sheet().view.freeze);
  run("selection.set", obj({{"cell", "A1"}}));
  EXPECT_EQ(run("view.split").dump(), R"({"freeze":null})") << "nothing to split at A1";
}

TEST_F(Windows, ViewModesAndTheRulerLeaveACleanDocumentClean) {
  struct Case {
    const char* id;
    const char* view;
  };
  for (const Case c : {Case{"view.pageLayout", "pageLayout"}, Case{"view.pageBreakPreview", "pageBreakPreview"},
                       Case{"view.normal", "normal"}}) {
    // The count is taken before each mode change, so a step pushed by any one of them would be
    // noticed.
    const std::size_t steps = doc().undo.size();
    EXPECT_EQ(run(c.id).dump(), std::string(R"({"view":")") + c.view + "\"}");
    EXPECT_FALSE(doc().dirty()) << c.id;
    EXPECT_EQ(doc().undo.size(), steps) << c.id;
  }
  set("A1", "1");
  run("view.pageLayout");
  EXPECT_TRUE(doc().dirty());
  // This undo takes back the cell entry, which shows that the page layout change before it left no
  // step of its own.
  run("edit.undo");
  EXPECT_EQ(shown("A1"), "");
  EXPECT_EQ(run("view.ruler", obj({{"on", false}})).dump(), R"({"on":false})");
  EXPECT_EQ(run("view.ruler").dump(), R"({"on":true})");
  EXPECT_EQ(fail("view.pageLayout", obj({{"sheet", "Nope"}})), "invalid parameters for `sheet`: no sheet named `Nope`");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
