// Paste arithmetic: numbers, texts, booleans, errors, pictures and target formulas.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/clipboard/arith.h"

namespace quorvane::clipboard {
namespace {

// Calls apply_operation directly on cells, with no session or command in between. The first
// argument holds the pasted value and is rewritten in place with the result. The second is the
// target as it was, null when empty, and the third being true makes the result a #VALUE! error
// whatever the two values are. The first test combines plain values, the second a target that
// holds a formula, and then checks the picture flag and how operation names are read.
TEST(PasteArithmetic, CombinesByKind) {
  struct Case {
    const char* name;
    Value target, pasted;
    Operation op;
    Value want;
  };
  const Value div0 = Value::error(CellError::Div0);
  // The target is the left operand. An empty side counts as 0, so 10*empty is 0 and both 10/empty
  // and empty/empty are #DIV/0!. The two sides treat text differently: a target "12" is read as a
  // number and gives 15, while a pasted "7" replaces the 5 as text. A sum beyond the range of a
  // double becomes #NUM! instead of infinity.
  const Case cases[] = {
      {"10+4", Value::number(10), Value::number(4), Operation::Add, Value::number(14)},
      {"10-4", Value::number(10), Value::number(4), Operation::Subtract, Value::number(6)},
      {"10*4", Value::number(10), Value::number(4), Operation::Multiply, Value::number(40)},
      {"10/4", Value::number(10), Value::number(4), Operation::Divide, Value::number(2.5)},
      {"10+empty", Value::number(10), Value(), Operation::Add, Value::number(10)},
      {"10*empty", Value::number(10), Value(), Operation::Multiply, Value::number(0)},
      {"10/empty", Value::number(10), Value(), Operation::Divide, div0},
      {"empty-4", Value(), Value::number(4), Operation::Subtract, Value::number(-4)},
      {"empty/4", Value(), Value::number(4), Operation::Divide, Value::number(0)},
      {"empty/empty", Value(), Value(), Operation::Divide, div0},
      {"\"12\"+3", Value::text("12"), Value::number(3), Operation::Add, Value::number(15)},
      {"abc+3", Value::text("abc"), Value::number(3), Operation::Add, Value::text("abc")},
      {"#N/A*3", Value::error(CellError::NA), Value::number(3), Operation::Multiply, Value::error(CellError::NA)},
      {"TRUE+3", Value::boolean(true), Value::number(3), Operation::Add, Value::number(3)},
      {"5+\"7\"", Value::number(5), Value::text("7"), Operation::Add, Value::text("7")},
      {"10+#N/A", Value::number(10), Value::error(CellError::NA), Operation::Add, Value::error(CellError::NA)},
      {"1e308+1e308", Value::number(1e308), Value::number(1e308), Operation::Add, Value::error(CellError::Num)},
      {"Add: numbers unchanged", Value::number(10), Value::number(4), Operation::Other, Value::number(4)},
      {"Add: a target text stays", Value::text("abc"), Value::number(4), Operation::Other, Value::text("abc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cell target(c.target);
    Cell cell(c.pasted);
    // An empty target is passed as null rather than as an empty Cell, so the rows with an empty
    // target also cover the null path.
    apply_operation(cell, c.target.is_empty() ? nullptr : &target, false, c.op);
    EXPECT_EQ(cell.value, c.want);
    EXPECT_FALSE(cell.formula);
  }
  Cell target(Value::number(-2));
  Cell cell(Value::number(2));
  apply_operation(cell, &target, false, Operation::Add);
  ASSERT_TRUE(cell.value.is_number());
  // -0.0 and 0.0 compare equal as doubles, so the sign bit has to be read to see that -2+2 gave a
  // positive zero.
  EXPECT_FALSE(std::signbit(cell.value.as_number()));
}

TEST(PasteArithmetic, TargetFormulasAreWrappedAndPicturesGiveValueError) {
  Cell target = Cell::with_formula(Formula("A1*2"));
  // The target starts with a computed 8. The wrapped formulas below are expected with an empty
  // value, so this old result must not be carried over to them.
  target.value = Value::number(8);
  struct Case {
    Value pasted;
    Operation op;
    const char* formula;
    Value value;
  };
  // The old formula goes into parentheses so that the operator applies to all of it. An empty
  // pasted cell is written as 0, so dividing by it gives the formula "(A1*2)/0" and not an error
  // value at once. Pasted text can't be combined and replaces the formula.
  const Case cases[] = {
      {Value::number(5), Operation::Add, "(A1*2)+5", Value()},
      {Value(), Operation::Divide, "(A1*2)/0", Value()},
      {Value::number(-1.5), Operation::Multiply, "(A1*2)*-1.5", Value()},
      {Value::text("x"), Operation::Add, "", Value::text("x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Cell cell(c.pasted);
    apply_operation(cell, &target, false, c.op);
    EXPECT_EQ(cell.formula ? cell.formula->text() : "", c.formula);
    EXPECT_EQ(cell.value, c.value);
  }
  Cell cell(Value::number(3));
  Cell ten(Value::number(10));
  // The numbers alone would give 13; the true flag turns the result into #VALUE!, for
  // Operation::Other as well.
  apply_operation(cell, &ten, true, Operation::Add);
  EXPECT_EQ(cell.value, Value::error(CellError::Value));
  Cell other(Value::number(3));
  apply_operation(other, &ten, true, Operation::Other);
  EXPECT_EQ(other.value, Value::error(CellError::Value));
  // Case matters in the names: "Add" is Other, not Operation::Add, and so is an empty name. Only
  // "none" is expected to mean that no arithmetic takes place.
  EXPECT_EQ(operation_from("Add"), Operation::Other);
  EXPECT_EQ(operation_from(""), Operation::Other);
  EXPECT_EQ(operation_from("none"), Operation::None);
}

}  // namespace
}  // namespace quorvane::clipboard
