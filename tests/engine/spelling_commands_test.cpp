// The spelling commands in a session, over a small word set the tests build: the check of a
// sheet, its issue limit and area, custom words, corrections and related words.
#include <string>

#include <gtest/gtest.h>

#include "engine/cmd/spelling/spelling.h"
#include "view_fixture.h"

namespace quorvane {
namespace {

using view_testing::json;
using view_testing::ViewFixture;

// Passes its own five-word set straight to check(), so those results don't depend on a word list
// installed on the machine.
class Spelling : public ViewFixture {
 protected:
  // Enters text through the cell.set command, as a user would, so "=..." becomes a formula and
  // each call is an edit of its own in the session.
  void set(std::string_view a1, std::string_view input) {
    JsonObject p;
    p.set("cell", Json(a1));
    p.set("input", Json(input));
    run("cell.set", Json(std::move(p)));
  }
  // A failed check is recorded as a test failure and gives an empty string, which matches none of
  // the wanted JSON.
  std::string check(std::string_view params = "{}") {
    auto r = cmd::spelling::check(s, json(params), words);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
    return r ? r->dump() : std::string();
  }
  cmd::spelling::WordSet words = cmd::spelling::words_from_text("cat\nbake\ncity\nthe\nhat\n");
};

TEST_F(Spelling, SkippedWordsAndFormulasGiveNoIssue) {
  set("A1", "NASA");
  set("A2", "a");
  set("A3", "café");
  set("A4", "=\"teh\"");
  set("A5", "42");
  // None of NASA, a, café and teh is in the word set, so the empty list shows that they were
  // passed over, not that they were found.
  EXPECT_EQ(check(), R"({"done":true,"issues":[]})");
}

TEST_F(Spelling, IssuesWithSuggestionsInCellOrder) {
  set("B1", "Teh cat sat");
  set("A2", "teh teh");
  // Cells are read row by row, so B1 comes before A2. A repeated word is reported each time, and a
  // suggestion takes over the capital: "Teh" gives "The".
  EXPECT_EQ(check(), R"({"done":false,"issues":[{"cell":"B1","suggestions":["The"],"word":"Teh"},)"
                     R"({"cell":"B1","suggestions":["cat","hat"],"word":"sat"},)"
                     R"({"cell":"A2","suggestions":["the"],"word":"teh"},{"cell":"A2","suggestions":["the"],"word":"teh"}]})");
}

TEST_F(Spelling, StopsAfterTheCellThatReachesTheLimit) {
  // A1 yields 495 issues, which is still under the limit, so A2 is read. Its ten bring the total
  // to 505, and all are kept because the limit is tested between cells; A3 is never reached.
  std::string many;
  for (int i = 0; i < 495; ++i) many += "zzq ";
  set("A1", many);
  set("A2", "zzq zzq zzq zzq zzq zzq zzq zzq zzq zzq");
  set("A3", "zzq");
  auto r = cmd::spelling::check(s, Json::object(), words);
  ASSERT_TRUE(r.has_value());
  const JsonArray& issues = *r->get("issues")->as_array();
  EXPECT_EQ(issues.size(), 505u);
  EXPECT_EQ(issues.back().get("cell")->dump(), R"("A2")");
}

TEST_F(Spelling, AreaIsTheFirstRangeOrTheUsedRange) {
  set("A1", "zzq");
  set("C1", "zzq");
  set("A6", "zzq");
  // Only A1:A5 is checked: C1 belongs to the second range and A6 lies below the first, so neither
  // of their misspellings appears.
  const std::string got = check(R"({"range":"A1:A5,C1:C5"})");
  EXPECT_NE(got.find(R"("cell":"A1")"), std::string::npos);
  EXPECT_EQ(got.find(R"("cell":"C1")"), std::string::npos);
  EXPECT_EQ(got.find(R"("cell":"A6")"), std::string::npos);
  add_sheet("Sheet2");
  EXPECT_EQ(check(R"({"sheet":"Sheet2"})"), R"({"done":true,"issues":[]})");  // no used range: the active cell
  EXPECT_EQ(check(R"({"range":"Sheet2!A1:Z9"})"), R"({"done":true,"issues":[]})");
  // `cell` names no sheet for the check: the active sheet's used range is checked.
  EXPECT_NE(check(R"({"cell":"Sheet2!A1"})").find(R"("cell":"A6")"), std::string::npos);
}

TEST_F(Spelling, WithoutAWordListTheCheckFailsFirst) {
  const cmd::spelling::WordSet empty;
  Session bare;  // no document either: the word set is tested before anything else
  auto r = cmd::spelling::check(bare, Json::object(), empty);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "No dictionary is available on this system (Quorvane uses the system word list).");
  // Unlike the check, the thesaurus answers with an empty list when it has no words.
  EXPECT_EQ(cmd::spelling::thesaurus(json(R"({"word":"running"})"), empty)->dump(), "[]");
}

TEST_F(Spelling, CustomWords) {
  // The same word in any case is stored once, in the spelling that came first.
  run("review.addToDictionary", json(R"({"word":"frobnix"})"));
  run("review.addToDictionary", json(R"({"word":"frobnix"})"));
  run("review.addToDictionary", json(R"({"word":"FROBNIX"})"));
  EXPECT_EQ(s.prefs.custom_words, std::vector<std::string>{"frobnix"});
  EXPECT_EQ(fail("review.addToDictionary", "{}"), "invalid parameters for `review.addToDictionary`: missing `word`");
  // Adding a word is a preference, not an edit of the document: it enters the journal but leaves
  // nothing to undo.
  EXPECT_TRUE(doc().undo.empty());
  EXPECT_EQ(s.journal.back().id, "review.addToDictionary");
  set("A1", "Frobnix frobNix frobnixes");
  // A custom word is accepted in any case, but only as a whole, so "frobnixes" is still reported,
  // with nothing to suggest.
  EXPECT_EQ(check(), R"({"done":false,"issues":[{"cell":"A1","suggestions":[],"word":"frobnixes"}]})");
}

TEST_F(Spelling, ChangeOneCellOrEverywhere) {
  set("B2", "teh Teh teh");
  // For one cell only the first match is replaced, and case counts: the last "teh" and the
  // capitalised "Teh" both stay.
  EXPECT_EQ(run_text("review.changeSpelling", R"({"cell":"B2","word":"teh","to":"the"})"),
            R"({"cell":"B2","value":"the Teh teh"})");
  EXPECT_EQ(doc().undo.back().label, "Change");
  EXPECT_EQ(fail("review.changeSpelling", R"({"word":"teh"})"), "invalid parameters for `review.changeSpelling`: missing `to`");
  EXPECT_EQ(fail("review.changeSpelling", R"({"to":"x"})"), "invalid parameters for `review.changeSpelling`: missing `word`");
  // `cell` is required unless `all` is true.
  EXPECT_EQ(fail("review.changeSpelling", R"({"word":"a","to":"b"})"),
            "invalid parameters for `review.changeSpelling`: missing `cell`");
  set("B3", "teh");
  // With `all`, every match in every cell is replaced, including the "teh" left over in B2; "Teh"
  // still doesn't match.
  run("review.changeSpelling", json(R"({"all":true,"word":"teh","to":"the"})"));
  EXPECT_EQ(sheet().value(1, 1), Value::text("the Teh the"));
  EXPECT_EQ(sheet().value(2, 1), Value::text("the"));
}

// A correction, in one cell or everywhere, is one edit: one undo step and one journal entry,
// and undoing it brings back every cell it changed.
TEST_F(Spelling, ChangeIsOneUndoStepAndOneJournalEntry) {
  set("A1", "teh cat");
  set("B5", "=\"teh\"");
  set("C2", "tehteh");
  // Both counts are taken after the cells are filled, because each set() is a command that can add
  // entries of its own.
  const std::size_t undo = doc().undo.size();
  const std::size_t journal = s.journal.size();
  // The count is of cells, not matches: C2 holds two, yet A1, B5 and C2 give 3. Matches inside a
  // longer word count too, and a formula is changed in its text.
  EXPECT_EQ(run_text("review.changeSpelling", R"({"all":true,"word":"teh","to":"the"})"), R"({"replaced":3})");
  EXPECT_EQ(sheet().value(0, 0), Value::text("the cat"));
  EXPECT_EQ(sheet().cell(4, 1)->formula->text(), "\"the\"");
  EXPECT_EQ(sheet().value(1, 2), Value::text("thethe"));
  EXPECT_EQ(doc().undo.size(), undo + 1);
  ASSERT_EQ(s.journal.size(), journal + 1);
  EXPECT_EQ(s.journal.back().id, "review.changeSpelling");
  run("edit.undo");
  EXPECT_EQ(sheet().value(0, 0), Value::text("teh cat"));
  EXPECT_EQ(sheet().value(1, 2), Value::text("tehteh"));
  // Finding nothing is a success with a count of 0, but an empty word is treated as a missing one.
  EXPECT_EQ(run_text("review.changeSpelling", R"({"all":true,"word":"zzq","to":"the"})"), R"({"replaced":0})");
  EXPECT_EQ(fail("review.changeSpelling", R"({"all":true,"word":"","to":"x"})"),
            "invalid parameters for `review.changeSpelling`: missing `word`");
}

TEST_F(Spelling, ChangeRefusesALockedCellAndChangesNothing) {
  set("A1", "teh");
  run("review.protectSheet");
  // Taken after the sheet is protected, because that command changes the workbook itself; only the
  // two refused corrections lie between this and the comparison.
  const WorkbookSnapshot before = doc().wb;
  EXPECT_FALSE(fail("review.changeSpelling", R"({"cell":"A1","word":"teh","to":"the"})").empty());
  EXPECT_FALSE(fail("review.changeSpelling", R"({"all":true,"word":"teh","to":"the"})").empty());
  EXPECT_EQ(doc().wb, before);
}

TEST_F(Spelling, CorrectionKeepsTheCellsKind) {
  set("A1", "tru");
  set("A2", "l2");
  set("A3", "=\"teh\"&\"x\"");
  // Puts the number into a copy of the workbook directly, so that it keeps all its digits. The
  // calculation state is then rebuilt to match the workbook swapped in.
  auto precise = std::make_shared<Workbook>(wb());
  precise->sheet_mut(0)->set_cell(3, 0, Cell(Value::number(1234567890.1234567)));
  doc().wb = precise;
  doc().calc->rebuild(*precise);
  // A corrected text stays text even when typing it would give another kind: "TRUE" doesn't become
  // a boolean, nor "12" a number. In A3 the formula is edited and worked out again. A4 has no
  // match and must not be rewritten from its text, which could lose digits.
  run("review.changeSpelling", json(R"({"cell":"A1","word":"tru","to":"TRUE"})"));
  run("review.changeSpelling", json(R"({"cell":"A2","word":"l","to":"1"})"));
  run("review.changeSpelling", json(R"({"cell":"A3","word":"teh","to":"the"})"));
  run("review.changeSpelling", json(R"({"cell":"A4","word":"zz","to":"y"})"));
  EXPECT_EQ(sheet().value(0, 0), Value::text("TRUE"));
  EXPECT_EQ(sheet().value(1, 0), Value::text("12"));
  EXPECT_EQ(sheet().value(2, 0), Value::text("thex"));
  EXPECT_EQ(sheet().value(3, 0), Value::number(1234567890.1234567));
}

TEST_F(Spelling, FamilyRowsInOrder) {
  std::vector<std::string> got;
  // Compared as an ordered list, so adding, dropping or moving a command in the family fails here.
  for (const CommandSpec& row : cmd::spelling::specs()) got.emplace_back(row.id);
  EXPECT_EQ(got, (std::vector<std::string>{"review.spelling", "review.addToDictionary", "review.changeSpelling",
                                           "review.thesaurus"}));
  EXPECT_EQ(run_text("review.thesaurus", R"({"word":"at"})"), "[]");
}

}  // namespace
}  // namespace quorvane
