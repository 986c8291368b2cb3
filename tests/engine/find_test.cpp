// "edit.find" and "edit.replace" through the command bus.
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane {
namespace {

// Drives find and replace as callers of the command bus do: a test fills cells, runs a command
// with JSON parameters and compares the returned text, then the cells, the selection or the undo
// stack. Typed content goes in through commands and adds undo steps, while styles, protection and
// extra sheets are put straight into a copy of the workbook and add none. Within a test the steps
// build on each other, since later searches see what earlier replacements left.
class Find : public ::quorvane::engine_testing::TextFixture {
 protected:
  // Enters the text as if typed, so "50%" or "=SUM(1)" is parsed. A failed assertion leaves just
  // this helper, and the test carries on.
  void set(std::string_view a1, std::string_view input) {
    JsonObject p;
    p.set("cell", Json(a1));
    p.set("input", Json(input));
    ASSERT_TRUE(s.execute("cell.set", Json(std::move(p))));
  }
  // Null where no cell is stored. The pointer belongs to the current workbook, so fetch it again
  // after prepare or a command that changes cells.
  const Cell* cell(std::string_view a1, std::size_t i = 0) {
    const CellRef c = *CellRef::parse(a1);
    return sheet(i).cell(c.row, c.col);
  }
  std::string input(std::string_view a1, std::size_t i = 0) {
    const CellRef c = *CellRef::parse(a1);
    return sheet(i).input_text(c.row, c.col);
  }
  std::string shown(std::string_view a1) {
    const CellRef c = *CellRef::parse(a1);
    return sheet().value(c.row, c.col).display();
  }
  // Applies f to a copy of the workbook and then makes the copy current. This bypasses the command
  // bus, so no undo step is pushed and protection isn't checked.
  template <class F>
  void prepare(F f) {
    auto wb = std::make_shared<Workbook>(*doc().wb);
    f(*wb);
    doc().wb = std::move(wb);
  }
  // The sheet goes to the end, so the indexes of the others and the active sheet stay as they
  // were.
  void add_sheet(std::string name) {
    prepare([&](Workbook& wb) { wb.sheets.push_back(Workbook::share(Sheet(std::move(name)))); });
  }
};

TEST_F(Find, ListsEveryMatchOrFails) {
  ASSERT_EQ(run("range.setValues", R"({"range":"A1","values":[["Cat and CAT"],["cat cat"]]})"), R"({"cells":2})");
  // The count is of cells, not of occurrences: the two cells hold four matches.
  EXPECT_EQ(run("edit.replace", R"({"what":"cat","with":"dog"})"), R"({"replaced":2})");
  const std::string history = run("history.list");
  EXPECT_EQ(run("edit.find", R"({"what":"dog","all":true})"),
            R"({"count":2,"results":[{"cell":"A1","sheet":"Sheet1","value":"dog and dog"},)"
            R"({"cell":"A2","sheet":"Sheet1","value":"dog dog"}]})");
  EXPECT_EQ(run("edit.find", R"({"what":"zzz"})"), "error: We couldn't find what you were looking for: zzz");
  EXPECT_EQ(run("edit.find", R"({"what":""})"), "error: invalid parameters for `edit.find`: missing `what`");
  EXPECT_EQ(run("edit.replace", R"({"with":"x"})"), "error: invalid parameters for `edit.replace`: missing `what`");
  // Finding, and refusing, pushes no step.
  EXPECT_EQ(run("history.list"), history);
  // One step for range.setValues and one for the replacement.
  EXPECT_EQ(doc().undo.size(), 2u);
}

TEST_F(Find, StarFindsStyledEmptyCellsAndQuestionMarkDoesNot) {
  set("A1", "x");
  prepare([](Workbook& wb) {
    Style bold;
    bold.font.bold = true;
    const StyleId id = wb.styles.intern(bold);
    wb.sheet_mut(0)->set_cell(2, 1, Cell(Value(), id));  // B3: style only
  });
  // Cells that were never stored, such as A2, aren't listed, although "*" matches empty text too.
  EXPECT_EQ(run("edit.find", R"({"what":"*","all":true})"),
            R"({"count":2,"results":[{"cell":"A1","sheet":"Sheet1","value":"x"},{"cell":"B3","sheet":"Sheet1","value":""}]})");
  EXPECT_EQ(run("edit.find", R"({"what":"?","all":true})"), R"({"count":1,"results":[{"cell":"A1","sheet":"Sheet1","value":"x"}]})");
}

TEST_F(Find, ComparesWhatCellsShow) {
  set("A1", "50%");
  set("B1", "1");
  set("B2", "2");
  set("C1", "=SUM(B1:B2)");
  for (std::string_view look : {"formulas", "values"}) {
    // Completes the JSON object that each call below begins with `what`.
    const std::string in = std::string(R"(,"all":true,"lookIn":")") + std::string(look) + "\"}";
    EXPECT_EQ(run("edit.find", R"({"what":"50%")" + in), R"({"count":1,"results":[{"cell":"A1","sheet":"Sheet1","value":"50%"}]})");
    // The number stored for 50% is 0.5, but neither mode compares it.
    EXPECT_EQ(run("edit.find", R"({"what":"0.5")" + in), "error: We couldn't find what you were looking for: 0.5");
  }
  // Without `lookIn` the formula text is compared, ignoring case.
  EXPECT_EQ(run("edit.find", R"({"what":"sum","all":true})"),
            R"j({"count":1,"results":[{"cell":"C1","sheet":"Sheet1","value":"=SUM(B1:B2)"}]})j");
  EXPECT_EQ(run("edit.find", R"({"what":"SUM","lookIn":"values"})"), "error: We couldn't find what you were looking for: SUM");
  EXPECT_EQ(run("edit.find", R"({"what":"3","lookIn":"values","all":true})"),
            R"({"count":1,"results":[{"cell":"C1","sheet":"Sheet1","value":"3"}]})");

  // Protection hides the formula, so the formulas mode compares the value too.
  prepare([](Workbook& wb) {
    // It takes both the cell's hidden flag and protection on the sheet to conceal the formula.
    Style hidden;
    hidden.protection.hidden = true;
    const StyleId id = wb.styles.intern(hidden);
    Sheet* sh = wb.sheet_mut(0);
    sh->set_style(0, 2, id);
    sh->protection = SheetProtection{};
  });
  EXPECT_EQ(run("edit.find", R"({"what":"SUM"})"), "error: We couldn't find what you were looking for: SUM");
  EXPECT_EQ(run("edit.find", R"({"what":"3","all":true})"), R"({"count":1,"results":[{"cell":"C1","sheet":"Sheet1","value":"3"}]})");
}

TEST_F(Find, NextMatchStepsWrapsAndSwitchesSheets) {
  set("A2", "hit");
  set("B1", "hit two");
  doc().selection = Selection::at(0, 0);
  // The search starts after the active cell and goes row by row, so B1 comes before A2. Here
  // `sheet` is an index, while the list of all matches gives the name.
  EXPECT_EQ(run("edit.find", R"({"what":"hit"})"), R"({"cell":"B1","count":2,"sheet":0,"value":"hit two"})");
  EXPECT_EQ(doc().selection.a1(), "B1");
  EXPECT_EQ(run("edit.find", R"({"what":"hit"})"), R"({"cell":"A2","count":2,"sheet":0,"value":"hit"})");
  EXPECT_EQ(run("edit.find", R"({"what":"hit"})"), R"({"cell":"B1","count":2,"sheet":0,"value":"hit two"})");  // wrapped
  // Back to A1, so that the only difference from the first search is the direction: by columns, A2
  // comes first.
  doc().selection = Selection::at(0, 0);
  EXPECT_EQ(run("edit.find", R"({"what":"hit","byColumns":true})"), R"({"cell":"A2","count":2,"sheet":0,"value":"hit"})");

  // Across the workbook: past the last match the first sheet with a match becomes active.
  add_sheet("Sheet2");
  // Has no match, so the search from Sheet2 has to pass over it before it wraps to Sheet1.
  add_sheet("Sheet3");
  prepare([](Workbook& wb) { wb.sheet_mut(1)->set_value(4, 4, Value::text("hit three")); });
  // J10 lies beyond both matches of the first sheet, so the next one is on Sheet2.
  doc().selection = Selection::at(9, 9);
  EXPECT_EQ(run("edit.find", R"({"what":"hit","within":"workbook"})"), R"({"cell":"E5","count":3,"sheet":1,"value":"hit three"})");
  EXPECT_EQ(doc().wb->active_sheet, 1u);
  EXPECT_EQ(doc().selection.a1(), "E5");
  EXPECT_FALSE(doc().dirty() && doc().undo.size() > 2);
  EXPECT_EQ(run("edit.find", R"({"what":"hit","within":"workbook"})"), R"({"cell":"B1","count":3,"sheet":0,"value":"hit two"})");
  EXPECT_EQ(doc().wb->active_sheet, 0u);
  EXPECT_EQ(doc().undo.size(), 2u);  // only the two entries
}

TEST_F(Find, ReplaceReentersEditText) {
  set("A1", "1215");
  set("A2", "15%");
  set("A3", "=SUM(A1,A2)");
  set("A4", "=SUM(a10)");
  // Each cell's edit text is changed and entered again: "1215" becomes the number 2225, and "0.15"
  // becomes 0.25.
  EXPECT_EQ(run("edit.replace", R"({"what":"1","with":"2","wholeCell":false})"), R"({"replaced":4})");
  ASSERT_TRUE(cell("A1")->value.is_number());
  EXPECT_EQ(cell("A1")->value.as_number(), 2225);
  EXPECT_EQ(cell("A2")->value.as_number(), 0.25);  // the edit text is 0.15, not 15%
  EXPECT_EQ(input("A3"), "=SUM(A2,A2)");
  EXPECT_EQ(input("A4"), "=SUM(A20)");

  set("B1", "=SUM(A1,A2)");
  set("B2", "=SUM(a10)");
  // The replacement works on text, not on references, so the A1 within A10 matches too and gives
  // B10.
  EXPECT_EQ(run("edit.replace", R"({"what":"A1","with":"B1"})"), R"({"replaced":2})");
  EXPECT_EQ(input("B1"), "=SUM(B1,A2)");
  EXPECT_EQ(input("B2"), "=SUM(B10)");
}

TEST_F(Find, ReplaceOptions) {
  set("A1", "Cat and CAT");
  set("A2", "cat cat");
  // A1 has "Cat" and "CAT" but no lower-case "cat", so A2 alone is counted.
  EXPECT_EQ(run("edit.replace", R"({"what":"cat","with":"dog","matchCase":true})"), R"({"replaced":1})");
  EXPECT_EQ(input("A1"), "Cat and CAT");
  EXPECT_EQ(input("A2"), "dog dog");
  // No match is a count of zero here, where edit.find answers with an error.
  EXPECT_EQ(run("edit.replace", R"({"what":"zzz","with":"y"})"), R"({"replaced":0})");

  // A wildcard selects, the substitution is literal: a matching cell may stay as it was.
  EXPECT_EQ(run("edit.replace", R"({"what":"a*","with":"y"})"), R"({"replaced":1})");
  EXPECT_EQ(input("A1"), "Cat and CAT");

  set("A5", "CAT \xC4\xB0");
  // A1 and A5 match; A2 already reads "dog dog".
  EXPECT_EQ(run("edit.replace", R"({"what":"cat","with":"dog"})"), R"({"replaced":2})");
  EXPECT_EQ(input("A5"), "dog \xC4\xB0");

  // Without `all` only the active cell's address, on every sheet worked on.
  add_sheet("Sheet2");
  prepare([](Workbook& wb) {
    wb.sheet_mut(1)->set_value(0, 0, Value::text("dog"));
    wb.sheet_mut(1)->set_value(1, 0, Value::text("dog"));
  });
  doc().selection = Selection::at(0, 0);
  // A1 counts once on each sheet, and A2 of the second sheet keeps its "dog".
  EXPECT_EQ(run("edit.replace", R"({"what":"dog","with":"cow","all":false,"within":"workbook"})"), R"({"replaced":2})");
  EXPECT_EQ(input("A1"), "cow and cow");
  EXPECT_EQ(input("A1", 1), "cow");
  EXPECT_EQ(input("A2", 1), "dog");

  // Whole cell "*" rewrites every stored cell, styled empty ones too.
  prepare([](Workbook& wb) {
    Style bold;
    bold.font.bold = true;
    wb.sheet_mut(0)->set_cell(9, 0, Cell(Value(), wb.styles.intern(bold)));
  });
  // The four are A1, A2, A5 and A10. Sheet2 isn't touched, because without `within` the command
  // stays on the active sheet.
  EXPECT_EQ(run("edit.replace", R"({"what":"*","with":"z","wholeCell":true})"), R"({"replaced":4})");
  EXPECT_EQ(input("A10"), "z");
}

TEST_F(Find, RefusedFormulaKeepsTheCellsFormatting) {
  set("A1", "=SUM(1)");
  prepare([](Workbook& wb) {
    Style st;
    st.font.bold = true;
    st.num_fmt = NumFmt("0.00");
    wb.sheet_mut(0)->set_style(0, 0, wb.styles.intern(st));
  });
  const StyleId before = cell("A1")->style;
  // Without its "(" the formula doesn't parse, so the cell keeps the changed text as plain text,
  // and the replacement still counts.
  EXPECT_EQ(run("edit.replace", R"({"what":"(","with":""})"), R"({"replaced":1})");
  ASSERT_NE(cell("A1"), nullptr);
  EXPECT_FALSE(cell("A1")->formula);
  EXPECT_EQ(cell("A1")->value, Value::text("=SUM1)"));
  EXPECT_EQ(cell("A1")->style, before);
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Replace"})");
  EXPECT_EQ(input("A1"), "=SUM(1)");
}

TEST_F(Find, ReplaceOnAProtectedSheet) {
  set("A1", "cat");
  set("A2", "cat");
  prepare([](Workbook& wb) {
    Style open;
    open.protection.locked = false;
    Sheet* sh = wb.sheet_mut(0);
    sh->set_style(0, 0, wb.styles.intern(open));  // A1 may change, A2 is locked
    sh->protection = SheetProtection{};
  });
  // The locked A2 refuses the whole command, so A1 isn't changed either, though it is unlocked.
  EXPECT_EQ(run("edit.replace", R"({"what":"cat","with":"dog"})"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(input("A1"), "cat");
  // Re-entering the same content is no change, so the locked cell passes.
  EXPECT_EQ(run("edit.replace", R"({"what":"cat","with":"cat"})"), R"({"replaced":2})");
  // Clearing notes changes no cell.
  EXPECT_EQ(run("edit.clearComments", R"({"range":"A1:A2"})"), "null");
}

}  // namespace
}  // namespace quorvane
