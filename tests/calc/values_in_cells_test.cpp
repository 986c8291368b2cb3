// A full recalculation writing each value into its cell as it is computed gives what one holding
// the values for the write-back gives, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "calc/calc_state.h"
#include "calc/sizes.h"
#include "calc/wave_scratch.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Enough formulas for a wave kept by node id, of the kinds whose values differ in how they are
// held: numbers read back by their readers (a chain, sums over formulas), texts, errors, a call
// of a function nobody defines keeping its saved value, a circle, a spill.
Workbook sample() {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  const std::uint32_t rows = large_wave_cells / 4 + 100;
  auto f = [&](std::uint32_t row, std::uint32_t col, const std::string& text) {
    s->set_cell(row, col, Cell::with_formula(Formula(text)));
  };
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::string n = std::to_string(r + 1);
    if (r % 11 == 5) {
      s->set_value(r, 0, Value::text("t" + n));
    } else {
      s->set_value(r, 0, Value::number(r % 7));
    }
    f(r, 1, "=A" + n + "*2.5");
    f(r, 2, r == 0 ? "=B1" : "=C" + std::to_string(r) + "+B" + n);
    f(r, 3, "=A" + n + "&\"-\"&B" + n);
    f(r, 4, "=1/(A" + n + "-3)");
    f(r, 5, "=SUM(B1:B" + n + ")/C" + n);
  }
  // A call nobody defines keeps the value the file saved, and its readers compute from it.
  Cell unknown = Cell::with_formula(Formula("=NOSUCHFUNCTION(A1)"));
  unknown.value = Value::number(42);
  s->set_cell(0, 7, std::move(unknown));
  f(1, 7, "=H1+C5");
  // Two cells reading each other, and a reader of the circle.
  f(3, 7, "=H5+1");
  f(4, 7, "=H4*2");
  f(5, 7, "=H5+B2");
  // A spill, and a formula reading inside it.
  f(10, 7, "=SEQUENCE(3,1,C3,2)");
  f(20, 7, "=SUM(H11:H13)+H12");
  return wb;
}

void expect_same_bits(const Value& got, const Value& want, CellRef at) {
  SCOPED_TRACE("row " + std::to_string(at.row) + " col " + std::to_string(at.col));
  ASSERT_EQ(got.is_number(), want.is_number());
  if (got.is_number()) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got.as_number()), std::bit_cast<std::uint64_t>(want.as_number()));
  } else {
    EXPECT_EQ(got, want);
  }
}

TEST(ValuesInCells, AFullRecalculationWritingIntoTheCellsGivesTheHeldValues) {
  Workbook alone = sample();
  Calc into_cells;
  into_cells.recalc_all(alone);

  // A snapshot sharing every sheet: the wave keeps its values for the write-back.
  Workbook shared = sample();
  const Workbook snapshot = shared;
  Calc held;
  held.recalc_all(shared);

  ASSERT_TRUE(into_cells.wave_scratch && held.wave_scratch);
  EXPECT_TRUE(into_cells.wave_scratch->values.empty());
  EXPECT_FALSE(held.wave_scratch->values.empty());
  // The snapshot saw nothing of the recalculation.
  EXPECT_TRUE(snapshot.sheet(0).value(1, 1).is_empty());

  const Sheet& got = alone.sheet(0);
  const Sheet& want = shared.sheet(0);
  std::size_t cells = 0;
  want.cells.for_each([&](CellRef at, const Cell&) {
    ++cells;
    expect_same_bits(got.value(at.row, at.col), want.value(at.row, at.col), at);
  });
  EXPECT_EQ(got.cells.len(), cells);
  for (std::uint32_t r = 10; r <= 12; ++r) expect_same_bits(got.value(r, 7), want.value(r, 7), CellRef{r, 7});
  EXPECT_EQ(got.value(0, 7), Value::number(42));
  EXPECT_TRUE(got.value(3, 7).is_error());
  EXPECT_EQ(got.value(12, 7), Value::number(want.value(2, 2).as_number() + 4));
  EXPECT_EQ(into_cells.last_circular, held.last_circular);
  EXPECT_EQ(into_cells.saved_value_cells, held.saved_value_cells);

  // An edit after it computes from the values written in place, as after a write-back.
  for (Workbook* wb : {&alone, &shared}) wb->sheet_mut(0)->set_value(2, 0, Value::number(100));
  const CellKey edited[] = {CellKey{0, CellRef{2, 0}}};
  into_cells.cells_changed(alone, edited);
  held.cells_changed(shared, edited);
  shared.sheet(0).cells.for_each([&](CellRef at, const Cell&) {
    expect_same_bits(alone.sheet(0).value(at.row, at.col), shared.sheet(0).value(at.row, at.col), at);
  });
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
