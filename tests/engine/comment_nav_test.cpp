// Stepping between threaded comments across visible sheets, the two pane flags, and turning
// notes into threaded comments, including a saved file's notes.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "common/corpus.h"
#include "engine/cmd/review/review.h"
#include "engine/file/file_io.h"
#include "view_fixture.h"

namespace quorvane {
namespace {

using view_testing::json;
using view_testing::ViewFixture;

// Runs the review commands through a session and checks both the JSON reply and the state left
// behind. Stepping reads the current sheet and selection, moves both to the comment it reports,
// and so carries on from there at the next call. Threads on visible sheets form one list ordered
// by sheet, row and column, with a wrap at either end, while notes take part once they are
// converted. Conversion also reaches hidden sheets. The last test does without the fixture: it
// opens a workbook file, converts its notes, saves, and reads the result back.
class CommentNav : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    add_sheet("Sheet2");
  }
  std::string step(bool forward) { return run_text(forward ? "review.nextComment" : "review.previousComment", "{}"); }
};

TEST_F(CommentNav, StepsAcrossSheetsWithWrapAround) {
  run("review.newComment", json(R"({"cell":"Sheet1!B2","text":"a"})"));
  run("review.newComment", json(R"({"cell":"Sheet2!A1","text":"b"})"));
  run("review.newNote", json(R"({"cell":"Sheet1!Z9","text":"a note is never visited"})"));
  select("C5");
  // C5 is row 4, column 2 counted from zero, so Sheet1!B2 lies behind it. The note at Z9 lies
  // ahead on the same sheet and would be the answer if notes counted.
  EXPECT_EQ(step(true), R"({"cell":"A1","sheet":"Sheet2"})");
  EXPECT_EQ(wb().active_sheet, 1u);
  EXPECT_EQ(doc().selection, Selection::at(CellRef{0, 0}));
  // Sheet2!A1 is the last thread, so going forward wraps to the first one; the backward step after
  // it wraps the other way.
  EXPECT_EQ(step(true), R"({"cell":"B2","sheet":"Sheet1"})");
  EXPECT_EQ(wb().active_sheet, 0u);
  EXPECT_EQ(step(false), R"({"cell":"A1","sheet":"Sheet2"})");
  EXPECT_EQ(step(false), R"({"cell":"B2","sheet":"Sheet1"})");
  // Journaled, never an undo step.
  EXPECT_EQ(doc().undo.back().label, "New Note");
  EXPECT_EQ(s.journal.back().id, "review.previousComment");
}

// Every position of a small grid on every visible sheet steps to the entry that the comment
// list gives: the first (last) one past the position, else the list's first (last).
TEST_F(CommentNav, StepAgreesWithTheCommentListEverywhere) {
  // SetUp has already added Sheet2 at index 1, so Hidden gets index 2 and Sheet4 index 3. The
  // sheet loop below leaves out 2 for that reason.
  add_sheet("Hidden");
  add_sheet("Sheet4");
  const char* threads[] = {"Sheet1!B2", "Sheet1!E1", "Sheet1!A5", "Hidden!C3", "Sheet4!D4", "Sheet4!A1"};
  const char* notes[] = {"Sheet1!C2", "Sheet2!B2", "Sheet4!B1"};
  for (const char* c : threads) run("review.newComment", json(std::string(R"({"cell":")") + c + "\"}"));
  for (const char* c : notes) run("review.newNote", json(std::string(R"({"cell":")") + c + "\"}"));
  // The sheet is hidden on a copy that then replaces the document's workbook, so no command runs
  // for it.
  auto copy = std::make_shared<Workbook>(wb());
  copy->sheet_mut(2)->visibility = Visibility::Hidden;
  doc().wb = copy;
  const auto list = cmd::review::comment_cells(wb());
  // Six threads less the one on Hidden; the three notes add nothing.
  ASSERT_EQ(list.size(), 5u);
  for (std::size_t sh : {0u, 1u, 3u}) {
    // Six rows by six columns take in each thread's cell, the farthest being A5 and E1, so
    // positions before, on and after a thread are all tried.
    for (std::uint32_t r = 0; r < 6; ++r) {
      for (std::uint32_t c = 0; c < 6; ++c) {
        for (bool forward : {true, false}) {
          // Sheet and selection are set anew for each step, because the step before moved them.
          doc().wb_switch_sheet(sh);
          doc().selection = Selection::at(CellRef{r, c});
          // Tuples compare sheet first, then row, then column: E1 (row 0, column 4) comes before
          // B2 (row 1, column 1).
          const auto here = std::tuple(sh, r, c);
          const cmd::review::CommentAt* want = nullptr;
          for (const auto& e : list) {
            const auto k = std::tuple(e.sheet, e.cell.row, e.cell.col);
            // This relies on the list being in ascending order. Forward stops at the first entry
            // past the position; backward keeps overwriting, which leaves the last entry before
            // it. Both comparisons are strict, so a comment in the current cell is passed over.
            if (forward && k > here) { want = &e; break; }
            if (!forward && k < here) want = &e;
          }
          if (!want) want = forward ? &list.front() : &list.back();
          JsonObject expect;
          expect.set("cell", Json(want->cell.a1()));
          expect.set("sheet", Json(wb().sheet(want->sheet).name));
          EXPECT_EQ(step(forward), Json(std::move(expect)).dump()) << sh << " " << r << " " << c << " " << forward;
        }
      }
    }
  }
}

// With one thread nothing lies past the position in either direction, so the wrap leads back to
// the same cell.
TEST_F(CommentNav, SingleCommentUnderTheActiveCellStays) {
  run("review.newComment", json(R"({"cell":"B2"})"));
  select("B2");
  EXPECT_EQ(step(true), R"({"cell":"B2","sheet":"Sheet1"})");
  EXPECT_EQ(step(false), R"({"cell":"B2","sheet":"Sheet1"})");
}

TEST_F(CommentNav, MergedAreaIsSelectedWhole) {
  run("home.mergeCenter", json(R"({"range":"B2:C3"})"));
  run("review.newComment", json(R"({"cell":"B2"})"));
  EXPECT_EQ(step(true), R"({"cell":"B2","sheet":"Sheet1"})");
  // The comment sits on B2, the corner of the merged area. The selection grows to B2:C3 while the
  // active cell stays at row 1, column 1.
  EXPECT_EQ(doc().selection.a1(), "B2:C3");
  EXPECT_EQ(doc().selection.active, (CellRef{1, 1}));
}

TEST_F(CommentNav, HiddenSheetsAndNotesAreNotInTheList) {
  run("review.newNote", json(R"({"cell":"A1"})"));
  run("review.newComment", json(R"({"cell":"Sheet2!A1"})"));
  auto copy = std::make_shared<Workbook>(wb());
  copy->sheet_mut(1)->visibility = Visibility::Hidden;
  doc().wb = copy;
  EXPECT_TRUE(cmd::review::comment_cells(wb()).empty());
  // The check returns its reason as a text, and the refused command below ends with that same text
  // after the colon.
  EXPECT_EQ(cmd::review::has_comments(s), "there are no comments in this workbook");
  auto r = s.execute("review.nextComment", Json::object());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(),
            "command `review.nextComment` is not available right now: there are no comments in this workbook");
  // A note on a hidden sheet is converted all the same.
  run("review.newNote", json(R"({"cell":"Sheet2!B1"})"));
  // Sheet1!A1 and Sheet2!B1 are the two notes; Sheet2!A1 is a thread already and is not counted.
  EXPECT_EQ(run_text("review.convertToComments", "{}"), R"({"converted":2})");
  EXPECT_EQ(step(true), R"({"cell":"A1","sheet":"Sheet1"})");
}

TEST_F(CommentNav, ConvertKeepsRepliesAndHidesThreads) {
  // With no notes the command succeeds with a count of zero and leaves no undo step.
  EXPECT_EQ(run_text("review.convertToComments", "{}"), R"({"converted":0})");
  EXPECT_TRUE(doc().undo.empty());
  for (const char* cell : {"A1", "B1", "Sheet2!C1"})
    run("review.newNote", json(std::string(R"({"text":"n","cell":")") + cell + "\"}"));
  run("review.replyComment", json(R"({"cell":"A1","text":"r"})"));
  run("review.showNote", json(R"({"cell":"A1"})"));
  run("review.resolveComment", json(R"({"cell":"B1"})"));
  EXPECT_EQ(run_text("review.convertToComments", "{}"), R"({"converted":3})");
  const Comment& a1 = sheet().comments.at(CellRef{0, 0});
  EXPECT_TRUE(a1.threaded);
  // The note had been set to always show; conversion clears that flag but keeps the reply, and
  // keeps the resolved flag on B1.
  EXPECT_FALSE(a1.visible);
  EXPECT_EQ(a1.replies.size(), 1u);
  EXPECT_TRUE(sheet().comments.at(CellRef{0, 1}).resolved);
  EXPECT_TRUE(sheet(1).comments.at(CellRef{0, 2}).threaded);
  EXPECT_EQ(doc().undo.back().label, "Convert to Comments");
}

TEST_F(CommentNav, PaneFlagsToggle) {
  EXPECT_EQ(run_text("review.showComments", "{}"), R"({"on":true})");
  EXPECT_EQ(run_text("review.showComments", "{}"), R"({"on":false})");
  // A text in place of the boolean is no error: the flag, off after the second call, comes on.
  EXPECT_EQ(run_text("review.showComments", R"({"on":"yes"})"), R"({"on":true})");
  EXPECT_EQ(run_text("review.showAllNotes", R"({"on":false})"), R"({"on":false})");
  EXPECT_EQ(run_text("review.showAllNotes", "{}"), R"({"on":true})");
  EXPECT_TRUE(doc().undo.empty());
}

TEST(CommentCorpus, NotesOfASavedFileBecomeThreads) {
  const auto path = std::filesystem::path(QV_CORPUS_DIR) / "poi/test-data/spreadsheet/commentTest.xlsx";
  if (!std::filesystem::exists(path)) QV_CORPUS_MISSING("corpus not present");
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  auto opened = io::open_bytes(path.string(), bytes.str());
  ASSERT_TRUE(opened.has_value()) << opened.error().text();
  // The workbook is moved into the session's document, so it must be read from there and no longer
  // from `opened`.
  Session s;
  s.add_document(DocState(std::move(opened->wb), path.string(), "book"));
  auto r = s.execute_headless("review.convertToComments", Json::object());
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(r->dump(), R"({"converted":14})");
  // Saving and opening again makes the counts below rest on what the file holds, not on the state
  // in memory.
  auto saved = io::save_bytes(*s.documents[0].wb, "out.xlsx");
  ASSERT_TRUE(saved.has_value()) << saved.error().text();
  auto back = io::open_bytes("out.xlsx", *saved);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  std::size_t threads = 0, notes = 0;
  // The conditional yields one of the two counters itself, so each record raises exactly one of
  // them.
  for (const auto& sheet : back->wb.sheets)
    for (const auto& [at, record] : sheet->comments) (record.threaded ? threads : notes) += 1;
  EXPECT_EQ(threads, 14u);
  EXPECT_EQ(notes, 0u);
}

}  // namespace
}  // namespace quorvane
