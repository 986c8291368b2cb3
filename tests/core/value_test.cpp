// Values, error kinds, arrays, coercions, ordering and the General text of numbers.
#include "core/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace quorvane {
namespace {

// Turns an ordering into a word, so that a failed comparison prints "less" against "greater"
// instead of an object the test library cannot show. What is neither less nor greater reads as
// "equal".
std::string_view name(std::weak_ordering o) {
  return o == std::weak_ordering::less ? "less" : o == std::weak_ordering::greater ? "greater" : "equal";
}

// Each kind has a display text, a name and a number, and parsing the display text has to give the
// kind back. The numbers jump from 9 for Spill to 14 for Calc, so they can't be derived by
// counting through the list.
TEST(CellError, TextsNamesAndNumbers) {
  struct Case { CellError e; std::string_view text, name; int number; };
  const Case cases[] = {
      {CellError::Null, "#NULL!", "Null", 1},          {CellError::Div0, "#DIV/0!", "Div0", 2},
      {CellError::Value, "#VALUE!", "Value", 3},       {CellError::Ref, "#REF!", "Ref", 4},
      {CellError::Name, "#NAME?", "Name", 5},          {CellError::Num, "#NUM!", "Num", 6},
      {CellError::NA, "#N/A", "NA", 7},                {CellError::GettingData, "#GETTING_DATA", "GettingData", 8},
      {CellError::Spill, "#SPILL!", "Spill", 9},       {CellError::Calc, "#CALC!", "Calc", 14},
      {CellError::Circ, "#CIRC!", "Circ", 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cell_error_text(c.e), c.text);
    EXPECT_EQ(cell_error_name(c.e), c.name);
    EXPECT_EQ(cell_error_number(c.e), c.number);
    EXPECT_EQ(cell_error_parse(c.text), c.e);
  }
}

// Letter case is ignored, but the rest must match exactly: a space on either side, a missing slash
// or a missing "!" gives no result rather than a near match.
TEST(CellError, ParseUpperCasesAsciiOnlyAndNeverTrims) {
  struct Case { std::string_view text; std::optional<CellError> want; };
  const Case cases[] = {
      {"#getting_data", CellError::GettingData}, {"#CIRC!", CellError::Circ}, {"#n/a", CellError::NA},
      {"#Div/0!", CellError::Div0}, {"", std::nullopt}, {"#N/A ", std::nullopt}, {" #N/A", std::nullopt},
      {"#NA", std::nullopt}, {"#VALUE", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cell_error_parse(c.text), c.want);
  }
}

std::vector<Value> numbers(std::initializer_list<double> xs) {
  std::vector<Value> v;
  for (double x : xs) v.push_back(Value::number(x));
  return v;
}

// The number of values has to equal rows times columns, and neither side may be zero, so 0 by 0 is
// refused even though an empty list would fit it. The largest size_t times 2 does not fit in
// size_t, so the shape check must also refuse shapes whose product overflows.
TEST(Array, CreateChecksShape) {
  EXPECT_FALSE(Array::create(2, 3, numbers({1, 2, 3, 4, 5})));
  EXPECT_FALSE(Array::create(0, 0, {}));
  EXPECT_FALSE(Array::create(0, 1, {}));
  EXPECT_FALSE(Array::create(std::numeric_limits<std::size_t>::max(), 2, numbers({1, 2})));
  auto a = Array::create(2, 3, numbers({1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(a);
  // Values are stored row by row: with 3 columns, row 1 and column 2 give index 1 * 3 + 2 = 5, the
  // sixth value.
  EXPECT_EQ(a->at(1, 2), Value::number(6));
}

// An array can't have zero cells, so an empty row or column becomes a single cell holding the Calc
// error. Callers therefore find an element at (0, 0) even when they passed no values.
TEST(Array, EmptyRowOrColumnIsCalcError) {
  for (const Array& a : {Array::row({}), Array::column({})}) {
    EXPECT_EQ(a.rows(), 1u);
    EXPECT_EQ(a.cols(), 1u);
    EXPECT_EQ(a.at(0, 0), Value::error(CellError::Calc));
  }
  auto r = Array::row(numbers({1, 2, 3}));
  EXPECT_EQ(r.rows(), 1u);
  EXPECT_EQ(r.cols(), 3u);
  auto c = Array::column(numbers({1, 2, 3}));
  EXPECT_EQ(c.rows(), 3u);
  EXPECT_EQ(c.cols(), 1u);
}

TEST(Array, TransposeAndBroadcast) {
  auto a = *Array::create(2, 3, numbers({1, 2, 3, 4, 5, 6}));
  Array t = a.transpose();
  EXPECT_EQ(t.rows(), 3u);
  EXPECT_EQ(t.cols(), 2u);
  // Transposing swaps the two indexes: (2, 1) here is (1, 2) in the source, which is 6, and (1, 0)
  // below is the source's (0, 1), which is 2.
  EXPECT_EQ(t.at(2, 1), a.at(1, 2));
  EXPECT_EQ(t.at(1, 0), Value::number(2));

  // A side of length 1 repeats without end, so row 5 of a single row reads row 0 and gives 3. A
  // longer side does not repeat: column 3 of three columns is outside and gives NA, as does row 2
  // of the 2 by 2 array. A scalar has length 1 both ways and answers everywhere.
  auto row = Array::row(numbers({1, 2, 3}));
  EXPECT_EQ(row.get_broadcast(5, 2), Value::number(3));
  EXPECT_EQ(row.get_broadcast(0, 3), Value::error(CellError::NA));
  auto sq = *Array::create(2, 2, numbers({1, 2, 3, 4}));
  EXPECT_EQ(sq.get_broadcast(2, 0), Value::error(CellError::NA));
  EXPECT_EQ(sq.get_broadcast(1, 1), Value::number(4));
  EXPECT_EQ(Array::scalar(Value::text("x")).get_broadcast(9, 9), Value::text("x"));
}

TEST(Array, ElementsMissingFromStorageReadAsEmptyOrNA) {
  auto a = *Array::create(2, 2, numbers({1, 2, 3, 4}));
  // Shrinking the storage leaves the shape at 2 by 2, so cell (1, 1), index 3, no longer has a
  // value behind it. Transposing fills the gap with Empty, while broadcasting reports NA.
  a.data_mut().resize(3);
  EXPECT_EQ(a.transpose().at(1, 1), Value());
  EXPECT_EQ(a.get_broadcast(1, 1), Value::error(CellError::NA));
}

// An array's scalar is its first element, whatever kind that is, and a value that is no array is
// its own scalar. The array displays as empty text even though its first element is an error,
// whereas an error by itself displays its text.
TEST(Value, ScalarAndDisplay) {
  Value arr = Value::array(Array::row({Value::error(CellError::Div0), Value::number(2)}));
  EXPECT_EQ(arr.scalar(), Value::error(CellError::Div0));
  EXPECT_EQ(arr.display(), "");
  EXPECT_EQ(Value::error(CellError::Ref).display(), "#REF!");
  EXPECT_EQ(Value::number(0.5).display(), "0.5");
  EXPECT_EQ(Value::number(7).scalar(), Value::number(7));
}

// Text converts only if it is TRUE or FALSE in some letter case. It is neither trimmed nor read as
// a number, so " TRUE" and "1" both fail with Value. Numbers other than zero are true, negative
// fractions included, an error fails with its own kind, and an array converts by its first
// element.
TEST(Value, ToBool) {
  // `err` is compared only when `want` is empty, so the `{}` in the successful rows is just a
  // filler.
  struct Case { const char* label; Value v; std::optional<bool> want; CellError err; };
  const Case cases[] = {
      {"space TRUE", Value::text(" TRUE"), std::nullopt, CellError::Value},
      {"tRuE", Value::text("tRuE"), true, {}},
      {"FALSE", Value::text("FALSE"), false, {}},
      {"-0.5", Value::number(-0.5), true, {}},
      {"0", Value::number(0), false, {}},
      {"empty", Value(), false, {}},
      {"bool", Value::boolean(true), true, {}},
      {"text 1", Value::text("1"), std::nullopt, CellError::Value},
      {"error", Value::error(CellError::NA), std::nullopt, CellError::NA},
      {"array", Value::array(Array::row({Value::number(3)})), true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = c.v.to_bool();
    // Success or failure has to match before the branches below, which dereference `want` or read
    // the error.
    ASSERT_EQ(bool(r), c.want.has_value());
    if (r) EXPECT_EQ(*r, *c.want);
    else EXPECT_EQ(r.error(), c.err);
  }
}

// Text is treated more generously here than in to_bool: surrounding spaces are dropped, the
// no-break space and the ideographic space too, and percents and dates are understood. Empty gives
// 0 but empty text fails, and the boolean TRUE gives 1 but the text "TRUE" fails. Text that can be
// read but has no finite result fails with Num instead of Value: 1e308 / 1e-10 would be 1e318,
// beyond the largest double of about 1.8e308.
TEST(Value, ToNumber) {
  struct Case { const char* label; Value v; std::optional<double> want; CellError err; };
  const Case cases[] = {
      {"spaced 42", Value::text("  42 "), 42, {}},
      {"nbsp 42", Value::text("\u00A042\u3000"), 42, {}},
      {"TRUE text", Value::text("TRUE"), std::nullopt, CellError::Value},
      {"array of text 7", Value::array(Array::row({Value::text("7"), Value::number(1)})), 7, {}},
      {"empty", Value(), 0, {}},
      {"bool", Value::boolean(true), 1, {}},
      {"percent", Value::text("15%"), 0.15, {}},
      {"date in 1900 system", Value::text("1/1/1900"), 1, {}},
      {"empty text", Value::text(""), std::nullopt, CellError::Value},
      {"error", Value::error(CellError::Num), std::nullopt, CellError::Num},
      {"fraction reading as NaN", Value::text("1 nan/2"), std::nullopt, CellError::Num},
      {"fraction overflowing", Value::text("1 1e308/1e-10"), std::nullopt, CellError::Num},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = c.v.to_number();
    ASSERT_EQ(bool(r), c.want.has_value());
    if (r) EXPECT_EQ(*r, *c.want);
    else EXPECT_EQ(r.error(), c.err);
  }
}

TEST(Value, ToText) {
  EXPECT_EQ(*Value::boolean(true).to_text(), "TRUE");
  EXPECT_EQ(*Value::boolean(false).to_text(), "FALSE");
  EXPECT_EQ(*Value().to_text(), "");
  // Numbers become text with at most 15 significant digits, so one third ends after fifteen
  // threes.
  EXPECT_EQ(*Value::number(1.0 / 3).to_text(), "0.333333333333333");
  // to_text passes an error on as a failure, while display, which has no way to fail, shows its
  // text.
  auto e = Value::error(CellError::Div0).to_text();
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error(), CellError::Div0);
  EXPECT_EQ(Value::error(CellError::Div0).display(), "#DIV/0!");
  Array hollow = Array::scalar(Value::number(1));
  hollow.data_mut().clear();  // an array without elements coerces like Empty
  EXPECT_EQ(*Value::array(hollow).to_text(), "");
  EXPECT_EQ(*Value::array(hollow).to_number(), 0);
}

// Equality never converts between kinds: Empty is not "", and 1 is not TRUE. Numbers follow the
// floating-point rules, so 0 equals -0 and a NaN differs from itself. Arrays need the same shape
// as well as the same values, so a row differs from a column holding the same numbers.
TEST(Value, StrictEquality) {
  EXPECT_EQ(Value::number(0.0), Value::number(-0.0));
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(Value::number(nan), Value::number(nan));
  EXPECT_NE(Value::text("A"), Value::text("a"));
  EXPECT_NE(Value(), Value::text(""));
  EXPECT_NE(Value::number(1), Value::boolean(true));
  EXPECT_EQ(Value::array(Array::row(numbers({1, 2}))), Value::array(Array::row(numbers({1, 2}))));
  EXPECT_NE(Value::array(Array::row(numbers({1, 2}))), Value::array(Array::column(numbers({1, 2}))));
}

// Unlike strict equality, reading alike tells 0 from -0, matches a NaN with its own bits and
// never matches arrays.
TEST(Value, ReadsAlike) {
  // Both sides of the NaN case come from this one variable, so their bits agree.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Value row = Value::array(Array::row(numbers({1, 2})));
  // The two long texts are built separately, so they can only match by content and not by sharing
  // one string. The last case compares an array with itself, and even that has to be false.
  struct Case { Value a, b; bool alike; };
  const Case cases[] = {
      {Value(), Value(), true},
      {Value::number(1.5), Value::number(1.5), true},
      {Value::number(0.0), Value::number(-0.0), false},
      {Value::number(nan), Value::number(nan), true},
      {Value::text(std::string(40, 'x')), Value::text(std::string(40, 'x')), true},
      {Value::text("A"), Value::text("a"), false},
      {Value(), Value::text(""), false},
      {Value::number(1), Value::boolean(true), false},
      {Value::boolean(false), Value::boolean(false), true},
      {Value::error(CellError::NA), Value::error(CellError::NA), true},
      {Value::error(CellError::NA), Value::error(CellError::Value), false},
      {row, row, false},
  };
  // Each pair is checked in both orders, because the relation has to be symmetric.
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.reads_alike(c.b), c.alike) << c.a.display() << " / " << c.b.display();
    EXPECT_EQ(c.b.reads_alike(c.a), c.alike) << c.b.display() << " / " << c.a.display();
  }
}

TEST(Value, CopiesShareText) {
  // Copying a value takes another reference to the same string instead of duplicating its
  // characters, so both sides must report the same address.
  Value a = Value::text(std::string(100, 'x'));
  Value b = a;
  EXPECT_EQ(a.text_ptr().get(), b.text_ptr().get());
}

// Every kind survives copying, moving and assigning over every other kind; a moved-from value
// is Empty, and a value assigned one of its own array's elements keeps that element.
TEST(Value, CopyMoveAndAssignAcrossKinds) {
  const Value kinds[] = {Value(),
                         Value::number(-2.5),
                         Value::text(std::string(40, 't')),
                         Value::boolean(true),
                         Value::error(CellError::NA),
                         Value::array(Array::row({Value::number(1), Value::text("b")}))};
  for (const Value& from : kinds) {
    for (const Value& over : kinds) {
      SCOPED_TRACE(testing::Message() << int(from.kind()) << " over " << int(over.kind()));
      // The target starts with the other kind's payload, so the assignment has to let go of that
      // payload as well as take the new one.
      Value copied = over;
      copied = from;
      EXPECT_EQ(copied.kind(), from.kind());
      // is_number() is asked first because as_number() throws for other kinds. A NaN would have to
      // be left out, since it never equals its own copy.
      if (!from.is_number() || !std::isnan(from.as_number())) EXPECT_EQ(copied, from);
      Value source = from;
      Value moved = over;
      moved = std::move(source);
      EXPECT_EQ(moved, from);
      // Only texts and arrays are checked for being emptied, as these hold a shared object that
      // the move hands over. The plain kinds are not examined after the move.
      if (from.is_text() || from.is_array()) EXPECT_TRUE(source.is_empty());
      Value built(std::move(moved));
      EXPECT_EQ(built, from);
    }
  }
  Value holder = Value::array(Array::row({Value::text(std::string(30, 'e')), Value::number(7)}));
  // The right side lives inside the array that this assignment releases. The element has to be
  // secured before the old array goes, otherwise it would be read after its storage was freed.
  holder = holder.as_array().data()[0];
  EXPECT_EQ(holder, Value::text(std::string(30, 'e')));
  Value self = Value::text("same");
  // Going through a reference makes this an assignment of a value to itself, which must not
  // release the text before taking it again.
  const Value& alias = self;
  self = alias;
  EXPECT_EQ(self, Value::text("same"));
  EXPECT_THROW((void)Value::number(1).as_text(), std::bad_variant_access);
}

// A value keeps its kind in the words of its payload: each kind answers to its own test alone,
// and every accessor of another kind refuses it.
TEST(Value, EachKindAnswersOnlyToItself) {
  using K = Value::Kind;
  // The list favours payloads that are easy to mistake for nothing or for another kind: zero, a
  // NaN, empty text, false, and the errors with the lowest and the highest number. Later lines
  // refer to entries by position, so a new entry belongs at the end, with its kind added to
  // `expected`.
  const Value kinds[] = {Value(),
                         Value::number(0.0),
                         Value::number(std::numeric_limits<double>::quiet_NaN()),
                         Value::text(""),
                         Value::boolean(false),
                         Value::boolean(true),
                         Value::error(CellError::Null),
                         Value::error(CellError::Circ),
                         Value::array(Array::scalar(Value()))};
  const K expected[] = {K::Empty, K::Number, K::Number, K::Text, K::Bool, K::Bool, K::Error, K::Error, K::Array};
  // Sixteen bytes is what a shared_ptr alone takes in the common 64-bit libraries. A separate
  // field for the kind would push the size beyond that, which is why the kind has to live in the
  // payload's own words.
  static_assert(sizeof(Value) == 16);
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    const Value& v = kinds[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(v.kind(), expected[i]);
    const bool tests[] = {v.is_empty(), v.is_number(), v.is_text(), v.is_bool(), v.is_error(), v.is_array()};
    // The tests stand in the order of the Kind enumerators, because each position is compared with
    // the enumerator's number. For a Text, only position 2 may be true. Reordering the enumerators
    // means reordering the array above.
    for (std::size_t k = 0; k < std::size(tests); ++k) EXPECT_EQ(tests[k], k == std::size_t(expected[i])) << k;
    // An accessor of the wrong kind has to throw rather than reinterpret the payload.
    if (!v.is_number()) EXPECT_THROW((void)v.as_number(), std::bad_variant_access);
    if (!v.is_text()) EXPECT_THROW((void)v.as_text(), std::bad_variant_access);
    if (!v.is_bool()) EXPECT_THROW((void)v.as_bool(), std::bad_variant_access);
    if (!v.is_error()) EXPECT_THROW((void)v.as_error(), std::bad_variant_access);
    if (!v.is_array()) EXPECT_THROW((void)v.as_array(), std::bad_variant_access);
  }
  EXPECT_FALSE(kinds[4].as_bool());
  EXPECT_TRUE(kinds[5].as_bool());
  EXPECT_EQ(kinds[7].as_error(), CellError::Circ);
}

// Texts and arrays are counted like any shared pointer: copies share one object, the count
// falls back as they go, and an array handed out is the array itself.
TEST(Value, TextsAndArraysShareOneCountedObject) {
  // These two pointers stay outside the values, so the tests can watch the counts from here.
  auto text = std::make_shared<const std::string>("shared");
  auto array = std::make_shared<const Array>(Array::row({Value::number(1), Value::text("x")}));
  {
    const Value t = Value::text(text), a = Value::array(array);
    std::vector<Value> copies(5, t);
    copies.push_back(a);
    // The move takes over the reference held by the last copy, so it does not raise the count, and
    // the element left in the vector no longer holds one.
    Value moved = std::move(copies.back());
    // Seven owners: the pointer `text`, the value `t` and its five copies. The array has three:
    // the pointer `array`, the value `a` and `moved`.
    EXPECT_EQ(text.use_count(), 7);
    EXPECT_EQ(array.use_count(), 3);
    EXPECT_EQ(&t.as_text(), text.get());
    EXPECT_EQ(&a.as_array(), array.get());
    EXPECT_EQ(a.array_ptr(), array);
    EXPECT_EQ(moved.as_array().at(0, 1), Value::text("x"));
  }
  // With the block closed, its values are gone and only the pointers declared above still own the
  // objects.
  EXPECT_EQ(text.use_count(), 1);
  EXPECT_EQ(array.use_count(), 1);
}

// A lent text counts on its owner only; a pointer with no count behind it (no owner, or none
// at all) becomes a text or an array of its own, never a value of another kind.
TEST(Value, LentAndUncountedPointers) {
  auto owner = std::make_shared<int>(0);
  const Value text = Value::text(std::string(30, 'l'));
  {
    // The lent value and its copy add to the owner's count, 1 + 2 = 3, and leave the text's own
    // count at 1. They do not keep the string alive themselves, so it has to last as long as they
    // are used; here `text` outlives the block.
    const Value lent = Value::lent_text(text, owner);
    const Value copy = lent;
    EXPECT_EQ(owner.use_count(), 3);
    EXPECT_EQ(text.text_ptr().use_count(), 1);
    EXPECT_EQ(&copy.as_text(), &text.as_text());
  }
  EXPECT_EQ(owner.use_count(), 1);
  // Without an owner nothing could be counted, and the result must still read as the same text.
  EXPECT_EQ(Value::lent_text(text, nullptr), text);

  static const std::string fixed = "no owner";
  // This constructor makes a pointer that is not null but has no count, so its use_count is 0. The
  // value can't share such a string and makes its own copy, which is why the contents agree and
  // the addresses differ.
  const Value unowned = Value::text(std::shared_ptr<const std::string>(std::shared_ptr<void>(), &fixed));
  ASSERT_TRUE(unowned.is_text());
  EXPECT_EQ(unowned.as_text(), "no owner");
  EXPECT_NE(&unowned.as_text(), &fixed);
  // A null pointer still gives the kind that was asked for: empty text here, and an array on the
  // next line.
  EXPECT_EQ(Value::text(std::shared_ptr<const std::string>()), Value::text(""));
  EXPECT_TRUE(Value::array(std::shared_ptr<const Array>()).is_array());
}

// Different kinds are ordered by rank, so the number 5 comes before the text "5", and any text
// before FALSE. Empty has no fixed place among these: it stands in as 0, "" or FALSE, depending on
// the other side. Errors rank below Empty and arrays and are ordered by their numbers, Calc (14)
// after Spill (9). Two arrays are equal whatever they hold, as {1} and {9} show.
TEST(Compare, AcrossAndWithinKinds) {
  const auto lt = std::weak_ordering::less, gt = std::weak_ordering::greater, eq = std::weak_ordering::equivalent;
  Value arr = Value::array(Array::row(numbers({1})));
  struct Case { const char* label; Value a, b; std::weak_ordering want; };
  const Case cases[] = {
      {"5 < \"5\"", Value::number(5), Value::text("5"), lt},
      {"z < FALSE", Value::text("z"), Value::boolean(false), lt},
      {"Div0 > Null", Value::error(CellError::Div0), Value::error(CellError::Null), gt},
      {"Calc > Spill", Value::error(CellError::Calc), Value::error(CellError::Spill), gt},
      {"Empty > NA", Value(), Value::error(CellError::NA), gt},
      {"Empty = \"\"", Value(), Value::text(""), eq},
      {"Empty < \"a\"", Value(), Value::text("a"), lt},
      {"Empty = FALSE", Value(), Value::boolean(false), eq},
      {"Empty < TRUE", Value(), Value::boolean(true), lt},
      {"Empty > -1", Value(), Value::number(-1), gt},
      {"Empty = 1e-300", Value(), Value::number(1e-300), lt},
      {"Empty = 0", Value(), Value::number(-0.0), eq},
      {"FALSE < TRUE", Value::boolean(false), Value::boolean(true), lt},
      {"Apple = apple", Value::text("Apple"), Value::text("apple"), eq},
      {"apple < apples", Value::text("apple"), Value::text("apples"), lt},
      {"arrays equal", arr, Value::array(Array::row(numbers({9}))), eq},
      {"array > empty", arr, Value(), gt},
      {"error < array", Value::error(CellError::Circ), arr, lt},
      {"0.1+0.2 = 0.3", Value::number(0.1 + 0.2), Value::number(0.3), eq},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(name(compare(c.a, c.b)), name(c.want));
    // Swapping the operands must reverse the answer. `0 <=> want` does the reversing: less becomes
    // greater, and equivalent stays as it is.
    EXPECT_EQ(name(compare(c.b, c.a)), name(0 <=> c.want));
  }
}

// Sorting differs from compare() in two ways. Empty goes after everything else, even errors,
// instead of standing in as 0, so it is greater than 1 here. Errors are all equivalent, so a
// stable sort leaves them in their original order.
TEST(Compare, SortOrder) {
  EXPECT_EQ(sort_compare(Value(), Value::number(1)), std::weak_ordering::greater);
  EXPECT_EQ(sort_compare(Value::error(CellError::NA), Value()), std::weak_ordering::less);
  EXPECT_EQ(sort_compare(Value(), Value()), std::weak_ordering::equivalent);
  EXPECT_EQ(sort_compare(Value::error(CellError::Ref), Value::error(CellError::Div0)), std::weak_ordering::equivalent);
  EXPECT_EQ(sort_compare(Value::text("b"), Value::text("A")), std::weak_ordering::greater);
}

// Numbers that differ only by rounding noise are equal. 1 and the next double, 1 + 2^-52, differ
// by about 2.2e-16 and match, whereas a difference of 1e-14 already counts. The allowance grows
// with the size of the numbers: 1e15 and 1e15 + 1 are a whole unit apart and still match. A NaN
// comes out as equivalent, since a weak ordering has no answer for "unordered".
TEST(Compare, NumbersNearTheTolerance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case { const char* label; double x, y; std::weak_ordering want; };
  const Case cases[] = {
      {"0.1+0.2 vs 0.3", 0.1 + 0.2, 0.3, std::weak_ordering::equivalent},
      {"1 vs 1+2^-52", 1, 1 + std::ldexp(1.0, -52), std::weak_ordering::equivalent},
      {"1 vs 1.00000000000001", 1, 1.00000000000001, std::weak_ordering::less},
      {"within tolerance and same 15 digits", 1e15, 1e15 + 1, std::weak_ordering::equivalent},
      {"beyond tolerance though same 15 digits", 1, 1 + 2e-13, std::weak_ordering::less},
      {"NaN vs 1", nan, 1, std::weak_ordering::equivalent},
      {"-inf vs inf", -INFINITY, INFINITY, std::weak_ordering::less},
      {"-2 vs -3", -2, -3, std::weak_ordering::greater},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(name(compare_numbers(c.x, c.y)), name(c.want));
  }
  // The sum is 0.30000000000000004, and rounding it to 15 significant digits gives exactly the
  // double nearest to 0.3.
  EXPECT_EQ(round15(0.1 + 0.2), 0.3);
  EXPECT_EQ(round15(-0.0), 0.0);
  EXPECT_TRUE(std::isinf(round15(INFINITY)));
}

// Both texts are lower-cased and then compared by code point, with a text that is a prefix of the
// other coming first. "İ" lower-cases to "i" plus a combining dot, so it equals that pair and is
// greater than "i" alone.
TEST(Compare, TextsUseFullLowerCaseMapping) {
  struct Case { std::string_view a, b; std::weak_ordering want; };
  const Case cases[] = {
      {"Straße", "STRASSE", std::weak_ordering::greater},  // ß stays ß, which sorts after s
      {"ǅ", "ǆ", std::weak_ordering::equivalent},
      {"Ǆ", "ǆ", std::weak_ordering::equivalent},
      {"İ", "i\u0307", std::weak_ordering::equivalent},  // full mapping gives two code points
      {"İ", "i", std::weak_ordering::greater},
      {"ΣΑΣ", "σασ", std::weak_ordering::equivalent},      // no final-sigma rule
      {"", "", std::weak_ordering::equivalent},
      {"a", "", std::weak_ordering::greater},
      {"ABC", "abd", std::weak_ordering::less},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
    EXPECT_EQ(name(compare_text(c.a, c.b)), name(c.want));
  }
}

// The result has at most 15 significant digits, trailing zeros dropped. Plain notation covers 1e-9
// up to just below 1e15, and 1e-10 and 1e15 use an exponent. The choice follows the number before
// rounding: 999999999999999.9 is below 1e15 and stays plain, although it rounds to sixteen digits.
// NaN, the infinities and -0 all read as "0".
TEST(NumberText, GeneralRule) {
  struct Case { double x; std::string_view want; };
  // The two values ending in .5 are exact ties in binary, and each goes to the even digit:
  // ...345.5 becomes ...346, and ...344.5 becomes ...344.
  const Case cases[] = {
      {1234.5, "1234.5"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {M_PI, "3.14159265358979"},
      {-2.5, "-2.5"},
      {100, "100"},
      {1.23456789012345e14, "123456789012345"},
      {1e15, "1E+15"},
      {-1e15, "-1E+15"},
      {1.234567890123456789e18, "1.23456789012346E+18"},
      {1e-9, "0.000000001"},
      {1.5e-9, "0.0000000015"},
      {1e-10, "1E-10"},
      {1e100, "1E+100"},
      {999999999999999.9, "1000000000000000"},
      {123456789012345.5, "123456789012346"},
      {123456789012344.5, "123456789012344"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {INFINITY, "0"},
      {-INFINITY, "0"},
      {-0.0, "0"},
      {5e-324, "4.94065645841247E-324"},
      {1.7976931348623157e308, "1.79769313486232E+308"},
      {-1e-5, "-0.00001"},
      {7, "7"},
      {-42, "-42"},
      {999999999999999, "999999999999999"},
      {-999999999999999, "-999999999999999"},
      {1e14, "100000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(number_to_text(c.x), c.want);
  }
}

TEST(NumberText, SciTextAndTrimDecimal) {
  // The second argument counts significant digits, not decimals: 12345 with 3 gives 1.23. The
  // exponent has a sign and at least two digits.
  EXPECT_EQ(sci_text(12345, 3), "1.23E+04");
  EXPECT_EQ(sci_text(12500, 2), "1.2E+04");  // exact tie goes to even
  // Asking for 0 digits still gives one.
  EXPECT_EQ(sci_text(-0.5, 0), "-5E-01");
  // Fifteen digits are requested, but the zeros after the 1 are dropped together with the point.
  EXPECT_EQ(sci_text(1e-300, 15), "1E-300");
  EXPECT_EQ(trim_decimal("1.500"), "1.5");
  EXPECT_EQ(trim_decimal("2.000"), "2");
  // Once only zeros are left, the minus sign goes too, so no "-0" can appear.
  EXPECT_EQ(trim_decimal("-0.000"), "0");
  // Zeros are cut only behind a decimal point; without one they are part of the number.
  EXPECT_EQ(trim_decimal("100"), "100");
}

}  // namespace
}  // namespace quorvane
