// The dynamic-array family through the registry (its array results), and the shared steps:
// lines of arrays, row identity, include flags, integer lists and sizes.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fn_test_support.h"
#include "functions/dyn_shared.h"

namespace quorvane::testing_fn {
namespace {

// The numbers fill the grid row by row, so nums(2, 3, {1, 2, 3, 4, 5, 6}) is {1,2,3;4,5,6}. Give
// exactly rows × cols of them.
Value nums(std::size_t rows, std::size_t cols, std::initializer_list<double> xs) {
  std::vector<Value> vs;
  for (double x : xs) vs.push_back(num(x));
  return grid(rows, cols, std::move(vs));
}

// A 3 × 2 array {1,2;3,4;5,6}.
Arg a32() { return lit(nums(3, 2, {1, 2, 3, 4, 5, 6})); }

// A host whose random stream runs through a fixed list.
class ListCtx final : public Ctx {
 public:
  // The list must not be empty, because random() takes a remainder by its size.
  explicit ListCtx(std::vector<double> draws) : draws_(std::move(draws)) {}
  DateSystem date_system() const override { return DateSystem::D1900; }
  double now_serial() override { return 0.0; }
  // Wraps around at the end of the list: with four draws the fifth call returns the first one
  // again.
  double random() override { return draws_[next_++ % draws_.size()]; }
  // Counts the draws over the whole life of the object, not the place in the list, so a test can
  // tell how many numbers a call consumed.
  std::size_t drawn() const { return next_; }

 private:
  std::vector<double> draws_;
  // Not reset between calls, so consecutive calls on one context continue the same stream.
  std::size_t next_ = 0;
};

// Two rows count as the same when their keys are equal. Text ignores case, numbers compare by
// their exact bits except that -0 equals 0, a blank differs from empty text, and errors differ by
// kind.
TEST(DynamicSteps, RowKeysFollowIdentity) {
  using dynamic::row_key;
  const std::vector<Value> a = {num(1), txt("A")}, b = {num(1), txt("a")};
  EXPECT_EQ(row_key(a), row_key(b));
  // y is the next double after 1, so even the smallest difference separates two rows.
  const std::vector<Value> x = {num(1)}, y = {num(1.0000000000000002)}, z = {num(0)}, mz = {num(-0.0)};
  EXPECT_NE(row_key(x), row_key(y));
  EXPECT_EQ(row_key(z), row_key(mz));
  const std::vector<Value> e = {blank()}, et = {txt("")};
  EXPECT_NE(row_key(e), row_key(et));
  const std::vector<Value> p = {num(0.1 + 0.2)}, q = {num(0.3)};
  EXPECT_NE(row_key(p), row_key(q));
  // A cell that itself holds an array is keyed by its first value, here 7.
  const std::vector<Value> arr = {nums(1, 2, {7, 8})}, seven = {num(7)};
  EXPECT_EQ(row_key(arr), row_key(seven));
  const std::vector<Value> na = {err(CellError::NA)}, na2 = {err(CellError::NA)}, dv = {err(CellError::Div0)};
  EXPECT_EQ(row_key(na), row_key(na2));
  EXPECT_NE(row_key(na), row_key(dv));
  // Pins the key's layout: a letter for the kind, then the content, then a \x01 to end each cell.
  // The number is the bit pattern of 1.0 written as a decimal integer, and text is lowered. The
  // literals are split because in "\x01b" or "\x01e" the letter would be read as one more hex
  // digit.
  EXPECT_EQ(row_key(std::vector<Value>{num(1), boo(true), err(CellError::Calc), blank(), txt("Ab")}),
            "n4607182418800017408\x01" "btrue\x01" "x14\x01" "e\x01" "tab\x01");
}

// Both helpers return either a result or an error. Text is no flag, not even "TRUE", while a blank
// is false and any nonzero number, such as -3, is true.
TEST(DynamicSteps, TruthyAndIntegerLists) {
  EXPECT_EQ(dynamic::truthy(txt("TRUE")).error(), CellError::Value);
  // The star reads the flag itself; without it the check would ask whether there is a result at
  // all.
  EXPECT_FALSE(*dynamic::truthy(blank()));
  EXPECT_TRUE(*dynamic::truthy(num(-3)));
  EXPECT_EQ(dynamic::truthy(err(CellError::NA)).error(), CellError::NA);

  auto l = dynamic::int_list(nums(1, 2, {1.9, -2.7}));
  ASSERT_TRUE(l);
  // Truncation is toward zero: -2.7 becomes -2, where rounding down would give -3.
  EXPECT_EQ(*l, (std::vector<std::int64_t>{1, -2}));
  // Text that reads as a number is accepted with spaces around it, and a blank counts as 0.
  auto mixed = dynamic::int_list(grid(1, 4, {num(2.9), num(-2.9), txt(" 3 "), blank()}));
  ASSERT_TRUE(mixed);
  EXPECT_EQ(*mixed, (std::vector<std::int64_t>{2, -2, 3, 0}));
  EXPECT_EQ(dynamic::int_list(txt("x")).error(), CellError::Value);
  // 2e15 would fit a 64-bit integer, so the refusal comes from a lower limit that the helper sets.
  EXPECT_EQ(dynamic::int_list(num(2e15)).error(), CellError::Value);
  EXPECT_EQ(dynamic::int_list(num(1e16)).error(), CellError::Value);
  // The first error in the list is the one reported.
  EXPECT_EQ(dynamic::int_list(grid(1, 3, {num(1), err(CellError::Ref), err(CellError::NA)})).error(), CellError::Ref);
}

TEST(DynamicSteps, LinesAndBlocks) {
  const Value v = nums(2, 3, {1, 2, 3, 4, 5, 6});
  const Array& a = v.as_array();
  // A row outside the array still gives a line of the asked width, filled with blanks.
  EXPECT_EQ(dynamic::row_cells(a, 5, 0, 3), (dynamic::Line{blank(), blank(), blank()}));
  // The last two numbers are a half-open column range: 2 to 5 means columns 2, 3 and 4, of which
  // only column 2 exists. A range that ends before it starts is empty.
  EXPECT_EQ(dynamic::row_cells(a, 0, 2, 5), (dynamic::Line{num(3), blank(), blank()}));
  EXPECT_TRUE(dynamic::row_cells(a, 0, 3, 1).empty());
  EXPECT_EQ(dynamic::rows_of(a).size(), 2u);
  EXPECT_TRUE(dynamic::rows_of(a, 2, 1).empty());

  // Short rows are filled up to the longest one with the given value.
  auto padded = dynamic::from_rows({{num(1)}, {num(2), num(3), num(4)}}, txt("p"));
  ASSERT_TRUE(padded);
  EXPECT_EQ(show(*padded), "{1,\"p\",\"p\";2,3,4}");
  // Rows without any cells leave no columns, which is as empty as having no rows.
  EXPECT_EQ(dynamic::from_rows({{}, {}}, blank()).error(), CellError::Calc);
  EXPECT_EQ(dynamic::from_rows({}, blank()).error(), CellError::Calc);
  // 5,000 rows of 2,001 cells pass the limit before anything is copied.
  dynamic::Lines wide(5'000);
  // One wide row is enough, since the others would be padded to it: 5,000 × 2,001 is 10,005,000
  // cells, over the limit of 10,000,000.
  wide[0].assign(2'001, num(1));
  EXPECT_EQ(dynamic::from_rows(std::move(wide), blank()).error(), CellError::Num);
}

// Sizes are truncated before they are judged, so -0.5 becomes 0 and gives #CALC!, while -1 gives
// #VALUE!. An omitted size is 1, but a blank cell is 0. Each side has its own limit and the
// product has another: 1,048,576 × 9 is 9,437,184 cells and passes, 5,000 × 5,000 does not.
TEST(DynamicSteps, DimsAndSequenceElements) {
  struct Case {
    std::vector<Arg> args;
    std::string_view want;  // "rows x cols" or the error text
  };
  const std::vector<Case> cases = {
      {{n(2.9)}, "2x1"},
      {{n(-0.5)}, "#CALC!"},
      {{n(-1)}, "#VALUE!"},
      {{n(1'048'577)}, "#NUM!"},
      {{n(1), n(16'385)}, "#NUM!"},
      {{n(5'000), n(5'000)}, "#NUM!"},
      {{none(), n(3)}, "1x3"},
      {{cell(blank())}, "#CALC!"},
      {{t("x")}, "#VALUE!"},
      {{e(CellError::NA), n(-1)}, "#N/A"},
      {{n(1'048'576), n(9)}, "1048576x9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    auto d = dynamic::dims(c.args);
    // A size and an error are both turned into text, so one table can hold either outcome.
    const std::string got = d ? std::to_string(d->rows) + "x" + std::to_string(d->cols)
                              : std::string(cell_error_text(d.error()));
    EXPECT_EQ(got, c.want);
  }
  // The last two numbers are a half-open range of positions. The second element, 1e308 + 1e308,
  // overflows and becomes #NUM! in its own cell without spoiling the first.
  auto seq = dynamic::sequence_elements(1e308, 1e308, 0, 2);
  EXPECT_EQ(seq, (dynamic::Line{num(1e308), err(CellError::Num)}));
  // Position 1 alone: -1 + 1 × 1.
  auto zero = dynamic::sequence_elements(-1, 1, 1, 2);
  ASSERT_EQ(zero.size(), 1u);
  // Looks at the sign bit because -0 and 0 compare equal.
  EXPECT_FALSE(std::signbit(zero[0].as_number()));
}

// The shape of the flags decides the direction: three in a column choose rows of the 3 × 2 array,
// two in a row choose its columns, and a single flag fits only a single cell. Among bad flags the
// first one counts, so #DIV/0! wins over the text after it. The third argument is used only when
// nothing is kept; a blank cell there is a value, whereas an omitted argument leaves #CALC!.
TEST(DynamicArrays, Filter) {
  check_cases({
      {"FILTER", {a32(), lit(grid(3, 1, {boo(true), boo(false), boo(true)}))}, "{1,2;5,6}"},
      {"FILTER", {a32(), lit(grid(1, 2, {boo(true), boo(false)}))}, "{1;3;5}"},
      {"FILTER", {a32(), b(true)}, "#VALUE!"},
      {"FILTER", {a32(), lit(grid(3, 1, {txt("yes"), boo(true), boo(true)}))}, "#VALUE!"},
      {"FILTER", {a32(), range(3, 1, {blank(), num(2), num(0)})}, "{3,4}"},
      {"FILTER", {a32(), col({0, -1, 0.5})}, "{3,4;5,6}"},
      {"FILTER", {a32(), col({0, 0, 0})}, "#CALC!"},
      {"FILTER", {a32(), col({0, 0, 0}), t("none")}, "\"none\""},
      {"FILTER", {a32(), col({0, 0, 0}), cell(blank())}, "<empty>"},
      {"FILTER", {a32(), col({0, 0, 0}), none()}, "#CALC!"},
      {"FILTER", {a32(), col({0, 0, 0}), lit(nums(1, 2, {7, 8}))}, "{7,8}"},
      {"FILTER", {a32(), col({0, 0, 0}), e(CellError::NA)}, "#N/A"},
      {"FILTER", {a32(), lit(grid(3, 1, {boo(true), err(CellError::Div0), txt("x")}))}, "#DIV/0!"},
      {"FILTER", {e(CellError::Ref), e(CellError::NA)}, "#REF!"},
      {"FILTER", {n(5), b(true)}, "{5}"},
      {"FILTER", {n(5), b(false), n(0)}, "0"},
  });
}

TEST(DynamicArrays, SortByItsOwnColumns) {
  // One value of each kind. Ascending order is number, text, logical, error; descending reverses
  // these, but the blank stays last both ways.
  const Arg mixed = range(5, 1, {num(2), blank(), txt("b"), boo(true), err(CellError::NA)});
  // The direction is truncated and must then be 1 or -1, so -1.7 works and 0.5 does not. Several
  // directions need as many column numbers, which is why {1,-1} with the single column 1 is
  // refused.
  check_cases({
      {"SORT", {col({3, 1, 2})}, "{1;2;3}"},
      {"SORT", {col({3, 1, 2}), none(), n(-1)}, "{3;2;1}"},
      {"SORT", {range(3, 1, {num(3), blank(), num(2)})}, "{2;3;<empty>}"},
      {"SORT", {range(3, 1, {num(3), blank(), num(2)}), n(1), n(-1)}, "{3;2;<empty>}"},
      {"SORT", {mixed}, "{2;\"b\";TRUE;#N/A;<empty>}"},
      {"SORT", {mixed, n(1), n(-1)}, "{#N/A;TRUE;\"b\";2;<empty>}"},
      {"SORT", {a32(), n(0)}, "#VALUE!"},
      {"SORT", {a32(), n(3)}, "#VALUE!"},
      {"SORT", {a32(), n(1), n(2)}, "#VALUE!"},
      {"SORT", {a32(), n(1), n(0.5)}, "#VALUE!"},
      {"SORT", {a32(), n(1), row({1, -1})}, "#VALUE!"},
      {"SORT", {a32(), n(2), n(-1.7)}, "{5,6;3,4;1,2}"},
      {"SORT", {a32(), n(1), n(-1), b(true)}, "{2,1;4,3;6,5}"},
      {"SORT", {a32(), n(1), n(1), t("x")}, "#VALUE!"},
      {"SORT", {e(CellError::Num), n(9)}, "#NUM!"},
      // Ties keep their input order; b and B tie.
      {"SORT", {arr(3, 2, {txt("b"), num(1), txt("a"), num(2), txt("B"), num(3)})}, "{\"a\",2;\"b\",1;\"B\",3}"},
      // Two keys: the second breaks ties of the first; a column may be named twice.
      {"SORT", {arr(4, 2, {num(1), num(2), num(0), num(9), num(1), num(1), num(0), num(3)}), row({1, 2}), row({1, -1})},
       "{0,9;0,3;1,2;1,1}"},
      {"SORT", {a32(), row({2, 2})}, "{1,2;3,4;5,6}"},
      {"SORT", {n(4)}, "{4}"},
  });
}

// Unlike SORT, the keys come from separate arrays, and their shape decides whether rows or columns
// move. Every key must match the length of that side, and a row key cannot be combined with a
// column key.
TEST(DynamicArrays, SortByOtherArrays) {
  const Arg names = col({10, 20, 30, 40});
  // In the second case the first key puts 20 and 40 ahead, tied at 1. The second key, descending,
  // then compares 2 with 3, so 40 comes first; likewise 10 goes before 30.
  check_cases({
      {"SORTBY", {names, col({2, 1, 2, 1})}, "{20;40;10;30}"},
      {"SORTBY", {names, col({2, 1, 2, 1}), n(1), col({1, 2, 0, 3}), n(-1)}, "{40;20;10;30}"},
      {"SORTBY", {names, col({2, 1, 2, 1}), n(-1), col({1, 2, 0, 3})}, "{30;10;20;40}"},
      {"SORTBY", {names, col({2, 1, 2})}, "#VALUE!"},
      {"SORTBY", {names, col({2, 1, 2, 1}), n(0)}, "#VALUE!"},
      {"SORTBY", {names, col({2, 1, 2, 1}), none()}, "{20;40;10;30}"},
      {"SORTBY", {names, col({2, 1, 2, 1}), n(1), col({1, 2})}, "#VALUE!"},
      {"SORTBY", {names, col({2, 1, 2, 1}), n(1), e(CellError::NA)}, "#N/A"},
      {"SORTBY", {lit(nums(2, 3, {1, 2, 3, 4, 5, 6})), row({3, 1, 2})}, "{2,3,1;5,6,4}"},
      {"SORTBY", {lit(nums(2, 3, {1, 2, 3, 4, 5, 6})), row({3, 1, 2}), n(1), col({1, 2})}, "#VALUE!"},
      {"SORTBY", {lit(nums(2, 3, {1, 2, 3, 4, 5, 6})), row({3, 1})}, "#VALUE!"},
  });
}

// The first of equal lines stays, in its own spelling, so "a" stands for "A" as well. With the
// third argument TRUE only lines that occur exactly once remain, and when there are none the
// result is #CALC!.
TEST(DynamicArrays, UniqueLines) {
  const Arg column = range(5, 1, {txt("a"), txt("A"), num(1), num(1), txt("")});
  check_cases({
      {"UNIQUE", {column}, "{\"a\";1;\"\"}"},
      {"UNIQUE", {column, b(false), b(true)}, "{\"\"}"},
      {"UNIQUE", {col({1, 1, 2, 2}), none(), b(true)}, "#CALC!"},
      {"UNIQUE", {lit(grid(3, 1, {num(0.1 + 0.2), num(0.3), num(0.3)}))}, "{0.30000000000000004;0.3}"},
      {"UNIQUE", {lit(grid(2, 1, {num(0), num(-0.0)}))}, "{0}"},
      {"UNIQUE", {lit(nums(2, 3, {1, 2, 1, 3, 4, 3})), b(true)}, "{1,2;3,4}"},
      {"UNIQUE", {lit(nums(3, 2, {1, 2, 1, 2, 1, 3}))}, "{1,2;1,3}"},
      {"UNIQUE", {range(3, 1, {blank(), txt(""), blank()})}, "{<empty>;\"\"}"},
      {"UNIQUE", {column, t("no")}, "#VALUE!"},
  });
}

// Omitted arguments default to 1, but blank cells for start and step are read as 0, which gives
// {0}. Values run along the rows first.
TEST(DynamicArrays, SequenceLimits) {
  check_cases({
      {"SEQUENCE", {n(2), n(3)}, "{1,2,3;4,5,6}"},
      {"SEQUENCE", {n(3), n(1), n(10), n(-5)}, "{10;5;0}"},
      {"SEQUENCE", {n(3), none(), n(5)}, "{5;6;7}"},
      {"SEQUENCE", {n(2), n(2), n(1), n(0.5)}, "{1,1.5;2,2.5}"},
      {"SEQUENCE", {n(1), n(2), n(1e308), n(1e308)}, "{1e+308,#NUM!}"},
      {"SEQUENCE", {n(1)}, "{1}"},
      {"SEQUENCE", {n(0)}, "#CALC!"},
      {"SEQUENCE", {n(-1)}, "#VALUE!"},
      {"SEQUENCE", {n(1'048'577)}, "#NUM!"},
      {"SEQUENCE", {n(5'000), n(5'000)}, "#NUM!"},
      {"SEQUENCE", {n(2), n(1), t("x")}, "#VALUE!"},
      {"SEQUENCE", {n(1), n(1), cell(blank()), cell(blank())}, "{0}"},
  });
  const Value big = eval("SEQUENCE", {n(1'000), n(10'000)});
  ASSERT_TRUE(big.is_array());
  // 1,000 × 10,000 is exactly the largest allowed size. The last value shows that the fill reached
  // the end.
  EXPECT_EQ(big.as_array().data().back(), num(10'000'000));
}

// Calls the function directly with its own context, because check_cases offers no way to choose
// the draws.
TEST(DynamicArrays, RandarrayDrawsOncePerElement) {
  const FnSpec* spec = registry::lookup("RANDARRAY");
  ASSERT_NE(spec, nullptr);
  EXPECT_TRUE(spec->volatile_);
  // These values cover the lowest draw, one just under 1 and two between. Their order matters,
  // since the calls below share one stream.
  ListCtx ctx({0.0, 0.25, 0.999999, 0.5});
  EXPECT_EQ(show(call(*spec, std::vector<Arg>{}, ctx)), "{0}");
  // Uses draws 2 to 4. A whole number is 1 + floor(draw × 6): 0.25 gives 2, 0.999999 gives 6 and
  // 0.5 gives 4, so the upper bound can be reached but not passed.
  EXPECT_EQ(show(call(*spec, std::vector<Arg>{n(1), n(3), n(1), n(6), b(true)}, ctx)), "{2,6,4}");
  EXPECT_EQ(ctx.drawn(), 4u);
  // The list has wrapped, so the draws are 0.0 and 0.25 again: -2 + 0 × 4 and -2 + 0.25 × 4.
  EXPECT_EQ(show(call(*spec, std::vector<Arg>{n(2), n(1), n(-2), n(2)}, ctx)), "{-2;-1}");
  EXPECT_EQ(show(call(*spec, std::vector<Arg>{n(1), n(1), n(1), n(6), n(1)}, ctx)), "{6}");
  // One draw, then three, two and one: no call consumes more than it has elements.
  EXPECT_EQ(ctx.drawn(), 7u);
  // The minimum may not exceed the maximum, and no whole number lies between 1.2 and 1.8.
  check_cases({
      {"RANDARRAY", {n(2), n(2), n(5), n(1)}, "#VALUE!"},
      {"RANDARRAY", {n(1), n(1), n(1.2), n(1.8), b(true)}, "#VALUE!"},
      {"RANDARRAY", {n(1), n(1), n(0), n(1), t("yes")}, "#VALUE!"},
      {"RANDARRAY", {n(0)}, "#CALC!"},
      {"RANDARRAY", {n(1), n(1), t("x")}, "#VALUE!"},
  });
  // The fixed test host draws 0.5 every time.
  const Value dice = eval("RANDARRAY", {n(3), n(3), n(1), n(6), b(true)});
  ASSERT_TRUE(dice.is_array());
  // 1 + floor(0.5 × 6) is 4 in each cell.
  for (const Value& v : dice.as_array().data()) EXPECT_EQ(v, num(4));
}

// Narrower or shorter blocks are padded with #N/A. An argument that is itself an error becomes the
// whole result, and an omitted one counts as a single blank cell.
TEST(DynamicArrays, Stacking) {
  check_cases({
      {"VSTACK", {row({1, 2}), row({3})}, "{1,2;3,#N/A}"},
      {"HSTACK", {col({1, 2}), col({3})}, "{1,3;2,#N/A}"},
      {"VSTACK", {row({1, 2}), e(CellError::Div0), n(5)}, "#DIV/0!"},
      {"HSTACK", {n(1), t("a"), e(CellError::NA)}, "#N/A"},
      {"VSTACK", {n(1), none(), n(2)}, "{1;<empty>;2}"},
      {"HSTACK", {lit(nums(2, 2, {1, 2, 3, 4})), col({5, 6, 7})}, "{1,2,5;3,4,6;#N/A,#N/A,7}"},
  });
  // The running total refuses before any row is copied.
  const Value big = eval("SEQUENCE", {n(1'000), n(6'000)});
  // Each block holds 6,000,000 cells, so one is allowed but two together pass the 10,000,000
  // limit, whichever way they are stacked.
  EXPECT_EQ(run("VSTACK", {lit(big), lit(big)}), "#NUM!");
  EXPECT_EQ(run("HSTACK", {lit(big), lit(big)}), "#NUM!");
}

// Mode 1 leaves out blanks, 2 errors and 3 both; the mode is truncated, so 3.9 is 3. Empty text is
// not a blank and stays. The third argument reads down the columns instead of along the rows. An
// error as the input array is reported ahead of a bad mode.
TEST(DynamicArrays, FlatteningWithBlanksAndErrors) {
  const Arg cells = range(2, 2, {num(1), blank(), err(CellError::Div0), num(4)});
  check_cases({
      {"TOCOL", {cells}, "{1;<empty>;#DIV/0!;4}"},
      {"TOCOL", {cells, n(1)}, "{1;#DIV/0!;4}"},
      {"TOCOL", {cells, n(2)}, "{1;<empty>;4}"},
      {"TOCOL", {cells, n(3)}, "{1;4}"},
      {"TOCOL", {cells, n(3.9)}, "{1;4}"},
      {"TOCOL", {cells, n(4)}, "#VALUE!"},
      {"TOCOL", {cells, n(-1)}, "#VALUE!"},
      {"TOCOL", {cells, none(), b(true)}, "{1;#DIV/0!;<empty>;4}"},
      {"TOROW", {range(1, 2, {blank(), blank()}), n(1)}, "#CALC!"},
      {"TOROW", {lit(nums(2, 2, {1, 2, 3, 4}))}, "{1,2,3,4}"},
      {"TOROW", {lit(nums(2, 2, {1, 2, 3, 4})), n(0), b(true)}, "{1,3,2,4}"},
      {"TOROW", {range(1, 2, {txt(""), blank()}), n(1)}, "{\"\"}"},
      {"TOROW", {e(CellError::Spill), n(9)}, "#SPILL!"},
  });
}

// The input must be a single row or column. Padding only completes the last line: a width of 9 for
// five values adds nothing. If the padding is an array, its first value is used, so {9,8} fills
// with 9.
TEST(DynamicArrays, Wrapping) {
  const Arg five = row({1, 2, 3, 4, 5});
  check_cases({
      {"WRAPROWS", {five, n(2)}, "{1,2;3,4;5,#N/A}"},
      {"WRAPROWS", {five, n(2), n(0)}, "{1,2;3,4;5,0}"},
      {"WRAPROWS", {five, n(2), lit(nums(1, 2, {9, 8}))}, "{1,2;3,4;5,9}"},
      {"WRAPCOLS", {five, n(2)}, "{1,3,5;2,4,#N/A}"},
      {"WRAPROWS", {five, n(0)}, "#NUM!"},
      {"WRAPROWS", {five, n(0.9)}, "#NUM!"},
      {"WRAPROWS", {five, n(9)}, "{1,2,3,4,5}"},
      {"WRAPROWS", {col({1, 2, 3}), n(2)}, "{1,2;3,#N/A}"},
      {"WRAPROWS", {lit(nums(2, 2, {1, 2, 3, 4})), n(2)}, "#VALUE!"},
      {"WRAPROWS", {lit(nums(2, 2, {1, 2, 3, 4})), t("x")}, "#VALUE!"},
      {"WRAPROWS", {five, t("x")}, "#VALUE!"},
      {"WRAPCOLS", {n(7), n(3)}, "{7}"},
  });
}

// Negative counts work from the end, and counts past the size are cut to it. TAKE of 0 and DROP of
// all lines leave nothing and give #CALC!, but an omitted count leaves that side whole.
TEST(DynamicArrays, TakeAndDrop) {
  check_cases({
      {"TAKE", {a32(), n(0)}, "#CALC!"},
      {"TAKE", {a32(), n(5)}, "{1,2;3,4;5,6}"},
      {"TAKE", {a32(), n(-1)}, "{5,6}"},
      {"TAKE", {a32(), none(), n(1)}, "{1;3;5}"},
      {"TAKE", {a32(), n(2), n(-1)}, "{2;4}"},
      {"TAKE", {a32(), n(1), n(0)}, "#CALC!"},
      {"TAKE", {a32(), n(1e16)}, "#NUM!"},
      {"TAKE", {a32(), t("x")}, "#VALUE!"},
      {"DROP", {a32(), n(3)}, "#CALC!"},
      {"DROP", {a32(), n(-1)}, "{1,2;3,4}"},
      {"DROP", {a32(), n(1), n(1)}, "{4;6}"},
      {"DROP", {a32(), n(0)}, "{1,2;3,4;5,6}"},
      {"DROP", {a32(), n(-5)}, "#CALC!"},
      {"DROP", {a32(), none(), n(-2)}, "#CALC!"},
      {"DROP", {e(CellError::Name), n(1)}, "#NAME?"},
  });
}

// Positions start at 1, or at -1 from the end, so 0 and anything past either end are refused.
// Picks keep their order and may repeat, and they can come as several arguments or as one array.
TEST(DynamicArrays, ChoosingLines) {
  check_cases({
      {"CHOOSEROWS", {a32(), n(1), n(-1)}, "{1,2;5,6}"},
      {"CHOOSEROWS", {a32(), row({2, 2})}, "{3,4;3,4}"},
      {"CHOOSEROWS", {a32(), n(0)}, "#VALUE!"},
      {"CHOOSEROWS", {a32(), n(4)}, "#VALUE!"},
      {"CHOOSEROWS", {a32(), n(-4)}, "#VALUE!"},
      {"CHOOSEROWS", {a32(), n(1), t("x")}, "#VALUE!"},
      {"CHOOSEROWS", {a32(), t("3")}, "{5,6}"},
      {"CHOOSEROWS", {a32(), n(1), e(CellError::NA)}, "#N/A"},
      {"CHOOSECOLS", {lit(nums(2, 3, {1, 2, 3, 4, 5, 6})), n(-4)}, "#VALUE!"},
      {"CHOOSECOLS", {lit(nums(2, 3, {1, 2, 3, 4, 5, 6})), n(3), n(1)}, "{3,1;6,4}"},
      {"CHOOSECOLS", {a32(), n(-1)}, "{2;4;6}"},
  });
  // A long list of picks stops at the array limit instead of building the block.
  const Value wide = eval("SEQUENCE", {n(1), n(5'000)});
  // A step of 0 makes 2,001 picks of row 1. At 5,000 cells each that is 10,005,000 cells.
  const Value picks = eval("SEQUENCE", {n(2'001), n(1), n(1), n(0)});
  EXPECT_EQ(run("CHOOSEROWS", {lit(wide), lit(picks)}), "#NUM!");
}

// The result may not be smaller than the input on either side, and an omitted size keeps the
// input's. A blank cell as padding stays blank instead of falling back to #N/A. The last size
// refused, 1,000 × 10,001, passes only the total limit, not that of a side.
TEST(DynamicArrays, Expanding) {
  const Arg a22 = lit(nums(2, 2, {1, 2, 3, 4}));
  check_cases({
      {"EXPAND", {a22, n(3), n(3)}, "{1,2,#N/A;3,4,#N/A;#N/A,#N/A,#N/A}"},
      {"EXPAND", {a22, n(1)}, "#VALUE!"},
      {"EXPAND", {a22, none(), n(3)}, "{1,2,#N/A;3,4,#N/A}"},
      {"EXPAND", {a22, n(3), none(), n(0)}, "{1,2;3,4;0,0}"},
      {"EXPAND", {a22, n(3), none(), cell(blank())}, "{1,2;3,4;<empty>,<empty>}"},
      {"EXPAND", {a22, n(1'048'577)}, "#NUM!"},
      {"EXPAND", {a22, n(1), n(1)}, "#VALUE!"},
      {"EXPAND", {a22, n(2), n(16'385)}, "#NUM!"},
      {"EXPAND", {a22, n(1'000), n(10'001)}, "#NUM!"},
      {"EXPAND", {a22, t("x")}, "#VALUE!"},
  });
}

TEST(DynamicArrays, RowsTakeArgumentsWhole) {
  for (std::string_view name : {"FILTER", "SORT", "SORTBY", "UNIQUE", "SEQUENCE", "RANDARRAY", "VSTACK", "HSTACK",
                                "TOROW", "TOCOL", "WRAPROWS", "WRAPCOLS", "TAKE", "DROP", "CHOOSEROWS", "CHOOSECOLS",
                                "EXPAND"}) {
    SCOPED_TRACE(name);
    const FnSpec* spec = registry::lookup(name);
    ASSERT_NE(spec, nullptr);
    // No position may be lifted, since these functions need the whole array and not one call per
    // cell. Eight positions also reach past the fixed arguments into the repeated ones.
    for (std::size_t pos = 0; pos < 8; ++pos) EXPECT_FALSE(spec->lifts(pos));
  }
  EXPECT_EQ(run("SORT", {}), "#VALUE!");
  EXPECT_EQ(run("FILTER", {a32()}), "#VALUE!");
}

}  // namespace
}  // namespace quorvane::testing_fn

namespace quorvane::testing_fn {
namespace {

// Runs the grouping helpers one at a time on small data, with a row number standing for each
// source row.
TEST(DynamicSteps, GroupingSteps) {
  const Value v = nums(3, 2, {1, 10, 2, 20, 1, 30});
  const Array& a = v.as_array();
  // Listed rows come out in list order, repeats included.
  const std::vector<std::size_t> listed = {2, 0, 2};
  EXPECT_EQ(show(*dynamic::from_rows(dynamic::listed_rows(a, listed), blank())), "{1,30;1,10;1,30}");
  // Row 7 does not exist and is skipped, unlike in row_cells, which fills in blanks.
  const std::vector<std::size_t> with_outside = {0, 7, 1};
  EXPECT_EQ(dynamic::group_column_values(a, with_outside, 1), (dynamic::Line{num(10), num(20)}));

  // Gives 0 for an empty span, which the missing key 3 below depends on.
  const dynamic::Aggregation sum = [](std::span<const Value> xs) {
    double s = 0;
    for (const Value& x : xs) s += x.as_number();
    return num(s);
  };
  std::unordered_map<std::string, std::vector<std::size_t>> groups;
  // The map must be filled with row_key, because group_rows looks its keys up by that text.
  groups[dynamic::row_key(std::vector<Value>{num(1)})] = {0, 2};
  groups[dynamic::row_key(std::vector<Value>{num(2)})] = {1};
  // The output follows this order, not that of the map. Key 1 owns rows 0 and 2, so column 1 gives
  // 10 + 30 = 40; key 3 has no rows and sums to 0.
  const dynamic::Lines keys = {{num(2)}, {num(1)}, {num(3)}};
  EXPECT_EQ(show(*dynamic::from_rows(dynamic::group_rows(keys, groups, a, 1, 2, sum), blank())), "{2,20;1,40;3,0}");

  // Each entry holds the source row number, its row-side key and its column-side key.
  const std::vector<dynamic::KeyedRow> source = {
      {0, {txt("east")}, {num(2024)}}, {1, {txt("West")}, {num(2024)}}, {2, {txt("East")}, {num(2025)}}};
  const std::optional<std::string> east = dynamic::row_key(std::vector<Value>{txt("EAST")});
  const std::optional<std::string> y2024 = dynamic::row_key(std::vector<Value>{num(2024)});
  // An empty optional sets no condition on that side, so with both empty every row matches, as a
  // grand total needs.
  EXPECT_EQ(dynamic::cell_rows(source, east, std::nullopt), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(dynamic::cell_rows(source, east, y2024), (std::vector<std::size_t>{0}));
  EXPECT_EQ(dynamic::cell_rows(source, std::nullopt, std::nullopt), (std::vector<std::size_t>{0, 1, 2}));

  EXPECT_EQ(dynamic::value_headers(dynamic::Headers::None, a, 0, 2), (dynamic::Line{txt("Value 1"), txt("Value 2")}));
  // Columns 1 and 2 are asked for, but the array has only 0 and 1, so the second header is blank.
  EXPECT_EQ(dynamic::value_headers(dynamic::Headers::FirstRow, a, 1, 3), (dynamic::Line{num(10), blank()}));
}

TEST(DynamicSteps, SortKeysOfRows) {
  // The second key array is shorter on purpose: row 3 has the key 1 in the first and a blank in
  // the second.
  const std::vector<std::shared_ptr<const Array>> by = {util::as_array(nums(4, 1, {4, 3, 2, 1})),
                                                        util::as_array(nums(2, 1, {7, 8}))};
  EXPECT_EQ(dynamic::sort_keys_of_row(by, 3), (dynamic::Line{num(1), blank()}));
  auto paired = dynamic::rows_with_keys({{txt("a")}, {txt("b")}}, by);
  ASSERT_EQ(paired.size(), 2u);
  EXPECT_EQ(paired[1].first, (dynamic::Line{txt("b")}));
  // Row 1 is paired with the second entry of each key array, 3 and 8.
  EXPECT_EQ(paired[1].second, (dynamic::Line{num(3), num(8)}));
}

}  // namespace
}  // namespace quorvane::testing_fn
