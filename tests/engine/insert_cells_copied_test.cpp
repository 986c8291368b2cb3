// Insert Copied Cells and Insert Cut Cells: room by shape, the paste, the cut move, one undo
// step, and everything put back when a step fails.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

// Fills a sheet, copies or cuts a range, and runs the command that makes room for it and pastes it
// in one go. The tests follow four things that must change together or not at all: cells,
// selection, undo steps and clipboard. Order matters in them: the clipboard is filled first, then
// the target is selected or passed as `at`, and the counts to compare with are taken last, just
// before the command.
class InsertCopied : public SheetBook {
 protected:
  // r1 … r6 down column A, then `copy` ("edit.copy" or "edit.cut") of the range.
  void rows_then(const char* clip, const char* range) {
    // The values name the rows they started in, so a later look at column A shows where each row
    // went.
    for (int i = 1; i <= 6; ++i) put(0, "A" + std::to_string(i), "r" + std::to_string(i));
    select(range);
    // Only the start of the answer is compared, enough to tell a result from an error. A failed
    // ASSERT in a helper leaves the helper, not the test that called it.
    ASSERT_EQ(outcome(clip).substr(0, 6), "{\"rang");
  }
  void select(const char* range) {
    ASSERT_EQ(outcome("selection.set", std::string(R"({"range":")") + range + "\"}").substr(0, 6), "{\"acti");
  }
  // Empty cells show as nothing between two commas, so a gap left in the column is visible.
  std::string column_a(int rows) {
    std::string out;
    for (int i = 1; i <= rows; ++i) out += (i > 1 ? "," : "") + value(0, "A" + std::to_string(i));
    return out;
  }
};

TEST_F(InsertCopied, CopiedRowsInsertRowsInOneUndoStep) {
  rows_then("edit.copy", "2:3");
  select("A5");
  // Counted after the selection, so the differences below belong to the insertion alone.
  const std::size_t steps = doc().undo.size();
  const std::size_t journal = s.journal.size();
  // The answer names the cells pasted, A5:A6, while the selection afterwards covers the whole rows
  // 5:6.
  EXPECT_EQ(outcome("home.insertCopiedCells"), R"({"pasted":"A5:A6"})");
  EXPECT_EQ(column_a(8), "r1,r2,r3,r4,r2,r3,r5,r6");
  EXPECT_EQ(doc().undo.size(), steps + 1);
  EXPECT_EQ(doc().undo.back().label, "Insert Copied Cells");
  // The insertion and the paste are one edit: one journal entry, naming the command.
  ASSERT_EQ(s.journal.size(), journal + 1);
  EXPECT_EQ(s.journal.back().id, "home.insertCopiedCells");
  EXPECT_EQ(doc().selection.a1(), "5:6");
  // A finished insertion empties the clipboard, so the same copy can't be inserted a second time.
  EXPECT_FALSE(s.clipboard.has_value());
  EXPECT_EQ(outcome("edit.undo"), R"({"undone":"Insert Copied Cells"})");
  EXPECT_EQ(value(0, "A5"), "r5");
}

TEST_F(InsertCopied, ColumnsAndBlocks) {
  put(0, "B1", "b");
  put(0, "C1", "c");
  put(0, "E1", "e");
  select("B:C");
  ASSERT_EQ(outcome("edit.copy").substr(0, 2), "{\"");
  EXPECT_EQ(outcome("home.insertCopiedCells", R"({"at":"E1"})").substr(0, 10), R"({"pasted":)");
  // The copied B and C land in E and F, and the old E1 moves two columns on to G1.
  EXPECT_EQ(value(0, "E1") + value(0, "F1") + value(0, "G1"), "bce");
  EXPECT_EQ(doc().selection.a1(), "E:F");

  sheets({"Sheet1"});
  // Each cell holds its own address, so a value read later tells where it came from.
  for (const char* a : {"A1", "B1", "A2", "B2", "D4", "E4"}) put(0, a, a);
  select("A1:B2");
  ASSERT_EQ(outcome("edit.copy").substr(0, 2), "{\"");
  // An unknown shift word is an error here and nothing moves, unlike plain cell insertion, which
  // falls back to its default direction.
  EXPECT_EQ(outcome("home.insertCopiedCells", R"({"at":"D4","shift":"left"})"),
            "error: invalid parameters for `home.insertCopiedCells`: unknown `shift`: left (down or right)");
  EXPECT_EQ(value(0, "D4"), "D4");
  EXPECT_EQ(outcome("home.insertCopiedCells", R"({"at":"D4","shift":"right"})").substr(0, 10), R"({"pasted":)");
  EXPECT_EQ(value(0, "D4") + value(0, "E4") + value(0, "F4") + value(0, "G4"), "A1B1D4E4");
  EXPECT_EQ(value(0, "D5"), "A2");
  EXPECT_EQ(doc().selection.a1(), "D4:E5");

  select("A1:A3");
  ASSERT_EQ(outcome("edit.copy").substr(0, 2), "{\"");
  // Three rows starting at row 1048575 would end at 1048577, one past the last row of the sheet.
  EXPECT_EQ(outcome("home.insertCopiedCells", R"({"at":"A1048575"})"),
            "error: The copied cells don't fit on the sheet at this position.");
}

TEST_F(InsertCopied, Refusals) {
  EXPECT_EQ(outcome("home.insertCopiedCells"),
            "error: command `home.insertCopiedCells` is not available right now: the clipboard is empty");
  put(0, "A1", "1");
  select("A1:XFD1048576");
  ASSERT_EQ(outcome("edit.copy").substr(0, 2), "{\"");
  EXPECT_EQ(outcome("home.insertCopiedCells"), "error: The copy area is the whole sheet; there is no room to insert it.");
  select("C3:D4");
  // A cut block of cells is refused where a copied one is accepted, and the refusal keeps the
  // clipboard, so the user can still paste.
  ASSERT_EQ(outcome("edit.cut").substr(0, 2), "{\"");
  EXPECT_EQ(outcome("home.insertCopiedCells"),
            "error: Insert Cut Cells works on whole rows or columns; cut whole rows or columns, or use Paste.");
  EXPECT_TRUE(s.clipboard.has_value());
}

TEST_F(InsertCopied, CutRowsMove) {
  struct Case {
    const char* cut;
    const char* at;
    std::string result;     // the error, or the selection afterwards
    std::string column_a;   // A1:A6 afterwards
  };
  // The target row is counted before the cut rows leave. Rows 3:4 put before row 8 end at 6:7,
  // because two rows above the target are gone; rows 8:9 put before row 3 end at 3:4. A target
  // inside the cut rows is refused, but their own first row is accepted and changes no cell.
  const Case cases[] = {
      {"3:4", "A8", "6:7", "r1,r2,r5,r6,r7,r3"},
      {"8:9", "A3", "3:4", "r1,r2,r8,r9,r3,r4"},
      {"3:6", "A5", "error: The cut rows or columns can't be inserted inside themselves.", "r1,r2,r3,r4,r5,r6"},
      {"3:6", "A3", "3:6", "r1,r2,r3,r4,r5,r6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cut) + " to " + c.at);
    sheets({"Sheet1"});
    for (int i = 1; i <= 9; ++i) put(0, "A" + std::to_string(i), "r" + std::to_string(i));
    select(c.cut);
    ASSERT_EQ(outcome("edit.cut").substr(0, 2), "{\"");
    const std::size_t steps = doc().undo.size();
    const std::string got = outcome("home.insertCopiedCells", std::string(R"({"at":")") + c.at + "\"}");
    if (c.result.starts_with("error:")) {
      EXPECT_EQ(got, c.result);
      EXPECT_EQ(doc().undo.size(), steps);
    } else {
      EXPECT_EQ(got.substr(0, 10), R"({"pasted":)") << got;
      EXPECT_EQ(doc().selection.a1(), c.result);
      // This holds for rows put back where they were too: the move that changes nothing still adds
      // an undo step and empties the clipboard.
      EXPECT_EQ(doc().undo.size(), steps + 1);
      EXPECT_FALSE(s.clipboard.has_value());
    }
    EXPECT_EQ(column_a(6), c.column_a);
  }
}

TEST_F(InsertCopied, ACutFromAnotherDocumentIsACopy) {
  put(0, "A1", "from");
  select("1:1");
  ASSERT_EQ(outcome("edit.cut").substr(0, 2), "{\"");
  // The new workbook becomes the active document, so the index of the source is kept to look at it
  // afterwards.
  const std::size_t source = s.active;
  s.new_workbook();
  EXPECT_EQ(outcome("home.insertCopiedCells", R"({"at":"A3"})").substr(0, 10), R"({"pasted":)");
  EXPECT_EQ(value(0, "A3"), "from");
  // Nothing is taken out of the source, so the cut acts as a copy and the clipboard stays filled
  // for another insertion.
  EXPECT_TRUE(s.clipboard.has_value());
  EXPECT_EQ(s.documents[source].wb->sheet(0).value(0, 0).display(), "from");
}

TEST_F(InsertCopied, AFailedPasteLeavesEverythingAsBefore) {
  rows_then("edit.copy", "2:3");
  change([](Workbook& b) {
    SheetProtection p;
    // Inserting rows is allowed on this protected sheet but its cells stay locked, so the command
    // gets past the insertion and fails at the paste, when there is already something to put back.
    p.insert_rows = true;
    b.sheet_mut(0)->protection = p;
  });
  // The protected workbook is a new document: copy from it.
  select("2:3");
  ASSERT_EQ(outcome("edit.copy").substr(0, 2), "{\"");
  select("A5");
  // The state is recorded after the second copy and selection, since both change what the refused
  // command has to leave alone.
  const WorkbookSnapshot wb_before = doc().wb;
  const std::string sel_before = doc().selection.a1();
  const std::size_t steps = doc().undo.size();
  const std::size_t journal = s.journal.size();
  const RangeRef clip_before = s.clipboard->range;
  EXPECT_EQ(outcome("home.insertCopiedCells"), "error: The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(doc().wb, wb_before);
  EXPECT_EQ(doc().selection.a1(), sel_before);
  EXPECT_EQ(doc().undo.size(), steps);
  EXPECT_EQ(s.journal.size(), journal);
  ASSERT_TRUE(s.clipboard.has_value());
  EXPECT_EQ(s.clipboard->range, clip_before);
  // Had the inserted rows stayed behind, r5 and r6 would no longer be in rows 5 and 6.
  EXPECT_EQ(column_a(6), "r1,r2,r3,r4,r5,r6");
}

}  // namespace
}  // namespace quorvane::test
