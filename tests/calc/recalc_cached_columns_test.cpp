// Tests for long columns the criteria functions search, kept from one edit to the next: after
// any change (a cell of the summed column or of the criteria column edited, a value turned into
// a formula or back, a spill reaching in, a snapshot put back) every edit answers as a full
// recalculation of the same cells does.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "calc/calc_state.h"
#include "model/workbook.h"
#include "edit_oracle.h"
#include "sheet_input.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::at;
using testing::put;

constexpr std::uint32_t rows = 6'000;

std::string row_text(std::uint32_t r) { return std::to_string(r + 1); }

// A: a key per row; B: amounts; C: =B*2, the summed column of formulas; D: a running total of
// C (an edit near the top makes a wave of thousands of cells); E: =B+1, more graph. Rows 4001
// to 4003 of A to C are left empty for a spill. G: the keys summed; H to L: the summary of each key.
Workbook summary_book() {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::string n = row_text(r);
    if (r < 4000 || r > 4002) {
      s->set_value(r, 0, Value::text("k" + std::to_string(r % 5)));
      s->set_value(r, 1, Value::number(1 + (r * 37) % 101));
      s->set_cell(r, 2, Cell::with_formula(Formula("=B" + n + "*2")));
    }
    s->set_cell(r, 3, Cell::with_formula(Formula(r == 0 ? "=C1" : "=D" + row_text(r - 1) + "+C" + n)));
    s->set_cell(r, 4, Cell::with_formula(Formula("=B" + n + "+1")));
  }
  const std::string a = "$A$1:$A$" + row_text(rows - 1), b = "$B$1:$B$" + row_text(rows - 1),
                    c = "$C$1:$C$" + row_text(rows - 1);
  for (std::uint32_t k = 0; k < 5; ++k) {
    const std::string g = "G" + row_text(k);
    s->set_value(k, 6, Value::text("k" + std::to_string(k)));
    put(wb, "H" + row_text(k), "=SUMIFS(" + c + "," + a + "," + g + ")");
    put(wb, "I" + row_text(k), "=IFERROR(AVERAGEIFS(" + c + "," + a + "," + g + "),0)");
    put(wb, "J" + row_text(k), "=SUMIFS(" + b + "," + a + "," + g + ")");
    put(wb, "K" + row_text(k), "=COUNTIFS(" + a + "," + g + ")");
    put(wb, "L" + row_text(k), "=MAXIFS(" + c + "," + a + "," + g + ")");
  }
  return wb;
}

std::vector<CellKey> keys_of(const std::vector<std::string>& cells) {
  std::vector<CellKey> out;
  for (const std::string& c : cells) out.push_back(CellKey{0, at(c)});
  return out;
}

TEST(RecalcCachedColumns, EveryEditAnswersAsAFullRecalculation) {
  // Each step's edits are made together; "undo" puts back the workbook from before the step
  // before it (its cells reported as changed), as a session's undo does.
  const std::vector<std::vector<std::pair<std::string, std::string>>> steps = {
      {{"B1", "50"}},                          // a due cell of the summed column
      {{"B1", "51"}},                          // again: the column kept from the last edit
      {{"C7", "1000"}},                        // a cell of the summed column made a value
      {{"B2", "3"}},                           // then a wave that keeps the column again
      {{"C7", "=B7*2"}, {"B1", "52"}},         // back to a formula, in a large wave
      {{"C9", "=\"text\""}, {"B3", "8"}},      // a text where numbers were
      {{"C9", ""}, {"B2", "4"}},               // removed: an empty cell
      {{"A10", "k3"}, {"B1", "53"}},           // a criteria cell changed
      {{"A11", "K3"}},                         // only its case, alone
      {{"B4", "9"}},                           //
      {{"A12", "=\"k\"&1"}, {"B1", "54"}},     // a formula in the criteria column
      {{"C4001", "=SEQUENCE(3)"}},             // a spill down the summed column
      {{"B1", "55"}},                          //
      {{"C4001", ""}, {"B1", "56"}},           // and gone
      {{"C13", "=1/0"}, {"B2", "5"}},          // an error in the summed column
      {{"C13", "=B13*2"}, {"B1", "57"}},       //
      {{"undo", ""}},                          // the workbook from before the last step
      {{"B1", "58"}},                          //
      // A due cell of the summed column that searches another long column itself.
      {{"C6", "=B6*2+COUNTIF($B$2:$B$6000,\">100\")"}, {"B1", "61"}},
      {{"B3", "200"}},                         // an edit both columns see
      {{"B5", "=H1"}},                         // a circle through the summary
      {{"B1", "59"}},                          //
      {{"B5", "10"}, {"B1", "60"}},            //
  };
  Workbook wb = summary_book();
  Calc calc;
  calc.recalc_all(wb);
  Workbook before = wb;
  std::vector<std::string> before_edited;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::vector<std::string> edited;
    if (steps[i].front().first == "undo") {
      wb = before;
      edited = before_edited;
    } else {
      before = wb;
      for (const auto& [cell, input] : steps[i]) {
        put(wb, cell, input);
        edited.push_back(cell);
      }
      before_edited = edited;
    }
    calc.cells_changed(wb, keys_of(edited));
    EXPECT_TRUE(testing::same_as_full(wb)) << "step " << i;
  }
}

// An edit after another workbook was computed by the same state: the kept columns are those of
// bands that workbook never shares, so each is read again.
TEST(RecalcCachedColumns, AnotherWorkbookReadsItsOwnValues) {
  Workbook first = summary_book();
  Calc calc;
  calc.recalc_all(first);
  put(first, "B1", "40");
  calc.cells_changed(first, keys_of({"B1"}));
  Workbook second = summary_book();
  put(second, "B6", "90");
  put(second, "A8", "k4");
  calc.recalc_all(second);
  put(second, "B1", "41");
  calc.cells_changed(second, keys_of({"B1"}));
  EXPECT_TRUE(testing::same_as_full(second));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
