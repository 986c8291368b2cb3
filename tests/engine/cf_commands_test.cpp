// The rule commands: adding in front, clearing by range or sheet, listing, deleting and
// reordering, and the protection gate.
#include <gtest/gtest.h>

#include <string>

#include "engine/cmd/insert/specs.h"
#include "format_fixture.h"

namespace quorvane {
namespace {

using format_testing::rng;

// Sends the rule commands to a session as JSON text and checks both the reply and what the sheet
// then holds. Rules come from the command itself or from file_rule, which writes to the sheet
// directly and so can set priorities that disagree with list order. first_ranges and priorities
// then read the list in its stored order, one telling which rules are left and where, the other
// how they are numbered. Comparing undo_steps before and after shows whether a command counted as
// a change.
class CfCommands : public format_testing::FormatCommands {
 protected:
  // A rule over `ranges` with the given priority, placed at the end of the list outside the bus.
  void file_rule(std::vector<std::string_view> ranges, std::uint32_t priority, std::size_t sheet_index = 0) {
    CondFormat cf;
    for (std::string_view r : ranges) cf.ranges.push_back(rng(r));
    cf.rule = CfRule::Blanks{};
    cf.priority = priority;
    on_sheet([&](Sheet& sh) { sh.cond_formats.push_back(cf); }, sheet_index);
  }
  std::vector<std::uint32_t> priorities(std::size_t i = 0) {
    std::vector<std::uint32_t> out;
    for (const CondFormat& cf : sheet(i).cond_formats) out.push_back(cf.priority);
    return out;
  }
  std::vector<std::string> first_ranges(std::size_t i = 0) {
    std::vector<std::string> out;
    // A rule is named here by its first range, so one that loses that range shows up under its
    // next. front() needs at least one range in the rule.
    for (const CondFormat& cf : sheet(i).cond_formats) out.push_back(cf.ranges.front().a1());
    return out;
  }
  std::size_t undo_steps() { return doc().undo.size(); }
};

TEST_F(CfCommands, AddingPutsTheRuleFirstWithPriorityOne) {
  EXPECT_EQ(run("home.conditionalFormat", R"({"range":"A1:A10","rule":{"type":"blanks"}})"), R"({"rule":1})");
  file_rule({"C1"}, 2);
  file_rule({"D1"}, 3);
  // The number returned is the length of the list after adding, not the new rule's priority: with
  // three rules already there it is 4, while the new rule stands first with priority 1 and the
  // others go from 1, 2, 3 to 2, 3, 4.
  EXPECT_EQ(run("home.conditionalFormat", R"({"range":"B1:B2,D4","rule":{"type":"unique"}})"), R"({"rule":4})");
  EXPECT_EQ(priorities(), (std::vector<std::uint32_t>{1, 2, 3, 4}));
  const CondFormat& first = sheet().cond_formats.front();
  EXPECT_EQ(first.ranges, (std::vector<RangeRef>{rng("B1:B2"), rng("D4")}));
  EXPECT_TRUE(std::holds_alternative<CfRule::Unique>(first.rule.variant()));
  EXPECT_FALSE(first.stop_if_true);
  EXPECT_EQ(doc().undo.back().label, "Conditional Formatting");
  ASSERT_EQ(run("edit.undo"), R"({"undone":"Conditional Formatting"})");
  EXPECT_EQ(sheet().cond_formats.size(), 3u);
}

TEST_F(CfCommands, WithoutARuleTheDialogIsAskedForAndNothingChanges) {
  const std::size_t before = undo_steps();
  EXPECT_EQ(run("home.conditionalFormat", R"({"range":"A1"})"), "null");
  EXPECT_EQ(undo_steps(), before);
  EXPECT_TRUE(sheet().cond_formats.empty());
  ASSERT_FALSE(s.requests.empty());
  const auto* dialog = std::get_if<UiRequest::Dialog>(&s.requests.back().v);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->name, "newFormattingRule");
  // The range given to the command is not passed on to the dialog.
  EXPECT_EQ(dialog->params, Json::object());
  // A rule of null is a rule: the default cellIs.
  EXPECT_EQ(run("home.conditionalFormat", R"({"range":"A1","rule":null})"), R"({"rule":1})");
  EXPECT_TRUE(std::holds_alternative<CfRule::CellIs>(sheet().cond_formats.front().rule.variant()));
}

TEST_F(CfCommands, RefusalsLeaveTheSheetAlone) {
  EXPECT_EQ(run("home.conditionalFormat", R"({"range":"A1","rule":{"operator":"Greater"}})"),
            "error: invalid parameters for `home.conditionalFormat`: unknown operator `Greater`");
  EXPECT_EQ(run("home.conditionalFormat", R"({"range":"A1","rule":{"type":"CellIs"}})"),
            "error: invalid parameters for `home.conditionalFormat`: unknown rule type `CellIs`");
  // Both the range and the sheet are bad here, so only the prefix is checked, not which of the two
  // is reported.
  EXPECT_EQ(run("home.conditionalFormat", R"({"range":"nowhere","sheet":"Nope","rule":{}})").substr(0, 6), "error:");
  EXPECT_TRUE(sheet().cond_formats.empty());
}

TEST_F(CfCommands, ClearingRemovesOverlappingRangesWhole) {
  struct Case {
    std::string_view params;
    std::vector<std::string> left;  // first ranges of the rules left on the first sheet
    std::size_t left_on_second;
  };
  // A range goes as soon as one cell of it is named, and a rule goes with its last range. B2 takes
  // A1:C3 from the first rule, which lives on with E1:E5; G1,A1 also takes G1 and with it the
  // whole second rule. With sheet true and the range Sheet2!A1 it is the second sheet that is
  // emptied.
  const Case cases[] = {
      {R"({"range":"B2"})", {"E1:E5", "G1"}, 1},
      {R"({"range":"D1"})", {"A1:C3", "G1"}, 1},
      {R"({"range":"G1,A1"})", {"E1:E5"}, 1},
      {R"({"sheet":true})", {}, 1},
      {R"({"sheet":true,"range":"Sheet2!A1"})", {"A1:C3", "G1"}, 0},
      {R"({"sheet":false,"range":"Z99"})", {"A1:C3", "G1"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    s = Session();
    s.new_workbook();
    run("home.insertSheet");
    ASSERT_EQ(wb().sheets.size(), 2u);
    // Ranges without a sheet name are meant for the first sheet, so it is made active whichever
    // one the insert left active.
    on_book([](Workbook& w) { w.active_sheet = 0; });
    file_rule({"A1:C3", "E1:E5"}, 7);
    file_rule({"G1"}, 3);
    file_rule({"A1"}, 1, 1);
    ASSERT_EQ(run("home.clearRules", c.params), "null");
    EXPECT_EQ(first_ranges(), c.left);
    EXPECT_EQ(sheet(1).cond_formats.size(), c.left_on_second);
  }
  s = Session();
  s.new_workbook();
  file_rule({"A1:C3", "E1:E5"}, 7);
  ASSERT_EQ(run("home.clearRules", R"({"range":"B2"})"), "null");
  ASSERT_EQ(sheet().cond_formats.size(), 1u);
  EXPECT_EQ(sheet().cond_formats[0].ranges, std::vector<RangeRef>{rng("E1:E5")});
  // Clearing keeps the priority of 7, where home.manageRules would renumber.
  EXPECT_EQ(sheet().cond_formats[0].priority, 7u);
  EXPECT_EQ(doc().undo.back().label, "Clear Rules");
}

TEST_F(CfCommands, ManagingDeletesThenMovesAndRenumbers) {
  struct Case {
    std::string_view params;
    std::vector<std::string> order;
  };
  // Indexes are zero-based places in the list. One that is out of range, a text or written as 1.0
  // is ignored without an error. 4294967296 is 2^32, which cut to 32 bits would be 0 and move A1
  // down. The delete comes first and the move counts in what is left: after deleting A1 the list
  // is B1, C1, so moveUp 2 points past the end and moveUp 1 swaps the two.
  const Case cases[] = {
      {R"({"delete":7})", {"A1", "B1", "C1"}},
      {R"({"delete":"1"})", {"A1", "B1", "C1"}},
      {R"({"delete":1.0})", {"A1", "B1", "C1"}},
      {R"({"delete":1})", {"A1", "C1"}},
      {R"({"moveUp":0})", {"A1", "B1", "C1"}},
      {R"({"moveDown":2})", {"A1", "B1", "C1"}},
      {R"({"moveUp":2})", {"A1", "C1", "B1"}},
      {R"({"moveDown":0})", {"B1", "A1", "C1"}},
      {R"({"moveDown":4294967296})", {"A1", "B1", "C1"}},
      {R"({"delete":0,"moveUp":2})", {"B1", "C1"}},
      {R"({"delete":0,"moveUp":1})", {"C1", "B1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    s = Session();
    s.new_workbook();
    // Priorities 5, 2, 2 are out of order and tied on purpose: the result must follow list order,
    // not these numbers.
    file_rule({"A1"}, 5);
    file_rule({"B1"}, 2);
    file_rule({"C1"}, 2);
    ASSERT_EQ(run("home.manageRules", c.params), "null");
    EXPECT_EQ(first_ranges(), c.order);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 1; i <= c.order.size(); ++i) expected.push_back(i);
    EXPECT_EQ(priorities(), expected);
    // The step is recorded and the rules renumbered even when the index was ignored.
    EXPECT_EQ(doc().undo.back().label, "Manage Rules");
  }
}

TEST_F(CfCommands, TheListingShowsRangesAndRulesInListOrder) {
  file_rule({"A1:C3", "E:E"}, 5);
  file_rule({"2:4"}, 2);
  const std::size_t before = undo_steps();
  // Without a delete or a move the same command only reads: it adds no undo step and leaves the
  // priorities at 5 and 2.
  EXPECT_EQ(run("home.manageRules"),
            R"({"rules":[{"ranges":["A1:C3","E:E"],"rule":{"Blanks":{"style":)" + to_json(Style()).dump() +
                R"(}}},{"ranges":["2:4"],"rule":{"Blanks":{"style":)" + to_json(Style()).dump() + "}}}]}");
  EXPECT_EQ(undo_steps(), before);
  EXPECT_EQ(priorities(), (std::vector<std::uint32_t>{5, 2}));
}

TEST_F(CfCommands, AProtectedSheetRefusesChangesButStillLists) {
  file_rule({"A1"}, 1);
  on_sheet([](Sheet& sh) { sh.protection = SheetProtection{}; });
  constexpr std::string_view protected_sheet = "error: The cell or chart you're trying to change is on a protected sheet.";
  EXPECT_EQ(run("home.conditionalFormat", R"({"range":"A1","rule":{}})"), protected_sheet);
  EXPECT_EQ(run("home.clearRules", R"({"sheet":true})"), protected_sheet);
  EXPECT_EQ(run("home.manageRules", R"({"delete":0})"), protected_sheet);
  EXPECT_EQ(sheet().cond_formats.size(), 1u);
  EXPECT_EQ(run("home.manageRules").substr(0, 10), R"({"rules":[)");
  // The refusal hangs on this one permission, which is off in a default SheetProtection. The sheet
  // stays protected, yet the rule is now added as the second.
  on_sheet([](Sheet& sh) { sh.protection->format_cells = true; });
  EXPECT_EQ(run("home.conditionalFormat", R"({"range":"A1","rule":{}})"), R"({"rule":2})");
}

TEST(CfRows, TheRuleCommandsCloseTheInsertFamily) {
  const auto rows = cmd::insert::specs();
  // Guards the rows.size() - 3 below, which is unsigned and would wrap on a shorter table.
  ASSERT_GE(rows.size(), 3u);
  struct Row {
    std::string_view id, label, menu_last, params;
  };
  constexpr Row expected[] = {
      {"home.conditionalFormat", "Conditional Formatting", "Styles", ""},
      {"home.clearRules", "Clear Rules", "Conditional Formatting", "{range?|sheet: true}"},
      {"home.manageRules", "Manage Rules…", "Conditional Formatting",
       "{delete?: index, moveUp?: index, moveDown?: index}"},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const CommandSpec& row = rows[rows.size() - 3 + i];
    EXPECT_EQ(row.id, expected[i].id);
    EXPECT_EQ(row.label, expected[i].label);
    EXPECT_EQ(row.menu.items[0], "Home");
    const auto menu = row.menu.list();
    EXPECT_EQ(menu.back(), expected[i].menu_last);
    // An empty entry means not compared here; the long text of home.conditionalFormat is checked
    // by its start and end after the loop.
    if (!expected[i].params.empty()) EXPECT_EQ(row.params, expected[i].params);
    EXPECT_TRUE(row.undoable() && row.journaled());
    EXPECT_TRUE(row.shortcut.empty());
  }
  EXPECT_TRUE(rows[rows.size() - 3].params.starts_with("{range?, rule: {type: cellIs|expression|"));
  EXPECT_TRUE(rows[rows.size() - 3].params.ends_with("lightRedFillDarkRedText…}}"));
}

}  // namespace
}  // namespace quorvane
