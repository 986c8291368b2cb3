// INDEX, ROWS, COLUMNS, TRANSPOSE, ADDRESS and sheet-name quoting.
#include "functions/shape.h"

#include <gtest/gtest.h>

#include "core/sheet_name.h"
#include "fn_test_support.h"
#include "functions/lookup.h"

namespace quorvane {
namespace {

using namespace testing_fn;

// Runs the sheet-shape functions by name through table rows of arguments and expected result text,
// where braces show an array with commas between columns and semicolons between rows. The shared
// array is filled row by row as {1,2;3,4}, so row 2, column 1 holds 3. The final test calls
// quote_sheet directly, which isolates the quoting rules that the ADDRESS rows also exercise.
Arg two_by_two() { return arr(2, 2, {num(1), num(2), num(3), num(4)}); }

// A zero or omitted row or column selects the whole line, so row 0, column 2 gives {2;4}. A lone
// index runs along a single row or column but picks a row of a 2 x 2 array. Positions past the
// edge give #REF!, negative ones #VALUE!, and fractions are cut, so 1.9 reads as 1.
TEST(Shape, Index) {
  check_cases({
      {"INDEX", {two_by_two(), n(2), n(1)}, "3"},
      {"INDEX", {two_by_two(), n(0), n(2)}, "{2;4}"},
      {"INDEX", {two_by_two(), n(2)}, "{3,4}"},
      {"INDEX", {row({1, 2, 3}), n(2)}, "2"},
      {"INDEX", {col({1, 2, 3}), n(2)}, "2"},
      {"INDEX", {two_by_two(), n(0), n(0)}, "{1,2;3,4}"},
      {"INDEX", {two_by_two(), n(3), n(1)}, "#REF!"},
      {"INDEX", {two_by_two(), n(1), n(3)}, "#REF!"},
      {"INDEX", {two_by_two(), n(-1), n(1)}, "#VALUE!"},
      {"INDEX", {two_by_two(), n(1), n(1), n(2)}, "#REF!"},
      {"INDEX", {two_by_two(), n(1), n(1), n(1.5)}, "1"},
      {"INDEX", {two_by_two(), n(1.9), n(1)}, "1"},
      {"INDEX", {two_by_two(), none(), n(2)}, "{2;4}"},
      {"INDEX", {row({1, 2, 3}), n(1), none()}, "{1,2,3}"},
      {"INDEX", {arr(1, 2, {blank(), num(1)}), n(1), n(1)}, "<empty>"},
      {"INDEX", {e(CellError::Ref), n(1)}, "#REF!"},
      {"INDEX", {two_by_two(), t("x")}, "#VALUE!"},
      {"INDEX", {n(7), n(1), n(1)}, "7"},
      {"INDEX", {two_by_two(), col({1, 2}), n(2)}, "{2;4}"},
  });
}

// A plain value counts as a 1 x 1 array, but an error is passed on, not measured.
TEST(Shape, RowsColumnsTranspose) {
  check_cases({
      {"ROWS", {two_by_two()}, "2"},
      {"COLUMNS", {row({1, 2, 3})}, "3"},
      {"ROWS", {n(5)}, "1"},
      {"ROWS", {e(CellError::NA)}, "#N/A"},
      {"COLUMNS", {e(CellError::NA)}, "#N/A"},
      {"TRANSPOSE", {row({1, 2, 3})}, "{1;2;3}"},
      {"TRANSPOSE", {arr(2, 3, {num(1), num(2), num(3), num(4), num(5), num(6)})}, "{1,4;2,5;3,6}"},
      {"TRANSPOSE", {n(5)}, "5"},
      {"TRANSPOSE", {e(CellError::Div0)}, "#DIV/0!"},
  });
}

// The third argument fixes both parts (1), the row (2), the column (3) or neither (4). In R1C1
// style a part left relative takes brackets, so 2, 3 with type 2 gives R2C[3].
TEST(Shape, Address) {
  check_cases({
      {"ADDRESS", {n(1), n(1)}, "\"$A$1\""},
      {"ADDRESS", {n(1), n(16384), n(4)}, "\"XFD1\""},
      {"ADDRESS", {n(1), n(16385)}, "#VALUE!"},
      {"ADDRESS", {n(0), n(1)}, "#VALUE!"},
      {"ADDRESS", {n(1048577), n(1)}, "#VALUE!"},
      // 1 to 4 only: 5 to 8 are refused in either style (cells a recent desktop build saved).
      {"ADDRESS", {n(2), n(3), n(5)}, "#VALUE!"},
      {"ADDRESS", {n(23), n(45), n(5), n(0)}, "#VALUE!"},
      {"ADDRESS", {n(1), n(2), n(6), b(false)}, "#VALUE!"},
      {"ADDRESS", {n(1), n(2), n(8), n(0), t("address")}, "#VALUE!"},
      {"ADDRESS", {n(1), n(2), n(7)}, "#VALUE!"},
      {"ADDRESS", {n(1), n(2), n(4.9), b(false)}, "\"R[1]C[2]\""},
      {"ADDRESS", {n(1), n(2), n(4), n(0), t("address")}, "\"address!R[1]C[2]\""},
      {"ADDRESS", {n(1), n(1), n(9)}, "#VALUE!"},
      {"ADDRESS", {n(1), n(1), n(0)}, "#VALUE!"},
      {"ADDRESS", {n(1), n(1), n(1e300)}, "#NUM!"},
      {"ADDRESS", {n(1.9), n(2.9)}, "\"$B$1\""},
      {"ADDRESS", {n(2), n(3), n(2)}, "\"C$2\""},
      {"ADDRESS", {n(2), n(3), n(3)}, "\"$C2\""},
      {"ADDRESS", {n(2), n(3), n(1), b(false)}, "\"R2C3\""},
      {"ADDRESS", {n(2), n(3), n(2), b(false)}, "\"R2C[3]\""},
      {"ADDRESS", {n(2), n(3), n(3), b(false)}, "\"R[2]C3\""},
      {"ADDRESS", {n(2), n(3), n(4), b(false)}, "\"R[2]C[3]\""},
      {"ADDRESS", {n(2), n(3), none(), none()}, "\"$C$2\""},
      {"ADDRESS", {n(1), n(1), n(1), b(true), t("Sheet_1.a")}, "\"Sheet_1.a!$A$1\""},
      {"ADDRESS", {n(1), n(1), n(1), b(true), t("My Sheet")}, "\"'My Sheet'!$A$1\""},
      {"ADDRESS", {n(1), n(1), n(1), b(true), t("2024")}, "\"'2024'!$A$1\""},
      {"ADDRESS", {n(1), n(1), n(1), b(true), t("Bob's")}, "\"'Bob''s'!$A$1\""},
      {"ADDRESS", {n(1), n(1), n(1), b(true), t("")}, "\"!$A$1\""},
      {"ADDRESS", {n(1), n(1), n(1), b(true), t("[Book1]Sheet1")}, "\"[Book1]Sheet1!$A$1\""},
      {"ADDRESS", {n(1), n(1), n(1), b(true), t("[]Sheet1")}, "\"'[]Sheet1'!$A$1\""},
      {"ADDRESS", {e(CellError::Ref), e(CellError::NA)}, "#REF!"},
      {"ADDRESS", {row({1, 2}), n(1)}, "{\"$A$1\",\"$A$2\"}"},
  });
}

TEST(Shape, QuoteSheet) {
  // The literal is split because a hex escape takes every hex digit that follows, and the b of
  // "bersicht" is one.
  EXPECT_EQ(quote_sheet("\xC3\x9C" "bersicht", SheetQuoting::Address), "\xC3\x9C" "bersicht");  // letters in the Unicode sense
  EXPECT_EQ(quote_sheet("a-b", SheetQuoting::Address), "'a-b'");
  // The quotes enclose the book and the sheet together, and a space in the book name alone calls
  // for them.
  EXPECT_EQ(quote_sheet("[Book 1]S", SheetQuoting::Address), "'[Book 1]S'");
  // The digit that opens the sheet part forces quotes even though the string itself starts with a
  // bracket.
  EXPECT_EQ(quote_sheet("[B]1x", SheetQuoting::Address), "'[B]1x'");
}

}  // namespace
}  // namespace quorvane
