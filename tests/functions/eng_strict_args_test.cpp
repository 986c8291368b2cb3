// The error functions, DELTA and GESTEP over cells, against the results saved workbooks hold.
#include <cmath>

#include <gtest/gtest.h>

#include "fn_test_support.h"

namespace quorvane {
namespace {

using namespace testing_fn;

// A boolean in a cell gives #VALUE! (it is not read as 1 or 0); an empty cell reads as 0.
TEST(EngineeringCellArgs, BooleansRefusedEmptyCellsZero) {
  const Value empty;
  const Value yes = Value::boolean(true);
  check_cases({
      {"ERF", {cell(yes), cell(num(1))}, "#VALUE!"},
      {"ERF", {cell(yes)}, "#VALUE!"},
      {"ERFC", {cell(yes)}, "#VALUE!"},
      {"ERF.PRECISE", {cell(yes)}, "#VALUE!"},
      {"ERFC.PRECISE", {cell(yes)}, "#VALUE!"},
      {"ERF", {cell(empty), cell(empty)}, "0"},
      {"ERF", {cell(num(7)), cell(empty)}, "-1"},
      {"ERF", {cell(empty)}, "0"},
      {"ERFC", {cell(empty)}, "1"},
      {"ERF.PRECISE", {cell(empty)}, "0"},
      {"ERFC.PRECISE", {cell(empty)}, "1"},
      {"ERF", {cell(err(CellError::NA)), cell(num(1))}, "#N/A"},
      {"GESTEP", {cell(yes), cell(num(1))}, "#VALUE!"},
      {"GESTEP", {cell(yes)}, "#VALUE!"},
      {"DELTA", {cell(yes), cell(num(1))}, "#VALUE!"},
      {"DELTA", {cell(yes)}, "#VALUE!"},
      {"GESTEP", {cell(empty), cell(empty)}, "1"},
      {"DELTA", {cell(empty), cell(empty)}, "1"},
      {"GESTEP", {cell(num(1)), cell(empty)}, "1"},
      {"DELTA", {cell(num(1)), cell(empty)}, "0"},
      {"GESTEP", {cell(empty), cell(num(1))}, "0"},
      {"DELTA", {cell(empty), cell(num(1))}, "0"},
      {"GESTEP", {cell(empty)}, "1"},
      {"DELTA", {cell(empty)}, "1"},
  });
}

// A boolean in the second position is refused too, and a number beside an empty cell still works.
TEST(EngineeringCellArgs, BooleanInEitherPosition) {
  const Value no = Value::boolean(false);
  check_cases({
      {"ERF", {cell(num(1)), cell(no)}, "#VALUE!"},
      {"GESTEP", {cell(num(1)), cell(no)}, "#VALUE!"},
      {"DELTA", {cell(num(0)), cell(no)}, "#VALUE!"},
  });
  const Value v = eval("ERF", {cell(Value()), cell(num(1))});
  ASSERT_EQ(v.kind(), Value::Kind::Number);
  EXPECT_NEAR(v.as_number(), 0.842700792949715, 1e-15);
}

}  // namespace
}  // namespace quorvane
