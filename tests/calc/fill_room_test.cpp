// Tests for the room a full recalculation shares out: the fill stages its column entries in the
// wave slots' room before the slots are made, and the slots' pages go back to the system once
// the run ends (a page given back reads as zeros: a slot as new). Whatever room is used, the
// graph, the values and the edits after are those of a calculation without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "calc/sizes.h"
#include "calc/staged_lines.h"
#include "calc/wave_scratch.h"
#include "calc/wave_slot.h"
#include "core/platform/memory.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

StagedLine line(std::uint32_t n) { return StagedLine{n % 7, IntervalEntry<std::uint32_t>{n, n + 3, 1000 + n}}; }

TEST(StagedLines, KeepEveryEntryInOrderPastTheLentRoom) {
  struct Case {
    const char* label;
    std::size_t lent;  // entries' room lent
    std::size_t staged;
    std::size_t reserved;  // asked for before staging; 0: nothing asked
  };
  const Case cases[] = {
      {"nothing lent", 0, 40, 0},          {"room left over", 64, 40, 0},
      {"exactly full", 40, 40, 0},         {"past the room", 16, 40, 0},
      {"reserved beyond the room", 8, 40, 30}, {"reserved within the room", 64, 40, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<StagedLine> room(c.lent + 1);  // one more, left untouched
    const StagedLine guard = line(999);
    room[c.lent] = guard;
    StagedLines lines;
    lines.lend(room.data(), c.lent * sizeof(StagedLine));
    if (c.reserved) lines.reserve(c.reserved);
    for (std::uint32_t n = 0; n < c.staged; ++n) lines.push_back(line(n));
    ASSERT_EQ(lines.size(), c.staged);
    std::uint32_t n = 0;
    for (const StagedLine& l : lines) {
      EXPECT_EQ(l.column, line(n).column);
      EXPECT_EQ(l.entry, line(n).entry);
      ++n;
    }
    EXPECT_EQ(room[c.lent].entry, guard.entry) << "written past the lent room";
    // A copy starts empty; a move takes the entries along.
    const StagedLines copy(lines);
    EXPECT_EQ(copy.size(), 0u);
    StagedLines moved(std::move(lines));
    EXPECT_EQ(moved.size(), c.staged);
    EXPECT_EQ(lines.size(), 0u);
    moved.forget();
    EXPECT_EQ(moved.size(), 0u);
  }
}

TEST(WaveSlotRoom, ASlotOfZeroBytesIsASlotAsNew) {
  alignas(WaveSlot) unsigned char raw[sizeof(WaveSlot)];
  std::memset(raw, 0, sizeof raw);
  const WaveSlot* zero = std::launder(reinterpret_cast<const WaveSlot*>(raw));
  const WaveSlot fresh{};
  EXPECT_EQ(zero->tree(), fresh.tree());
  EXPECT_EQ(zero->state(), fresh.state());
  EXPECT_EQ(zero->unresolved(), fresh.unresolved());
  // The slots' values, when a wave holds them, come back from zero bytes the same way.
  alignas(Value) unsigned char raw_value[sizeof(Value)];
  std::memset(raw_value, 0, sizeof raw_value);
  const Value* zero_value = std::launder(reinterpret_cast<const Value*>(raw_value));
  EXPECT_TRUE(zero_value->is_empty());
  EXPECT_EQ(*zero_value, Value());
}

// A column of numbers, sums of two of them (column entries, staged by a fill) and a chain
// reading both: enough formulas for the slots to span whole huge pages, so that the run gives
// some back.
Workbook large_sample() {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  const std::uint32_t rows = 2 * platform::huge_page / sizeof(WaveSlot) / 2 + 1000;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::string n = std::to_string(r + 1);
    s->set_value(r, 0, Value::number(r % 13));
    s->set_cell(r, 1, Cell::with_formula(Formula("=SUM(A" + n + ":A" + std::to_string(r + 2) + ")")));
    s->set_cell(r, 2, Cell::with_formula(Formula(r == 0 ? "=B1" : "=C" + std::to_string(r) + "+B" + n + "-A" + n)));
  }
  return wb;
}

void expect_same_values(const Workbook& got, const Workbook& want) {
  want.sheet(0).cells.for_each([&](CellRef at, const Cell& c) {
    EXPECT_EQ(got.sheet(0).value(at.row, at.col), c.value) << "row " << at.row << " col " << at.col;
  });
}

TEST(WaveSlotRoom, AFullRecalculationAndTheEditsAfterMatchAFreshCalculation) {
  Workbook wb = large_sample();
  Calc calc;
  calc.recalc_all(wb);
  ASSERT_TRUE(calc.wave_scratch);
  EXPECT_GE(calc.wave_scratch->slots.size(), calc.graph.nodes.id_bound());
  EXPECT_GE(calc.wave_scratch->slots.capacity() * sizeof(WaveSlot), 2 * platform::huge_page);
  // The graph filled through the slots' room is the one a plain rebuild makes.
  Calc plain;
  plain.rebuild(wb);
  ASSERT_EQ(calc.graph.nodes.id_bound(), plain.graph.nodes.id_bound());
  for (std::uint32_t id = 0; id < plain.graph.nodes.id_bound(); id += 97) {
    std::vector<CellKey> got, want;
    const CellKey k = plain.graph.nodes.key(id);
    calc.graph.dependents(k.sheet, CellRef{k.cell.row, 0}, got);
    plain.graph.dependents(k.sheet, CellRef{k.cell.row, 0}, want);
    EXPECT_EQ(got, want) << "readers of row " << k.cell.row;
  }
  // An edit after the run uses the slots given back; a second full run refills through them,
  // and the edit after it again.
  wb.sheet_mut(0)->set_value(40000, 0, Value::number(-7));
  calc.cells_changed(wb, std::vector<CellKey>{CellKey{0, CellRef{40000, 0}}});
  wb.sheet_mut(0)->set_cell(5, 1, Cell::with_formula(Formula("=A6*100")));
  calc.recalc_all(wb);
  wb.sheet_mut(0)->set_value(0, 0, Value::number(50));
  calc.cells_changed(wb, std::vector<CellKey>{CellKey{0, CellRef{0, 0}}});
  Workbook want = wb;
  Calc fresh;
  fresh.recalc_all(want);
  expect_same_values(wb, want);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
