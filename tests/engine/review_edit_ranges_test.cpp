// Allow Edit Ranges: titles, numbering, refusals, passwords and the document's unlocks.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "view_fixture.h"

namespace quorvane {
namespace {

using view_testing::json;
using view_testing::ViewFixture;

constexpr std::string_view id = "review.allowEditRanges";

// One command does everything here and replies with the sheet's ranges as JSON. Called without
// parameters, ranges() just lists them, so the tests use it to read the state back after a change.
// titles() reads the sheet itself and so shows the stored order and spelling.
class EditRanges : public ViewFixture {
 protected:
  std::string ranges(std::string_view params = "{}") { return run_text(id, params); }
  std::string titles() {
    std::string out;
    for (const EditRange& r : sheet().edit_ranges) out += r.title + ";";
    return out;
  }
  // Swaps in a changed copy of the workbook without running a command, so no undo step is added
  // and no command gets the chance to adjust the unlocks.
  void rename_sheet(std::string_view name) {
    auto copy = std::make_shared<Workbook>(wb());
    copy->sheet_mut(0)->name = std::string(name);
    doc().wb = copy;
  }
};

TEST_F(EditRanges, ListAndTitles) {
  EXPECT_EQ(ranges(), "[]");
  ranges(R"({"action":"add","title":"Range1","range":"A1"})");
  ranges(R"({"action":"add","title":"range3","range":"B1"})");
  // An add without a title takes the lowest free number, ignoring case: Range1 and range3 are
  // taken, so this one becomes Range2 and the next, with 1 to 3 in use, becomes Range4.
  ranges(R"({"action":"add","range":"C1"})");
  ranges(R"({"action":"add","range":"D1"})");
  EXPECT_EQ(titles(), "Range1;range3;Range2;Range4;");
  // Titles are trimmed before they are stored, and the duplicate check below ignores case, so
  // BUDGET collides with Budget.
  ranges(R"({"action":"add","title":"  Budget ","range":"E1:F2"})");
  EXPECT_EQ(titles(), "Range1;range3;Range2;Range4;Budget;");
  EXPECT_EQ(fail(id, R"({"action":"add","title":"BUDGET","range":"G1"})"),
            "invalid parameters for `review.allowEditRanges`: a range titled `BUDGET` already exists");
  // The next add gives no range, so it takes the selection, B3:C4.
  select("B3:C4");
  const Json listed = run(id, json(R"({"action":"add","title":" "})"));  // blank title: numbered
  EXPECT_EQ(titles(), "Range1;range3;Range2;Range4;Budget;Range5;");
  EXPECT_EQ(listed.as_array()->back().dump(), R"({"password":false,"range":"B3:C4","title":"Range5","unlocked":true})");
}

TEST_F(EditRanges, Refusals) {
  // Action names are case-sensitive, unlike titles. The title in a message is the trimmed one,
  // which is why " Nope " is reported as `Nope`. A bad range or sheet is reported under its own
  // parameter name, not under the command.
  struct Case {
    const char* params;
    const char* message;
  } cases[] = {
      {R"({"action":"Add"})", "invalid parameters for `review.allowEditRanges`: unknown action `Add`"},
      {R"({"action":"delete"})", "invalid parameters for `review.allowEditRanges`: missing `title`"},
      {R"({"action":"modify","title":"Nope"})", "invalid parameters for `review.allowEditRanges`: no range titled `Nope`"},
      {R"({"action":"unlock","title":" Nope "})",
       "invalid parameters for `review.allowEditRanges`: no range titled `Nope`"},
      {R"({"action":"add","range":"A1:"})", "invalid parameters for `range`: not a range: `A1:`"},
      {R"({"sheet":7})", "invalid parameters for `sheet`: no such sheet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(fail(id, c.params), c.message);
  }
  EXPECT_EQ(ranges(), "[]");
}

TEST_F(EditRanges, ProtectedSheetAllowsOnlyListAndUnlock) {
  // The range has to be added before the sheet is protected, since an add is refused afterwards.
  ranges(R"({"action":"add","title":"A","range":"A1","password":"p"})");
  run("review.protectSheet");
  for (const char* params : {R"({"action":"add","title":"B"})", R"({"action":"modify","title":"A","newTitle":"C"})",
                             R"({"action":"delete","title":"A"})"})
    EXPECT_EQ(fail(id, params), "Unprotect the sheet to change its edit ranges.") << params;
  EXPECT_EQ(ranges(), R"([{"password":true,"range":"A1","title":"A","unlocked":false}])");
  // The title "a" finds range A, so what fails here is the password, not the lookup.
  EXPECT_EQ(fail(id, R"({"action":"unlock","title":"a","password":"q"})"), "The password you supplied is not correct.");
  EXPECT_EQ(fail("cell.set", R"({"cell":"A1","input":"1"})"),
            "The range \"A\" needs its password before it can be changed (Review \xE2\x80\xBA Allow Edit Ranges).");
  // An unlock must not add an undo step. If it did, the edit.undo below could no longer be relied
  // on to show that the unlock outlasts an undo.
  const std::size_t undo = doc().undo.size();
  EXPECT_EQ(ranges(R"({"action":"unlock","title":"a","password":"p"})"),
            R"([{"password":true,"range":"A1","title":"A","unlocked":true}])");
  EXPECT_EQ(doc().undo.size(), undo);
  run("cell.set", json(R"({"cell":"A1","input":"1"})"));
  // Undo takes back the cell, never the unlock.
  run("edit.undo");
  EXPECT_EQ(ranges(), R"([{"password":true,"range":"A1","title":"A","unlocked":true}])");
  // An unlock holds for the sheet name it was given under, so after the rename the same range
  // reads as locked.
  rename_sheet("Renamed");
  EXPECT_EQ(ranges(), R"([{"password":true,"range":"A1","title":"A","unlocked":false}])");
}

TEST_F(EditRanges, ModifyKeepsWhatIsNotGiven) {
  ranges(R"({"action":"add","title":"Budget","range":"A1:B2","password":"p"})");
  ranges(R"({"action":"add","title":"Other","range":"C1"})");
  // A new title that differs only in case from another range's is refused, but a range may change
  // the case of its own title, as the next call does.
  EXPECT_EQ(fail(id, R"({"action":"modify","title":"budget","newTitle":"OTHER"})"),
            "invalid parameters for `review.allowEditRanges`: a range titled `OTHER` already exists");
  ranges(R"({"action":"modify","title":"budget","newTitle":"BUDGET"})");
  EXPECT_EQ(titles(), "BUDGET;Other;");
  // Modify was sent no password, so the old one must still be there. An empty string, as in the
  // next call, removes it, and a range without a password is listed as unlocked.
  EXPECT_TRUE(sheet().edit_ranges[0].password.has_value());
  EXPECT_EQ(ranges(R"({"action":"modify","title":"BUDGET","password":"","range":"D1:D2,F5"})"),
            R"([{"password":false,"range":"D1:D2,F5","title":"BUDGET","unlocked":true},)"
            R"({"password":false,"range":"C1","title":"Other","unlocked":true}])");
  ranges(R"({"action":"delete","title":"other"})");
  EXPECT_EQ(titles(), "BUDGET;");
}

TEST_F(EditRanges, UnlocksDoNotOutliveTheirRange) {
  ranges(R"({"action":"add","title":"Pay","range":"A1","password":"one"})");
  ranges(R"({"action":"unlock","title":"Pay","password":"one"})");
  // Unlocks are kept on the document, apart from the ranges they open. Each step below therefore
  // checks that a leftover unlock does not open a range that has since changed.
  EXPECT_EQ(doc().unlocked_ranges.size(), 1u);
  // Deleted and added again with another password: locked until that password is given.
  ranges(R"({"action":"delete","title":"Pay"})");
  EXPECT_EQ(ranges(R"({"action":"add","title":"Pay","range":"A1","password":"two"})"),
            R"([{"password":true,"range":"A1","title":"Pay","unlocked":false}])");
  // A new password on modify locks it again as well.
  ranges(R"({"action":"unlock","title":"Pay","password":"two"})");
  EXPECT_EQ(ranges(R"({"action":"modify","title":"Pay","password":"three"})"),
            R"([{"password":true,"range":"A1","title":"Pay","unlocked":false}])");
  // So does a new title: the unlock named the old one.
  ranges(R"({"action":"unlock","title":"Pay","password":"three"})");
  // Renaming there and back ends with the same title, range and password as before, yet the
  // earlier unlock must not come back to life.
  ranges(R"({"action":"modify","title":"Pay","newTitle":"Wages"})");
  ranges(R"({"action":"modify","title":"Wages","newTitle":"Pay"})");
  EXPECT_EQ(ranges(), R"([{"password":true,"range":"A1","title":"Pay","unlocked":false}])");
  // An add that is undone leaves no unlock for a later range of its title.
  ranges(R"({"action":"add","title":"Tmp","range":"B1","password":"x"})");
  ranges(R"({"action":"unlock","title":"Tmp","password":"x"})");
  // Undo takes back the add, because the unlock after it left no step of its own.
  run("edit.undo");
  EXPECT_EQ(titles(), "Pay;");
  EXPECT_EQ(ranges(R"({"action":"add","title":"Tmp","range":"B1","password":"y"})"),
            R"([{"password":true,"range":"A1","title":"Pay","unlocked":false},)"
            R"({"password":true,"range":"B1","title":"Tmp","unlocked":false}])");
}

TEST_F(EditRanges, UndoableButNotJournaled) {
  // The size is taken before the add, so the check below covers this command alone: it puts a
  // labelled step on the undo stack but leaves no entry in the journal.
  const std::size_t journal = s.journal.size();
  ranges(R"({"action":"add","range":"A1"})");
  EXPECT_EQ(doc().undo.back().label, "Allow Edit Ranges");
  EXPECT_EQ(s.journal.size(), journal);
  run("edit.undo");
  EXPECT_EQ(ranges(), "[]");
}

}  // namespace
}  // namespace quorvane
