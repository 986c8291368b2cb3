// Tests for the pass host: on-demand computation, circles, spill checks and the host's reads.
#include "calc/pass_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formula/parser.h"

namespace quorvane::calc {
namespace {

// Drives a PassHost directly over sheet 0 of a small workbook, without the recalculation that
// would normally run a wave. A test first writes its values and formulas, then names the wave's
// cells through the fixture, then asks for single results with compute, which evaluates the
// formulas it reads on the way. Besides the returned value, the tests check what the host records
// as it goes: spills, circles, loop readers and its evaluation stack. Formulas must be on the
// sheet before the host is made, since their parsed expressions are collected at that moment.
CellRef at(const char* a1) { return *CellRef::parse(a1); }
CellKey key(const char* a1) { return CellKey{0, at(a1)}; }

class PassHostTest : public testing::Test {
 protected:
  void formula(const char* a1, const char* text) {
    wb.sheet_mut(0)->set_cell(at(a1).row, at(a1).col, Cell::with_formula(Formula(text)));
  }
  void value(const char* a1, Value v) { wb.sheet_mut(0)->set_value(at(a1).row, at(a1).col, std::move(v)); }
  // The wave computes exactly these cells.
  PassHost& host(std::vector<const char*> cells) {
    formulas.clear();
    // The cell is dereferenced unchecked, so each name listed must already hold a formula.
    for (const char* c : cells) formulas.emplace(key(c), wb.sheet(0).cell(at(c).row, at(c).col)->formula->expr_arc());
    // Replaces the previous host, so a reference from an earlier call must not be used after this.
    // The random state is not reset and carries on from one host to the next.
    pass.emplace(wb, formulas, rng, 45'000.0);
    return *pass;
  }

  Workbook wb;
  FormulaMap formulas;
  std::uint64_t rng = 0x9E3779B97F4A7C15ull;
  // Declared last so that it is destroyed first, before the workbook, map and random state it was
  // built on.
  std::optional<PassHost> pass;
};

TEST_F(PassHostTest, EmptyReadsAsZeroAndRangesSpillWithZeros) {
  formula("B1", "=A1");
  formula("C1", "=A1:A2");
  value("A1", Value::number(5));
  wb.sheet_mut(0)->remove_cell(0, 0);
  PassHost& h = host({"B1", "C1"});
  EXPECT_EQ(h.compute(key("B1")), Value::number(0));
  value("A1", Value::number(5));
  PassHost& h2 = host({"C1"});
  EXPECT_EQ(h2.compute(key("C1")), Value::number(5));
  ASSERT_TRUE(h2.spills.contains(key("C1")));
  // A1:A2 gives {5, empty}; the empty element is stored as 0 in the spill.
  EXPECT_EQ(h2.spills.at(key("C1"))->data()[1], Value::number(0));
}

TEST(PassHostNormalize, GroupbyAtTheTopKeepsEmptyCells) {
  const Value arr = Value::array(*Array::create(1, 2, {Value(), Value::number(1)}));
  const Expr top = Expr::func("GROUPBY", {});
  EXPECT_EQ(normalize_result(arr, top), arr);
  // The parentheses make the root something other than the GROUPBY call, so its empty element
  // becomes 0. A lone empty result becomes 0 even with GROUPBY at the top.
  const Expr inner = Expr::paren(Expr::func("GROUPBY", {}));
  EXPECT_EQ(normalize_result(arr, inner), Value::array(*Array::create(1, 2, {Value::number(0), Value::number(1)})));
  EXPECT_EQ(normalize_result(Value(), top), Value::number(0));
}

TEST_F(PassHostTest, SpillBlockers) {
  struct Case {
    const char* name;
    std::function<void(Workbook&)> setup;
    const char* anchor;
    bool blocked;
  };
  // The formula needs two rows and two columns: from A1 it covers A1:B2, so (1, 1) is its far
  // corner B2. A1048576 and XFD1 are the last row and last column, leaving no room for the second.
  const Case cases[] = {
      {"number in the area", [](Workbook& w) { w.sheet_mut(0)->set_value(1, 1, Value::number(1)); }, "A1", true},
      {"style in the area", [](Workbook& w) { w.sheet_mut(0)->set_style(1, 1, 1); }, "A1", false},
      {"merge touching only the anchor", [](Workbook& w) { w.sheet_mut(0)->merges.push_back(*RangeRef::parse("A1:A1")); },
       "A1", true},
      {"anchor inside a table",
       [](Workbook& w) {
         Table t;
         t.range = *RangeRef::parse("A1:A1");
         w.sheet_mut(0)->tables.push_back(t);
       },
       "A1", true},
      {"off the last row", nullptr, "A1048576", true},
      {"off the last column", nullptr, "XFD1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wb = Workbook();
    if (c.setup) c.setup(wb);
    formula(c.anchor, "=SEQUENCE(2,2)");
    PassHost& h = host({c.anchor});
    const Value v = h.compute(key(c.anchor));
    // An unblocked anchor returns only its top-left element, 1; the whole array goes to spills.
    EXPECT_EQ(v, c.blocked ? Value::error(CellError::Spill) : Value::number(1));
    EXPECT_EQ(h.spills.contains(key(c.anchor)), !c.blocked);
  }
}

TEST_F(PassHostTest, EarlierSpilledValuesBlockUnlessTheirAnchorIsRecomputed) {
  formula("C1", "=SEQUENCE(3)");
  Sheet* s = wb.sheet_mut(0);
  s->spill_ranges[at("C1")] = *RangeRef::parse("C1:C3");
  s->spilled_values[at("C2")] = Value::number(2);
  s->spilled_values[at("C3")] = Value::number(3);
  formula("B2", "=SEQUENCE(1,2)");
  // B2:C2 runs into C2, which still holds the 2 spilled from C1. With C1 in the wave as well, that
  // old value no longer counts.
  EXPECT_EQ(host({"B2"}).compute(key("B2")), Value::error(CellError::Spill));
  EXPECT_EQ(host({"B2", "C1"}).compute(key("B2")), Value::number(1));
  // Its own earlier spill never blocks it.
  s = wb.sheet_mut(0);
  s->spill_ranges.clear();
  s->spill_ranges[at("B2")] = *RangeRef::parse("B2:C2");
  s->spilled_values.erase(at("C3"));
  EXPECT_EQ(host({"B2"}).compute(key("B2")), Value::number(1));
}

TEST_F(PassHostTest, CircleListCountsReaders) {
  formula("A1", "=B1+B1");
  formula("B1", "=A1");
  PassHost& h = host({"A1", "B1"});
  EXPECT_EQ(h.compute(key("A1")), Value::error(CellError::Circ));
  // A1 names B1 twice, yet the circle is listed once: the second read of B1 adds no entry.
  EXPECT_EQ(h.circle_list, std::vector<CellKey>{key("A1")});
  EXPECT_EQ(h.nesting, 0u);
}

TEST_F(PassHostTest, IterationMarksTheCircleAndItsReaders) {
  formula("A1", "=A1+1");
  formula("C1", "=A1*2");
  PassHost& h = host({"A1", "C1"});
  h.iterating = true;
  // A1 reads its own stored value, empty and so 0, giving 1; C1 then doubles that. Only A1 is on
  // the circle, while C1 merely depends on it.
  EXPECT_EQ(h.compute(key("A1")), Value::number(1));
  EXPECT_EQ(h.compute(key("C1")), Value::number(2));
  EXPECT_TRUE(h.circular.contains(key("A1")));
  EXPECT_EQ(h.circular.size(), 1u);
  EXPECT_TRUE(h.loop_dependent.contains(key("A1")));
  EXPECT_TRUE(h.loop_dependent.contains(key("C1")));
  EXPECT_TRUE(h.eval_stack.empty());
}

TEST_F(PassHostTest, IterationReadsCircAndEmptyAsZero) {
  formula("A1", "=A1+1");
  // Were this error read as it stands, A1+1 would stay an error on every pass.
  wb.sheet_mut(0)->cells.get_mut(0, 0)->value = Value::error(CellError::Circ);
  PassHost& h = host({"A1"});
  h.iterating = true;
  EXPECT_EQ(h.compute(key("A1")), Value::number(1));
}

TEST_F(PassHostTest, VisitRange) {
  value("A1", Value::number(1));
  value("A3", Value::number(3));
  wb.sheet_mut(0)->set_style(1, 0, 1);
  formula("C1", "=SEQUENCE(2)");
  PassHost& h = host({"C1"});
  std::vector<Value> seen;
  const RangeVisitor collect = [&](const Value& v) {
    seen.push_back(v);
    return true;
  };
  EXPECT_TRUE(h.visit_range(0, *RangeRef::parse("A1:A5"), collect));
  // The styled A2 is visited as an empty value, but A4 and A5, which have no cell, are skipped.
  EXPECT_EQ(seen, (std::vector<Value>{Value::number(1), Value(), Value::number(3)}));
  // Once the wave has an array result on the sheet, the host declines.
  EXPECT_EQ(h.compute(key("C1")), Value::number(1));
  // C1:C2 lies outside A1:A5; the refusal does not depend on overlap.
  EXPECT_FALSE(h.visit_range(0, *RangeRef::parse("A1:A5"), collect));
  EXPECT_FALSE(h.visit_range(3, *RangeRef::parse("A1:A5"), collect));
  // A spilled value from an earlier run inside the area also makes it decline.
  wb.sheet_mut(0)->spilled_values[at("E2")] = Value::number(7);
  // A new host has no array results yet, so here only the stored spill at E2 decides.
  PassHost& h2 = host({});
  EXPECT_FALSE(h2.visit_range(0, *RangeRef::parse("E1:E5"), collect));
  EXPECT_TRUE(h2.visit_range(0, *RangeRef::parse("A1:A5"), collect));
}

TEST_F(PassHostTest, RangeValuesMixStoredSpilledAndComputed) {
  value("A1", Value::number(1));
  formula("A2", "=A1+1");
  wb.sheet_mut(0)->spilled_values[at("A3")] = Value::number(9);
  formula("B1", "=SEQUENCE(3)");
  PassHost& h = host({"A2", "B1"});
  (void)h.compute(key("B1"));
  // Values come row by row: A1, B1, A2, B2, A3, B3. A2 has not been computed yet, so this read
  // computes it as 1+1.
  EXPECT_EQ(h.range_values(0, *RangeRef::parse("A1:B3")),
            (std::vector<Value>{Value::number(1), Value::number(1), Value::number(2), Value::number(2), Value::number(9),
                                Value::number(3)}));
  EXPECT_EQ(h.cell_value(0, 2, 1), Value::number(3));
  // A sheet that does not exist reads as one empty value per cell of the area.
  EXPECT_EQ(h.range_values(5, *RangeRef::parse("A1:A2")), (std::vector<Value>{Value(), Value()}));
}

TEST_F(PassHostTest, UsedRangeAndRecordedSpillRange) {
  value("B2", Value::number(1));
  value("C3", Value::number(1));
  formula("E5", "=SEQUENCE(5)");
  wb.sheet_mut(0)->spill_ranges[at("E5")] = *RangeRef::parse("E5:E7");  // out of date on purpose
  PassHost& h = host({});
  // The recorded spill counts towards the used range, stretching B2:C3 to E7.
  EXPECT_EQ(h.used_range(0)->a1(), "B2:E7");
  EXPECT_EQ(h.spill_range(0, 4, 4)->a1(), "E5:E7");
  EXPECT_FALSE(h.used_range(4).has_value());
  PassHost& h2 = host({"E5"});
  // With E5 in the wave the stale record is passed over: the five-row result gives E5:E9.
  EXPECT_EQ(h2.spill_range(0, 4, 4)->a1(), "E5:E9");
}

TEST_F(PassHostTest, RandomStreamFromTheDocumentSeed) {
  PassHost& h = host({});
  // Exact comparisons pin the sequence for this seed; any change to the generator alters the
  // results of RAND in a recalculation too.
  EXPECT_EQ(h.random(), 0.052790873358508184);
  EXPECT_EQ(h.random(), 0.33112028100185353);
  EXPECT_EQ(h.random(), 0.6573173557412489);
  EXPECT_NE(rng, 0x9E3779B97F4A7C15ull);  // advanced in place
  EXPECT_EQ(h.now_serial(), 45'000.0);
}

}  // namespace
}  // namespace quorvane::calc
