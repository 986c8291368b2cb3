// Pivot items: what values become, which values are one item, the item order, date grouping,
// the item table and the label lists.
#include "engine/pivot/items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "pivot_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace pivot_test;
using pivot::FieldItems;
using pivot::Item;

Value num(double x) { return Value::number(x); }
Value txt(std::string_view s) { return Value::text(s); }

// The labels of the table's items in item order.
std::string ordered(const FieldItems& t) {
  std::vector<const Item*> items;
  for (const Item& i : t.items) items.push_back(&i);
  std::stable_sort(items.begin(), items.end(),
                   [](const Item* a, const Item* b) { return pivot::cmp_items(*a, *b) < 0; });
  std::string out;
  for (const Item* i : items) out += (out.empty() ? "" : ",") + i->label;
  return out;
}

TEST(PivotItems, KindsOrderAndIdentity) {
  FieldItems t;
  const Value values[] = {num(3),  txt("pear"), Value::boolean(true),     Value::error(CellError::NA),
                          Value(), num(1),      txt("Pear"),              Value::boolean(false),
                          num(-0.0), num(0),    txt("(blank)"),           txt("\u00c9cole"),
                          txt("\u00e9cole"), num(1.0000000000000002)};
  std::vector<std::uint32_t> pos;
  for (std::size_t i = 0; i < std::size(values); ++i)
    pos.push_back(t.intern(DateSystem::D1900, values[i], PivotDateGroup::None, "0", static_cast<std::uint32_t>(i)));
  // Texts differing only in case are one item labelled as first seen; -0 and 0 are one item;
  // numbers that merely look alike are not.
  EXPECT_EQ(pos[6], pos[1]);
  EXPECT_EQ(pos[9], pos[8]);
  EXPECT_EQ(pos[12], pos[11]);
  EXPECT_NE(pos[13], pos[5]);
  // Texts compare by their lower-cased bytes: "é" (0xC3 0xA9) comes after "p".
  EXPECT_EQ(ordered(t), "0,1,1,3,(blank),pear,\u00c9cole,FALSE,TRUE,#N/A,(blank)");
  const Item& zero = t.items[pos[8]];
  EXPECT_FALSE(std::signbit(zero.value.as_number()));
  EXPECT_EQ(zero.first_row, 8u);
  EXPECT_EQ(t.items[pos[1]].label, "pear");
  EXPECT_EQ(t.items[pos[1]].first_row, 1u);
  EXPECT_EQ(t.items[pos[10]].kind, pivot::ItemKind::Text);
  EXPECT_EQ(t.items[pos[4]].kind, pivot::ItemKind::Blank);
  EXPECT_EQ(t.label(99), "");
  // Letter case is folded over the whole text: a capital sigma ending a word lowers to the final
  // sigma, so the two spellings are one item.
  FieldItems greek;
  const auto upper = greek.intern(DateSystem::D1900, txt("\u039F\u0394\u039F\u03A3"), PivotDateGroup::None, "General", 0);
  const auto lower = greek.intern(DateSystem::D1900, txt("\u03BF\u03B4\u03BF\u03C2"), PivotDateGroup::None, "General", 1);
  EXPECT_EQ(upper, lower);
}

TEST(PivotItems, KeysLabelsAndValues) {
  struct Case {
    Value v;
    PivotDateGroup group;
    std::string_view format;
    std::string key;
    std::string_view label, value;
    double sort;
    bool is_num;
  };
  const std::string one_bits = "n" + std::to_string(std::bit_cast<std::uint64_t>(1.0));
  const Case cases[] = {
      {num(0.5), PivotDateGroup::None, "0.0%", "n" + std::to_string(std::bit_cast<std::uint64_t>(0.5)), "50.0%", "0.5",
       0.5, true},
      {num(1), PivotDateGroup::None, "General", one_bits, "1", "1", 1, true},
      {num(44941.75), PivotDateGroup::Years, "General", "g2023", "2023", "\"2023\"", 2023, false},
      {num(45200), PivotDateGroup::Quarters, "General", "g4", "Qtr4", "\"Qtr4\"", 4, false},
      {num(44941), PivotDateGroup::Months, "General", "g1", "Jan", "\"Jan\"", 1, false},
      {num(45294), PivotDateGroup::Days, "General", "g103", "3-Jan", "\"3-Jan\"", 103, false},
      {num(-1), PivotDateGroup::Years, "0.0", "n" + std::to_string(std::bit_cast<std::uint64_t>(-1.0)), "-1.0", "-1",
       -1, true},
      {txt("Pear"), PivotDateGroup::Years, "General", "tpear", "Pear", "\"Pear\"", 0, false},
      {Value::boolean(true), PivotDateGroup::None, "General", "lTRUE", "TRUE", "TRUE", 1, false},
      {Value::error(CellError::Div0), PivotDateGroup::None, "General", "e#DIV/0!", "#DIV/0!", "#DIV/0!", 0, false},
      {Value(), PivotDateGroup::None, "General", "b", "(blank)", "\"(blank)\"", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto [key, item] = pivot::make_item(DateSystem::D1900, c.v, c.group, c.format, 4);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(item.label, c.label);
    EXPECT_EQ(value_text(item.value), c.value);
    EXPECT_EQ(item.num, c.sort);
    EXPECT_EQ(item.is_num, c.is_num);
    EXPECT_EQ(item.first_row, 4u);
  }
}

TEST(PivotItems, DateGroupsJoinAcrossYears) {
  // 15 Jan 2023, 3 Jan 2024, 1 Feb 2023, 31 Jan 2024 and a number before the first date.
  const double serials[] = {44941, 45294, 44958, 45322, -1};
  struct Case {
    PivotDateGroup group;
    std::string_view order;
  };
  constexpr Case cases[] = {
      {PivotDateGroup::Years, "-1,2023,2024"},
      {PivotDateGroup::Quarters, "-1,Qtr1"},
      {PivotDateGroup::Months, "-1,Jan,Feb"},
      {PivotDateGroup::Days, "-1,3-Jan,15-Jan,31-Jan,1-Feb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    FieldItems t;
    for (double s : serials) (void)t.intern(DateSystem::D1900, num(s), c.group, "General", 0);
    EXPECT_EQ(ordered(t), c.order);
  }
  // The 1904 system counts from 1904.
  EXPECT_EQ(pivot::make_item(DateSystem::D1904, num(0), PivotDateGroup::Years, "General", 0).second.label, "1904");
}

TEST(PivotItems, ItemLabelUsesTheWorkbookDateSystem) {
  Workbook wb = book(R"({"Sheet1": []})");
  EXPECT_EQ(pivot::item_label(wb, num(45000), PivotDateGroup::None, "yyyy-mm-dd"), "2023-03-15");
  EXPECT_EQ(pivot::item_label(wb, num(45000), PivotDateGroup::Months, "yyyy-mm-dd"), "Mar");
  wb.date_system = DateSystem::D1904;
  EXPECT_EQ(pivot::item_label(wb, num(45000), PivotDateGroup::None, "yyyy-mm-dd"), "2027-03-16");
}

TEST(PivotItems, DistinctLabelsStopAfterTheCap) {
  const Workbook wb = book(R"({"Sheet1": [["x"]]})");
  pivot::Source src;
  src.names = {"N"};
  src.formats = {"General"};
  src.rows = pivot::Records(1);
  // 150,000 distinct numbers, largest first: only the first 100,001 (150,000 down to 50,000)
  // are collected.
  for (int i = 150'000; i >= 1; --i) {
    Value v = num(i);
    src.rows.push(std::span<Value>(&v, 1));
  }
  const auto labels = pivot::distinct_labels(wb, src, 0, PivotDateGroup::None, 3);
  EXPECT_EQ(labels, (std::vector<std::string>{"50000", "50001", "50002"}));
  EXPECT_EQ(pivot::distinct_labels(wb, src, 7, PivotDateGroup::None, 2), (std::vector<std::string>{"(blank)"}));
}

}  // namespace
}  // namespace quorvane
