// The round trip's comparison of the workbook written with the workbook read back.
#include <gtest/gtest.h>

#include "check_fixture.h"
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
  ASSERT_EQ(rt.categories.size(), 18u);
  EXPECT_EQ(rt.categories.back().name, "package");
  EXPECT_TRUE(rt.differing().empty()) << rt.differing().front();
}

// A legacy array block whose other cells the package leaves out reads back the same here (the
// next calculation fills them) but shows blanks to every reader that does not calculate.
TEST(CheckRoundTrip, CachedValuesOfThePackage) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  Formula legacy("TRANSPOSE(D1:D2)");
  legacy.array = RangeRef::parse("A1:B1");
  Cell corner = Cell::with_formula(legacy);
  corner.value = Value::number(1);
  s->cells.set(0, 0, corner);
  s->spill_ranges[CellRef{0, 0}] = *RangeRef::parse("A1:B1");
  s->spilled_values[CellRef{0, 1}] = Value::number(2);
  s->set_value(1, 0, Value::error(CellError::Spill));
  const std::string corner_only = testing::workbook_package(
      "<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:B1\">TRANSPOSE(D1:D2)</f><v>1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"e\"><v>#VALUE!</v></c><c r=\"C2\"><v>7</v></c></row>");
  const Category c = diff_cached(wb, corner_only, 20);
  EXPECT_EQ(c.name, "cachedValues");
  EXPECT_EQ(c.examples, (std::vector<std::string>{"Sheet1!B1: 2 → (blank)", "Sheet1!C2: (blank) → 7"}));
  EXPECT_EQ(diff_cached(wb, "not a zip", 20).diffs, 1u);
  Workbook renamed = wb;
  renamed.sheet_mut(0)->name = "Other";
  EXPECT_EQ(diff_cached(renamed, corner_only, 20).examples, std::vector<std::string>{"Other: no worksheet part"});
  // The writer gives every cell of the block its value.
  const RoundTrip rt = round_trip(wb, 20);
  EXPECT_FALSE(rt.error);
  EXPECT_TRUE(rt.differing().empty()) << rt.differing().front();
}

}  // namespace
}  // namespace quorvane::check
