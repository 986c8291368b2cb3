// Cut and paste: cells taken from the source, placed at the target, every formula following.
#include <string>

#include "clip_fixture.h"

namespace quorvane::clip_test {
namespace {

// Drives cut and paste through the session's commands and reads the result back from the workbook.
// Each test starts with a small block in A1:B2 and a formula in G1 that points into it from
// outside, so both moved formulas and formulas left behind can be checked. The cut only marks the
// cells; the paste takes them, rewrites references and then clears the clipboard. Where the paste
// is refused or acts as a copy, the tests expect the source and the clipboard to remain.
class Move : public Clip {
 protected:
  // The block holds 1 and 2 in row 1, and =A1+B1 (3) and 4 in row 2. G1 lies outside it and shows
  // whether references from other cells follow the move.
  void SetUp() override {
    Clip::SetUp();
    ok("range.setValues", R"({"range":"A1","values":[[1,2],["=A1+B1",4]]})");
    set("G1", "=A1");
  }
  // The sheet is appended, so the first one added has index 1, which is the index the tests pass
  // to formula and shown.
  void add_sheet(const char* name) {
    prepare([&](Workbook& w) { w.sheets.push_back(Workbook::share(Sheet(name))); });
  }
};

TEST_F(Move, CutCellsMoveAndFormulasFollowThem) {
  ok("edit.cut", R"({"range":"A1:B2"})");
  EXPECT_TRUE(s.clipboard->cut);
  EXPECT_EQ(ok("edit.paste", R"({"at":"D5"})"), R"({"pasted":"D5:E6"})");
  EXPECT_EQ(shown("D5") + shown("E5") + shown("D6") + shown("E6"), "1234");
  EXPECT_EQ(formula("D6"), "D5+E5");
  EXPECT_EQ(formula("G1"), "D5");
  EXPECT_EQ(cell("A1"), nullptr);
  EXPECT_EQ(cell("B2"), nullptr);
  // A finished move uses up the clipboard, so the same cut can't be pasted twice. The two paste
  // commands then refuse with different messages.
  EXPECT_FALSE(s.clipboard);
  EXPECT_EQ(fails("edit.paste"), "Nothing to paste.");
  EXPECT_EQ(fails("edit.pasteSpecial"), "command `edit.pasteSpecial` is not available right now: the clipboard is empty");
  // One undo has to restore the source, clear the target and turn G1 back, so the whole move is a
  // single step.
  ok("edit.undo");
  EXPECT_EQ(formula("A2"), "A1+B1");
  EXPECT_EQ(formula("G1"), "A1");
  EXPECT_EQ(cell("D5"), nullptr);
}

TEST_F(Move, OverlappingTargetTakesEveryCellFirst) {
  ok("edit.cut", R"({"range":"A1:B2"})");
  // The block moves one row down and one column right, so B2 is both a source cell (4) and the
  // target of A1 (1). If A1 were written before B2 was taken, C3 would receive 1 instead of 4.
  ok("edit.paste", R"({"at":"B2"})");
  EXPECT_EQ(cell("A1"), nullptr);
  EXPECT_EQ(cell("B1"), nullptr);
  EXPECT_EQ(cell("A2"), nullptr);
  EXPECT_EQ(shown("B2") + shown("C2") + shown("C3"), "124");
  EXPECT_EQ(formula("B3"), "B2+C2");
  EXPECT_EQ(shown("B3"), "3");
}

TEST_F(Move, ToAnotherSheetReferencesNameTheTarget) {
  add_sheet("Sheet2");
  ok("edit.cut", R"({"range":"A1:B2"})");
  EXPECT_EQ(ok("edit.pasteSpecial", R"({"what":"all","at":"D5","sheet":"Sheet2"})"), R"({"pasted":"D5:E6"})");
  // The moved formula names Sheet2 even though it now stands on that sheet itself.
  EXPECT_EQ(formula("D6", 1), "Sheet2!D5+Sheet2!E5");
  EXPECT_EQ(shown("D6", 1), "3");
  EXPECT_EQ(formula("G1"), "Sheet2!D5");
  EXPECT_EQ(shown("G1"), "1");
  EXPECT_EQ(cell("A1"), nullptr);
}

TEST_F(Move, CopiesWhenNotAllOrIntoAnotherDocument) {
  ok("edit.cut", R"({"range":"A1:B2"})");
  // Pasting only the values of a cut works as a copy: A1 keeps its 1 and the clipboard stays
  // filled for the next paste.
  ok("edit.pasteSpecial", R"({"what":"values","at":"D5"})");
  EXPECT_EQ(shown("A1"), "1");
  EXPECT_EQ(shown("D6"), "3");
  EXPECT_TRUE(s.clipboard);
  s.new_workbook();
  // The new workbook is now the active document. The formula arrives with plain references, and
  // the cut cells in document 0 are left alone, which is checked after switching back.
  ok("edit.paste", R"({"at":"A1"})");
  EXPECT_EQ(formula("A2"), "A1+B1");
  EXPECT_TRUE(s.clipboard);
  s.active = 0;
  EXPECT_EQ(shown("A1"), "1");
  // A cut of two ranges is refused and the pending cut stays.
  EXPECT_EQ(fails("edit.cut", R"({"range":"A1,C1"})"), "This action won't work on multiple selections.");
  EXPECT_TRUE(s.clipboard->cut);
}

TEST_F(Move, NotesAreCopiedAndTilesAllFilled) {
  prepare([&](Workbook& w) { writable(w).comments[at("C3")] = Comment{.text = "n"}; });
  // The note in C3 lies two rows and two columns into the block and so lands in G3. Unlike cell
  // contents it also stays at its source.
  ok("edit.cut", R"({"range":"A1:C3"})");
  ok("edit.paste", R"({"at":"E1"})");
  EXPECT_TRUE(sheet().comments.contains(at("G3")));
  EXPECT_TRUE(sheet().comments.contains(at("C3")));

  set("A10", "5");
  set("B10", "=A10");
  ok("edit.cut", R"({"range":"A10"})");
  ok("selection.set", R"({"range":"D10:D11"})");
  // One cut cell fills both selected cells. A formula that pointed to it can follow only one of
  // them, and B10 follows the first tile, D10.
  EXPECT_EQ(ok("edit.paste"), R"({"pasted":"D10:D11"})");
  EXPECT_EQ(shown("D10") + shown("D11"), "55");
  EXPECT_EQ(formula("B10"), "D10");
}

// A link belongs to its cell: a cut takes it along (onto another sheet too), in place of the link
// of the cell it replaces; the link of a cell outside both stays, one read as an address outside
// the workbook stays one, and undo puts each back.
TEST_F(Move, LinksGoWithTheirCells) {
  add_sheet("Sheet2");
  prepare([&](Workbook& w) {
    Sheet& sh = writable(w);
    Hyperlink beside{"hyperlink1", std::nullopt};
    beside.external = true;
    sh.hyperlinks[at("A1")] = beside;
    sh.hyperlinks[at("B2")] = Hyperlink{"Sheet1!G1", "tip"};
    sh.hyperlinks[at("C3")] = Hyperlink{"https://x.test", std::nullopt};
  });
  // Joins the links of one sheet of the active document into a single string, so the expected
  // texts rely on the links being iterated in cell order.
  const auto links = [&](std::size_t index) {
    std::string out;
    for (const auto& [cell, link] : s.documents[s.active].wb->sheet(index).hyperlinks)
      out += cell.a1() + " " + link.target + (link.external ? " (outside)" : "") + "; ";
    return out;
  };
  ok("edit.cut", R"({"range":"A1:B2"})");
  ok("edit.paste", R"({"at":"B2"})");
  // The moved cells replace C3, link and all.
  EXPECT_EQ(links(0), "B2 hyperlink1 (outside); C3 Sheet1!G1; ");
  ok("edit.undo");
  EXPECT_EQ(links(0), "A1 hyperlink1 (outside); B2 Sheet1!G1; C3 https://x.test; ");
  // The first paste emptied the clipboard and undo is not relied on to refill it, so the block is
  // cut again. This time C3 lies outside both source and target and keeps its link.
  ok("edit.cut", R"({"range":"A1:B2"})");
  ok("edit.pasteSpecial", R"({"what":"all","at":"D5","sheet":"Sheet2"})");
  EXPECT_EQ(links(0), "C3 https://x.test; ");
  EXPECT_EQ(links(1), "D5 hyperlink1 (outside); E6 Sheet1!G1; ");
}

TEST_F(Move, StyleOnlyCellsAreTakenButSkippedAsBlanks) {
  prepare([&](Workbook& w) {
    Style bold;
    bold.font.bold = true;
    writable(w).set_style(2, 0, w.styles.intern(bold));  // A3
  });
  ok("edit.cut", R"({"range":"A1:A3"})");
  // A3 holds only a style and counts as blank, so nothing is placed in J3, yet the cut still
  // empties A3. A blank is skipped when placing, not when taking.
  ok("edit.pasteSpecial", R"({"at":"J1","skipBlanks":true})");
  EXPECT_EQ(cell("A3"), nullptr);
  EXPECT_EQ(cell("J3"), nullptr);
  // B1 was not part of the cut, so A2's formula now adds J1 and B1: 1+2 is 3.
  EXPECT_EQ(shown("J2"), "3");
}

TEST_F(Move, LockedSourceOnAProtectedSheetRefusesTheWholePaste) {
  prepare([&](Workbook& w) { writable(w).protection = SheetProtection{}; });
  ok("edit.cut", R"({"range":"A1:B2"})");
  // The workbook pointer is kept, not a copy of its contents. Finding the same pointer afterwards
  // shows that the refused paste did not even put an equal new workbook in place.
  const auto before = doc().wb;
  EXPECT_EQ(fails("edit.paste", R"({"at":"D5"})"), "The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(doc().wb, before);
  EXPECT_TRUE(s.clipboard);
}

TEST_F(Move, RefusedBeforeAnythingIsTaken) {
  ok("edit.cut", R"({"range":"A1:B2"})");
  const auto before = doc().wb;
  // XFD is the last column and the block is two wide. A copy would be trimmed at the edge, but
  // trimming a move would lose cells, so it is refused as a whole.
  EXPECT_EQ(fails("edit.paste", R"({"at":"XFD1"})"),
            "The cut cells can't be moved there because they would go past the edge of the sheet.");
  EXPECT_EQ(doc().wb, before);
  EXPECT_TRUE(s.clipboard);
  // The sheet at the cut's position is no longer the cut sheet.
  prepare([&](Workbook& w) { writable(w).name = "Renamed"; });
  EXPECT_EQ(fails("edit.paste", R"({"at":"D5"})"), "The copied sheet no longer exists.");
  EXPECT_EQ(shown("A1"), "1");
  EXPECT_TRUE(s.clipboard);
}

TEST_F(Move, PlainPasteKeepsTheCallersSheet) {
  add_sheet("Sheet2");
  ok("edit.copy", R"({"range":"A1:B2"})");
  EXPECT_EQ(ok("edit.paste", R"({"at":"C3","sheet":"Sheet2"})"), R"({"pasted":"C3:D4"})");
  EXPECT_EQ(shown("C3", 1), "1");
  // A copied formula is shifted with its cell and takes no sheet name, while a cut to another
  // sheet writes Sheet2! before each reference.
  EXPECT_EQ(formula("C4", 1), "C3+D3");
  EXPECT_EQ(cell("C3"), nullptr);
}

}  // namespace
}  // namespace quorvane::clip_test
