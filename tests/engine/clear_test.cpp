// The clear commands through the command bus.
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane {
namespace {

// Runs the clear commands by id and checks what each takes away and what it leaves: values, number
// formats, styles, merges, notes and links. State gets in by two routes: set() types through
// cell.set, so input is parsed and can be undone, while prepare() swaps in an edited workbook
// without running a command. The other helpers read the document's current workbook, so they show
// the outcome of the last step. run() answers text, "null" for success and "error: ..." for a
// refusal, which lets one comparison cover both.
class Clear : public ::quorvane::engine_testing::TextFixture {
 protected:
  void set(std::string_view a1, std::string_view input) {
    JsonObject p;
    p.set("cell", Json(a1));
    p.set("input", Json(input));
    // A failed ASSERT returns from set() alone, not from the calling test, and it compiles only
    // because set() returns void.
    ASSERT_TRUE(s.execute("cell.set", Json(std::move(p))));
  }
  // Null means that nothing is stored at this place, which differs from a stored cell with an
  // empty value. The text must be a valid reference, because the parse result is dereferenced
  // unchecked.
  const Cell* cell(std::string_view a1) {
    const CellRef c = *CellRef::parse(a1);
    return sheet().cell(c.row, c.col);
  }
  // Asks the sheet for the style at a position instead of going through cell(), so no stored cell
  // has to be dereferenced.
  std::string code(std::string_view a1) {
    const CellRef c = *CellRef::parse(a1);
    return doc().wb->styles.get(sheet().style_id(c.row, c.col)).num_fmt.text();
  }
  std::string shown(std::string_view a1) {
    const CellRef c = *CellRef::parse(a1);
    return sheet().value(c.row, c.col).display();
  }
  // Edits a copy and then swaps it in, so a holder of the old workbook sees no change. No command
  // runs, so this adds no undo step and asks for no recalculation.
  template <class F>
  void prepare(F f) {
    auto wb = std::make_shared<Workbook>(*doc().wb);
    f(*wb);
    doc().wb = std::move(wb);
  }
};

TEST_F(Clear, ContentsKeepNumberFormatsAllDoesNot) {
  set("A1", "10%");
  EXPECT_EQ(run("edit.clearContents", R"({"range":"A1"})"), "null");
  set("A1", "0.5");
  // Typing 10% gave A1 the format 0%, and the 0.5 typed after the clear still lands in it. After
  // Clear All below, the same input finds General.
  EXPECT_EQ(doc().wb->styles.get(cell("A1")->style).num_fmt.text(), "0%");
  EXPECT_EQ(run("edit.clearAll", R"({"range":"A1"})"), "null");
  EXPECT_EQ(cell("A1"), nullptr);
  set("A1", "0.5");
  EXPECT_EQ(code("A1"), "General");
  // Undo goes back from the newest step: first the typing of 0.5, then the clear before it.
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Enter Cell"})");
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Clear All"})");
}

TEST_F(Clear, CheckboxesUncheckThenGo) {
  prepare([](Workbook& wb) {
    Style box;
    box.num_fmt = NumFmt("checkbox");
    box.font.bold = true;
    const StyleId id = wb.styles.intern(box);
    Sheet* sh = wb.sheet_mut(0);
    // Column A holds a ticked and an unticked box, cleared together; column B holds one of each,
    // cleared one at a time.
    sh->set_cell(0, 0, Cell(Value::boolean(true), id));
    sh->set_cell(1, 0, Cell(Value::boolean(false), id));
    sh->set_cell(0, 1, Cell(Value::boolean(false), id));
    sh->set_cell(1, 1, Cell(Value::boolean(true), id));
  });
  // One ticked box in the range is enough for the clear to untick only: A1 turns FALSE, A2 stays
  // FALSE, and both remain checkboxes.
  ASSERT_EQ(run("edit.clearContents", R"({"range":"A1:A2"})"), "null");
  for (std::string_view a1 : {"A1", "A2"}) {
    EXPECT_EQ(cell(a1)->value, Value::boolean(false)) << a1;
    EXPECT_EQ(code(a1), "checkbox") << a1;
  }
  // Now both boxes are FALSE, so the same command removes the checkboxes themselves. The bold font
  // keeps the emptied cells stored.
  ASSERT_EQ(run("edit.clearContents", R"({"range":"A1:A2"})"), "null");
  for (std::string_view a1 : {"A1", "A2"}) {
    ASSERT_NE(cell(a1), nullptr) << a1;  // the rest of the style stays
    EXPECT_TRUE(cell(a1)->value.is_empty()) << a1;
    EXPECT_EQ(code(a1), "General") << a1;
  }
  ASSERT_EQ(run("edit.clearContents", R"({"range":"B1"})"), "null");  // FALSE alone: gone
  EXPECT_EQ(code("B1"), "General");
  ASSERT_EQ(run("edit.clearContents", R"({"range":"B2"})"), "null");  // TRUE alone: unticked
  EXPECT_EQ(cell("B2")->value, Value::boolean(false));
  EXPECT_EQ(code("B2"), "checkbox");
}

TEST_F(Clear, FormatsUnmergeOnlyWholeMerges) {
  set("B2", "7");
  prepare([](Workbook& wb) {
    Style bold;
    bold.font.bold = true;
    Sheet* sh = wb.sheet_mut(0);
    sh->set_style(1, 1, wb.styles.intern(bold));
    sh->merges.push_back(*RangeRef::parse("B2:C3"));
  });
  // B2:B3 covers only half of the merge B2:C3, so the merge survives although the style of B2 is
  // reset.
  ASSERT_EQ(run("edit.clearFormats", R"({"range":"B2:B3"})"), "null");
  EXPECT_EQ(sheet().merges.size(), 1u);
  EXPECT_EQ(cell("B2")->style, 0);
  EXPECT_EQ(shown("B2"), "7");
  ASSERT_EQ(run("edit.clearFormats", R"({"range":"B2:D4,B2:D4"})"), "null");  // twice: nothing more
  EXPECT_TRUE(sheet().merges.empty());
  EXPECT_EQ(shown("B2"), "7");
}

TEST_F(Clear, AllKeepsRowStyles) {
  prepare([](Workbook& wb) {
    Style bold;
    bold.font.bold = true;
    const StyleId id = wb.styles.intern(bold);
    Sheet* sh = wb.sheet_mut(0);
    // Index 1 is row 2, so the row and the cell B2 share the bold style.
    sh->rows[1].style = id;
    sh->set_cell(1, 1, Cell(Value::number(1), id));
  });
  const StyleId row_style = *sheet().rows.at(1).style;
  ASSERT_EQ(run("edit.clearAll", R"({"range":"A1:C3"})"), "null");
  EXPECT_EQ(cell("B2"), nullptr);
  set("B2", "5");
  // The typed cell takes its style from row 2, which the clear of A1:C3 left in place.
  EXPECT_EQ(cell("B2")->style, row_style);
}

TEST_F(Clear, NotesAndLinksGoWhereverTheyLieInTheRange) {
  set("A1", "1");
  prepare([](Workbook& wb) {
    Sheet* sh = wb.sheet_mut(0);
    // CellRef{9, 9} is J10, where no cell is stored: a clear that walked only stored cells would
    // miss this note and the link.
    sh->comments[CellRef{9, 9}] = Comment{"me", "on an empty cell"};
    sh->comments[CellRef{0, 0}] = Comment{"me", "on A1"};
    sh->hyperlinks[CellRef{9, 9}] = Hyperlink{"https://example.com"};
    sh->merges.push_back(*RangeRef::parse("H8:I9"));
  });
  ASSERT_EQ(run("edit.clearContents", R"({"range":"A1:Z20"})"), "null");
  // Clearing contents leaves both notes, even the one on A1, whose value is gone.
  EXPECT_EQ(sheet().comments.size(), 2u);
  ASSERT_EQ(run("edit.clearComments", R"({"range":"J10"})"), "null");
  EXPECT_EQ(sheet().comments.size(), 1u);
  EXPECT_EQ(sheet().hyperlinks.size(), 1u);
  ASSERT_EQ(run("edit.clearHyperlinks", R"({"range":"J10"})"), "null");
  EXPECT_TRUE(sheet().hyperlinks.empty());
  ASSERT_EQ(run("edit.clearAll", R"({"range":"A1:Z20"})"), "null");  // on an empty sheet too
  EXPECT_TRUE(sheet().comments.empty());
  EXPECT_TRUE(sheet().merges.empty());
}

// Past a million stored cells every cleared one still counts: the locked one is refused, and
// formulas that read the far ones see them cleared.
TEST_F(Clear, EveryStoredCellIsReportedPastAMillion) {
  constexpr std::uint32_t rows = 600'000;  // two columns: 1.2 million cells
  // Two cells per row put 1,180,000 cells before this row, so B590001 is the 1,180,002nd in row
  // order.
  constexpr std::uint32_t far = 590'000;   // B590001 lies past the first million in row order
  // Kept outside the lambda so that the last prepare() can give the far cell its unlocked style
  // back.
  StyleId open = 0;
  prepare([&](Workbook& wb) {
    Style unlocked;
    unlocked.protection.locked = false;
    open = wb.styles.intern(unlocked);
    Sheet* sh = wb.sheet_mut(0);
    for (std::uint32_t r = 0; r < rows; ++r) {
      sh->set_cell(r, 0, Cell(Value::number(r + 1.0), open));
      sh->set_cell(r, 1, Cell(Value::number(r + 1.0), open));
    }
  });
  set("C1", "=B" + std::to_string(far + 1));
  EXPECT_EQ(shown("C1"), std::to_string(far + 1));
  prepare([&](Workbook& wb) {
    Sheet* sh = wb.sheet_mut(0);
    // Having a protection record is what makes the sheet protected; the cells made above stay
    // editable because their style is unlocked.
    sh->protection = SheetProtection{};
    sh->set_style(far, 1, 0);  // locked
  });
  const std::string range = R"({"range":"A1:B)" + std::to_string(rows) + "\"}";
  EXPECT_EQ(run("edit.clearContents", range), "error: The cell or chart you're trying to change is on a protected sheet.");
  // A single locked cell refuses the whole clear, so the far value is still 590001.
  EXPECT_EQ(sheet().value(far, 1), Value::number(far + 1.0));

  // The sheet stays protected; the clear passes this time because the range holds no locked cell
  // any more.
  prepare([&](Workbook& wb) { wb.sheet_mut(0)->set_style(far, 1, open); });
  EXPECT_EQ(run("edit.clearContents", range), "null");
  EXPECT_EQ(sheet().value(far, 1), Value());
  // C1 reads the emptied B590001 as 0, which shows that the clear reached the recalculation too.
  EXPECT_EQ(shown("C1"), "0");
}

}  // namespace
}  // namespace quorvane
