// The selection and go-to commands through the command bus.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/cmd/edit/handlers.h"
#include "engine/bus/command.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "json/json.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane {
namespace {

RangeRef rng(std::string_view a1) { return *RangeRef::parse(a1); }

class SelectionCommands : public ::quorvane::engine_testing::TextFixture {
 protected:
  // Changes the active sheet outside the bus.
  template <class F>
  void on_sheet(F f) {
    // The copied workbook still shares its sheets with the old snapshot through shared pointers,
    // so the sheet is copied as well before `f` edits it. Whoever holds the old workbook sees no
    // change. Unlike the base fixture's `change_snapshot`, this leaves `doc().calc` alone.
    auto wb = std::make_shared<Workbook>(*doc().wb);
    auto sheet = std::make_shared<Sheet>(wb->sheet(wb->active_sheet));
    f(*sheet);
    wb->sheets[wb->active_sheet] = sheet;
    doc().wb = std::move(wb);
  }
  void fill(std::string_view a1) {
    on_sheet([&](Sheet& sh) {
      const RangeRef r = rng(a1);
      for (std::uint32_t row = r.start.row; row <= r.end.row; ++row)
        for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) sh.set_value(row, col, Value::number(1));
    });
  }
  void add_sheet(std::string name) {
    auto wb = std::make_shared<Workbook>(*doc().wb);
    wb->sheets.push_back(std::make_shared<Sheet>(std::move(name)));
    doc().wb = std::move(wb);
  }
  std::string active_sheet_name() { return doc().wb->sheet(doc().wb->active_sheet).name; }
};

TEST_F(SelectionCommands, SetTakesRangesActiveCellAndSheetPrefix) {
  // With no `active` given, the active cell is the start of the last range in the list: D4 here,
  // not A1.
  EXPECT_EQ(run("selection.set", R"({"range":"A1:B2,D4"})"), R"({"active":"D4","selection":"A1:B2,D4"})");
  EXPECT_EQ(run("selection.set", R"({"range":"A1:B2","active":"B2"})"), R"({"active":"B2","selection":"A1:B2"})");
  EXPECT_EQ(doc().selection.anchor, CellRef{});

  add_sheet("Sheet2");
  const bool was_dirty = doc().dirty();
  EXPECT_EQ(run("selection.set", R"({"range":"Sheet2!C3"})"), R"({"active":"C3","selection":"C3"})");
  EXPECT_EQ(active_sheet_name(), "Sheet2");
  EXPECT_EQ(doc().dirty(), was_dirty);
  // Back on the first sheet its own selection returns.
  EXPECT_EQ(run("selection.set", R"({"sheet":0,"range":"E5"})"), R"({"active":"E5","selection":"E5"})");
  // Leaving Sheet2 stored its selection under its sheet index, so C3 is kept while
  // `doc().selection` holds the first sheet's E5.
  EXPECT_EQ(doc().sheet_selections[1].a1(), "C3");

  EXPECT_EQ(run("selection.set", R"({"range":"Nope!A1"})"), "error: invalid parameters for `range`: no sheet named `Nope`");
  EXPECT_EQ(run("selection.set", R"({"range":"A1:B2,??"})"), "error: invalid parameters for `range`: not a range: `??`");
  // Both refusals leave the selection as it was. One bad part refuses the whole list, so the valid
  // A1:B2 is not applied either.
  EXPECT_EQ(doc().selection.a1(), "E5");
}

TEST_F(SelectionCommands, SetWidensOverMergesAndWithoutParametersKeepsTheRanges) {
  on_sheet([](Sheet& sh) { sh.merges = {rng("B2:C3")}; });
  EXPECT_EQ(run("selection.set", R"({"cell":"C3"})"), R"({"active":"C3","selection":"B2:C3"})");
  // The active cell J10 lies in neither range, so the command has to pick a new one. It takes C2,
  // the start of C2:D5; then the merge B2:C3 widens that range to B2:D5 without moving the active
  // cell to B2.
  doc().selection = Selection{{rng("A1"), rng("C2:D5")}, CellRef{9, 9}, CellRef{9, 9}};
  // The active cell is the last range's corner before the widening.
  EXPECT_EQ(run("selection.set"), R"({"active":"C2","selection":"A1,B2:D5"})");
}

TEST_F(SelectionCommands, MoveClampsSkipsHiddenLinesAndLeavesMerges) {
  struct Case {
    std::string_view from;
    std::string_view params;
    std::string_view result;
  };
  on_sheet([](Sheet& sh) {
    sh.rows[2].hidden = true;  // row 3
    for (std::uint32_t r = 6; r <= 8; ++r) sh.rows[r].hidden = true;  // rows 7 to 9
    sh.merges = {rng("K2:L3")};
  });
  // Hidden rows are passed over: from A2 down, row 3 is skipped and A4 is reached; from A6, rows 7
  // to 9 give A10. A step from the merge K2:L3 leaves it as a whole, to M2 or K4, and a step into
  // it from K1 or L1 makes its corner K2 active and selects all of it. Targets off the sheet are
  // clamped to its edge. A number written as 1.0 is not read as a step, so nothing moves.
  const std::vector<Case> cases = {
      {"A1", R"({"dr":1,"dc":0})", R"({"active":"A2","selection":"A2"})"},
      {"A1", R"({"dr":-1})", R"({"active":"A1","selection":"A1"})"},
      {"A1", R"({"dr":5000000})", R"({"active":"A1048576","selection":"A1048576"})"},
      {"A1", R"({"dr":1.0})", R"({"active":"A1","selection":"A1"})"},
      {"A2", R"({"dr":1})", R"({"active":"A4","selection":"A4"})"},
      {"A6", R"({"dr":1})", R"({"active":"A10","selection":"A10"})"},
      {"A4", R"({"dr":-1})", R"({"active":"A2","selection":"A2"})"},
      {"K2", R"({"dc":1})", R"({"active":"M2","selection":"M2"})"},
      {"K2", R"({"dr":1})", R"({"active":"K4","selection":"K4"})"},
      {"K1", R"({"dr":1})", R"({"active":"K2","selection":"K2:L3"})"},
      {"L1", R"({"dr":1})", R"({"active":"K2","selection":"K2:L3"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + std::string(c.params));
    // Each case starts from a single cell set directly, so K2 is selected without its merge. The
    // move has to look up the merge itself to get past L2 or K3.
    doc().selection = Selection::at(*CellRef::parse(c.from));
    EXPECT_EQ(run("selection.move", c.params), c.result);
  }
}

TEST_F(SelectionCommands, MoveExtendsFromTheAnchorAndJumps) {
  // The anchor A1 stays fixed and the far edge moves: the second step goes on from B1 to C1, and
  // the third shrinks the range back to B1. Stepping from the active cell A1 would give A1:B1
  // twice.
  EXPECT_EQ(run("selection.move", R"({"dc":1,"extend":true})"), R"({"active":"A1","selection":"A1:B1"})");
  EXPECT_EQ(run("selection.move", R"({"dc":1,"extend":true})"), R"({"active":"A1","selection":"A1:C1"})");
  EXPECT_EQ(run("selection.move", R"({"dc":-1,"extend":true})"), R"({"active":"A1","selection":"A1:B1"})");

  fill("A1:A5");
  doc().selection = Selection::default_();
  // A jump takes just the direction from `dr`: 3 means one jump to the end of the run at A5, not
  // three, which would end at the last row.
  EXPECT_EQ(run("selection.move", R"({"dr":3,"jump":true})"), R"({"active":"A5","selection":"A5"})");
  EXPECT_EQ(run("selection.move", R"({"dr":-1,"jump":true,"extend":true})"), R"({"active":"A5","selection":"A1:A5"})");
}

TEST_F(SelectionCommands, NextCyclesInsideTheSelection) {
  struct Case {
    std::string_view params;
    std::vector<std::string> actives;
  };
  for (const Case& c : std::vector<Case>{{"{}", {"A2", "B1", "B2", "A1"}},
                                         {R"({"byRow":true})", {"B1", "A2", "B2", "A1"}},
                                         {R"({"forward":false})", {"B2"}}}) {
    SCOPED_TRACE(c.params);
    doc().selection = Selection::range(rng("A1:B2"));
    for (const std::string& a : c.actives) EXPECT_EQ(run("selection.next", c.params), R"({"active":")" + a + "\"}");
    EXPECT_EQ(doc().selection.a1(), "A1:B2");
  }
}

TEST_F(SelectionCommands, SelectAllRegionThenSheetAndWholeLines) {
  EXPECT_EQ(run("edit.selectAll"), R"({"selection":"A1:XFD1048576"})");
  fill("B2:C3");
  doc().selection = Selection::at(CellRef{1, 1});
  EXPECT_EQ(run("edit.selectAll"), R"({"selection":"B2:C3"})");
  // The region B2:C3 is already selected, so a repeated call goes on to the whole sheet. The
  // active cell stays at B2 through both steps.
  EXPECT_EQ(run("edit.selectAll"), R"({"selection":"A1:XFD1048576"})");
  EXPECT_EQ(doc().selection.active, (CellRef{1, 1}));

  doc().selection = Selection::at(CellRef{2, 2});
  EXPECT_EQ(run("selection.currentRegion"), R"({"selection":"B2:C3"})");
  EXPECT_EQ(doc().selection.anchor, (CellRef{1, 1}));
  EXPECT_EQ(doc().selection.active, (CellRef{2, 2}));

  doc().selection = Selection{{rng("A9"), rng("B2:D5")}, CellRef{2, 2}, CellRef{2, 2}};
  // The last range, B2:D5, decides the columns, and A9 is dropped. The anchor goes to B1, the top
  // of the first column; for whole rows it goes to A2, the left end of the first row.
  EXPECT_EQ(run("selection.column"), R"({"selection":"B:D"})");
  EXPECT_EQ(doc().selection.anchor, (CellRef{0, 1}));
  doc().selection = Selection::range(rng("B2:D5"));
  EXPECT_EQ(run("selection.row"), R"({"selection":"2:5"})");
  EXPECT_EQ(doc().selection.anchor, (CellRef{1, 0}));
}

TEST_F(SelectionCommands, GoToRangesNamesAndTables) {
  add_sheet("Sheet2");
  // The copy must be taken after `add_sheet`, which replaced the snapshot: an earlier copy would
  // lack Sheet2, and storing it would drop the sheet.
  auto wb = std::make_shared<Workbook>(*doc().wb);
  DefinedName items;
  items.name = "Items";
  items.formula = "Sheet1!$A$1:$A$9";
  wb->names.push_back(items);
  auto sheet2 = std::make_shared<Sheet>(wb->sheet(1));
  Table t;
  t.name = "Sales";
  t.range = rng("A1:C10");
  sheet2->tables.push_back(t);
  wb->sheets[1] = sheet2;
  doc().wb = wb;

  EXPECT_EQ(run("edit.goTo", R"({"reference":"$B$5"})"), R"({"active":"B5","selection":"B5"})");
  EXPECT_EQ(run("edit.goTo", R"({"reference":"Sheet2!A1:C3"})"), R"({"active":"A1","selection":"A1:C3"})");
  EXPECT_EQ(active_sheet_name(), "Sheet2");
  EXPECT_EQ(run("edit.goTo", R"({"range":"Items"})"), R"({"active":"A1","selection":"A1:A9"})");
  EXPECT_EQ(active_sheet_name(), "Sheet1");
  // Going to a table leaves out its first row: A1:C10 gives A2:C10.
  EXPECT_EQ(run("edit.goTo", R"({"reference":"Sales"})"), R"({"active":"A2","selection":"A2:C10"})");
  EXPECT_EQ(active_sheet_name(), "Sheet2");
  EXPECT_EQ(run("edit.goTo", R"({"reference":"Nothing"})"), "error: Reference isn't valid.");
  EXPECT_EQ(run("edit.goTo", R"({"reference":5})"), "error: invalid parameters for `edit.goTo`: missing `reference`");
}

TEST_F(SelectionCommands, GoToSpecialFindsCellsAndJoinsColumnRuns) {
  on_sheet([](Sheet& sh) {
    sh.set_value(0, 0, Value::number(1));
    sh.set_value(1, 0, Value::text("x"));
    sh.set_value(2, 1, Value::boolean(true));
    sh.set_cell(2, 0, Cell::with_formula(Formula::unparsed("X()")));
  });
  doc().selection = Selection::range(rng("A1:B3"));
  EXPECT_EQ(run("edit.goToSpecial", R"({"kind":"constants"})"), R"({"count":3,"selection":"A1:A2,B3"})");
  EXPECT_EQ(doc().selection.active, CellRef{});
  // The previous call left A1:A2,B3 selected. A3 is in neither range but lies within their bounds,
  // A1:B3, and is found.
  EXPECT_EQ(run("edit.goToSpecial", R"({"kind":"formulas"})"), R"({"count":1,"selection":"A3"})");
  // A single selected cell searches the used range A1:B3.
  EXPECT_EQ(run("edit.goToSpecial"), R"({"count":3,"selection":"A3,B1:B2"})");
  // The active cell is the first match in row order: B1 in row 1 comes before A3 in row 3,
  // although A3 is listed first.
  EXPECT_EQ(doc().selection.active.a1(), "B1");
  doc().selection = Selection::at(CellRef{});
  EXPECT_EQ(run("edit.goToSpecial", R"({"kind":"numbers"})"), R"({"count":1,"selection":"A1"})");

  EXPECT_EQ(run("edit.goToSpecial", R"({"kind":"Blanks"})"),
            "error: invalid parameters for `edit.goToSpecial`: unknown kind `Blanks`");
  EXPECT_EQ(run("edit.goToSpecial", R"({"kind":"comments"})"), "error: No cells were found.");
  // Four whole columns hold 4 x 1,048,576 cells, about 4.2 million. The search is refused and the
  // selection stays as it was.
  doc().selection = Selection::range(RangeRef::cols(0, 3));
  EXPECT_EQ(run("edit.goToSpecial", R"({"kind":"blanks"})"),
            "error: invalid parameters for `edit.goToSpecial`: range too large");
  EXPECT_EQ(doc().selection.a1(), "A:D");
}

TEST_F(SelectionCommands, GoToSpecialKeepsTwoThousandRangesAndTheFullCount) {
  on_sheet([](Sheet& sh) {
    for (std::uint32_t r = 0; r < 4002; r += 2) sh.set_value(r, 0, Value::number(r));
  });
  doc().selection = Selection::range(rng("A1:A4002"));
  EXPECT_EQ(run("edit.goToSpecial", R"({"kind":"numbers"})").substr(0, 21), R"({"count":2001,"select)");
  EXPECT_EQ(doc().selection.ranges.size(), 2000u);
  // The matches are in every second row, so none of them join. The 2000th is at row index 2 x 1999
  // = 3998, which is A3999; the last one, A4001, is counted but not selected.
  EXPECT_EQ(doc().selection.ranges.back().a1(), "A3999");
}

TEST_F(SelectionCommands, GoToSpecialLastCellAndCurrentRegion) {
  EXPECT_EQ(run("edit.goToSpecial", R"({"kind":"lastCell"})"), R"({"active":"A1","selection":"A1"})");
  fill("A1:D7");
  EXPECT_EQ(run("edit.goToSpecial", R"({"kind":"lastCell"})"), R"({"active":"D7","selection":"D7"})");
  EXPECT_EQ(run("edit.goToSpecial", R"({"kind":"currentRegion"})"), R"({"selection":"A1:D7"})");
}

TEST(SelectionRows, JournaledWithoutUndoAndDescribed) {
  for (std::string_view id : {"selection.set", "selection.move", "selection.next", "edit.selectAll",
                              "selection.currentRegion", "selection.row", "selection.column", "edit.goTo",
                              "edit.goToSpecial"}) {
    SCOPED_TRACE(id);
    const CommandSpec* row = find_command(id);
    // Stops the test before `row` is dereferenced when an id is not registered.
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->journaled());
    EXPECT_FALSE(row->undoable());
  }
  EXPECT_EQ(find_command("edit.goTo")->label, "Go To\u2026");
  EXPECT_EQ(find_command("edit.goTo")->shortcut, "Ctrl+G");
  EXPECT_EQ(find_command("edit.goTo")->menu.list(), (std::vector<std::string>{"Home", "Editing", "Find & Select"}));
  EXPECT_EQ(find_command("edit.selectAll")->shortcut, "Cmd+A");
  EXPECT_EQ(find_command("selection.move")->params, "{dr, dc, extend?: bool, jump?: bool (Ctrl+arrow), page?: bool}");
}

TEST(SelectionCommandsNoDocument, FailWithoutAWorkbook) {
  Session s;
  auto via_bus = s.execute("selection.move", *parse_json(R"({"dr":1})"));
  ASSERT_FALSE(via_bus);
  EXPECT_EQ(via_bus.error().text(), "command `selection.move` is not available right now: no workbook open");
  auto params = read_params(s, *find_command("edit.goToSpecial"), *parse_json(R"({"kind":"lastCell"})"));
  ASSERT_TRUE(params);
  // A direct call goes around `Session::execute`, so the handler has to refuse a missing workbook
  // itself, with the bare message. `read_params` needs no workbook and succeeds first.
  auto direct = cmd::edit_cmds::go_to_special(s, *params);
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().text(), "no workbook open");
}

}  // namespace
}  // namespace quorvane
