// Subtotals: rows inserted after each run of equal keys, SUBTOTAL formulas, bold, groups, all
// in one edit; nothing changed when a step fails.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/state/calc_port.h"
#include "engine/bus/command.h"
#include "engine/bus/session.h"
#include "json/json.h"
#include "session_fixture.h"
#include "watching_calc.h"

namespace quorvane {
namespace {

// Runs the subtotal command on a small table and reads the finished sheet back as text, formulas,
// styles and outline levels. SetUp fills A1:C6 with a header and the keys East, East, West, West,
// East, so East forms two separate runs, and the fixture's tests build on that block. The failure
// tests compare the workbook and the undo count with values saved beforehand. The scale test works
// on a Session of its own, with a counting calculator put into the document.
class Subtotal : public ::quorvane::engine_testing::TextFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    ASSERT_EQ(run("range.setValues", R"({"range":"A1","values":[["Region","Item","Amount"],["East","a",1],)"
                                     R"(["East","b",2],["West","c",3],["West","d",4],["East","e",5]]})"),
              R"({"cells":18})");
  }

  // Shown values of A..C, "," between cells and "/" between rows.
  std::string shown(std::uint32_t rows) {
    std::string out;
    for (std::uint32_t r = 0; r < rows; ++r) {
      if (r) out += '/';
      for (std::uint32_t c = 0; c < 3; ++c) out += (c ? "," : "") + sheet().value(r, c).display();
    }
    return out;
  }
  // Reads column C, which holds the subtotal formulas in the test that calls this; the cell gives
  // only a style id, resolved in the workbook's style table.
  bool bold(std::uint32_t row) { return wb().styles.get(sheet().style_id(row, 2)).font.bold; }
};

TEST_F(Subtotal, RowsFormulasBoldAndGroups) {
  EXPECT_EQ(run("data.subtotal", R"({"range":"A1:C6","groupBy":"A","columns":["C"]})"), R"({"groups":3})");
  // Six rows become ten: a total after each of three runs, then the grand total. East gets two
  // totals, 3 and 5, because only neighbouring equal keys form a group.
  EXPECT_EQ(shown(10),
            "Region,Item,Amount/East,a,1/East,b,2/East Total,,3/West,c,3/West,d,4/West Total,,7/East,e,5/"
            "East Total,,5/Grand Total,,15");
  EXPECT_EQ(sheet().input_text(3, 2), "=SUBTOTAL(9,C2:C3)");
  // The range takes in the totals in C4, C7 and C9, but SUBTOTAL skips cells that are SUBTOTAL
  // formulas themselves, so the result is 15 and not 30.
  EXPECT_EQ(sheet().input_text(9, 2), "=SUBTOTAL(9,C2:C9)");
  for (std::uint32_t r = 0; r < 10; ++r) EXPECT_EQ(bold(r), r == 3 || r == 6 || r == 8) << r;
  std::string levels;
  for (std::uint32_t r = 0; r < 10; ++r) {
    // A row without an entry in the map counts as level 0.
    auto it = sheet().rows.find(r);
    levels += std::to_string(it == sheet().rows.end() ? 0 : it->second.outline);
  }
  EXPECT_EQ(levels, "0110110100");
}

TEST_F(Subtotal, FunctionsKeysAndDefaultColumn) {
  // Lower case in A3 splits the first East run, since keys are compared with their case: East,
  // east, West, East make four groups.
  ASSERT_FALSE(run("cell.set", R"({"cell":"A3","input":"east"})").starts_with("error"));
  const std::size_t undo = (*s.doc())->undo.size();
  EXPECT_EQ(run("data.subtotal", R"({"range":"A1:C6","function":"count"})"), R"({"groups":4})");
  EXPECT_EQ(sheet().value(2, 0).display(), "East Count");
  // With no columns given, the formula lands in C, the last column of the range. Function 3 is
  // COUNTA, which counts texts too.
  EXPECT_EQ(sheet().input_text(2, 2), "=SUBTOTAL(3,C2)");
  EXPECT_EQ(sheet().value(4, 0).display(), "east Count");
  EXPECT_EQ(sheet().value(10, 0).display(), "Grand Count");
  // Every group and the grand total are made in the command's one edit: one undo step.
  EXPECT_EQ((*s.doc())->undo.size() - undo, 1u);
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Subtotal"})");
  EXPECT_EQ(sheet().value(2, 0).display(), "east");
  EXPECT_EQ(run("data.subtotal", R"({"range":"A1:C6","function":"COUNT","columns":["B"]})"),
            R"x({"groups":4} told ["unknown function `COUNT`: used sum (sum, count, average, max, min, product)"])x");
  EXPECT_EQ(sheet().value(2, 0).display(), "East Total");
  EXPECT_EQ(sheet().input_text(2, 1), "=SUBTOTAL(9,B2)");
}

TEST_F(Subtotal, AFailingStepLeavesTheWorkbookAsBefore) {
  // Taken before the sheet is protected, so the one extra step expected at the end is the
  // protection itself.
  const std::size_t undo = (*s.doc())->undo.size();
  ASSERT_EQ(run("review.protectSheet", "{}"), "null");
  const WorkbookSnapshot protected_wb = (*s.doc())->wb;
  const std::string r = run("data.subtotal", R"({"range":"A1:C6","columns":["C"]})");
  EXPECT_TRUE(r.starts_with("error: ")) << r;
  EXPECT_EQ((*s.doc())->wb, protected_wb);
  EXPECT_EQ((*s.doc())->undo.size(), undo + 1);
}

// The real recalculation, counted.
TEST(SubtotalAtScale, TenThousandRowsInAThousandGroupsAreOneStepAndOneRecalculation) {
  Session s;
  s.new_workbook();
  JsonArray rows;
  rows.emplace_back(JsonArray{"Key", "Amount"});
  // Integer division gives ten rows to each key, k0 to k999; with every amount 1, a group totals
  // 10 and the whole 10,000.
  for (int r = 0; r < 10'000; ++r) rows.emplace_back(JsonArray{"k" + std::to_string(r / 10), 1});
  ASSERT_TRUE(s.execute("range.setValues", Json(JsonObject{{"range", "A1"}, {"values", Json(std::move(rows))}})));
  DocState& d = **s.doc();
  // Installed after the data is written, so the counts cover the subtotal alone. The reference is
  // taken before ownership moves to the document and stays valid while that calculator is in
  // place.
  auto counted = std::make_unique<engine_testing::WatchingCalc>();
  engine_testing::WatchingCalc& calc = *counted;
  d.calc = std::move(counted);
  const std::size_t undo = d.undo.size(), journal = s.journal.size();

  auto r = s.execute("data.subtotal", *parse_json(R"({"range":"A1:B10001"})"));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->dump(), R"({"groups":1000})");
  EXPECT_EQ(d.undo.size(), undo + 1);
  EXPECT_EQ(s.journal.size(), journal + 1);
  EXPECT_EQ(calc.full, 1);
  EXPECT_EQ(calc.partial, 0);
  // Each group of ten rows is followed by its total; the grand total closes the last row.
  const Sheet& sheet = d.wb->sheet(0);
  EXPECT_EQ(sheet.value(11, 0).display(), "k0 Total");
  EXPECT_EQ(sheet.input_text(11, 1), "=SUBTOTAL(9,B2:B11)");
  EXPECT_EQ(sheet.value(11, 1), Value::number(10));
  // The header plus 1,000 groups of eleven rows puts the last group total at index 11000, and the
  // grand total one below.
  EXPECT_EQ(sheet.value(11000, 0).display(), "k999 Total");
  EXPECT_EQ(sheet.input_text(11001, 1), "=SUBTOTAL(9,B2:B11001)");
  EXPECT_EQ(sheet.value(11001, 1), Value::number(10'000));
  EXPECT_EQ(sheet.rows.at(10990).outline, 1);
}

TEST_F(Subtotal, LockedCellsOfAProtectedSheetAreRefusedEvenWhereRowsMayBeInserted) {
  DocState& d = **s.doc();
  auto wb = std::make_shared<Workbook>(*d.wb);
  SheetProtection allowing;
  // Inserting rows and formatting cells are both allowed here, which leaves the locked cells as
  // the ground for refusal.
  allowing.insert_rows = true;
  allowing.format_cells = true;
  wb->sheet_mut(0)->protection = allowing;
  d.wb = wb;
  const std::size_t undo = d.undo.size();
  EXPECT_EQ(run("data.subtotal", R"({"range":"A1:C6","columns":["C"]})"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(d.wb, wb);
  EXPECT_EQ(d.undo.size(), undo);
}

}  // namespace
}  // namespace quorvane
