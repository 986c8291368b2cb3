// The fill commands through the command bus: autofill modes and directions, the four
// direction fills, fill series and their size checks.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/display/display.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// The parse result is dereferenced unchecked, so `text` must be valid JSON. A test of malformed
// JSON can't go through here.
Json params(std::string_view text) { return *parse_json(text); }

// One cell to type before the command runs. `input` is what a user would enter, so "1/31/2024"
// gives a date, "=A1+1" a formula and "'007" the text 007.
struct Entry {
  std::string_view cell;
  std::string_view input;
};
struct Shown {
  std::string_view cell;
  std::string_view text;  // the display text; "=..." compares the formula instead
};

// One table row: the `given` cells are entered in order into a new workbook, `command` runs with
// `params`, then the `want` cells are compared. Cells not listed in `want` go unchecked, so a case
// that must leave a neighbour alone has to list it. The views point at string literals, which
// outlive the tables.
struct Case {
  std::string_view name;
  std::vector<Entry> given;
  std::string_view command;
  std::string_view params;
  std::vector<Shown> want;
};

// The fixture supplies the session `s` and the `sheet()` that these helpers read. Commands go in
// through `s.execute`, and results are read straight from the sheet, so a check doesn't depend on
// another command.
class Fill : public ::quorvane::engine_testing::SessionFixture {
 protected:
  // `a1` must be a valid cell reference, since the parse is dereferenced unchecked. A cell the
  // sheet doesn't hold goes on to the display text, which the tables expect to be "".
  std::string shown(std::string_view a1) {
    auto c = *CellRef::parse(a1);
    const Cell* cell = sheet().cell(c.row, c.col);
    // A formula hides its computed value here, so tests that need the value of a formula cell call
    // `display::cell_text` themselves.
    if (cell && cell->formula) return "=" + cell->formula->text();
    return display::cell_text(*(*s.doc())->wb, sheet(), c.row, c.col);
  }
  // Enters a value through `cell.set`, which also adds an undo step that tests counting undos must
  // allow for. A failed ASSERT returns from this helper only, and the calling test carries on.
  void set(std::string_view a1, std::string_view input) {
    JsonObject p;
    p.set("cell", Json(a1));
    p.set("input", Json(input));
    auto r = s.execute("cell.set", Json(std::move(p)));
    ASSERT_TRUE(r) << r.error().text();
  }
  // Runs one table row from start to finish. A refused command returns from here alone, so the
  // caller's loop still reaches the remaining cases.
  void run(const Case& c) {
    SCOPED_TRACE(c.name);
    // Cases in a table reuse the same addresses, mainly around A1, so without a new workbook the
    // cells of one case would leak into the next.
    s.new_workbook();
    for (const Entry& e : c.given) set(e.cell, e.input);
    auto r = s.execute(c.command, params(c.params));
    ASSERT_TRUE(r) << r.error().text();
    for (const Shown& w : c.want) {
      SCOPED_TRACE(w.cell);
      EXPECT_EQ(shown(w.cell), w.text);
    }
  }
};

// Two or more numbers continue along a least-squares line: 1, 2, 4 has mean 7/3 and slope 1.5, so
// the fourth value is 7/3 + 2 * 1.5 = 5.33. A lone number or time repeats, but a lone date
// advances a day. A blank or a formula among the numbers breaks the line, and the source block
// repeats instead. A result past the range of a double, here 2.4E+308, becomes #NUM!.
TEST_F(Fill, AutoFillPatterns) {
  // Dates on matching month ends step by months, so 1/31 and 3/31 lead to 9/30; otherwise they
  // step by days, and 1/31 to 2/28 is 28 days, giving 3/27. Numbers in text keep their zero
  // padding and never turn negative: going back from Week 2 gives 1, 0, 1, 2. Texts with different
  // prefixes repeat as a block. Each column of a downward fill continues on its own.
  const Case cases[] = {
      {"odd numbers", {{"A1", "1"}, {"A2", "3"}}, "edit.autoFill", R"({"source":"A1:A2","target":"A1:A5"})",
       {{"A3", "5"}, {"A4", "7"}, {"A5", "9"}}},
      {"backwards", {{"A3", "1"}, {"A4", "3"}}, "edit.autoFill", R"({"source":"A3:A4","target":"A1:A4"})",
       {{"A2", "-1"}, {"A1", "-3"}}},
      {"fitted line", {{"A1", "1"}, {"A2", "2"}, {"A3", "4"}}, "edit.autoFill",
       R"({"source":"A1:A3","target":"A1:A5"})", {{"A4", "5.33333333333333"}, {"A5", "6.83333333333333"}}},
      {"lone number", {{"A1", "7"}}, "edit.autoFill", R"({"source":"A1","target":"A1:A3"})",
       {{"A2", "7"}, {"A3", "7"}}},
      {"lone date", {{"A1", "1/31/2024"}}, "edit.autoFill", R"({"source":"A1","target":"A1:A2"})",
       {{"A2", "2/1/2024"}}},
      {"lone time", {{"A1", "9:30"}}, "edit.autoFill", R"({"source":"A1","target":"A1:A2"})", {{"A2", "9:30"}}},
      {"month ends", {{"A1", "1/31/2024"}, {"A2", "3/31/2024"}}, "edit.autoFill",
       R"({"source":"A1:A2","target":"A1:A5"})", {{"A3", "5/31/2024"}, {"A4", "7/31/2024"}, {"A5", "9/30/2024"}}},
      {"day steps", {{"A1", "1/31/2024"}, {"A2", "2/28/2024"}}, "edit.autoFill",
       R"({"source":"A1:A2","target":"A1:A3"})", {{"A3", "3/27/2024"}}},
      {"short days", {{"A1", "Mon"}, {"A2", "Wed"}}, "edit.autoFill", R"({"source":"A1:A2","target":"A1:A5"})",
       {{"A3", "Fri"}, {"A4", "Sun"}, {"A5", "Tue"}}},
      {"quarters", {{"A1", "Q3"}}, "edit.autoFill", R"({"source":"A1","target":"A1:A3"})",
       {{"A2", "Q4"}, {"A3", "Q1"}}},
      {"capitals", {{"A1", "MARCH"}, {"B1", "march"}, {"C1", "March"}}, "edit.autoFill",
       R"({"source":"A1:C1","target":"A1:C2"})", {{"A2", "APRIL"}, {"B2", "april"}, {"C2", "April"}}},
      {"case from the first", {{"A1", "monday"}, {"A2", "Tuesday"}}, "edit.autoFill",
       R"({"source":"A1:A2","target":"A1:A3"})", {{"A3", "wednesday"}}},
      {"item number", {{"A1", "Item 9"}}, "edit.autoFill", R"({"source":"A1","target":"A1:A2"})",
       {{"A2", "Item 10"}}},
      {"padded", {{"A1", "'007"}}, "edit.autoFill", R"({"source":"A1","target":"A1:A4"})",
       {{"A2", "008"}, {"A3", "009"}, {"A4", "010"}}},
      {"weeks backwards", {{"A5", "Week 2"}, {"A6", "Week 3"}}, "edit.autoFill",
       R"({"source":"A5:A6","target":"A1:A6"})", {{"A4", "Week 1"}, {"A3", "Week 0"}, {"A2", "Week 1"}, {"A1", "Week 2"}}},
      {"different prefixes", {{"A1", "A1"}, {"A2", "B1"}}, "edit.autoFill", R"({"source":"A1:A2","target":"A1:A4"})",
       {{"A3", "A1"}, {"A4", "B1"}}},
      {"text without digits", {{"A1", "x1"}, {"A2", "x"}}, "edit.autoFill", R"({"source":"A1:A2","target":"A1:A3"})",
       {{"A3", "x1"}}},
      {"empty among numbers", {{"A1", "1"}, {"A3", "3"}}, "edit.autoFill", R"({"source":"A1:A3","target":"A1:A5"})",
       {{"A4", "1"}, {"A5", ""}}},
      {"formula in the line", {{"A1", "1"}, {"A2", "=A1+1"}}, "edit.autoFill",
       R"({"source":"A1:A2","target":"A1:A4"})", {{"A3", "1"}, {"A4", "=A3+1"}}},
      {"overflow", {{"A1", "1E+308"}, {"A2", "1.7E+308"}}, "edit.autoFill", R"({"source":"A1:A2","target":"A1:A3"})",
       {{"A3", "#NUM!"}}},
      {"target inside the source", {{"A1", "1"}, {"A2", "2"}}, "edit.autoFill",
       R"({"source":"A1:A2","target":"A1:A1"})", {{"A1", "1"}, {"A2", "2"}}},
      {"two columns", {{"A1", "1"}, {"B1", "Jan"}}, "edit.autoFill", R"({"source":"A1:B1","target":"A1:B3"})",
       {{"A3", "1"}, {"B3", "Mar"}}},
      {"along a row", {{"A1", "1"}, {"B1", "2"}}, "edit.autoFill", R"({"source":"A1:B1","target":"A1:D1"})",
       {{"C1", "3"}, {"D1", "4"}}},
  };
  for (const Case& c : cases) run(c);
}

// A custom list is looked up before the built-in names: "Mon" is followed by "x" from the list,
// not by "Tue".
TEST_F(Fill, CustomListWinsAndOneByteCapitalIsNoCapitalsFlag) {
  // The list is set on a copy of the workbook, which then replaces the document's, because the
  // setup goes round the command bus.
  auto wb = std::make_shared<Workbook>(*(*s.doc())->wb);
  // Order matters, as a fill takes the entry after the source text: "A" leads to "b" and "Mon" to
  // "x".
  wb->custom_lists = {{"A", "b", "Mon", "x"}};
  (*s.doc())->wb = std::move(wb);
  set("A1", "Mon");
  set("B1", "A");
  ASSERT_TRUE(s.execute("edit.autoFill", params(R"({"source":"A1:B1","target":"A1:B2"})")));
  EXPECT_EQ(shown("A2"), "x");
  EXPECT_EQ(shown("B2"), "b");  // "A" is one byte: no all-capitals flag
}

// `alternate` swaps the default choice: the pair 1, 2 is copied instead of continued, a lone 5
// counts up to 6, 7, 8, and a lone date repeats. Mode names are case-sensitive, and the unknown
// "Copy" behaves as the default, giving 3 rather than 1.
TEST_F(Fill, Modes) {
  // Filled formulas shift their relative references and keep the `$` ones. Filling A2's "=A1" up
  // one row would need row 0, so the reference becomes #REF!.
  const Case cases[] = {
      {"copy", {{"A1", "1"}, {"A2", "2"}}, "edit.autoFill", R"({"source":"A1:A2","target":"A1:A6","mode":"copy"})",
       {{"A3", "1"}, {"A4", "2"}, {"A5", "1"}, {"A6", "2"}}},
      {"series", {{"A1", "1"}, {"A2", "2"}}, "edit.autoFill", R"({"source":"A1:A2","target":"A1:A6","mode":"series"})",
       {{"A3", "3"}, {"A6", "6"}}},
      {"alternate pair", {{"A1", "1"}, {"A2", "2"}}, "edit.autoFill",
       R"({"source":"A1:A2","target":"A1:A4","mode":"alternate"})", {{"A3", "1"}, {"A4", "2"}}},
      {"alternate lone number", {{"A1", "5"}}, "edit.autoFill", R"({"source":"A1","target":"A1:A4","mode":"alternate"})",
       {{"A2", "6"}, {"A3", "7"}, {"A4", "8"}}},
      {"alternate lone date", {{"A1", "1/5/2024"}}, "edit.autoFill",
       R"({"source":"A1","target":"A1:A2","mode":"alternate"})", {{"A2", "1/5/2024"}}},
      {"capital Copy is series", {{"A1", "1"}, {"A2", "2"}}, "edit.autoFill",
       R"({"source":"A1:A2","target":"A1:A3","mode":"Copy"})", {{"A3", "3"}}},
      {"formula moves", {{"A2", "=A1+$B$1"}}, "edit.autoFill", R"({"source":"A2","target":"A2:A3"})",
       {{"A3", "=A2+$B$1"}}},
      {"formula off the grid", {{"A2", "=A1"}}, "edit.autoFill", R"({"source":"A2","target":"A1:A2"})",
       {{"A1", "=#REF!"}}},
  };
  for (const Case& c : cases) run(c);
}

// Formulas filled down and across share the source's tree, each with its offset from it, and are
// the formulas their texts parse to; they compute as such, and a fill of a filled copy too.
TEST_F(Fill, FilledFormulasShareTheSourceTree) {
  set("A1", "1");
  set("A2", "2");
  set("A3", "3");
  set("A4", "4");
  set("B1", "=SUM($A$1:A1)*2+ROW(A1)");
  auto r = s.execute("edit.autoFill", params(R"({"source":"B1","target":"B1:B4"})"));
  ASSERT_TRUE(r) << r.error().text();
  // The source here is B3, itself a filled copy, so this checks that a copy of a copy still leads
  // back to B1's tree.
  r = s.execute("edit.autoFill", params(R"({"source":"B3","target":"B3:D3"})"));
  ASSERT_TRUE(r) << r.error().text();
  const FormulaView top = *sheet().cell(0, 1)->formula;
  struct Want {
    // `text` is the formula with its "=", and `value` is the display text it computes to.
    const char* cell;
    const char* text;
    const char* value;
  };
  // With A1:A4 holding 1 to 4, B2 is (1 + 2) * 2 + 2 = 8 and B4 is 10 * 2 + 4 = 24. D3 also takes
  // in C3: (32 + 67) * 2 + 3 = 201.
  const Want wants[] = {{"B2", "=SUM($A$1:A2)*2+ROW(A2)", "8"},
                        {"B4", "=SUM($A$1:A4)*2+ROW(A4)", "24"},
                        {"C3", "=SUM($A$1:B3)*2+ROW(B3)", "67"},  // 6 + 3 + 8 + 15, twice, + 3
                        {"D3", "=SUM($A$1:C3)*2+ROW(C3)", "201"}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.cell);
    const CellRef at = *CellRef::parse(w.cell);
    const FormulaView f = *sheet().cell(at.row, at.col)->formula;
    EXPECT_EQ(shown(w.cell), w.text);
    // A matching text could also come from a tree of the copy's own, so sharing needs its own
    // check.
    EXPECT_EQ(f.shape_tree, top.shape_tree);
    EXPECT_TRUE(f == Formula(std::string_view(w.text)));
    EXPECT_EQ(display::cell_text(*(*s.doc())->wb, sheet(), at.row, at.col), w.value);
  }
}

// Copies of a filled block are made many to a block of memory: one left standing after its
// neighbours are cleared keeps its text and value, and an undo brings the cleared ones back.
TEST_F(Fill, FilledCopiesOutliveTheirClearedNeighbours) {
  set("A1", "5");
  set("B1", "=A1*2+ROW()");
  ASSERT_TRUE(s.execute("edit.fillDown", params(R"({"range":"B1:B200"})")));
  // Rows and columns count from 0 here, so (1, 1) is B2. These pointers are used only before the
  // clear; the later checks look the cells up again.
  const Cell* second = sheet().cell(1, 1);
  const Cell* third = sheet().cell(2, 1);
  ASSERT_TRUE(second && third && second->formula && third->formula);
  EXPECT_EQ(second->formula.count_address(), third->formula.count_address())
      << "neighbouring copies share one block";
  // Leaves B1 and B200, the two ends of the fill, while the copies between them go.
  ASSERT_TRUE(s.execute("edit.clearContents", params(R"({"range":"B2:B199"})")));
  set("A200", "7");
  // Clearing an unstyled cell removes it from the sheet rather than leaving an empty one.
  EXPECT_EQ(sheet().cell(1, 1), nullptr);
  EXPECT_EQ(shown("B200"), "=A200*2+ROW()");
  // The surviving copy must still compute, not just keep its text: 7 * 2 + 200 = 214.
  EXPECT_EQ(display::cell_text(*(*s.doc())->wb, sheet(), 199, 1), "214");
  // Two undos are needed, newest first: this one takes back the 7 in A200, the next one the clear.
  ASSERT_TRUE(s.execute("edit.undo", params("{}")));
  ASSERT_TRUE(s.execute("edit.undo", params("{}")));
  EXPECT_EQ(shown("B2"), "=A2*2+ROW()");
  EXPECT_EQ(shown("B199"), "=A199*2+ROW()");
  // A200 is blank again and counts as 0, so 0 * 2 + 200 = 200.
  EXPECT_EQ(display::cell_text(*(*s.doc())->wb, sheet(), 199, 1), "200");
}

// `formats` puts the percent style on A2 and leaves its 7, shown as 700%. `values` does the
// reverse: the empty B1 clears the value of B2 but not its style.
TEST_F(Fill, FormatsAndValuesModesKeepWhatTheyDoNotCopy) {
  set("A1", "10%");
  set("A2", "7");
  ASSERT_TRUE(s.execute("edit.autoFill", params(R"({"source":"A1","target":"A1:A2","mode":"formats"})")));
  EXPECT_EQ(shown("A2"), "700%");

  s.new_workbook();
  set("B2", "50%");  // a styled target
  ASSERT_TRUE(s.execute("edit.autoFill", params(R"({"source":"B1","target":"B1:B2","mode":"values"})")));
  const Cell* kept = sheet().cell(1, 1);
  // The cell must still exist although it has no value, because it carries the style.
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(kept->value.is_empty());
  EXPECT_NE(kept->style, 0u);
}

// The edge row or column on the starting side is the source: the top for down, the bottom for up,
// the rightmost for left. A one-cell range going down or right takes the neighbour just outside
// it, and at the top of the sheet it stays as it was. A one-cell fill up also changes nothing.
TEST_F(Fill, DirectionFills) {
  // A whole-column fill stops at the last used row, so A10 is overwritten and A11 stays blank. An
  // empty source is copied too, which clears A2.
  const Case cases[] = {
      {"down a block", {{"A1", "=B1"}}, "edit.fillDown", R"({"range":"A1:A3"})", {{"A2", "=B2"}, {"A3", "=B3"}}},
      {"down one cell", {{"A4", "4"}}, "edit.fillDown", R"({"range":"A5"})", {{"A5", "4"}}},
      {"down at the top", {{"A1", "4"}}, "edit.fillDown", R"({"range":"A1"})", {{"A1", "4"}}},
      {"up one cell", {{"A4", "4"}, {"A5", "5"}}, "edit.fillUp", R"({"range":"A5"})", {{"A5", "5"}}},
      {"up a block", {{"A3", "3"}}, "edit.fillUp", R"({"range":"A1:A3"})", {{"A1", "3"}, {"A2", "3"}}},
      {"right one cell", {{"A1", "x"}}, "edit.fillRight", R"({"range":"B1"})", {{"B1", "x"}}},
      {"left a block", {{"C1", "=D1"}}, "edit.fillLeft", R"({"range":"A1:C1"})", {{"A1", "=B1"}, {"B1", "=C1"}}},
      {"down a whole column", {{"A1", "1"}, {"A10", "9"}}, "edit.fillDown", R"({"range":"A:A"})",
       {{"A10", "1"}, {"A11", ""}}},
      {"whole column beside the data", {{"B2", "1"}, {"D10", "9"}}, "edit.fillDown", R"({"range":"A:A"})",
       {{"B2", "1"}, {"D10", "9"}}},
      {"empty source clears", {{"A2", "5"}}, "edit.fillDown", R"({"range":"A1:A2"})", {{"A2", ""}}},
  };
  for (const Case& c : cases) run(c);
}

// Cells past `stop` are left alone: 1, 3, 5 ends before 7, and the "x" in A4 survives. Months
// count from the first date, not the previous one, so 1/31 gives 2/29 and then 3/31. 1/5/2024 is a
// Friday, so the next weekday is 1/8, and 11 weekdays on is two weeks and a day, 1/22.
TEST_F(Fill, Series) {
  // A range runs along the row only if it is wider than tall; a square runs down. A line whose
  // first cell is text is skipped, while the others still fill. A `stop` given as text is ignored.
  // When a step leaves the range of dates, one #NUM! is written and the line ends there, so A3
  // keeps its text.
  const Case cases[] = {
      {"linear", {{"A1", "1"}}, "edit.fillSeries", R"({"range":"A1:A5","step":2})",
       {{"A2", "3"}, {"A3", "5"}, {"A4", "7"}, {"A5", "9"}}},
      {"linear stop", {{"A1", "1"}, {"A4", "x"}}, "edit.fillSeries", R"({"range":"A1:A5","step":2,"stop":6})",
       {{"A2", "3"}, {"A3", "5"}, {"A4", "x"}, {"A5", ""}}},
      {"growth", {{"A1", "3"}}, "edit.fillSeries", R"({"range":"A1:A4","type":"growth","step":2})",
       {{"A2", "6"}, {"A3", "12"}, {"A4", "24"}}},
      {"growth stop", {{"A1", "3"}}, "edit.fillSeries", R"({"range":"A1:A4","type":"growth","step":2,"stop":20})",
       {{"A3", "12"}, {"A4", ""}}},
      {"months", {{"A1", "1/31/2024"}}, "edit.fillSeries", R"({"range":"A1:A4","type":"date","dateUnit":"month"})",
       {{"A2", "2/29/2024"}, {"A3", "3/31/2024"}, {"A4", "4/30/2024"}}},
      {"years", {{"A1", "2/29/2024"}}, "edit.fillSeries", R"({"range":"A1:A3","type":"date","dateUnit":"year"})",
       {{"A2", "2/28/2025"}, {"A3", "2/28/2026"}}},
      {"weekdays", {{"A1", "1/5/2024"}}, "edit.fillSeries", R"({"range":"A1:A4","type":"date","dateUnit":"weekday"})",
       {{"A2", "1/8/2024"}, {"A3", "1/9/2024"}, {"A4", "1/10/2024"}}},
      {"weekdays backwards", {{"A1", "1/8/2024"}}, "edit.fillSeries",
       R"({"range":"A1:A2","type":"date","dateUnit":"weekday","step":-1})", {{"A2", "1/5/2024"}}},
      {"many weekdays", {{"A1", "1/5/2024"}}, "edit.fillSeries",
       R"({"range":"A1:A2","type":"date","dateUnit":"weekday","step":11})", {{"A2", "1/22/2024"}}},
      {"half days", {{"A1", "1"}}, "edit.fillSeries", R"({"range":"A1:A3","type":"date","step":0.5})",
       {{"A2", "1.5"}, {"A3", "2"}}},
      {"text first cell", {{"A1", "x"}, {"B1", "1"}}, "edit.fillSeries", R"({"range":"A1:B3"})",
       {{"A2", ""}, {"B2", "2"}, {"B3", "3"}}},
      {"along the row", {{"A1", "1"}}, "edit.fillSeries", R"({"range":"A1:E1"})", {{"E1", "5"}}},
      {"square runs down", {{"A1", "1"}}, "edit.fillSeries", R"({"range":"A1:B2"})", {{"A2", "2"}, {"B1", ""}}},
      {"stop as text", {{"A1", "1"}}, "edit.fillSeries", R"({"range":"A1:A4","stop":"2"})", {{"A4", "4"}}},
      {"autofill type", {{"A1", "1"}}, "edit.fillSeries", R"({"range":"A1:A2","type":"autofill","step":3})",
       {{"A2", "4"}}},
      {"huge weekday step", {{"A1", "1/5/2024"}, {"A3", "keep"}}, "edit.fillSeries",
       R"({"range":"A1:A3","type":"date","dateUnit":"weekday","step":1E+15})", {{"A2", "#NUM!"}, {"A3", "keep"}}},
  };
  for (const Case& c : cases) run(c);
}

// Each refusal must give its exact message and leave both the cells and the undo stack as they
// were.
TEST_F(Fill, RefusalsChangeNothing) {
  struct Bad {
    std::string_view command;
    std::string_view params;
    std::string_view text;
  };
  // The direction fills report themselves as `edit.fill`, whichever command was called.
  // A1:F1000000 is 6 million cells and lies within the sheet, so it fails on size alone. A1048577
  // and XFE are each one past the last row and column.
  const Bad cases[] = {
      {"edit.fillDown", R"({"range":"A1:F1000000"})", "invalid parameters for `edit.fill`: range too large"},
      {"edit.fillLeft", R"({"range":"A1:F1000000"})", "invalid parameters for `edit.fill`: range too large"},
      {"edit.autoFill", R"({"source":"A1"})", "invalid parameters for `edit.autoFill`: missing `target`"},
      {"edit.autoFill", R"({"source":"A1","target":"Sheet1!A1:A5"})",
       "invalid parameters for `edit.autoFill`: missing `target`"},
      {"edit.autoFill", R"([1])", "invalid parameters for `edit.autoFill`: missing `target`"},
      // A range past the sheet's last row or column is refused as such, not as a missing target.
      {"edit.autoFill", R"({"source":"A1","target":"A1:A1048577"})",
       "invalid parameters for `edit.autoFill`: `target` A1:A1048577 reaches past the last row or column of the "
       "sheet (XFD1048576)"},
      {"edit.autoFill", R"({"source":"A1","target":"$A$1:$XFE$1"})",
       "invalid parameters for `edit.autoFill`: `target` $A$1:$XFE$1 reaches past the last row or column of the "
       "sheet (XFD1048576)"},
      {"edit.autoFill", R"({"source":"A1","target":"1:99999999"})",
       "invalid parameters for `edit.autoFill`: `target` 1:99999999 reaches past the last row or column of the "
       "sheet (XFD1048576)"},
      {"edit.autoFill", R"({"source":"A1","target":"A1:A0"})", "invalid parameters for `edit.autoFill`: missing `target`"},
      {"edit.autoFill", R"({"source":"A1","target":"A1:A1048577x"})",
       "invalid parameters for `edit.autoFill`: missing `target`"},
      {"edit.autoFill", R"({"source":"A1","target":"A1:F1000000"})",
       "invalid parameters for `edit.autoFill`: range too large"},
      {"edit.fillSeries", R"({"range":"A:Z"})", "invalid parameters for `edit.fillSeries`: range too large"},
  };
  set("A1", "1");
  // Taken after the setup entry, whose own undo step is thus part of the baseline.
  const std::size_t undo_depth = (*s.doc())->undo.size();
  // The cases share one workbook on purpose: a change made by any of them would last until the
  // checks after the loop.
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.params);
    auto r = s.execute(b.command, params(b.params));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), b.text);
  }
  EXPECT_EQ((*s.doc())->undo.size(), undo_depth);
  // A2 lies inside the refused A1:F1000000, so a fill that wrote cells before refusing would show
  // here.
  EXPECT_EQ(shown("A2"), "");
}

// A source that can't be read falls back to the selection instead of being refused, unlike a bad
// target.
TEST_F(Fill, UnreadableSourceIsTheSelectionAndFillsUndo) {
  set("A1", "1");
  set("A2", "2");
  ASSERT_TRUE(s.execute("selection.set", params(R"({"range":"A1:A2"})")));
  ASSERT_TRUE(s.execute("edit.autoFill", params(R"({"source":"nonsense","target":"A1:A4"})")));
  // The 4 proves that both selected cells were used, since A1 alone would have repeated its 1.
  EXPECT_EQ(shown("A4"), "4");
  // One undo takes back the whole fill, however many cells it wrote.
  ASSERT_TRUE(s.execute("edit.undo", params("{}")));
  EXPECT_EQ(shown("A4"), "");
}

// Pictures live in a map beside the cells, keyed by position, so a fill has to carry or drop them
// separately from the values.
TEST_F(Fill, PicturesTravelWithTheirCellsExceptInFormats) {
  auto wb = std::make_shared<Workbook>(*(*s.doc())->wb);
  Sheet& sh = *wb->sheet_mut(0);
  sh.set_cell(0, 0, Cell(Value::error(CellError::Value)));
  sh.cell_pictures[CellRef{0, 0}] = std::make_shared<const CellPicture>(CellPicture{{1, 2}, "image/png", "dot"});
  // A4 gets a picture but no cell, to show whether a fill from a source without a picture removes
  // it.
  sh.cell_pictures[CellRef{3, 0}] = std::make_shared<const CellPicture>(CellPicture{{3}, "image/png", "old"});
  (*s.doc())->wb = std::move(wb);
  ASSERT_TRUE(s.execute("edit.autoFill", params(R"({"source":"A1","target":"A1:A2"})")));
  ASSERT_TRUE(sheet().cell_pictures.contains(CellRef{1, 0}));
  EXPECT_EQ(sheet().cell_pictures.at(CellRef{1, 0})->alt, "dot");
  // The `formats` fill has to come first: the plain fill below uses the same cells and removes the
  // picture this one must leave.
  ASSERT_TRUE(s.execute("edit.autoFill", params(R"({"source":"A3","target":"A3:A4","mode":"formats"})")));
  EXPECT_EQ(sheet().cell_pictures.at(CellRef{3, 0})->alt, "old");
  ASSERT_TRUE(s.execute("edit.autoFill", params(R"({"source":"A3","target":"A3:A4"})")));
  // A3 has no picture, and copying that absence clears the one in A4, much as an empty source
  // clears a value.
  EXPECT_FALSE(sheet().cell_pictures.contains(CellRef{3, 0}));
}

}  // namespace
}  // namespace quorvane
