// Stored scripts and the action recorder: storing, listing, running and deleting scripts, the
// step budget, what a run refuses, and what a recording holds.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/work_budget.h"
#include "engine/names/stash.h"
#include "session_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using engine_testing::json;
using engine_testing::obj;

// Builds one step in the form a script is stored in, which is also the form the recorder saves.
Json step(std::string_view id, Json params) { return obj({{"command", Json(id)}, {"params", std::move(params)}}); }
Json set_step(std::string_view cell, std::string_view input) {
  return step("cell.set", obj({{"cell", Json(cell)}, {"input", Json(input)}}));
}

class Scripts : public engine_testing::CommandFixture {
 protected:
  // Goes through the command, so each call also adds an undo entry and a journal entry. An
  // existing script of the same name is replaced.
  void store(std::string_view name, JsonArray steps) {
    run("automate.newScript", obj({{"name", Json(name)}, {"commands", Json(std::move(steps))}}));
  }
  std::string list() { return run("automate.allScripts").dump(); }
};

TEST_F(Scripts, StoredListedReplacedAndDeletedByExactName) {
  EXPECT_EQ(list(), "[]");
  EXPECT_EQ(run("automate.newScript", obj({{"name", "b"}})).dump(), R"({"name":"b"})");
  store("a", {set_step("A1", "1"), set_step("A2", "2")});
  store("A", {set_step("A1", "1")});
  // Names are case-sensitive and sorted by character code, so "A" comes before "a". A script
  // stored without `commands` has 0 steps.
  EXPECT_EQ(list(), R"([{"name":"A","steps":1},{"name":"a","steps":2},{"name":"b","steps":0}])");
  store("a", {});
  EXPECT_EQ(run("view.macros").dump(), R"([{"name":"A","steps":1},{"name":"a","steps":0},{"name":"b","steps":0}])");
  // Deleting a name that isn't there is not an error; it returns null just as a real deletion
  // does.
  EXPECT_TRUE(run("automate.deleteScript", obj({{"name", "nope"}})).is_null());
  EXPECT_TRUE(run("automate.deleteScript", obj({{"name", "A"}})).is_null());
  EXPECT_EQ(list(), R"([{"name":"a","steps":0},{"name":"b","steps":0}])");
  EXPECT_EQ(doc().undo.back().label, "Delete Script");
  EXPECT_EQ(doc().undo.front().label, "New Script");
}

TEST_F(Scripts, ParameterFaults) {
  EXPECT_EQ(fail("automate.newScript"), "invalid parameters for `automate.newScript`: missing `name`");
  // A name of the wrong type is reported as missing, not as a type error.
  EXPECT_EQ(fail("automate.newScript", obj({{"name", 5}})), "invalid parameters for `automate.newScript`: missing `name`");
  EXPECT_EQ(fail("automate.newScript", obj({{"name", "x"}, {"commands", "cell.set"}})),
            "invalid parameters for `automate.newScript`: `commands` must be an array");
  EXPECT_EQ(fail("automate.runScript", obj({{"name", "x"}})), "invalid parameters for `automate.runScript`: no such script");
  EXPECT_EQ(fail("automate.deleteScript"), "invalid parameters for `automate.deleteScript`: missing `name`");
}

TEST_F(Scripts, DeletingFromAWorkbookWithoutScriptsLeavesAnEmptyStore) {
  run("automate.deleteScript", obj({{"name", "x"}}));
  // The delete writes the store back even though it found nothing, so a workbook that had no store
  // now has an empty one, kept in a single defined name.
  EXPECT_EQ(stash_get(wb(), stash_scripts).dump(), "{}");
  ASSERT_EQ(wb().names.size(), 1u);
}

TEST_F(Scripts, ARunReplaysItsStepsAndIsUndoneAsOne) {
  store("s", {set_step("A1", "=1+1"), set_step("A2", "=A1*3")});
  // Taken after the script is stored, so the entry for storing it isn't counted as part of the
  // run.
  const std::size_t before = doc().undo.size();
  EXPECT_EQ(run("automate.runScript", obj({{"name", "s"}})).dump(), R"({"ran":2})");
  EXPECT_EQ(shown("A2"), "6");
  ASSERT_EQ(doc().undo.size(), before + 3) << "each step's own, then the run's";
  EXPECT_EQ(doc().undo.back().label, "Run Script");
  // One undo takes back the whole run: the entry on top restores the state before the first step,
  // and both cells are blank again.
  run("edit.undo");
  EXPECT_EQ(shown("A1"), "");
  EXPECT_EQ(shown("A2"), "");
}

TEST_F(Scripts, ScriptCommandsInsideAScriptAreSkippedAndARunOfAScriptIsNamed) {
  // Steps 2 and 3 are script commands and are skipped; steps 1 and 4 run, which gives "ran":2.
  store("self", {set_step("A1", "=A1+0"), step("automate.runScript", obj({{"name", "self"}})),
                 step("automate.deleteScript", obj({{"name", "self"}})), set_step("B1", "x")});
  EXPECT_EQ(run("automate.runScript", obj({{"name", "self"}})).dump(),
            R"({"ran":2})");
  // Only the skipped run is reported. The skipped delete says nothing, but the listing below shows
  // that the script is still there.
  EXPECT_EQ(told(), R"(["step 2 runs this script itself; a script never runs scripts, so the step was skipped"])");
  EXPECT_EQ(list(), R"([{"name":"self","steps":4}])");
  // Through another script: the other is never run, so neither comes round again.
  store("a", {set_step("C1", "1"), step("automate.runScript", obj({{"name", "b"}}))});
  store("b", {step("automate.runScript", obj({{"name", "a"}})), set_step("C2", "2")});
  EXPECT_EQ(run("automate.runScript", obj({{"name", "a"}})).dump(),
            R"({"ran":1})");
  EXPECT_EQ(told(), R"(["step 2 runs the script \"b\"; a script never runs scripts, so the step was skipped"])");
  EXPECT_EQ(shown("C2"), "");
}

TEST_F(Scripts, ARunStopsAtTheWorksBudgetWithItsMessage) {
  store("long", JsonArray(1000, set_step("A1", "1")));
  // Runs the script with `budget` in force. The WorkScope lasts as long as the call, so each
  // budget governs its own run and no other.
  const auto stopped = [&](WorkBudget& budget) {
    WorkScope scope(budget);
    return fail("automate.runScript", obj({{"name", "long"}}));
  };
  // A limit already passed, a cancel from another thread, and a memory budget the process is over.
  WorkBudget late(1e-9);
  // A nanosecond has gone by before the first check, and with one decimal the limit prints as 0.0
  // s.
  EXPECT_TRUE(stopped(late).ends_with(": it reached its time limit of 0.0 s (--max-seconds)")) << stopped(late);
  WorkBudget cancelled;
  cancelled.cancel();
  EXPECT_TRUE(stopped(cancelled).ends_with(": the request was cancelled"));
  memory_budget::set_limit(std::uint64_t{1} << 20);
  WorkBudget small;
  const std::string over = stopped(small);
  // The memory limit belongs to the process and not to `small`, so it is put back before the
  // checks, where it can't affect them or later tests.
  memory_budget::set_limit(0);
  EXPECT_TRUE(over.starts_with("calculation stopped after ")) << over;
  EXPECT_TRUE(over.ends_with(": the memory budget of 1 MB was reached (--max-memory)")) << over;
  EXPECT_EQ(shown("A1"), "");  // each stopped before its first step
}

TEST_F(Scripts, AFailingStepEndsTheRunAndKeepsTheStepsBeforeIt) {
  store("bad", {set_step("A1", "1"), step("cell.set", obj({{"cell", "not a cell"}, {"input", "2"}})), set_step("A3", "3")});
  // The inner error is passed on with the step's number, counted from 1, and its command in front.
  // Step 1 keeps its effect and step 3 never runs.
  EXPECT_EQ(fail("automate.runScript", obj({{"name", "bad"}})),
            "invalid parameters for `automate.runScript`: step 2 (`cell.set`): invalid cell reference `not a cell` for `cell`");
  EXPECT_EQ(shown("A1"), "1");
  EXPECT_EQ(shown("A3"), "");

  store("unknown", {Json(5), set_step("A3", "3")});
  // The number 5 is no step object, so its command name reads as empty. This error comes without a
  // step number, and the valid step after it doesn't run.
  EXPECT_EQ(fail("automate.runScript", obj({{"name", "unknown"}})), "unknown command ``");
}

TEST_F(Scripts, AScriptThatReachesFilesIsRefusedBeforeAnyStepRuns) {
  const auto out = (std::filesystem::path(::testing::TempDir()) / "qv_script_save.xlsx").string();
  // The file step comes second on purpose: A1 staying blank shows that the whole script is checked
  // before its first step runs.
  store("save", {set_step("A1", "1"), step("file.save", obj({{"path", Json(out)}}))});
  EXPECT_EQ(fail("automate.runScript", obj({{"name", "save"}})),
            "invalid parameters for `automate.runScript`: step 2 (`file.save`) reads or writes files, which a stored "
            "script may not do");
  EXPECT_EQ(shown("A1"), "");
  EXPECT_FALSE(std::filesystem::exists(out));

  store("picture", {step("insert.picture", obj({{"path", "/etc/passwd"}}))});
  EXPECT_NE(fail("automate.runScript", obj({{"name", "picture"}})).find("step 1 (`insert.picture`) reads or writes files"),
            std::string::npos);
}

TEST_F(Scripts, ARunTakesAtMostOneHundredThousandSteps) {
  // At the limit the run is whole and says nothing; one step past it, it says what was left out.
  store("full", JsonArray(100'000, step("view.ruler", obj({{"on", true}}))));
  EXPECT_EQ(run("automate.runScript", obj({{"name", "full"}})).dump(), R"({"ran":100000})");
  EXPECT_EQ(told(), "[]");
  store("long", JsonArray(100'001, step("view.ruler", obj({{"on", true}}))));
  // The run is cut off and not refused: the first 100,000 steps count as run, and the message
  // tells the user about the rest.
  EXPECT_EQ(run("automate.runScript", obj({{"name", "long"}})).dump(), R"({"ran":100000})");
  EXPECT_EQ(told(), R"(["the script has 100001 steps and a run takes at most 100,000: the steps )"
                    R"(after step 100,000 did not run"])");
}

TEST_F(Scripts, PasswordsNeverReachTheJournalAtAnyDepth) {
  // Storing a script journals its steps as parameters, so the passwords sit several levels down:
  // one in the step's params and one in an object inside them.
  store("p", {step("review.protectSheet", obj({{"password", "secret"}, {"nested", obj({{"sheetPassword", "x"}})}}))});
  const std::string journaled = s.journal.back().params.dump();
  EXPECT_EQ(journaled.find("secret"), std::string::npos) << journaled;
  // Looks for the key `sheetPassword`, so the nested entry has to be gone as a whole and not just
  // blanked.
  EXPECT_EQ(journaled.find("Password"), std::string::npos) << journaled;
}

TEST_F(Scripts, TheRecorderSavesWhatWasJournaledSinceItStarted) {
  EXPECT_EQ(run("automate.recordActions", obj({{"stop", true}})).dump(), R"({"recording":false})");
  // The journal's length when recording starts is the mark, and it gives a recording without a
  // name its default one, "Script <mark>".
  const std::size_t mark = s.journal.size();
  EXPECT_EQ(run("automate.recordActions").dump(), R"({"recording":true})");
  set("A1", "5");
  run("formulas.watchWindow");  // not journaled, so not recorded
  store("inner", {set_step("B1", "7")});
  run("automate.runScript", obj({{"name", "inner"}}));
  // While a recording is on, the command ends it even with `stop` false. Two steps are saved: the
  // edit of A1, and the B1 edit that the inner script made. Storing the script and running it are
  // not recorded as steps of their own.
  EXPECT_EQ(run("automate.recordActions", obj({{"stop", false}})).dump(),
            R"({"recording":false,"saved":"Script )" + std::to_string(mark) + R"(","steps":2})");
  const Json saved = stash_get(wb(), stash_scripts);
  EXPECT_EQ(saved.get("Script " + std::to_string(mark))->dump(),
            R"([{"command":"cell.set","params":{"cell":"A1","input":"5"}},{"command":"cell.set","params":{"cell":"B1","input":"7"}}])");
}

TEST_F(Scripts, StartingAndStoppingAtOnceSavesAnEmptyScriptNamedAfterTheMark) {
  set("A1", "1");
  set("A2", "2");
  set("A3", "3");
  ASSERT_EQ(s.journal.size(), 3u);
  run("automate.recordActions");
  // A name that isn't text is ignored, so the default is used: three journal entries at the start
  // give "Script 3".
  EXPECT_EQ(run("automate.recordActions", obj({{"name", 4}})).dump(),
            R"({"recording":false,"saved":"Script 3","steps":0})");
  run("automate.recordActions");
  EXPECT_EQ(run("automate.recordActions", obj({{"name", "mine"}})).dump(),
            R"({"recording":false,"saved":"mine","steps":0})");
}

TEST_F(Scripts, ARecordingAcrossAJournalTrimKeepsItsCommands) {
  // The journal starts three entries short of its limit, so the five edits below overrun it by two
  // and force a trim while the recording is on.
  s.journal.assign(Session::journal_limit - 3, JournalEntry{"view.ruler", Json::object()});
  run("automate.recordActions");
  for (int i = 1; i <= 5; ++i) set("A" + std::to_string(i), std::to_string(i));
  ASSERT_LT(s.journal.size(), Session::journal_limit) << "the journal was trimmed";
  const Json out = run("automate.recordActions", obj({{"name", "r"}}));
  // The trim shifts the journal's positions, so a start kept as a plain index would point too far
  // along. All five edits must be saved, beginning with A1.
  EXPECT_EQ(out.get("steps")->dump(), "5");
  const Json saved = stash_get(wb(), stash_scripts);
  EXPECT_EQ((*saved.get("r")->as_array())[0].dump(), R"({"command":"cell.set","params":{"cell":"A1","input":"1"}})");
}

TEST_F(Scripts, ADamagedStoreIsNamedNotAnInternalError) {
  // The document holds its workbook as const, so the damage is done to a copy that then takes its
  // place.
  auto copy = std::make_shared<Workbook>(wb());
  stash_set(*copy, stash_scripts, Json(JsonArray{Json(1)}));
  doc().wb = copy;
  // Storing is refused because writing a new object would wipe out whatever the hidden name holds.
  // Listing and running just see no scripts.
  EXPECT_EQ(fail("automate.newScript", obj({{"name", "x"}})),
            "The workbook's scripts can't be changed: its hidden name `_zq_scripts` holds JSON that is not an object.");
  EXPECT_EQ(list(), "[]");
  EXPECT_EQ(fail("automate.runScript", obj({{"name", "x"}})), "invalid parameters for `automate.runScript`: no such script");
  run("automate.deleteScript", obj({{"name", "x"}}));
  EXPECT_EQ(stash_get(wb(), stash_scripts).dump(), "[1]") << "written back unchanged";
  // A stored null is an empty store.
  stash_set(*std::const_pointer_cast<Workbook>(doc().wb), stash_scripts, Json());
  EXPECT_EQ(run("automate.newScript", obj({{"name", "x"}})).dump(), R"({"name":"x"})");
}

TEST(ScriptsInFiles, AMacroEnabledFileListsItsProjectLast) {
  Session s;
  const auto path = std::filesystem::path(QV_CORPUS_DIR) / "poi/test-data/spreadsheet/45431.xlsm";
  ASSERT_TRUE(s.execute("file.open", engine_testing::obj({{"path", Json(path.string())}})));
  EXPECT_EQ(s.execute("view.macros", Json::object())->dump(),
            R"x([{"executed":false,"kind":"vba","name":"(VBA)","size":15360,"steps":0}])x");
  ASSERT_TRUE(s.execute("automate.newScript", engine_testing::obj({{"name", "z"}})));
  // "(" sorts before "z", so the project is last by rule and not because of its name.
  EXPECT_EQ((*s.execute("view.macros", Json::object())->as_array()).back().get("name")->dump(), R"x("(VBA)")x");
}

TEST(ScriptsInFiles, ScriptsTravelThroughXlsxAndJson) {
  for (const char* ext : {".xlsx", ".json"}) {
    SCOPED_TRACE(ext);
    const auto path = (std::filesystem::path(::testing::TempDir()) / (std::string("qv_scripts") + ext)).string();
    Session a;
    a.new_workbook();
    // The quotes in the name and the quotes and ampersand in the formula need escaping in JSON,
    // and in XML as well for .xlsx, so a slip in either format changes the script.
    ASSERT_TRUE(a.execute("automate.newScript",
                          json(R"({"name":"q\"uote","commands":[{"command":"cell.set","params":{"cell":"A1","input":"=\"a\"&\"b\""}}]})")));
    ASSERT_TRUE(a.execute("file.saveAs", engine_testing::obj({{"path", Json(path)}})));
    // A second session opens the file, so the script can come from nowhere but the disk.
    Session b;
    ASSERT_TRUE(b.execute("file.open", engine_testing::obj({{"path", Json(path)}})));
    EXPECT_EQ(stash_get(*b.documents[b.active].wb, stash_scripts), stash_get(*a.documents[a.active].wb, stash_scripts));
    ASSERT_TRUE(b.execute("automate.runScript", engine_testing::obj({{"name", "q\"uote"}})));
    EXPECT_EQ(b.documents[b.active].wb->sheet(0).value(0, 0).display(), "ab");
    std::filesystem::remove(path);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
