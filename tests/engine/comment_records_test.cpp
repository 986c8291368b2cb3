// Notes and threaded comments on cells: one record per cell, replies, resolving, deleting by
// ranges and the always-shown flag.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cmd/insert/specs.h"
#include "view_fixture.h"

namespace quorvane {
namespace {

using view_testing::json;
using view_testing::ViewFixture;

// Runs the note and comment commands on a fixture workbook and reads the resulting records
// straight from the sheet's comment map. Notes and threads share one record type keyed by cell,
// told apart by the `threaded` flag, so a new one of either kind replaces what the cell held.
// Tests look a record up again after each command. A separate test pins the order of these
// commands among the insert family's rows.
class Comments : public ViewFixture {
 protected:
  // Null means the cell has no record. The parsed reference is used unchecked, so `a1` must be a
  // valid cell name. The pointer leads into the workbook held at the time of the call and should
  // not be kept across commands.
  const Comment* at(std::string_view a1, std::size_t sheet_index = 0) {
    const auto ref = CellRef::parse(a1);
    const auto& map = sheet(sheet_index).comments;
    auto it = map.find(*ref);
    return it == map.end() ? nullptr : &it->second;
  }
};

TEST(InsertFamily, AnnotationRowsInTheirOrder) {
  std::vector<std::string> got;
  bool from_link = false;
  for (const CommandSpec& row : cmd::insert::specs()) {
    // The flag is set before the push and the break comes after it, so both end rows are
    // collected. A row added between them makes the comparison fail.
    if (std::string_view(row.id) == "insert.link") from_link = true;
    if (from_link) got.emplace_back(row.id);
    if (std::string_view(row.id) == "insert.symbol") break;
  }
  const std::vector<std::string> want = {"insert.link",          "review.newNote",        "review.newComment",
                                         "review.replyComment",  "review.resolveComment", "review.deleteComment",
                                         "review.showNote",      "insert.symbol"};
  EXPECT_EQ(got, want);
}

TEST_F(Comments, NewRecordsReplaceAndDefaultTheAuthor) {
  // An author that is not a text is ignored, and the default name is used instead.
  EXPECT_EQ(run_text("review.newComment", R"({"cell":"B2","text":"hi","author":7})"), R"({"cell":"B2"})");
  ASSERT_NE(at("B2"), nullptr);
  EXPECT_EQ(at("B2")->author, "Quorvane User");
  EXPECT_TRUE(at("B2")->threaded);
  run("review.replyComment", json(R"({"cell":"B2","text":"re","author":"Ann"})"));
  run("review.resolveComment", json(R"({"cell":"B2"})"));
  run("review.showNote", json(R"({"cell":"B2"})"));
  // A new note over the thread drops it with its replies.
  EXPECT_EQ(run_text("review.newNote", R"({"cell":"$B$2","text":"note","author":"Bo"})"), R"({"cell":"B2"})");
  Comment want;
  want.author = "Bo";
  want.text = "note";
  // Comparing the whole record shows that the replies and the threaded, resolved and visible flags
  // went back to their defaults, not just that author and text changed.
  EXPECT_EQ(*at("B2"), want);
  // Once a user name is set in the preferences it takes the place of the default author; a missing
  // text is stored as empty.
  s.prefs.user_name = "Cy";
  run("review.newComment", json(R"({"cell":"C3"})"));
  EXPECT_EQ(at("C3")->author, "Cy");
  EXPECT_EQ(at("C3")->text, "");
}

TEST_F(Comments, Replies) {
  EXPECT_EQ(fail("review.replyComment", R"({"cell":"A1","text":"x"})"), "There's no comment in this cell.");
  EXPECT_TRUE(doc().undo.empty());
  run("review.newNote", json(R"({"cell":"A1","text":"n"})"));
  run("review.replyComment", json(R"({"cell":"A1","text":"r1","author":"Ann"})"));
  run("review.replyComment", json(R"({"cell":"A1","text":"r2"})"));
  // Replies are author and text pairs in the order they were added.
  const std::vector<std::pair<std::string, std::string>> want = {{"Ann", "r1"}, {"Quorvane User", "r2"}};
  EXPECT_EQ(at("A1")->replies, want);
  EXPECT_FALSE(at("A1")->threaded);  // a note takes replies and stays a note
}

TEST_F(Comments, ResolveAndShowToggle) {
  run("review.newComment", json(R"({"cell":"A1","text":"t"})"));
  // The text "no" does not count as false: the open thread ends up resolved. A real `false`
  // reopens it.
  run("review.resolveComment", json(R"({"cell":"A1","resolved":"no"})"));
  EXPECT_TRUE(at("A1")->resolved);
  run("review.resolveComment", json(R"({"cell":"A1","resolved":false})"));
  EXPECT_FALSE(at("A1")->resolved);
  run("review.showNote", json(R"({"cell":"A1"})"));
  EXPECT_TRUE(at("A1")->visible);
  run("review.showNote", json(R"({"cell":"A1"})"));
  EXPECT_FALSE(at("A1")->visible);
  // Without a record: no failure, no change.
  const auto before = sheet().comments;
  run("review.resolveComment", json(R"({"cell":"Z9"})"));
  run("review.showNote", json(R"({"cell":"Z9"})"));
  EXPECT_EQ(sheet().comments, before);
}

TEST_F(Comments, DeleteByRangesOrSelection) {
  for (const char* cell : {"A1", "C3", "D1", "B2"}) run("review.newNote", json(std::string(R"({"cell":")") + cell + "\"}"));
  // The areas count one by one. B2 lies inside the box around A1:C1 and C3 but in neither area, so
  // it stays.
  run("review.deleteComment", json(R"({"range":"A1:C1,C3"})"));
  EXPECT_EQ(at("A1"), nullptr);
  EXPECT_EQ(at("C3"), nullptr);
  EXPECT_NE(at("D1"), nullptr);
  EXPECT_NE(at("B2"), nullptr);
  // Without parameters the selection decides; D1 is one row above it and survives.
  select("B2:D2");
  run("review.deleteComment");
  EXPECT_EQ(at("B2"), nullptr);
  EXPECT_NE(at("D1"), nullptr);
  run("review.deleteComment", json(R"({"range":"F1:F9"})"));  // an empty area is no error
  EXPECT_NE(fail("review.deleteComment", R"({"range":"nope"})"), "");
}

TEST_F(Comments, OtherSheetAtTheActiveCell) {
  add_sheet("Sheet2");
  select("C5");
  // With a sheet but no cell, the active cell's address C5 is used on the named sheet, and the
  // sheet in view stays untouched.
  run("review.newComment", json(R"({"sheet":"Sheet2","text":"x"})"));
  EXPECT_NE(at("C5", 1), nullptr);
  EXPECT_EQ(at("C5", 0), nullptr);
  run("review.newNote", json(R"({"cell":"Sheet2!A1"})"));
  EXPECT_NE(at("A1", 1), nullptr);
}

TEST_F(Comments, AllowedOnAProtectedSheetAndUndoable) {
  run("review.protectSheet");
  run("review.newNote", json(R"({"cell":"A1","text":"n"})"));
  run("review.replyComment", json(R"({"cell":"A1","text":"r"})"));
  run("review.resolveComment", json(R"({"cell":"A1"})"));
  run("review.showNote", json(R"({"cell":"A1"})"));
  run("review.deleteComment", json(R"({"cell":"A1"})"));
  EXPECT_EQ(at("A1"), nullptr);
  run("edit.undo");
  ASSERT_NE(at("A1"), nullptr);
  // Undo brings back the record as it was just before the deletion, visible flag included, and the
  // step now on top is the one that showed the note.
  EXPECT_TRUE(at("A1")->visible);
  EXPECT_EQ(doc().undo.back().label, "Show/Hide Note");
}

}  // namespace
}  // namespace quorvane
