// Calculated fields: compiling formulas over field names, their refusals, dependencies,
// circles and values.
#include "engine/pivot/pivot_calc.h"

#include <gtest/gtest.h>

#include <map>

#include "pivot_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace pivot_test;
using pivot_calc::CalcSet;

const std::vector<std::string> source_names{"Sales", "Cost", "Unit Price", "O'Brien", "SUM", "Unit.Price"};

PivotTable with_fields(std::initializer_list<std::pair<std::string, std::string>> fields) {
  PivotTable p;
  for (const auto& [name, formula] : fields) p.calculated_fields.push_back(PivotCalcField{name, formula});
  return p;
}

// Field values as the computation gives them: the sums of one report cell.
pivot_calc::FieldValue sums(std::map<std::string, double> m) {
  return [m = std::move(m)](std::string_view name) {
    auto it = m.find(std::string(name));
    return it == m.end() ? Value::number(0) : Value::number(it->second);
  };
}

TEST(PivotCalc, CompilesFieldNamesToPrivateNames) {
  struct Case {
    std::string_view formula;
    std::vector<std::string> names;
    std::string_view value;  // with Sales 10, Cost 4, Unit Price 2.5, O'Brien 1, SUM 100, Unit.Price 3
  };
  const Case cases[] = {
      {"= Sales-Cost ", {"Sales", "Cost"}, "6"},
      {"sales*'Unit Price'", {"Sales", "Unit Price"}, "25"},
      {"'O''Brien'+SALES+Sales", {"O'Brien", "Sales"}, "21"},
      {"SUM(Sales, SUM)", {"Sales", "SUM"}, "110"},  // a field named like a function stays a field
      {"Unit.Price*2", {"Unit.Price"}, "6"},
      {"IF(TRUE, Sales, \"it's Cost\")", {"Sales"}, "10"},
      {"Sales/0", {"Sales"}, "#DIV/0!"},
      {"1.5e+1+.5", {}, "15.5"},
      {"{7,8}", {}, "7"},
      {"Sales&\"\"", {"Sales"}, "\"10\""},
  };
  const PivotTable none;
  const CalcSet set(none, source_names);
  const std::map<std::string, double> values{{"Sales", 10}, {"Cost", 4},   {"Unit Price", 2.5},
                                             {"O'Brien", 1}, {"SUM", 100}, {"Unit.Price", 3}};
  const Workbook wb = book(R"({"Sheet1": []})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    const PivotTable p = with_fields({{"F", std::string(c.formula)}});
    const CalcSet calc(p, source_names);
    ASSERT_TRUE(calc.compiled[0]) << calc.compiled[0].error();
    EXPECT_EQ(calc.compiled[0]->names, c.names);
    EXPECT_EQ(value_text(calc.value(0, wb, sums(values))), c.value);
  }
}

TEST(PivotCalc, RefusalsAreWholeSentences) {
  struct Case {
    std::string formula;
    std::string_view message;
  };
  const Case cases[] = {
      {"=", "The formula is empty."},
      {"  ", "The formula is empty."},
      {std::string(8193, '1'), "The formula is too long."},
      {"Sales&\"abc", "The formula has an unterminated text value."},
      {"'Sales+1", "The formula has an unterminated field name."},
      {"Foo*2", "There's no field named 'Foo'."},
      {"'Foo'*2", "There's no field named 'Foo'."},
      {"''+1", "There's no field named ''."},
      {"Sales*(", "The formula contains an error."},
      {"A1*2", "A calculated field can't refer to cells or tables; use field names."},
      {"Sales+$B$2", "A calculated field can't refer to cells or tables; use field names."},
      {"Sales+Table1[Cost]", "A calculated field can't refer to cells or tables; use field names."},
      // Scanning stops at the first fault in text order.
      {"'Nope'+\"open", "There's no field named 'Nope'."},
      {"\"open'+'Nope'", "The formula has an unterminated text value."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula.substr(0, 40));
    const CalcSet calc(with_fields({{"F", c.formula}}), source_names);
    ASSERT_FALSE(calc.compiled[0]);
    EXPECT_EQ(calc.compiled[0].error(), c.message);
  }
  const std::string longest = "Sales" + std::string(8185, ' ') + "+1";
  EXPECT_TRUE(CalcSet(with_fields({{"F", longest}}), source_names).compiled[0]);
}

TEST(PivotCalc, DependenciesCirclesAndValues) {
  const PivotTable p = with_fields({
      {"A", "Cost*2"},
      {"C", "A + Sales"},
      {"X", "Y*2"},
      {"Y", "X+1"},
      {"Broken", "Foo"},
      {"UsesBroken", "Broken+1"},
      {"Margin", "Sales-Cost"},
  });
  const CalcSet set(p, source_names);
  EXPECT_EQ(set.index(" margin\t"), 6u);
  EXPECT_EQ(set.index("Nope"), std::nullopt);
  EXPECT_EQ(set.source_refs(1), (std::vector<std::string>{"Sales", "Cost"}));
  EXPECT_TRUE(set.is_cyclic(2));
  EXPECT_TRUE(set.is_cyclic(3));
  EXPECT_FALSE(set.is_cyclic(1));
  EXPECT_FALSE(set.is_cyclic(4));
  EXPECT_FALSE(set.is_cyclic(99));
  const Workbook wb = book(R"({"Sheet1": []})");
  const auto field = sums({{"Sales", 10}, {"Cost", 4}});
  struct Case {
    std::size_t k;
    std::string_view value;
  };
  constexpr Case cases[] = {{0, "8"}, {2, "#REF!"}, {3, "#REF!"}, {4, "#NAME?"}, {5, "#NAME?"}, {6, "6"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    EXPECT_EQ(value_text(set.value(c.k, wb, field)), c.value);
  }
  // A name shared by a source column and a calculated field counts as the calculated field.
  EXPECT_EQ(value_text(set.value(1, wb, field)), "18");
  const CalcSet shadowed(with_fields({{"Sales", "Cost*100"}, {"D", "Sales+1"}}), source_names);
  EXPECT_EQ(value_text(shadowed.value(1, wb, field)), "401");
}

TEST(PivotCalc, LongChainsAndManyFieldsAreCut) {
  // F0 = F1+1, F1 = F2+1, ...: a chain 70 deep is cut at 64 levels.
  PivotTable p;
  for (int i = 0; i < 70; ++i)
    p.calculated_fields.push_back(PivotCalcField{"F" + std::to_string(i), "F" + std::to_string(i + 1) + "+1"});
  p.calculated_fields.push_back(PivotCalcField{"F70", "Sales"});
  const Workbook wb = book(R"({"Sheet1": []})");
  const CalcSet set(p, source_names);
  EXPECT_EQ(value_text(set.value(0, wb, sums({{"Sales", 1}}))), "#REF!");
  EXPECT_EQ(value_text(set.value(10, wb, sums({{"Sales", 1}}))), "61");
  EXPECT_FALSE(set.is_cyclic(0));
  // Only the first 256 calculated fields count.
  PivotTable many;
  for (int i = 0; i < 300; ++i) many.calculated_fields.push_back(PivotCalcField{"G" + std::to_string(i), "1"});
  const CalcSet first(many, source_names);
  EXPECT_EQ(first.names.size(), 256u);
  EXPECT_EQ(first.index("G255"), 255u);
  EXPECT_EQ(first.index("G256"), std::nullopt);
}

TEST(PivotCalc, ResultsAreSettledToOneValue) {
  const Workbook wb = book(R"({"Sheet1": []})");
  auto compiled = pivot_calc::compile("Sales", [](std::string_view n) -> std::optional<std::string> {
    return iequals_ascii(n, "Sales") ? std::optional<std::string>("Sales") : std::nullopt;
  });
  ASSERT_TRUE(compiled);
  const Value bound[] = {Value()};
  EXPECT_EQ(value_text(pivot_calc::eval(wb, *compiled, bound)), "0");
  const Value array[] = {Value::array(Array::row({Value::text("a"), Value::number(2)}))};
  EXPECT_EQ(value_text(pivot_calc::eval(wb, *compiled, array)), "\"a\"");
  EXPECT_EQ(value_text(pivot_calc::eval(wb, *compiled, {})), "0");
  EXPECT_EQ(pivot_calc::literal(Value()).kind(), Expr::Kind::Number);
  EXPECT_EQ(pivot_calc::literal(Value::error(CellError::NA)).kind(), Expr::Kind::Error);
}

}  // namespace
}  // namespace quorvane
