// Outline groups: their derivation, grouping and ungrouping, hiding and showing detail, levels.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "common/corpus.h"
#include "engine/cmd/data/outline.h"
#include "engine/outline/groups.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane {
namespace {

// Checks how outline groups are derived from line levels, and how the grouping commands change a
// sheet's rows and columns. The derivation test builds a LineMap with this helper and calls
// outline::groups directly, while the others send commands through the fixture and compare a
// compact picture of level, hidden state and collapse mark for each row. Most of these tests are
// one chain of steps, so each expected picture depends on the commands before it. Command
// parameters count rows from 1, the maps from 0.
LineMap levels(std::initializer_list<std::pair<std::uint32_t, std::uint8_t>> lines) {
  LineMap map;
  for (auto [line, level] : lines) map[line].outline = level;
  return map;
}

TEST(OutlineGroups, Derivation) {
  using G = OutlineGroup;
  // A group reads as first line, last line, level and whether it is hidden.
  EXPECT_EQ(outline::groups(levels({{1, 1}, {2, 1}, {3, 1}, {4, 1}})), (std::vector<G>{{1, 4, 1, false}}));
  EXPECT_EQ(outline::groups(levels({{1, 2}, {2, 2}, {3, 1}, {4, 1}})), (std::vector<G>{{1, 2, 2, false}, {1, 4, 1, false}}));
  EXPECT_EQ(outline::groups(levels({{1, 1}, {2, 1}, {3, 0}, {4, 1}, {5, 1}})),
            (std::vector<G>{{1, 2, 1, false}, {4, 5, 1, false}}));
  // A line missing from the map ends a group just as one at level 0 does.
  EXPECT_EQ(outline::groups(levels({{1, 1}, {3, 1}})), (std::vector<G>{{1, 1, 1, false}, {3, 3, 1, false}}));
  // Level 9 is cut to 7, and a single line then yields one group for each level from 7 down to 1.
  const auto deep = outline::groups(levels({{5, 9}}));
  ASSERT_EQ(deep.size(), 7u);
  EXPECT_EQ(deep.front().level, 7);
  LineMap hidden = levels({{1, 1}, {2, 1}});
  hidden[1].hidden = hidden[2].hidden = true;
  EXPECT_TRUE(outline::groups(hidden).front().hidden);
  // One visible line is enough for the group to count as not hidden.
  hidden[2].hidden = false;
  EXPECT_FALSE(outline::groups(hidden).front().hidden);
}

class Outline : public ::quorvane::engine_testing::TextFixture {
 protected:
  // A failed ASSERT leaves only this helper, so the calling test goes on to its next step.
  void ok(std::string_view id, std::string_view params) { ASSERT_EQ(run(id, params), "null") << id << params; }
  // 1-based rows from..to: "." visible, "h" hidden; then "c" when marked collapsed; level digit.
  std::string rows(std::uint32_t from, std::uint32_t to) {
    std::string out;
    for (std::uint32_t r = from; r <= to; ++r) {
      if (r != from) out += ' ';
      auto it = sheet().rows.find(r - 1);
      const LineInfo e = it == sheet().rows.end() ? LineInfo{} : it->second;
      out += std::to_string(e.outline);
      out += e.hidden ? 'h' : '.';
      if (e.collapsed) out += 'c';
    }
    return out;
  }
};

TEST_F(Outline, GroupAndUngroup) {
  ok("data.group", R"({"rows":"2:5"})");
  ok("data.group", R"({"rows":"2:5"})");
  EXPECT_EQ(rows(1, 6), "0. 2. 2. 2. 2. 0.");
  // Six more calls on level 2 would reach 8; the level stops at 7. The nine ungroupings below stop
  // at 0 in the same way.
  for (int i = 0; i < 6; ++i) ok("data.group", R"({"rows":"2:5"})");
  EXPECT_EQ(rows(2, 2), "7.");
  for (int i = 0; i < 9; ++i) ok("data.ungroup", R"({"rows":"2:5"})");
  EXPECT_EQ(rows(2, 2), "0.");

  // Ungrouping a collapsed group shows its rows and clears the mark below it.
  ok("data.group", R"({"rows":"2:5"})");
  ok("data.hideDetail", R"({"rows":"2:5"})");
  EXPECT_EQ(rows(1, 6), "0. 1h 1h 1h 1h 0.c");
  ok("data.ungroup", R"({"rows":"2:5"})");
  EXPECT_EQ(rows(1, 6), "0. 0. 0. 0. 0. 0.");

  // Ungrouping part of a group leaves the rest and its mark alone.
  ok("data.group", R"({"rows":"2:5"})");
  ok("data.hideDetail", R"({"rows":"2:5"})");
  ok("data.ungroup", R"({"rows":"2:3"})");
  EXPECT_EQ(rows(1, 6), "0. 0. 0. 1h 1h 0.c");
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Ungroup"})");
}

TEST_F(Outline, ColumnsAndSelection) {
  // With no parameters the selection decides: whole columns group columns, while a block such as
  // B2:C3 groups its rows unless "by" says otherwise.
  doc().selection = Selection{{*RangeRef::parse("B:C")}, CellRef{0, 1}, CellRef{0, 1}};
  ok("data.group", "{}");
  EXPECT_EQ(sheet().cols.at(1).outline, 1);
  EXPECT_EQ(sheet().cols.at(2).outline, 1);
  doc().selection = Selection{{*RangeRef::parse("B2:C3")}, CellRef{1, 1}, CellRef{1, 1}};
  ok("data.group", "{}");
  EXPECT_EQ(rows(2, 3), "1. 1.");
  ok("data.group", R"({"by":"columns"})");
  EXPECT_EQ(sheet().cols.at(1).outline, 2);
  ok("data.group", R"({"cols":"E:E"})");
  EXPECT_EQ(sheet().cols.at(4).outline, 1);
}

TEST_F(Outline, HideAndShowDetail) {
  ok("data.group", R"({"rows":"2:5"})");
  ok("data.group", R"({"rows":"3:4"})");
  // Naming row 3 alone collapses its whole innermost group, rows 3 to 4, and the mark goes on row
  // 5 just below it.
  ok("data.hideDetail", R"({"rows":"3:3"})");
  EXPECT_EQ(rows(1, 6), "0. 1. 2h 2h 1.c 0.");
  // Level 1 picks the outer group, rows 2 to 5, instead of the innermost. Row 5 is hidden with it
  // but keeps the inner group's mark.
  ok("data.hideDetail", R"({"rows":"3:3","level":1})");
  EXPECT_EQ(rows(1, 6), "0. 1h 2h 2h 1hc 0.c");
  // The outer group shows again; the inner one stays collapsed.
  ok("data.showDetail", R"({"rows":"2:2"})");
  EXPECT_EQ(rows(1, 6), "0. 1. 2h 2h 1.c 0.");
  ok("data.showDetail", R"({"rows":"3:3"})");
  EXPECT_EQ(rows(1, 6), "0. 1. 2. 2. 1. 0.");
  // The summary row below a group, itself in no group, collapses that group.
  ok("data.hideDetail", R"({"rows":"6:6"})");
  EXPECT_EQ(rows(1, 6), "0. 1h 2h 2h 1h 0.c");
  ok("data.showDetail", R"({"rows":"6:6"})");
  EXPECT_EQ(rows(1, 6), "0. 1. 2. 2. 1. 0.");
  // Level 0 matches no group; 9 counts as 7, where there is none; -1 is ignored.
  ok("data.hideDetail", R"({"rows":"3:3","level":0})");
  ok("data.hideDetail", R"({"rows":"2:5","level":9})");
  EXPECT_EQ(rows(1, 6), "0. 1. 2. 2. 1. 0.");
  ok("data.hideDetail", R"({"rows":"2:2","level":-1})");
  EXPECT_EQ(rows(1, 6), "0. 1h 2h 2h 1h 0.c");
}

TEST_F(Outline, ShowLevels) {
  ok("data.group", R"({"rows":"2:5"})");
  ok("data.group", R"({"rows":"3:4"})");
  ok("data.hideDetail", R"({"rows":"9:9"})");  // nothing there
  auto wb = std::make_shared<Workbook>(*doc().wb);
  // Row 9 is in no group, so no level shown below may reveal it.
  wb->sheet_mut(0)->rows[8].hidden = true;  // row 9 hidden by hand
  doc().wb = wb;
  // Level 0 gives the same result as the top level: every grouped row is hidden. Level 2 then
  // shows the rows at level 1, and 20 shows them all.
  ok("data.showLevels", R"({"rows":0})");
  EXPECT_EQ(rows(1, 9), "0. 1h 2h 2h 1hc 0.c 0. 0. 0h");
  ok("data.showLevels", R"({"rows":2})");
  EXPECT_EQ(rows(1, 9), "0. 1. 2h 2h 1.c 0. 0. 0. 0h");
  ok("data.showLevels", R"({"rows":20})");
  EXPECT_EQ(rows(1, 9), "0. 1. 2. 2. 1. 0. 0. 0. 0h");
  EXPECT_EQ(run("data.showLevels", "{}"),
            "error: invalid parameters for `data.showLevels`: give `rows` or `cols`: the outline level to show (1 = "
            "top-level summaries only)");
  EXPECT_EQ(run("data.showLevels", R"({"rows":"1"})").substr(0, 26), "error: invalid parameters ");
}

TEST_F(Outline, GroupOnTheLastRowMarksNothingOutsideTheGrid) {
  // The mark for this group would belong on row 1048577, which does not exist, so the highest
  // entry must remain the last row of the grid.
  ok("data.group", R"({"rows":"1048575:1048576"})");
  ok("data.hideDetail", R"({"rows":"1048576:1048576"})");
  ok("data.showLevels", R"({"rows":1})");
  EXPECT_EQ(sheet().rows.rbegin()->first, CellRef::max_row);
  EXPECT_TRUE(sheet().rows.rbegin()->second.hidden);
}

TEST_F(Outline, SubtotalsFollowHiddenRows) {
  ASSERT_TRUE(run("range.setValues", R"({"range":"A1","values":[[1],[2],[3],[4],[5],[6]]})").starts_with("{"));
  ok("data.group", R"({"rows":"2:5"})");
  ok("data.group", R"({"rows":"3:4"})");
  ok("data.hideDetail", R"({"rows":"3:3"})");
  // Function 103 counts filled cells and skips hidden rows: six less rows 3 and 4 is four. Showing
  // level 1 hides rows 2 to 5 and leaves two.
  EXPECT_EQ(run("formulas.evaluate", R"j({"formula":"=SUBTOTAL(103,A1:A6)"})j"), "4.0");
  ok("data.showLevels", R"({"rows":1})");
  EXPECT_EQ(run("formulas.evaluate", R"j({"formula":"=SUBTOTAL(103,A1:A6)"})j"), "2.0");
}

TEST(OutlineCorpus, ShowLevelsOfASavedOutline) {
#ifdef QV_CORPUS_DIR
  const auto file = std::filesystem::path(QV_CORPUS_DIR) / "PhpSpreadsheet/tests/data/Reader/XLSX/outline.xlsx";
  if (!std::filesystem::exists(file)) QV_CORPUS_MISSING("corpus file missing");
  // Each level opens the file in a new session, so no hidden rows carry over from the level
  // before. Level 8 lies past the deepest level, 7.
  for (auto [level, want] : {std::pair{1, "0.0"}, {2, "4.0"}, {8, "13.0"}}) {
    Session s;
    ASSERT_TRUE(s.execute("file.open", Json(JsonObject{{"path", file.string()}})));
    ASSERT_TRUE(s.execute("data.showLevels", Json(JsonObject{{"rows", Json(level)}})));
    auto r = s.execute("formulas.evaluate", Json(JsonObject{{"formula", "=SUBTOTAL(103,A2:A15)"}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dump(), want) << level;
  }
#else
  QV_CORPUS_MISSING("no corpus");
#endif
}

}  // namespace
}  // namespace quorvane
