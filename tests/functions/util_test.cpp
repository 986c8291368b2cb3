// Argument readers, number collectors, array building, result normalisation and rounding.
#include "functions/util.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fn_test_support.h"

namespace quorvane {
namespace {

using namespace testing_fn;

// Turns either outcome of a reader into text, so that one comparison covers both a number and an
// error. The value is dereferenced only when the result holds one.
std::string show_result(const Result<double, CellError>& r) {
  return r ? shortest_text(*r) : std::string(cell_error_text(r.error()));
}

TEST(Readers, NumFollowsTheNumberRule) {
  // The expectations below go by index into this list. The range at index 4 yields its first cell,
  // 5, and the date text at index 7 is read month first, as 2 January 2024.
  const std::vector<Arg> args = {none(), t(" 12 "), t("abc"), b(true), range(2, 1, {num(5), num(6)}),
                                 e(CellError::Ref), t("50%"), t("1/2/2024")};
  EXPECT_EQ(show_result(util::num(args, 0)), "0");
  EXPECT_EQ(show_result(util::num(args, 1)), "12");
  EXPECT_EQ(show_result(util::num(args, 2)), "#VALUE!");
  EXPECT_EQ(show_result(util::num(args, 3)), "1");
  EXPECT_EQ(show_result(util::num(args, 4)), "5");
  EXPECT_EQ(show_result(util::num(args, 5)), "#REF!");
  EXPECT_EQ(show_result(util::num(args, 6)), "0.5");
  EXPECT_EQ(show_result(util::num(args, 7)), "45293");
  // The list has eight entries, so index 8 lies past its end. A required argument that is absent
  // is an error, unlike the omitted one at index 0, which reads as 0.
  EXPECT_EQ(show_result(util::num(args, 8)), "#VALUE!");  // missing
}

TEST(Readers, OptionalDefaultsOnlyForMissingPositions) {
  // Only position 0 exists, and it is written but empty. It therefore reads as 0 or false and does
  // not take the default, which is kept for positions past the end of the list.
  const std::vector<Arg> args = {none()};
  EXPECT_EQ(show_result(util::opt_num(args, 1, 1)), "1");
  EXPECT_EQ(show_result(util::opt_num(args, 0, 1)), "0");
  auto flag = util::opt_bool(args, 0, true);
  ASSERT_TRUE(flag);
  EXPECT_FALSE(*flag);
  auto absent = util::opt_bool(args, 3, true);
  ASSERT_TRUE(absent);
  EXPECT_TRUE(*absent);
  auto i = util::opt_int(args, 2, -7);
  ASSERT_TRUE(i);
  EXPECT_EQ(*i, -7);
}

TEST(Readers, IntTruncatesAndStopsAtTwoToThe53) {
  struct Case {
    double x;
    std::string_view want;
  };
  // 9007199254740992 is 2 to the 53rd and is still accepted. Above it doubles are 2 apart, so the
  // value ending in 994 is the nearest one that can test the refusal.
  const Case cases[] = {{-2.7, "-2"}, {2.7, "2"}, {9007199254740992.0, "9007199254740992"},
                        {9007199254740994.0, "#NUM!"}, {-9007199254740994.0, "#NUM!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const std::vector<Arg> args = {n(c.x)};
    auto r = util::int_(args, 0);
    // The integer is written with to_string, which gives all sixteen digits, so a result off by
    // one would show.
    EXPECT_EQ(r ? std::to_string(*r) : std::string(cell_error_text(r.error())), c.want);
  }
}

TEST(Readers, TextAndBoolean) {
  // The sum 0.1 + 0.2 is not exactly 0.3 in binary, yet its text is "0.3". As a boolean, a nonzero
  // number is true even when negative, and the only words tried are "true", which is accepted, and
  // "yes", which is refused.
  const std::vector<Arg> args = {n(0.1 + 0.2), b(false), e(CellError::NA), t("true"), t("yes"), n(-3)};
  EXPECT_EQ(*util::text(args, 0), "0.3");
  EXPECT_EQ(*util::text(args, 1), "FALSE");
  EXPECT_EQ(util::text(args, 2).error(), CellError::NA);
  EXPECT_EQ(util::text(args, 9).error(), CellError::Value);
  EXPECT_TRUE(*util::boolean(args, 3));
  EXPECT_EQ(util::boolean(args, 4).error(), CellError::Value);
  EXPECT_TRUE(*util::boolean(args, 5));
  EXPECT_EQ(util::boolean(args, 9).error(), CellError::Value);
}

TEST(Collectors, NumbersSkipReferencedTextAndBooleans) {
  // The same kinds of value are treated differently by where they stand. Text and a boolean given
  // directly become 2 and 1, while in the range only the 3 is collected.
  const std::vector<Arg> args = {n(1), t("2"), b(true), range(4, 1, {num(3), txt("x"), boo(true), blank()})};
  auto xs = util::numbers(args);
  ASSERT_TRUE(xs);
  EXPECT_EQ(*xs, (std::vector<double>{1, 2, 1, 3}));

  // Errors are not skipped like text: one in a range ends the collection and becomes its result.
  const std::vector<Arg> with_error = {n(1), range(3, 1, {num(3), err(CellError::Div0), txt("x")})};
  EXPECT_EQ(util::numbers(with_error).error(), CellError::Div0);
  // Text given directly must read as a number. Inside a range the same text would be passed over.
  const std::vector<Arg> bad_text = {t("abc")};
  EXPECT_EQ(util::numbers(bad_text).error(), CellError::Value);

  // Inside an array constant only numbers count; nested arrays are skipped.
  const std::vector<Arg> constant = {arr(1, 4, {num(4), txt("5"), boo(true), grid(1, 1, {num(9)})})};
  EXPECT_EQ(*util::numbers(constant), (std::vector<double>{4}));
}

TEST(Collectors, NumbersACountTextAsZeroAndBooleansAsOne) {
  // The text counts 0 and the boolean 1, but the blank cell adds no entry, so four cells give
  // three numbers.
  const std::vector<Arg> args = {range(4, 1, {num(3), txt("x"), boo(true), blank()})};
  EXPECT_EQ(*util::numbers_a(args), (std::vector<double>{3, 0, 1}));
  // A referenced text counts 0, while text given directly is still read as a number, so "7" gives
  // 7.
  const std::vector<Arg> direct = {cell(txt("x")), cell(boo(false)), t("7")};
  EXPECT_EQ(*util::numbers_a(direct), (std::vector<double>{0, 0, 7}));
  // An array given as a value: its texts count 0, its truth values are passed over.
  const std::vector<Arg> constant = {arr(5, 1, {num(1), num(2), num(4), txt("Text"), boo(true)})};
  EXPECT_EQ(*util::numbers_a(constant), (std::vector<double>{1, 2, 4, 0}));
}

TEST(Collectors, ArrayNumbersOfOneValue) {
  EXPECT_TRUE(util::array_numbers(blank())->empty());
  EXPECT_EQ(*util::array_numbers(num(2)), (std::vector<double>{2}));
  // A text standing alone is converted, or fails if it is no number. Inside an array it is passed
  // over even when it looks like one, as the "2" in the grid below shows.
  EXPECT_EQ(*util::array_numbers(txt("3")), (std::vector<double>{3}));
  EXPECT_EQ(util::array_numbers(txt("x")).error(), CellError::Value);
  EXPECT_EQ(*util::array_numbers(boo(true)), (std::vector<double>{1}));
  EXPECT_EQ(*util::array_numbers(grid(1, 3, {num(1), txt("2"), num(3)})), (std::vector<double>{1, 3}));
  EXPECT_EQ(util::array_numbers(grid(1, 2, {num(1), err(CellError::NA)})).error(), CellError::NA);
}

TEST(Arrays, AsArraySharesAndWraps) {
  Value a = grid(1, 2, {num(1), num(2)});
  // Equal pointers show that an array is shared and not copied. Anything else, an error included,
  // is wrapped in a new array of one cell.
  EXPECT_EQ(util::as_array(a).get(), a.array_ptr().get());
  auto single = util::as_array(err(CellError::Ref));
  EXPECT_EQ(single->rows(), 1u);
  EXPECT_EQ(single->cols(), 1u);
  EXPECT_EQ(show(single->at(0, 0)), "#REF!");
}

TEST(Arrays, ArrayValChecksTheCapBeforeTheShape) {
  EXPECT_EQ(show(util::finish(util::array_val(2, 1, {num(1), num(2)}))), "{1;2}");
  // 10,000,000 cells pass the cap (the missing values then fail the shape test).
  EXPECT_EQ(util::array_val(10'000'000, 1, {}).error(), CellError::Calc);
  EXPECT_EQ(util::array_val(10'000'001, 1, {}).error(), CellError::Num);
  // The true product is 2 to the 80th, which wraps to 0 in a 64-bit size. A cap test on the plain
  // product would let it through, so the answer must be Num and not the Calc of an empty shape.
  EXPECT_EQ(util::array_val(std::size_t{1} << 40, std::size_t{1} << 40, {}).error(), CellError::Num);
  EXPECT_EQ(util::array_val(0, 3, {}).error(), CellError::Calc);
  // One value for four cells does not fill the shape.
  EXPECT_EQ(util::array_val(2, 2, {num(1)}).error(), CellError::Calc);
}

TEST(Arrays, FlattenOneLevel) {
  const std::vector<Arg> args = {n(1), arr(1, 2, {txt("a"), grid(1, 1, {num(2)})}), none()};
  auto flat = util::flatten(args);
  // One number, two array elements and one omitted argument make four. The nested grid stays an
  // array because only one level is opened, and the omitted argument keeps its place as an empty
  // value.
  ASSERT_EQ(flat.size(), 4u);
  EXPECT_EQ(show(flat[1]), "\"a\"");
  EXPECT_TRUE(flat[2].is_array());
  EXPECT_TRUE(flat[3].is_empty());
}

TEST(Finish, NormalisesNumbersAndLongTexts) {
  EXPECT_EQ(show(util::finish(num(-0.0))), "0");
  // Negative zero compares equal to zero, so only the sign bit shows that it was removed.
  EXPECT_FALSE(std::signbit(util::finish(num(-0.0)).as_number()));
  EXPECT_EQ(show(util::finish(num(std::nan("")))), "#NUM!");
  EXPECT_EQ(show(util::finish(num(-std::numeric_limits<double>::infinity()))), "#NUM!");
  EXPECT_EQ(show(util::finish(CellError::Div0)), "#DIV/0!");
  EXPECT_EQ(util::finish(txt(std::string(32'767, 'a'))).as_text().size(), 32'767u);
  EXPECT_EQ(show(util::finish(txt(std::string(32'768, 'a')))), "#VALUE!");
  // Characters, not bytes: 20,000 two-byte characters are 40,000 bytes and pass.
  std::string two_byte;
  // The two bytes are the UTF-8 form of "é", written as escapes so that the count does not depend
  // on how the source is encoded.
  for (int i = 0; i < 20'000; ++i) two_byte += "\xC3\xA9";
  EXPECT_TRUE(util::finish(txt(two_byte)).is_text());
  std::string too_long;
  for (int i = 0; i < 32'768; ++i) too_long += "\xC3\xA9";
  EXPECT_EQ(show(util::finish(txt(too_long))), "#VALUE!");
  // Arrays pass unexamined.
  EXPECT_EQ(show(util::finish(grid(1, 1, {num(std::nan(""))}))), "{nan}");
}

TEST(Rounding, SignificantDigits) {
  struct Case {
    double x;
    std::size_t digits;
    double want;
  };
  // Ties here go to the even digit: 2.5 to one digit is 2 and 3.5 is 4, unlike round_half_away
  // further down. A request for 0 digits is treated as 1, so 1234.5678 gives 1000.
  const Case cases[] = {{123456, 2, 120000}, {2.5, 1, 2}, {3.5, 1, 4}, {-2.5, 1, -2}, {0.1 + 0.2, 15, 0.3},
                        {1234.5678, 0, 1000}, {7.0, 3, 7.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " to " << c.digits);
    EXPECT_EQ(util::to_sig_digits(c.x, c.digits), c.want);
  }
  // The digit count is held between 1 and 31: 0 acts as 1, and 40 acts as 31.
  for (double x : {1.0 / 3, 2.0 / 3 * 1e200, -5e-300}) {
    EXPECT_EQ(util::to_sig_digits(x, 0), util::to_sig_digits(x, 1));
    EXPECT_EQ(util::to_sig_digits(x, 40), util::to_sig_digits(x, 31));
  }
  EXPECT_TRUE(std::signbit(util::to_sig_digits(-0.0, 3)));
  EXPECT_TRUE(std::isinf(util::to_sig_digits(std::numeric_limits<double>::infinity(), 3)));
  // Rounding may carry past the largest double; that is an infinity, never a silent 0.
  const double largest = std::numeric_limits<double>::max();
  // The largest double is about 1.797e308. One digit makes it 2e308, which no finite double can
  // hold.
  EXPECT_EQ(util::to_sig_digits(largest, 1), std::numeric_limits<double>::infinity());
  EXPECT_EQ(util::to_sig_digits(-largest, 1), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(util::round_half_away(largest, -308), std::numeric_limits<double>::infinity());
  // The smallest positive double must come back unchanged and not vanish to 0 on the way.
  EXPECT_EQ(util::to_sig_digits(5e-324, 3), 5e-324);
}

TEST(Rounding, HalfAwayFromZeroOnFifteenDigits) {
  struct Case {
    double x;
    int place;
    double want;
  };
  // The number is first taken to fifteen significant digits, and only then does a half go away
  // from zero. So 1.005, stored slightly below that value, still gives 1.01. A negative place
  // rounds left of the point: 5 at -1 gives 10, while at -2 it is under half of 100 and gives 0.
  const Case cases[] = {
      {2.5, 0, 3},      {-2.5, 0, -3},      {0.4, 0, 0},      {-0.4, 0, 0},       {4, -1, 0},
      {5, -1, 10},      {5, -2, 0},         {999.96, 1, 1000}, {1.005, 2, 1.01},   {2.675, 2, 2.68},
      {0.1 + 0.2, 20, 0.3}, {-1.005, 2, -1.01}, {99.5, 0, 100},  {0.5, 0, 1},       {123.456, -2, 100},
      {1e300, -400, 0}, {1.23456789e-5, 6, 1.2e-5},
      // A half in the sixteenth digit is an exact tie there: the fifteen digits round to even.
      {123456789012345.5, 0, 123456789012346}, {123456789012346.5, 0, 123456789012346},
      // Cuts a little either side of a half, in the 16th digit and well inside the 15.
      {0.12344999999999999, 4, 0.1235}, {0.123449999999, 4, 0.1234}, {0.12345000000001, 4, 0.1235},
      {0.1234437, 4, 0.1234}, {0.1234563, 4, 0.1235}, {-0.1234563, 4, -0.1235},
      // At most fourteen digits kept, up to the fifteenth, past the largest exact power.
      {99999999999999.4, 0, 99999999999999}, {99999999999999.6, 0, 1e14}, {999999999999999.4, 0, 999999999999999},
      {0.0004, 3, 0}, {0.0006, 3, 0.001}, {-0.0006, 3, -0.001}, {1234.5678, 23, 1234.5678},
      {2.50000001, 0, 3}, {2.49999999, 0, 2}, {1234.56785000001, 4, 1234.5679}, {1234.56784999999, 4, 1234.5678},
      {1234.567849999999, 4, 1234.5679},  // just below the half, the fifteen digits reach it
      {12.3456789, 22, 12.3456789}, {1.7e24, -24, 2e24}, {1.2e24, -24, 1e24}, {1.2e30, -30, 1e30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " at " << c.place);
    // This comparison takes 0 and -0 as equal, so it says nothing about the sign of a zero. The
    // sweep at the end of the file checks that.
    EXPECT_EQ(util::round_half_away(c.x, c.place), c.want);
  }
  EXPECT_TRUE(std::isnan(util::round_half_away(std::nan(""), 2)));
}

// Rounding as decimal text: the 15 significant digits written out, cut at the place with the
// half going away from zero, and read back. Every number must round exactly as this does.
double round_by_text(double x, int place) {
  // Zero is returned as it came, so a negative zero keeps its sign.
  if (x == 0.0) return x;
  char buf[64];
  // Fourteen digits after the point plus the one before it make fifteen. The sign is left out here
  // and put back at the end.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
  std::string digits;
  const char* p = buf;
  // Gathers the digits and skips the point. The loop ends at the "e" of the exponent, so x must be
  // finite: infinities and NaN are written without one.
  for (; *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  int exponent = 0;
  // from_chars does not accept a leading plus sign, so it is stepped over, while a minus is left
  // for it to read.
  std::from_chars(p[1] == '+' ? p + 2 : p + 1, res.ptr, exponent);
  // k is how many of the fifteen digits stay. For 2.675 at place 2 the exponent is 0 and k is 3:
  // "267" is kept, the next digit 5 rounds it up to "268", and 0.268e1 reads back as 2.68.
  const int k = exponent + place + 1;
  // The cut falls at or beyond the last digit, so only the reduction to fifteen digits remains.
  if (k >= 15) return util::to_sig_digits(x, 15);
  // With k below 0 the number is under a tenth of the rounding unit and cannot reach its half. At
  // k equal to 0 the first digit still decides, so that case goes on.
  if (k < 0) return 0.0;
  std::string kept = digits.substr(0, static_cast<std::size_t>(k));
  // The kept digits will be written after "0.", so the power of ten is one more than in scientific
  // form.
  int top = exponent + 1;
  if (digits[static_cast<std::size_t>(k)] >= '5') {
    // Carries through trailing nines. For 999.96 at place 1, "9999" turns into "0000", a 1 goes in
    // front and top rises from 3 to 4, so 0.10000e4 gives 1000. When no digit was kept, the
    // inserted 1 is the whole result.
    int i = k - 1;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++kept[static_cast<std::size_t>(i)];
    } else {
      kept.insert(kept.begin(), '1');
      ++top;
    }
  }
  // No digit was kept and the first one dropped was below 5. Like the earlier return for k below
  // 0, this gives a positive zero even for a negative x.
  if (kept.empty()) return 0.0;
  const std::string text = "0." + kept + "e" + std::to_string(top);
  double r = 0;
  std::from_chars(text.data(), text.data() + text.size(), r);
  return std::signbit(x) ? -r : r;
}

// Values of every magnitude, near ties and near powers of ten, at every nearby place.
TEST(Rounding, HalfAwayMatchesRoundingTheDecimalText) {
  // A fixed seed makes each run test the same numbers. It must not be zero, because the shifts and
  // exclusive-ors in the generator would then yield zero forever.
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    seed ^= seed >> 12, seed ^= seed << 25, seed ^= seed >> 27;
    return seed * 0x2545F4914F6CDD1Dull;
  };
  std::vector<double> xs = {0.5, 1.5, 2.5, 1.005, 2.675, 1.045, 0.125, 0.375, 99.995, 999.9999999999995,
                            1e14, 99999999999999.5, 1e-7, 1e-8, 0.30000000000000004, 123456.78905, 5e-5};
  for (int i = 0; i < 200'000; ++i) {
    const std::uint64_t r = next();
    const double unit = static_cast<double>(r >> 11) / 9007199254740992.0;  // [0, 1)
    // The scale runs from -20 to 20. It comes from the remainder by 41 and the shape below from
    // the remainder by 5; the two share no factor, so each scale can meet each shape.
    const int scale = static_cast<int>(r % 41) - 20;
    double x = unit * std::pow(10.0, scale);
    switch (r % 5) {
      case 0: break;
      case 1: x = std::round(x * 1e4) / 1e4; break;                   // a few decimals, as typed
      // For example 1.2344 becomes 1234 after scaling and rounding, then 1234.5, then 1.2345,
      // which is a tie when rounding to three places.
      case 2: x = (std::round(x * 1e3) + 0.5) / 1e3; break;            // a tie at the fourth place
      case 3: x = std::nextafter(std::pow(10.0, scale), 0.0); break;  // just under a power of ten
      case 4:  // a tie at the fourth place, moved by up to a few hundred units of the last bit
        x = (std::round(x * 1e3) + 0.5) / 1e3;
        // The remainder is made signed before 256 is taken off, since an unsigned subtraction
        // would wrap. The offset then runs from -256 to 256 steps of 2 to the -52nd, relative to
        // x.
        x *= 1 + static_cast<double>(static_cast<std::int64_t>((r >> 20) % 513) - 256) * 0x1p-52;
        break;
    }
    xs.push_back((r >> 7) % 2 ? -x : x);
  }
  for (double x : xs)
    for (int place = -3; place <= 16; ++place) {
      // Each of the 200,017 values is rounded at twenty places by both methods, about four million
      // comparisons.
      const double want = round_by_text(x, place), got = util::round_half_away(x, place);
      // The signs are compared as well because 0 equals -0: a negative number that rounds to
      // nothing must give a positive zero here. Asserting stops at the first mismatch, which is
      // printed with 17 digits, enough to identify the double exactly.
      ASSERT_TRUE(want == got && std::signbit(want) == std::signbit(got))
          << std::setprecision(17) << x << " at " << place << ": " << got << " not " << want;
    }
}

}  // namespace
}  // namespace quorvane
