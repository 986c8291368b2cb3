// The indexes the criteria and lookup functions build on a long column kept from one
// recalculation to the next: an edit of the column makes a new array, and no index built on the
// old one answers for it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "calc/wave_scratch.h"
#include "edit_oracle.h"
#include "model/workbook.h"
#include "sheet_input.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::at;
using testing::put;

constexpr std::uint32_t rows = 6'000;

// A: keys k0..k4 (k3 never on an odd row); B: amounts; C: searches of A, each key read by
// several of them, so the first recalculation indexes A.
Workbook searched_keys() {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r) {
    s->set_value(r, 0, Value::text("k" + std::to_string(r % 2 == 1 && r % 5 == 3 ? 0 : r % 5)));
    s->set_value(r, 1, Value::number(r % 17));
  }
  const std::string a = "$A$1:$A$6000", b = "$B$1:$B$6000";
  const std::vector<std::string> formulas = {
      "=COUNTIF(" + a + ",\"k1\")",          "=COUNTIF(" + a + ",\"k9\")",       "=SUMIFS(" + b + "," + a + ",\"k2\")",
      "=AVERAGEIFS(" + b + "," + a + ",\"k2\")", "=MATCH(\"k9\"," + a + ",0)", "=XMATCH(\"K4\"," + a + ",0,-1)",
      "=COUNTIFS(" + a + ",\"k3\"," + b + ",\">3\")", "=VLOOKUP(\"k9\"," + a + ",1,FALSE)"};
  for (std::size_t k = 0; k < formulas.size(); ++k) put(wb, "D" + std::to_string(k + 1), formulas[k]);
  return wb;
}

// The index kept for column A's cached array: made, and built on (a line indexed).
bool column_indexed(Calc& calc) {
  if (!calc.wave_scratch) return false;
  for (const auto& cached : calc.wave_scratch->cached_areas) {
    if (cached.area != RangeRef(0, 0, rows - 1, 0)) continue;
    const ArrayIndex* index = calc.wave_scratch->fn_caches.indexes.index_for(cached.array);
    for (const auto& line : index->lines)
      if (line.index) return true;
  }
  return false;
}

TEST(RecalcIndexEdit, AnEditedColumnIsNeverSearchedThroughItsOldIndex) {
  // Each edit changes what a search of A finds: a key appears, one moves to another row, one
  // turns into a number, one is removed.
  const std::vector<testing::Edit> edits = {
      {{"A100", "k9"}},             // MATCH, VLOOKUP and COUNTIF of k9 find it
      {{"A2", "k2"}, {"A7", "K1"}},  // k1 lost and found again, k2 gained
      {{"A5999", "k4"}},            // XMATCH from the end finds a later row
      {{"A100", "9"}},              // k9 gone again: a number where it was
      {{"A4", "k3"}, {"A9", ""}},   // a k3 on a row COUNTIFS reads, a key removed
  };
  Workbook wb = searched_keys();
  Calc calc;
  calc.recalc_all(wb);
  ASSERT_TRUE(column_indexed(calc));
  for (std::size_t i = 0; i < edits.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(testing::edit_matches_full(wb, calc, edits[i]));
    EXPECT_TRUE(column_indexed(calc));  // searched through an index of the new array
  }
  EXPECT_EQ(wb.sheet(0).value(4, 3).display(), "#N/A");  // MATCH("k9"): A100 holds a number now
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
