// Typed cell entry, blocks of values, undo and redo through the command bus.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cmd/edit/family.h"
#include "engine/edit/entry.h"
#include "engine/bus/session.h"
#include "formula/parser.h"
#include "json/json.h"
#include "session_fixture.h"

namespace quorvane {
namespace {

// Takes the parse result without a check, so the text passed in must be valid JSON.
Json params(std::string_view text) { return *parse_json(text); }

// The session s and the accessors doc() and sheet() come from the base fixture. Tests call the
// accessors afresh after commands, since an edit may put another workbook in place.
class Entry : public ::quorvane::engine_testing::SessionFixture {
 protected:
  // Reads the value as displayed, so a number and a text that look alike give the same string;
  // tests that care about the kind look at the cell itself.
  std::string shown(std::string_view a1) {
    auto c = *CellRef::parse(a1);
    return sheet().value(c.row, c.col).display();
  }
  // Changes the open workbook outside the bus, as loading a file would have left it.
  template <class F>
  void prepare(F f) {
    // Copies and swaps rather than editing in place, so workbooks held by undo steps stay as they
    // were. Nothing is recorded: a prepared change adds no undo step and no journal entry.
    auto wb = std::make_shared<Workbook>(*doc().wb);
    f(*wb);
    doc().wb = std::move(wb);
  }
  // Sends the input as a JSON string, the way typed text arrives, so turning "5" into a number is
  // left to the entry code.
  Result<Json, EngineError> set(std::string_view a1, std::string_view input) {
    JsonObject p;
    p.set("cell", Json(a1));
    p.set("input", Json(input));
    return s.execute("cell.set", Json(std::move(p)));
  }
};

TEST_F(Entry, UnclosedCallIsClosedAndComputed) {
  auto r = set("A1", "=SUM(1,2");
  ASSERT_TRUE(r) << r.error().text();
  // The reply carries the displayed result. The stored formula below has no leading equals sign
  // and has gained its missing parenthesis.
  EXPECT_EQ(r->dump(), R"({"cell":"A1","value":"3"})");
  ASSERT_NE(sheet().cell(0, 0), nullptr);
  ASSERT_TRUE(sheet().cell(0, 0)->formula);
  EXPECT_EQ(sheet().cell(0, 0)->formula->text(), "SUM(1,2)");
  // Two calls are open at the end here, so two parentheses have to be added.
  ASSERT_TRUE(set("A2", "=IF(A1>0,SUM(B1:B2"));
  EXPECT_EQ(sheet().cell(1, 0)->formula->text(), "IF(A1>0,SUM(B1:B2))");
}

TEST_F(Entry, SetValuesWritesFromTheCornerAndCounts) {
  ASSERT_TRUE(set("A1", "=SUM(1,2"));
  // Rows may differ in length: 1 goes to B2, =A1 to C2 and true to B3, which makes three cells. C2
  // shows 3 because A1 holds the closed SUM.
  auto r = s.execute("range.setValues", params(R"({"range":"B2","values":[[1,"=A1"],[true]]})"));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->dump(), R"({"cells":3})");
  EXPECT_EQ(shown("B2"), "1");
  EXPECT_EQ(shown("C2"), "3");
  EXPECT_EQ(shown("B3"), "TRUE");
  EXPECT_EQ(sheet().cell(1, 2)->formula->text(), "A1");

  // A lone element is a row of one value; cells past the last column are skipped, not counted.
  r = s.execute("range.setValues", params(R"({"range":"XFD1","values":[[7,8,9],5]})"));
  ASSERT_TRUE(r) << r.error().text();
  // XFD is the last column, so 7 lands in XFD1 while 8 and 9 are skipped; the lone 5 lands in
  // XFD2. That makes two cells.
  EXPECT_EQ(r->dump(), R"({"cells":2})");
  EXPECT_EQ(sheet().value(1, CellRef::max_col).display(), "5");

  // The error names what the text as typed lacks, not a parenthesis tried after it.
  const std::string formula_problem = "There's a problem with this formula: unexpected end of formula";
  struct Case { std::string_view p; std::string text; };
  const Case bad_cases[] = {
      {R"({"range":"A1"})", "invalid parameters for `range.setValues`: missing `values` (array of rows)"},
      {R"({"values":{"a":1}})", "invalid parameters for `range.setValues`: missing `values` (array of rows)"},
      {R"({"values":[["x","=1+"]]})", formula_problem},
  };
  for (const auto& c : bad_cases) {
    SCOPED_TRACE(c.p);
    // Taken anew for each case; comparing pointers afterwards shows that no new workbook was put
    // in place, even where the valid "x" comes before the broken formula.
    auto before = doc().wb;
    auto e = s.execute("range.setValues", params(c.p));
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().text(), c.text);
    EXPECT_EQ(doc().wb, before);  // a refused block writes nothing
  }
}

TEST_F(Entry, FormulaChecksRefuseTheEntry) {
  const std::string parse_message = "unexpected end of formula";
  struct Case { std::string_view input; std::string text; };
  // The last case has a correct outer SUM, so the argument count must be checked in nested calls
  // as well as the outermost one.
  const Case cases[] = {
      {"=1+", "There's a problem with this formula: " + parse_message},
      {"=DATE(2024,1)", "DATE has too few arguments. Use DATE(year, month, day)"},
      {"=DATE(2024,1,1,1)", "DATE has too many arguments. Use DATE(year, month, day)"},
      {"=SUM(1,DATE(1))", "DATE has too few arguments. Use DATE(year, month, day)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = set("A1", c.input);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.text);
    // A refused entry leaves no cell behind, not even an empty one, and adds no undo step.
    EXPECT_EQ(sheet().cell(0, 0), nullptr);
    EXPECT_TRUE(doc().undo.empty());
  }
  // Names the registry does not hold escape the count check.
  EXPECT_TRUE(set("A1", "=LET(x,1,y,2,x+y)"));
  EXPECT_EQ(shown("A1"), "3");
}

TEST_F(Entry, SignsApostrophesAndSpaces) {
  struct Case { std::string_view input; bool formula; std::string_view value; };
  // A sign starts a formula when a reference, a call or a parenthesis follows directly; before
  // digits it belongs to the number, and with a space after it the entry is text. A leading space
  // also keeps "=1" text. An apostrophe is dropped and makes the rest text. " TRUE " loses its
  // spaces, " x " keeps them.
  const Case cases[] = {
      {"-5", false, "-5"},      {"+5", false, "5"},        {"-A1", true, ""},     {"+SUM(B1:B3)", true, ""},
      {"-(2*3)", true, ""},     {"- A1", false, "- A1"},   {"-", false, "-"},     {" =1", false, " =1"},
      {"'=1+2", false, "=1+2"}, {"'123", false, "123"},    {" TRUE ", false, "TRUE"}, {" x ", false, " x "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // All cases reuse B5, so each entry must also clear the formula or value left by the one
    // before.
    ASSERT_TRUE(set("B5", c.input));
    const Cell* cell = sheet().cell(4, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->formula != nullptr, c.formula);
    // Formula rows have an empty value column, as their result is not under test.
    if (!c.formula) {
      EXPECT_EQ(cell->value.display(), c.value);
    }
  }
  ASSERT_TRUE(set("B5", "'123"));
  // The displayed 123 would look the same for a number, so the kind is checked separately.
  EXPECT_TRUE(sheet().cell(4, 1)->value.is_text());
}

TEST_F(Entry, TextFormatKeepsEverythingVerbatim) {
  prepare([](Workbook& wb) {
    Style st;
    st.num_fmt = NumFmt("@");
    const StyleId text_style = wb.styles.intern(st);
    Sheet* sh = wb.sheet_mut(0);
    // The style has to sit on the cell before the entry, so empty cells are stored just to carry
    // the "@" format, which marks them as text.
    sh->set_cell(0, 0, Cell(Value(), text_style));
    sh->set_cell(1, 0, Cell(Value(), text_style));
  });
  ASSERT_TRUE(set("A1", "=1+2"));
  ASSERT_TRUE(set("A2", "'abc"));
  EXPECT_EQ(sheet().cell(0, 0)->formula, nullptr);
  EXPECT_EQ(shown("A1"), "=1+2");
  // In a text cell the apostrophe is kept, whereas in the unformatted cells of the previous test
  // it is dropped.
  EXPECT_EQ(shown("A2"), "'abc");
}

TEST_F(Entry, ImpliedFormats) {
  struct Case { std::string_view input; std::string_view code; };
  // A date or time function gives its format when it is the whole formula: =today() does, in
  // either letter case, but =1+TODAY() stays General. Typed numbers take theirs from the percent
  // sign or the thousands separator.
  const Case cases[] = {
      {"=today()", "m/d/yyyy"},       {"=NOW()", "m/d/yyyy h:mm"}, {"=TIME(9,0,0)", "h:mm AM/PM"},
      {"=1+TODAY()", "General"},      {"50%", "0%"},               {"1,234", "#,##0"},
      {"=WORKDAY.INTL(1,1)", "General"},
  };
  // Every case gets a fresh row, because a format left by an earlier entry would be kept and hide
  // the one being tested.
  std::uint32_t row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    ASSERT_TRUE(set(CellRef{row, 0}.a1(), c.input));
    EXPECT_EQ(doc().wb->styles.get(sheet().style_id(row, 0)).num_fmt.text(), c.code);
    ++row;
  }
  // A cell that already has a format keeps it.
  prepare([](Workbook& wb) {
    Style st;
    st.num_fmt = NumFmt("0.00");
    // Row 9, column 0 is A10, just below the rows the cases may use.
    wb.sheet_mut(0)->set_cell(9, 0, Cell(Value(), wb.styles.intern(st)));
  });
  ASSERT_TRUE(set("A10", "=TODAY()"));
  EXPECT_EQ(doc().wb->styles.get(sheet().style_id(9, 0)).num_fmt.text(), "0.00");
}

TEST_F(Entry, InputOrValueParameters) {
  // input must be text, so the number 5 counts as missing; the value parameter takes numbers and
  // booleans as they are.
  auto r = s.execute("cell.set", params(R"({"cell":"A1","input":5})"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "invalid parameters for `cell.set`: missing `input` (or `value`)");
  r = s.execute("cell.set", params(R"({"cell":"A1","value":5})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dump(), R"({"cell":"A1","value":"5"})");
  r = s.execute("cell.set", params(R"({"cell":"A2","value":true})"));
  ASSERT_TRUE(r);
  EXPECT_TRUE(sheet().cell(1, 0)->value.is_bool());
  // A formula that evaluates to an error is still a good entry: the command succeeds and reports
  // the error as the value.
  r = s.execute("cell.set", params(R"({"cell":"A3","input":"=1/0"})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dump(), R"({"cell":"A3","value":"#DIV/0!"})");
  r = s.execute("cell.set", params(R"({"cell":"A3","input":""})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dump(), R"({"cell":"A3","value":""})");
  // Empty input removes the cell altogether here, as A3 has no format that would need to be kept.
  EXPECT_EQ(sheet().cell(2, 0), nullptr);
}

TEST_F(Entry, JsonToInput) {
  // Null becomes empty input, the same text that cleared A3 in the test above.
  EXPECT_EQ(edit::json_to_input(Json()), "");
  EXPECT_EQ(edit::json_to_input(Json(true)), "TRUE");
  EXPECT_EQ(edit::json_to_input(Json(false)), "FALSE");
  EXPECT_EQ(edit::json_to_input(Json(3)), "3");
  EXPECT_EQ(edit::json_to_input(Json(2.5)), "2.5");
  EXPECT_EQ(edit::json_to_input(Json("=A1")), "=A1");
}

TEST_F(Entry, UndoRestoresAndRedoReturns) {
  auto e = s.execute("edit.undo", Json::object());
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().text(), "command `edit.undo` is not available right now: nothing to undo");

  ASSERT_TRUE(set("A1", "1"));
  ASSERT_TRUE(set("A1", "2"));
  ASSERT_TRUE(set("A1", "3"));
  // Three edits are on the stack, so two steps back go from 3 over 2 to 1 and leave two steps to
  // redo. The reply names a single label however many steps were taken.
  auto r = s.execute("edit.undo", params(R"({"steps":2})"));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->dump(), R"({"undone":"Enter Cell"})");
  EXPECT_EQ(shown("A1"), "1");
  EXPECT_EQ(doc().redo.size(), 2u);
  // Asking for five steps when two remain takes those two and succeeds.
  r = s.execute("edit.redo", params(R"({"steps":5})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dump(), R"({"redone":"Enter Cell"})");
  EXPECT_EQ(shown("A1"), "3");
  EXPECT_TRUE(doc().redo.empty());

  // Odd step counts each take exactly one step.
  for (std::string_view p : {R"({"steps":0})", R"({"steps":-1})", R"({"steps":2.5})", R"({"steps":"3"})"}) {
    SCOPED_TRACE(p);
    // The redo at the end of the loop brings the stack back to this size, so all cases start from
    // the same state.
    const std::size_t before = doc().undo.size();
    ASSERT_TRUE(s.execute("edit.undo", params(p)));
    EXPECT_EQ(doc().undo.size(), before - 1);
    ASSERT_TRUE(s.execute("edit.redo", Json::object()));
  }
}

TEST_F(Entry, ProtectedSheetRefusesLockedCells) {
  // A1 is never stored here, yet the entry to it is refused: cells are locked by default, and C3
  // needs a style of its own to be open.
  prepare([](Workbook& wb) {
    Style open;
    open.protection.locked = false;
    const StyleId unlocked = wb.styles.intern(open);
    Sheet* sh = wb.sheet_mut(0);
    sh->protection = SheetProtection{};
    sh->set_cell(2, 2, Cell(Value(), unlocked));           // C3 may change
    sh->set_cell(3, 3, Cell(Value::number(9), 0));       // D4 is locked
  });
  auto r = set("A1", "1");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_TRUE(set("C3", "1"));

  // An array entry over C3:D4 would clear the locked D4, so it is refused as a whole.
  doc().selection = Selection{{*RangeRef::parse("C3:D4")}, CellRef{2, 2}, CellRef{2, 2}};
  r = s.execute("cell.set", params(R"({"cell":"C3","input":"=1+1","array":true})"));
  ASSERT_FALSE(r);
  // The refusal comes before any clearing, so D4 keeps its 9.
  EXPECT_EQ(shown("D4"), "9");
}

TEST_F(Entry, ArrayEntryOverTheSelection) {
  ASSERT_TRUE(set("D4", "7"));
  // The target C3 lies inside this selection, so the array covers the whole of C3:D4, including
  // D4, which already holds 7.
  doc().selection = Selection{{*RangeRef::parse("C3:D4")}, CellRef{2, 2}, CellRef{2, 2}};
  auto r = s.execute("cell.set", params(R"({"cell":"C3","input":"=1+1","array":true})"));
  ASSERT_TRUE(r) << r.error().text();
  const Cell* top = sheet().cell(2, 2);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(top->formula && top->formula->array);
  // The array's range is kept on the formula of the top-left cell.
  EXPECT_EQ(top->formula->array->a1(), "C3:D4");
  EXPECT_EQ(doc().selection.active, (CellRef{2, 2}));  // entry never moves the selection
}

TEST_F(Entry, FillMovesRelativeReferencesFromTheAnchorCell) {
  // A named range anchors the input at its first cell wherever the active cell is; without one,
  // the selection is filled from its active cell.
  struct Case { CellRef active; bool named; std::string_view a1, a2, a3; };
  // In the last case =B1 belongs to the active cell A2. A1 is one row higher, so its reference
  // would point above row 1 and becomes #REF!, while A3 gets B2. The third case has the active
  // cell D6 outside the named range, and that changes nothing.
  const Case cases[] = {
      {CellRef{0, 0}, true, "B1", "B2", "B3"},
      {CellRef{1, 0}, true, "B1", "B2", "B3"},
      {CellRef{5, 3}, true, "B1", "B2", "B3"},
      {CellRef{0, 0}, false, "B1", "B2", "B3"},
      {CellRef{1, 0}, false, "#REF!", "B1", "B2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.active.a1() + (c.named ? " named" : " selected"));
    doc().selection = Selection::at(c.active);
    if (!c.named) {
      // Selection::at gave a single-cell range, so the range is widened here for the cases that
      // fill the selection.
      doc().selection.ranges = {*RangeRef::parse("A1:A3")};
      doc().selection.active = c.active;
    }
    auto r = s.execute("range.fill", params(c.named ? R"({"range":"A1:A3","input":"=B1"})" : R"({"input":"=B1"})"));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(r->is_null());
    EXPECT_EQ(sheet().cell(0, 0)->formula->text(), c.a1);
    EXPECT_EQ(sheet().cell(1, 0)->formula->text(), c.a2);
    EXPECT_EQ(sheet().cell(2, 0)->formula->text(), c.a3);
    EXPECT_EQ(doc().selection.active, c.active);
  }
  // Two columns of 1,000,001 rows are 2,000,002 cells. The rows do exist on a sheet, so it is the
  // size that is refused, not the reference.
  auto big = s.execute("range.fill", params(R"({"range":"A1:B1000001","input":"1"})"));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().text(), "invalid parameters for `range.fill`: range too large");

  // Without input the values go and the styles stay.
  prepare([](Workbook& wb) {
    Style st;
    st.num_fmt = NumFmt("0.00");
    // Of the three cells only A2 has a format, so after the fill A1 and A3 are gone while A2
    // remains as an empty cell carrying 0.00.
    wb.sheet_mut(0)->set_cell(1, 0, Cell(Value::number(4), wb.styles.intern(st)));
  });
  ASSERT_TRUE(s.execute("range.fill", params(R"({"range":"A1:A3"})")));
  EXPECT_EQ(sheet().cell(0, 0), nullptr);
  ASSERT_NE(sheet().cell(1, 0), nullptr);
  EXPECT_TRUE(sheet().cell(1, 0)->value.is_empty());
  EXPECT_EQ(doc().wb->styles.get(sheet().cell(1, 0)->style).num_fmt.text(), "0.00");
}

// A block filled with one formula shares the formula's tree among its cells: each cell computes
// from its own precedents, follows later edits of them and keeps its own text.
TEST_F(Entry, FilledBlockFollowsItsPrecedents) {
  struct Case {
    std::string_view input;
    std::string_view c3_text;  // the formula of C3 (row 3, column C of the block B2:D4)
    std::string_view c3_before, c3_after;  // C3's value, then after E3 and A3 become 5
  };
  // C3 lies one row down and one column right of B2, so relative parts move by one and $ parts
  // stay. In the first case the later edit of E3 feeds B3, not C3, which must stay 0. The SUM case
  // goes from 1+2+3 to 1+2+5. In the chain B2, C2 and D2 are 2, so B3 is 3+2 and C3 is 5, then 5+2
  // = 7.
  const Case cases[] = {
      {"=E2*2", "F3*2", "0", "0"},
      {"=$A2+E$1", "$A3+F$1", "3", "5"},
      {"=SUM($A$1:$A2)", "SUM($A$1:$A3)", "6", "8"},
      {"=ROW()*2", "ROW()*2", "6", "6"},
      {"=A2+D1", "B3+E2", "5", "7"},  // a chain through the block itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // A new workbook per case keeps the 5s written to E3 and A3 from reaching the next one.
    s.new_workbook();
    for (int r = 1; r <= 4; ++r) ASSERT_TRUE(set("A" + std::to_string(r), std::to_string(r)));
    JsonObject p;
    p.set("range", Json("B2:D4"));
    p.set("input", Json(c.input));
    ASSERT_TRUE(s.execute("range.fill", Json(std::move(p))));
    ASSERT_TRUE(sheet().cell(2, 2) && sheet().cell(2, 2)->formula);
    EXPECT_EQ(sheet().cell(2, 2)->formula->text(), c.c3_text);
    EXPECT_EQ(shown("C3"), c.c3_before);
    ASSERT_TRUE(set("E3", "5"));
    ASSERT_TRUE(set("A3", "5"));
    EXPECT_EQ(shown("C3"), c.c3_after);
  }
}

TEST_F(Entry, BeginEditQueuesARequestOnly) {
  // Starting an edit concerns the user interface alone, so the workbook pointer must be the same
  // afterwards.
  auto before = doc().wb;
  ASSERT_TRUE(s.execute("edit.beginEdit", Json::object()));
  ASSERT_EQ(s.requests.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<UiRequest::BeginEdit>(s.requests[0].v));
  EXPECT_EQ(doc().wb, before);
  // Unlike a dialog request, a queued BeginEdit does not fail a headless call; it is simply
  // dropped.
  ASSERT_TRUE(s.execute_headless("edit.beginEdit", Json::object()));
  EXPECT_TRUE(s.requests.empty());
}

TEST(EditRows, FixedOrderAndFlags) {
  std::vector<std::string_view> ids;
  for (const CommandSpec& row : cmd::edit_cmds::specs()) ids.push_back(row.id);
  // Compared as a whole, so adding, removing or moving a command in the family means changing this
  // list too.
  const std::vector<std::string_view> want = {"cell.set",         "range.setValues",
                                              "range.fill",       "selection.set",
                                              "selection.move",   "selection.next",
                                              "edit.selectAll",   "selection.currentRegion",
                                              "selection.row",    "selection.column",
                                              "edit.goTo",        "edit.goToSpecial",
                                              "edit.undo",        "edit.redo",
                                              "edit.copy",        "edit.cut",
                                              "edit.paste",       "edit.pasteSpecial",
                                              "edit.clearClipboard",
                                              "edit.clearAll",    "edit.clearFormats",
                                              "edit.clearContents", "edit.clearComments",
                                              "edit.clearHyperlinks", "edit.fillDown",
                                              "edit.fillRight",   "edit.fillUp",
                                              "edit.fillLeft",    "edit.autoFill",
                                              "edit.fillSeries",  "edit.flashFill",
                                              "edit.find",
                                              "edit.replace",     "edit.formatPainter",
                                              "edit.beginEdit"};
  EXPECT_EQ(ids, want);
  const CommandSpec* undo = find_command("edit.undo");
  ASSERT_NE(undo, nullptr);
  EXPECT_TRUE(undo->journaled());
  // Undo is journaled like other commands but must not record a step of its own, or undoing would
  // add to the history it consumes.
  EXPECT_FALSE(undo->undoable());
  EXPECT_EQ(undo->shortcut, "Cmd+Z");
  EXPECT_TRUE(find_command("cell.set")->undoable());
}

TEST_F(Entry, ArrayEntryEdges) {
  // Outside the selection the formula covers the target alone.
  doc().selection = Selection{{*RangeRef::parse("C3:D4")}, CellRef{2, 2}, CellRef{2, 2}};
  ASSERT_TRUE(s.execute("cell.set", params(R"({"cell":"F1","input":"=1","array":true})")));
  EXPECT_EQ(sheet().cell(0, 5)->formula->array->a1(), "F1");

  // A constant still clears the area and lands at its top-left.
  ASSERT_TRUE(s.execute("range.setValues", params(R"({"range":"C3","values":[[1,2],[3,4]]})")));
  // D4 lies inside the selected C3:D4, so all four values are cleared and "x" goes to C3, not to
  // the cell named in the call.
  ASSERT_TRUE(s.execute("cell.set", params(R"({"cell":"D4","input":"x","array":true})")));
  EXPECT_EQ(shown("C3"), "x");
  EXPECT_EQ(sheet().cell(2, 3), nullptr);
  EXPECT_EQ(sheet().cell(3, 3), nullptr);

  prepare([](Workbook& wb) {
    Table t;
    t.id = 1;
    t.name = "T1";
    // Shares just D4 with the selection, which is still C3:D4 because entries do not move it. One
    // common cell is enough for the refusal.
    t.range = *RangeRef::parse("D4:E6");
    wb.sheet_mut(0)->tables.push_back(t);
  });
  auto r = s.execute("cell.set", params(R"({"cell":"C3","input":"=1","array":true})"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Multi-cell array formulas aren't allowed in tables.");
}

TEST_F(Entry, ManyArgumentsAndManyRows) {
  std::string call = "=SUM(1";
  // The call starts with one argument and the loop adds 255, which makes 256, one too many.
  for (int i = 1; i < 256; ++i) call += ",1";
  auto r = set("A1", call + ")");
  ASSERT_FALSE(r);
  // The parser already refuses a call of more than 255 arguments.
  EXPECT_EQ(r.error().text(), "There's a problem with this formula: too many arguments");
  // Cuts the last ",1", leaving 255 ones and so a sum of 255.
  call.resize(call.size() - 2);  // 255 arguments are allowed
  EXPECT_TRUE(set("A1", call + ")"));
  EXPECT_EQ(shown("A1"), "255");

  std::string rows = R"({"values":[)";
  // The bound is inclusive, so this writes 1,048,577 elements, one more than a sheet has rows.
  // Each lone number counts as a row.
  for (std::size_t i = 0; i <= 1'048'576; ++i) rows += i ? ",1" : "1";
  rows += "]}";
  auto e = s.execute("range.setValues", params(rows));
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().text(), "invalid parameters for `range.setValues`: too many rows");
}

TEST_F(Entry, UndoKeepsTheWatchListAsItIs) {
  // The list lives in the workbook as a defined name, so a plain return to an older workbook would
  // bring back its old state. Erasing first keeps the name from appearing twice.
  auto set_watch = [&](bool on) {
    prepare([on](Workbook& wb) {
      std::erase_if(wb.names, [](const DefinedName& n) { return n.name == "_zq_watch"; });
      if (on) wb.names.push_back(DefinedName{"_zq_watch", std::nullopt, "Sheet1!$A$1", "", true});
    });
  };
  auto has_watch = [&] {
    for (const auto& n : doc().wb->names)
      if (n.name == "_zq_watch") return true;
    return false;
  };
  ASSERT_TRUE(set("A1", "1"));
  set_watch(true);
  // The workbook being restored dates from before the list existed, so undo has to carry the
  // current list over to it.
  ASSERT_TRUE(s.execute("edit.undo", Json::object()));
  EXPECT_TRUE(has_watch());
  // The edit itself is still undone; the watch list alone is exempt.
  EXPECT_EQ(sheet().cell(0, 0), nullptr);

  ASSERT_TRUE(set("A1", "2"));
  // The opposite direction: the older workbook has the list and the current one does not, and undo
  // must not bring it back.
  set_watch(false);
  ASSERT_TRUE(s.execute("edit.undo", Json::object()));
  EXPECT_FALSE(has_watch());
}

}  // namespace
}  // namespace quorvane
