// The round trip's comparison of the workbook written with the workbook read back.
#include <gtest/gtest.h>

#include "cli/check.h"

namespace quorvane::check {
namespace {

const Category& category(const std::vector<Category>& cats, const std::string& name) {
  for (const Category& c : cats)
    if (c.name == name) return c;
  static const Category none{"?", 999, {}};
  return none;
}

TEST(CheckRoundTrip, ValueComparisons) {
  struct Case {
    Value written;
    Value read;
    bool equal;
  } cases[] = {
      {Value::error(CellError::Spill), Value::error(CellError::Value), true},
      {Value::error(CellError::Calc), Value::error(CellError::Value), true},
      {Value::error(CellError::Circ), Value::number(0), true},
      {Value::error(CellError::Spill), Value::error(CellError::Spill), true},
      {Value::array(*Array::create(1, 2, {Value::number(5), Value::number(6)})), Value::number(5), true},
      {Value::number(0), Value::number(-0.0), true},
      {Value::number(1), Value::text("1"), false},
      {Value::error(CellError::NA), Value::error(CellError::Value), false},
      {Value::text("a"), Value::text("A"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(value_show(c.written) + " vs " + value_show(c.read));
    Workbook a, b;
    a.sheet_mut(0)->set_value(0, 0, c.written);
    b.sheet_mut(0)->set_value(0, 0, c.read);
    const auto cats = diff_workbooks(a, b, 20);
    ASSERT_EQ(cats.size(), 13u);
    EXPECT_EQ(category(cats, "values").diffs, c.equal ? 0u : 1u);
  }
}

TEST(CheckRoundTrip, DifferenceTexts) {
  Workbook a, b;
  a.sheet_mut(0)->name = "My Sheet";
  b.sheet_mut(0)->name = "Other";
  a.sheet_mut(0)->set_value(1, 1, Value::number(1));
  b.sheet_mut(0)->set_value(2, 2, Value::text("x\"y"));
  a.sheet_mut(0)->merges = {*RangeRef::parse("A1:B2"), *RangeRef::parse("A1:B2")};
  b.sheet_mut(0)->merges = {*RangeRef::parse("A1:B2")};
  a.names.push_back(DefinedName{"Rate", 0, "0.5", "", false});
  a.names.push_back(DefinedName{"Gone", 7, "1", "", false});
  b.names.push_back(DefinedName{"Rate", std::nullopt, "0.5", "", false});
  const auto cats = diff_workbooks(a, b, 20);
  EXPECT_EQ(category(cats, "sheets").examples, std::vector<std::string>{"[\"My Sheet\"] → [\"Other\"]"});
  EXPECT_EQ(category(cats, "values").examples,
            (std::vector<std::string>{"'My Sheet'!B2: 1 → (blank)", "'My Sheet'!C3: (blank) → \"x\\\"y\""}));
  EXPECT_EQ(category(cats, "merges").diffs, 0u);
  EXPECT_EQ(category(cats, "names").examples,
            (std::vector<std::string>{"workbook: lost '?'!Gone=1", "workbook: lost 'My Sheet'!Rate=0.5",
                                      "workbook: gained Rate=0.5"}));
  // With no room for texts the differences are still counted.
  const auto counted = diff_workbooks(a, b, 0);
  EXPECT_EQ(category(counted, "values").diffs, 2u);
  EXPECT_TRUE(category(counted, "values").examples.empty());
}

TEST(CheckRoundTrip, PlainWorkbookSurvives) {
  Workbook wb;
  wb.sheet_mut(0)->set_value(0, 0, Value::number(1.5));
  wb.sheet_mut(0)->set_value(0, 1, Value::text("text"));
  const RoundTrip rt = round_trip(wb, 20);
  EXPECT_FALSE(rt.error);
  ASSERT_EQ(rt.categories.size(), 14u);
  EXPECT_EQ(rt.categories.back().name, "package");
  EXPECT_TRUE(rt.differing().empty()) << rt.differing().front();
}

}  // namespace
}  // namespace quorvane::check
