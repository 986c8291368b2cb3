// An area handed out by a host: walked in place with the spilled values laid over the stored
// cells, in row order, and materialised to the same values.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "calc/shown_host.h"
#include "sheet_input.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::at;

// A1=1, B1 formatted but empty under a spilled 5, C1 nothing but a spilled 6, B2=3 under a
// spilled 9 (its own value stands), spilled values also left and right of the columns read
// (rows 1 to 3) so the walk must jump over them.
Workbook overlaid() {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  s->set_value(0, 0, Value::number(1));
  s->set_style(0, 1, 1);
  s->set_value(1, 1, Value::number(3));
  s->set_value(2, 0, Value::text("x"));
  for (auto [cell, v] : std::vector<std::pair<const char*, double>>{
           {"B1", 5}, {"C1", 6}, {"B2", 9}, {"E1", 70}, {"E2", 71}, {"C3", 8}, {"Z2", 72}, {"B9", 73}})
    s->spilled_values[at(cell)] = Value::number(v);
  return wb;
}

std::vector<Value> walk(const AreaView& view, std::size_t stop_after = 1000) {
  std::vector<Value> seen;
  view.walk([&](const Value& v) {
    seen.push_back(v);
    return seen.size() < stop_after;
  });
  return seen;
}

TEST(AreaView, WalksStoredCellsWithTheSpillOverlayInRowOrder) {
  const Workbook wb = overlaid();
  ShownHost host(wb, 1, 0);
  const Value n1 = Value::number(1), n3 = Value::number(3), n5 = Value::number(5), n6 = Value::number(6),
              n8 = Value::number(8), x = Value::text("x");
  struct Case {
    const char* area;
    std::size_t stop_after;
    std::vector<Value> seen;
  };
  const std::vector<Case> cases = {
      {"A1:C3", 1000, {n1, n5, n6, n3, x, n8}},
      {"A1:C3", 3, {n1, n5, n6}},
      {"B1:B2", 1000, {n5, n3}},
      {"C1:C3", 1000, {n6, n8}},
      {"A3:A3", 1000, {x}},
      {"F1:Y9", 1000, {}},
  };
  for (const Case& c : cases) {
    const AreaView view = host.area(0, *RangeRef::parse(c.area), AreaNeed::Walk);
    ASSERT_TRUE(view.in_place()) << c.area;
    EXPECT_EQ(walk(view, c.stop_after), c.seen) << c.area << " " << c.stop_after;
  }
}

TEST(AreaView, MaterialisesWhatTheWalkReadsAndWhatEachCellShows) {
  const Workbook wb = overlaid();
  ShownHost host(wb, 1, 0);
  for (const char* area : {"A1:C3", "B1:E2", "A2:Z9"}) {
    const RangeRef r = *RangeRef::parse(area);
    const AreaView array = host.area(0, r, AreaNeed::Array);
    ASSERT_FALSE(array.in_place());
    const auto values = array.array();
    ASSERT_TRUE(values) << area;
    ASSERT_EQ(values->rows(), r.row_count());
    ASSERT_EQ(values->cols(), r.col_count());
    std::vector<Value> non_empty;
    for (std::uint32_t row = r.start.row; row <= r.end.row; ++row)
      for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) {
        const Value& v = values->at(row - r.start.row, col - r.start.col);
        EXPECT_EQ(v, host.cell_value(0, row, col)) << area << " " << CellRef{row, col}.a1();
        if (!v.is_empty()) non_empty.push_back(v);
      }
    // The array walked gives every element; the view in place the same values, empties skipped.
    EXPECT_EQ(walk(array).size(), r.cell_count());
    std::vector<Value> in_place = walk(host.area(0, r, AreaNeed::Walk));
    std::erase_if(in_place, [](const Value& v) { return v.is_empty(); });
    EXPECT_EQ(in_place, non_empty) << area;
  }
  // A host that keeps no arrays answers nothing for plain values; a sheet that is not there
  // reads as empty.
  EXPECT_FALSE(host.area(0, *RangeRef::parse("A1:A2"), AreaNeed::Plain).array());
  EXPECT_EQ(host.area(4, *RangeRef::parse("A1:A2"), AreaNeed::Array).array()->data(), (std::vector<Value>{Value(), Value()}));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
