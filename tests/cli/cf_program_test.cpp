// The built program with the conditional-format rule commands: adding, listing, the dialog
// request and a protected sheet read from a JSON workbook.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;
using testing::slurp;
using testing::temp_path;

// The three commands share one run, so home.manageRules sees the workbook that the two commands
// before it left. The colour scale is added second, yet must be listed first.
TEST(ProgramRules, TwoRulesAreAddedInFrontAndListed) {
  auto o = run_program(
      {"run", "--cmd",
       R"(home.conditionalFormat={"range":"A1:A10","rule":{"type":"cellIs","operator":"between","value":10,"value2":"20"}})",
       "--cmd", R"(home.conditionalFormat={"range":"B1:B5","rule":{"type":"colorScale","colors":["#FFFFFF","#00FF00"]}})",
       "--cmd", "home.manageRules={}"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Both step lines are matched as one string, so they must be adjacent and in command order, with
  // rule numbers counting 1, then 2.
  EXPECT_NE(o.out.find("{\"command\":\"home.conditionalFormat\",\"result\":{\"rule\":1}}\n"
                       "{\"command\":\"home.conditionalFormat\",\"result\":{\"rule\":2}}\n"),
            std::string::npos)
      << o.out;
  // Colours are listed as decimal RGB: #FFFFFF is 16777215 and #00FF00 is 65280. The bounds were
  // given as the number 10 and the text "20", and both come back as text.
  EXPECT_NE(o.out.find(R"({"command":"home.manageRules","result":{"rules":[{"ranges":["B1:B5"],"rule":{"ColorScale":)"
                       R"({"stops":[["Min",{"Rgb":16777215}],["Max",{"Rgb":65280}]]}}},{"ranges":["A1:A10"],)"
                       R"("rule":{"CellIs":{"a":"10","b":"20","op":"Between","style":)"),
            std::string::npos)
      << o.out;
  // The cellIs command named no style, so this fill (0xFFC7CE) and the colour below (0x9C0006) are
  // what such a rule gets by default.
  EXPECT_NE(o.out.find(R"("fill":{"bg":"Auto","fg":{"Rgb":16762830},"pattern":"Solid"})"), std::string::npos);
  EXPECT_NE(o.out.find(R"("color":{"Rgb":10223622})"), std::string::npos);
}

TEST(ProgramRules, WithoutARuleNothingIsAddedToTheHistory) {
  // history.list runs in the same run, because the undo list it prints is how a recorded step
  // would show.
  auto o = run_program({"run", "--cmd", R"(home.conditionalFormat={"range":"A1"})", "--cmd", "history.list={}"});
  ASSERT_EQ(o.status, 0) << o.err;
  // A null result prints no step line.
  EXPECT_EQ(o.out.find("home.conditionalFormat"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(R"({"command":"history.list","result":{"redo":[],"undo":[]}})"), std::string::npos) << o.out;
}

TEST(ProgramRules, AProtectedSheetFromAJsonWorkbookRefusesANewRule) {
  const std::string plain = temp_path("rules_plain.json"), locked = temp_path("rules_locked.json");
  auto made = run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":"5"})", "--out", plain, "--quiet"});
  ASSERT_EQ(made.status, 0) << made.err;
  std::string book = slurp(plain);
  const std::string none = "\"protection\": null";
  const auto at = book.find(none);
  // The search text includes the space after the colon, so it depends on how the program lays out
  // its JSON. Stopping here keeps replace from being called with npos, which would throw.
  ASSERT_NE(at, std::string::npos) << book;
  book.replace(at, none.size(),
               R"("protection": {"password": null, "password_hash": null, "select_locked": true,
               "select_unlocked": true, "format_cells": false, "format_columns": false, "format_rows": false,
               "insert_columns": false, "insert_rows": false, "delete_columns": false, "delete_rows": false,
               "sort": false, "autofilter": false})");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the next run opens it.
  std::ofstream(locked, std::ios::binary) << book;
  // The rule is an empty object, not left out: without a rule the command ends quietly with status
  // 0, as the test above shows, and no refusal would appear.
  auto o = run_program({"run", "--in", locked, "--cmd", R"(home.conditionalFormat={"range":"A1","rule":{}})"});
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("The cell or chart you're trying to change is on a protected sheet."), std::string::npos)
      << o.err;
  // Listing is still allowed on the protected sheet. The refused run had no --out, so this reads
  // the file as written above.
  auto listed = run_program({"run", "--in", locked, "--cmd", "home.manageRules={}"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find(R"({"rules":[]})"), std::string::npos) << listed.out;
  std::remove(plain.c_str());
  std::remove(locked.c_str());
}

}  // namespace
}  // namespace quorvane::cli
