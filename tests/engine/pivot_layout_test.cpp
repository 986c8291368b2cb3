// Report layout: item trees, compact, outline and tabular lines, column specs, the grid's
// limits and range texts.
#include "engine/pivot/layout.h"

#include <gtest/gtest.h>

#include "core/work_budget.h"
#include "engine/pivot/grid.h"
#include "pivot_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace pivot_test;
using pivot::Path;

pivot::FieldItems items_of(std::initializer_list<Value> values) {
  pivot::FieldItems t;
  std::uint32_t r = 0;
  for (const Value& v : values) (void)t.intern(DateSystem::D1900, v, PivotDateGroup::None, "General", r++);
  return t;
}

// One line per report line: kind (I item, G group, S subtotal), "r" when a record line, "v"
// when it has values, then its label cells as column:value and ">indent".
std::string lines_text(const std::vector<pivot::Line>& lines) {
  constexpr char kinds[] = {'I', 'G', 'S', 'T'};
  std::string s;
  for (const pivot::Line& l : lines) {
    s += kinds[static_cast<int>(l.kind)];
    s += l.record ? "r" : "-";
    s += l.has_values ? "v" : "-";
    for (const pivot::LabelCell& c : l.cells) {
      s += " " + std::to_string(c.col) + ":" + value_text(c.value);
      if (c.indent) s += ">" + std::to_string(c.indent);
    }
    s += '\n';
  }
  return s;
}

// Region (East, West, Total) over City (A, B, C): East holds A and B, West C, Total C.
struct TwoLevels {
  std::vector<pivot::FieldItems> items{items_of({Value::text("East"), Value::text("West"), Value::text("Total")}),
                                       items_of({Value::text("A"), Value::text("B"), Value::text("C")})};
  PivotField region{"Region"};
  PivotField city{"City"};
  PivotTable pivot;
  std::vector<Path> paths{{1, 2}, {0, 1}, {0, 0}, {2, 2}};

  std::string flat(PivotLayout layout, bool subtotals, bool top) {
    pivot.layout = layout;
    pivot.subtotals = subtotals;
    pivot.subtotals_top = top;
    std::vector<const PivotField*> fields{&region, &city};
    const auto tree = pivot::build_tree(paths, 0, items, 2, fields);
    const pivot::Ctx ctx(fields, items, {"General", "General"}, pivot);
    std::vector<pivot::Line> lines;
    Path path;
    if (layout == PivotLayout::Tabular) ctx.flatten_tabular(tree, 0, path, {}, lines);
    else ctx.flatten(tree, 0, path, lines);
    EXPECT_TRUE(path.empty());
    return lines_text(lines);
  }
};

TEST(PivotLayout, CompactOutlineAndTabularLines) {
  TwoLevels t;
  EXPECT_EQ(t.flat(PivotLayout::Compact, true, false),
            "G-- 0:\"East\"\n"
            "Irv 0:\"A\">1\n"
            "Irv 0:\"B\">1\n"
            "S-v 0:\"East Total\"\n"
            "G-- 0:\"Total\"\n"
            "Irv 0:\"C\">1\n"
            "S-v 0:\"Total Total\"\n"
            "G-- 0:\"West\"\n"
            "Irv 0:\"C\">1\n"
            "S-v 0:\"West Total\"\n");
  EXPECT_EQ(t.flat(PivotLayout::Outline, true, false),
            "G-- 0:\"East\"\n"
            "Irv 1:\"A\"\n"
            "Irv 1:\"B\"\n"
            "S-v 0:\"East Total\"\n"
            "G-- 0:\"Total\"\n"
            "Irv 1:\"C\"\n"
            "S-v 0:\"Total Total\"\n"
            "G-- 0:\"West\"\n"
            "Irv 1:\"C\"\n"
            "S-v 0:\"West Total\"\n");
  // Subtotals on top: the heading carries the group's values and no total line follows.
  EXPECT_EQ(t.flat(PivotLayout::Compact, true, true),
            "G-v 0:\"East\"\n"
            "Irv 0:\"A\">1\n"
            "Irv 0:\"B\">1\n"
            "G-v 0:\"Total\"\n"
            "Irv 0:\"C\">1\n"
            "G-v 0:\"West\"\n"
            "Irv 0:\"C\">1\n");
  EXPECT_EQ(t.flat(PivotLayout::Outline, false, false),
            "G-- 0:\"East\"\nIrv 1:\"A\"\nIrv 1:\"B\"\nG-- 0:\"Total\"\nIrv 1:\"C\"\nG-- 0:\"West\"\nIrv 1:\"C\"\n");
  // Tabular: a group's label stands on its first line; totals follow even with subtotals on top.
  const std::string tabular =
      "Irv 0:\"East\" 1:\"A\"\n"
      "Irv 1:\"B\"\n"
      "S-v 0:\"East Total\"\n"
      "Irv 0:\"Total\" 1:\"C\"\n"
      "S-v 0:\"Total Total\"\n"
      "Irv 0:\"West\" 1:\"C\"\n"
      "S-v 0:\"West Total\"\n";
  EXPECT_EQ(t.flat(PivotLayout::Tabular, true, true), tabular);
  EXPECT_EQ(t.flat(PivotLayout::Tabular, true, false), tabular);
}

TEST(PivotLayout, CollapsedItemsStandAlone) {
  TwoLevels t;
  t.region.collapsed_items = {"EAST", "C"};  // C is on the innermost level: nothing to hide
  EXPECT_EQ(t.flat(PivotLayout::Compact, true, false),
            "Grv 0:\"East\"\n"
            "G-- 0:\"Total\"\nIrv 0:\"C\">1\nS-v 0:\"Total Total\"\n"
            "G-- 0:\"West\"\nIrv 0:\"C\">1\nS-v 0:\"West Total\"\n");
  EXPECT_EQ(t.flat(PivotLayout::Tabular, true, false),
            "Irv 0:\"East\"\n"
            "Irv 0:\"Total\" 1:\"C\"\nS-v 0:\"Total Total\"\n"
            "Irv 0:\"West\" 1:\"C\"\nS-v 0:\"West Total\"\n");
}

TEST(PivotLayout, TreesFollowEachFieldsSort) {
  // Items in order of first appearance: 3, pear, TRUE, 1, (blank).
  const std::vector<pivot::FieldItems> items{
      items_of({Value::number(3), Value::text("pear"), Value::boolean(true), Value::number(1), Value()})};
  const std::vector<Path> paths{{4}, {1}, {0}, {2}, {3}, {9}};  // 9: no such item
  struct Case {
    PivotSort sort;
    std::vector<std::uint32_t> want;
  };
  const Case cases[] = {
      {PivotSort::Asc, {3, 0, 1, 2, 4, 9}},
      {PivotSort::Desc, {4, 2, 1, 0, 3, 9}},
      {PivotSort::None, {0, 1, 2, 3, 4, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sort));
    PivotField f{"F", c.sort};
    const std::vector<const PivotField*> fields{&f};
    std::vector<std::uint32_t> got;
    for (const pivot::Node& n : pivot::build_tree(paths, 0, items, 1, fields)) got.push_back(n.item);
    EXPECT_EQ(got, c.want);
  }
  // Paths shorter than a level, and levels past the item tables, make no nodes.
  PivotField f{"F"};
  const std::vector<const PivotField*> fields{&f, &f};
  const auto tree = pivot::build_tree(std::vector<Path>{{0}, {1, 5}}, 0, items, 2, fields);
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_TRUE(tree[0].children.empty());
  EXPECT_TRUE(tree[1].children.empty());
}

TEST(PivotLayout, SiblingsOfEveryNodeList) {
  TwoLevels t;
  std::vector<const PivotField*> fields{&t.region, &t.city};
  const auto tree = pivot::build_tree(t.paths, 0, t.items, 2, fields);
  pivot::Siblings map;
  Path prefix;
  pivot::collect_siblings(tree, prefix, map);
  EXPECT_EQ(map.size(), 8u);  // the root, three regions and four leaves
  EXPECT_EQ(map[Path{}], (std::vector<std::uint32_t>{0, 2, 1}));
  EXPECT_EQ(map[(Path{0})], (std::vector<std::uint32_t>{0, 1}));
  EXPECT_TRUE(map[(Path{0, 1})].empty());
}

TEST(PivotLayout, ColumnSpecsPutSubtotalsAfterTheirItems) {
  TwoLevels t;
  t.region.collapsed_items = {"west"};
  std::vector<const PivotField*> fields{&t.region, &t.city};
  const auto tree = pivot::build_tree(t.paths, 0, t.items, 2, fields);
  auto specs_text = [&](bool subtotals) {
    std::vector<pivot::ColSpec> specs;
    Path path;
    pivot::flatten_cols(tree, 0, fields, t.items, subtotals, path, specs);
    std::string s;
    for (const pivot::ColSpec& c : specs) {
      s += c.kind == pivot::SpecKind::Item ? "I" : "S";
      for (std::uint32_t x : c.path) s += std::to_string(x);
      s += ' ';
    }
    return s;
  };
  EXPECT_EQ(specs_text(true), "I00 I01 S0 I22 S2 I1 ");
  EXPECT_EQ(specs_text(false), "I00 I01 I22 I1 ");
}

TEST(PivotLayout, FlatteningStopsSoonAfterItsWorkIsCancelled) {
  // Ten thousand items on one level: the lines look at the clock and a cancel every few
  // thousand, so a cancelled work stops well short of the end and a running one does not.
  constexpr std::uint32_t count = 10'000;
  pivot::FieldItems items;
  std::vector<pivot::Node> tree;
  for (std::uint32_t i = 0; i < count; ++i) {
    (void)items.intern(DateSystem::D1900, Value::number(i), PivotDateGroup::None, "General", i);
    tree.push_back(pivot::Node{{}, i});
  }
  const std::vector<pivot::FieldItems> levels{items};
  PivotField field{"N"};
  for (const PivotLayout layout : {PivotLayout::Compact, PivotLayout::Tabular}) {
    SCOPED_TRACE(static_cast<int>(layout));
    PivotTable pivot;
    pivot.layout = layout;
    const pivot::Ctx ctx({&field}, levels, {"General"}, pivot);
    auto flat = [&] {
      std::vector<pivot::Line> lines;
      Path path;
      if (layout == PivotLayout::Tabular) ctx.flatten_tabular(tree, 0, path, {}, lines);
      else ctx.flatten(tree, 0, path, lines);
      return lines.size();
    };
    EXPECT_EQ(flat(), count);
    WorkBudget budget;
    budget.cancel();
    WorkScope scope(budget);
    EXPECT_LE(flat(), std::size_t{work::check_every});
    EXPECT_EQ(budget.stopped(), StopReason::Cancelled);
  }
}

TEST(PivotLayout, GridLimits) {
  pivot::Grid wide(2000);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(wide.push_row(pivot::RowKind::Item));
  auto refused = wide.push_row(pivot::RowKind::Item);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The PivotTable report is too large.");
  EXPECT_EQ(wide.row_count(), 1000u);
  // A grid without columns takes a cell per row; the row limit comes first.
  for (std::size_t width : {0, 1}) {
    const pivot::Grid g(width);
    EXPECT_TRUE(g.fits(1'048'576));
    EXPECT_FALSE(g.fits(1'048'577));
  }
  EXPECT_TRUE(pivot::Grid(3).fits(666'666));
  EXPECT_FALSE(pivot::Grid(3).fits(666'667));
  // Writes outside the grid are ignored; formats are kept by the grid.
  pivot::Grid g(2);
  ASSERT_TRUE(g.push_row(pivot::RowKind::Header));
  g.set(0, 5, Value::number(1), pivot::CellRole::Data, 0, std::nullopt);
  g.set(3, 0, Value::number(1), pivot::CellRole::Data, 0, std::nullopt);
  g.set(0, 1, Value::number(2), pivot::CellRole::Data, 2, "0.00%");
  g.set(0, 0, Value::number(3), pivot::CellRole::Data, 0, "0.00%");
  EXPECT_EQ(g.number_format(g.at(0, 1)), "0.00%");
  EXPECT_EQ(g.at(0, 0).format, g.at(0, 1).format);
  EXPECT_EQ(g.at(0, 1).indent, 2);
}

TEST(PivotLayout, RangeTexts) {
  EXPECT_EQ(pivot::range_text("My Data", *RangeRef::parse("A1:C10")), "'My Data'!$A$1:$C$10");
  EXPECT_EQ(pivot::range_text("Sheet1", *RangeRef::parse("B7")), "Sheet1!$B$7:$B$7");
  EXPECT_EQ(pivot::range_text("It's", *RangeRef::parse("XFD1048576")), "'It''s'!$XFD$1048576:$XFD$1048576");
}

}  // namespace
}  // namespace quorvane
