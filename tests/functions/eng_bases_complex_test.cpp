// Number bases, bit operations and complex numbers through the registry.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "fn_test_support.h"
#include "functions/eng_shared.h"

namespace quorvane {
namespace {

using namespace testing_fn;

// Checks the number-base, bit and complex-number functions through their written results.
// Negatives come out as ten-digit two's complement, so binary holds -512 to 511: -512 gives
// 1000000000 and 512 gives #NUM!. The places argument pads 5 to 00000101 and is refused when the
// digits do not fit. A negative ignores it, so -1 with 3 places still has ten digits. A places
// value of 2.9 is not rounded up to 3, which would have fitted 101. A blank cell there is refused,
// while an omitted argument means the shortest form.
TEST(EngineeringBases, DecimalToOtherBases) {
  // In a row, the expected string carries its own quotes when the result is text and none when it
  // is a number or an error, so a function returning the number 0 instead of the text "0" fails.
  // With several error arguments, the leftmost one is expected.
  check_cases({
      {"DEC2BIN", {n(-1)}, "\"1111111111\""},
      {"DEC2BIN", {n(-1), n(3)}, "\"1111111111\""},
      {"DEC2BIN", {n(-512)}, "\"1000000000\""},
      {"DEC2BIN", {n(512)}, "#NUM!"},
      {"DEC2BIN", {n(-513)}, "#NUM!"},
      {"DEC2BIN", {n(5), n(8)}, "\"00000101\""},
      {"DEC2BIN", {n(5), n(2)}, "#NUM!"},
      {"DEC2BIN", {n(5), n(11)}, "#NUM!"},
      {"DEC2BIN", {n(5), n(2.9)}, "#NUM!"},
      {"DEC2BIN", {n(0)}, "\"0\""},
      {"DEC2BIN", {n(5), cell(blank())}, "#NUM!"},
      {"DEC2BIN", {n(5), none()}, "\"101\""},
      {"DEC2BIN", {t(" 5 ")}, "\"101\""},
      {"DEC2BIN", {t("x")}, "#VALUE!"},
      {"DEC2BIN", {b(true)}, "#VALUE!"},
      {"DEC2BIN", {e(CellError::NA), e(CellError::Div0)}, "#N/A"},
      {"DEC2BIN", {n(5), e(CellError::Div0)}, "#DIV/0!"},
      {"DEC2HEX", {n(255)}, "\"FF\""},
      {"DEC2HEX", {n(-1)}, "\"FFFFFFFFFF\""},
      {"DEC2HEX", {n(2e15)}, "#NUM!"},
      {"DEC2OCT", {n(-1)}, "\"7777777777\""},
  });
}

// The tenth digit carries the sign: 1000000000 in binary is -512, while the nine digits 111111111
// are 511. Eleven digits are refused. Conversions between two bases keep the signed value, so hex
// FFFFFFFE00 is -512 and fits in binary, but hex 200 is 512 and does not.
TEST(EngineeringBases, OtherBasesToEachOther) {
  // A number argument is read by its decimal digits: 1010 is binary ten, while 2 and 1.5 contain
  // characters that are not binary digits. Empty text and a blank cell count as 0, and a written
  // sign is refused, even a plus.
  check_cases({
      {"HEX2DEC", {t("FFFFFFFFFF")}, "-1"},
      {"HEX2DEC", {t("8000000000")}, "-549755813888"},
      {"HEX2DEC", {t("ff")}, "255"},
      {"HEX2DEC", {t("")}, "0"},
      {"HEX2DEC", {t(" 1A ")}, "26"},
      {"HEX2DEC", {t("12345678901")}, "#NUM!"},
      {"BIN2DEC", {t("1000000000")}, "-512"},
      {"BIN2DEC", {t("111111111")}, "511"},
      {"BIN2DEC", {n(1010)}, "10"},
      {"BIN2DEC", {n(2)}, "#NUM!"},
      {"BIN2DEC", {n(1.5)}, "#NUM!"},
      {"BIN2DEC", {t("+101")}, "#NUM!"},
      {"BIN2DEC", {t("-101")}, "#NUM!"},
      {"BIN2DEC", {b(true)}, "#VALUE!"},
      {"BIN2DEC", {cell(blank())}, "0"},
      {"HEX2BIN", {t("FFFFFFFE00")}, "\"1000000000\""},
      {"HEX2BIN", {t("200")}, "#NUM!"},
      {"OCT2BIN", {t("7777777777")}, "\"1111111111\""},
      {"BIN2HEX", {t("1111111111")}, "\"FFFFFFFFFF\""},
      {"BIN2HEX", {n(11), n(4)}, "\"0003\""},
      {"OCT2HEX", {t("17"), n(3)}, "\"00F\""},
      {"OCT2DEC", {t("7777777777")}, "-1"},
      {"HEX2OCT", {t("1G")}, "#NUM!"},
  });
}

// Operands are whole numbers from 0 to 2^48-1, which is 281474976710655. A shift result has the
// same ceiling: 1 shifted left by 47 fits, by 48 it does not, yet 0 shifted by 53 stays 0. A
// negative count shifts the other way, and a count of 1.9 acts as 1, so 4 becomes 2.
TEST(EngineeringBases, BitOperations) {
  // Arguments are judged from left to right, range included: -1 before #N/A yields #NUM!, and the
  // reverse order yields #N/A.
  check_cases({
      {"BITAND", {n(12), n(10)}, "8"},
      {"BITOR", {n(12), n(10)}, "14"},
      {"BITXOR", {n(12), n(10)}, "6"},
      {"BITAND", {n(1.5), n(1)}, "#NUM!"},
      {"BITAND", {n(-1), n(1)}, "#NUM!"},
      {"BITAND", {n(281474976710656.0), n(1)}, "#NUM!"},
      {"BITAND", {n(281474976710655.0), n(281474976710655.0)}, "281474976710655"},
      {"BITAND", {e(CellError::NA), n(-1)}, "#N/A"},
      {"BITAND", {n(-1), e(CellError::NA)}, "#NUM!"},
      {"BITLSHIFT", {n(1), n(47)}, "140737488355328"},
      {"BITLSHIFT", {n(1), n(48)}, "#NUM!"},
      {"BITLSHIFT", {n(4), n(-1)}, "2"},
      {"BITLSHIFT", {n(1), n(54)}, "#NUM!"},
      {"BITLSHIFT", {n(0), n(53)}, "0"},
      {"BITRSHIFT", {n(4), n(1.9)}, "2"},
      {"BITRSHIFT", {n(1), n(-3)}, "8"},
      {"BITRSHIFT", {n(1), n(-48)}, "#NUM!"},
  });
}

// Writing drops a zero part and the digit of a unit imaginary part, so 3 and 1 give 3+i. Reading
// must tell a sign between the parts from one inside an exponent: 1e-3-2e+1j splits only at the
// second minus, into 0.001 and -20, and 1e+5i is wholly imaginary.
TEST(EngineeringComplex, BuildingAndReading) {
  check_cases({
      {"COMPLEX", {n(3), n(4)}, "\"3+4i\""},
      {"COMPLEX", {n(3), n(-4), t("j")}, "\"3-4j\""},
      {"COMPLEX", {n(0), n(1)}, "\"i\""},
      {"COMPLEX", {n(0), n(-1)}, "\"-i\""},
      {"COMPLEX", {n(3), n(1)}, "\"3+i\""},
      {"COMPLEX", {n(0), n(2.5)}, "\"2.5i\""},
      {"COMPLEX", {n(0), n(0)}, "\"0\""},
      {"COMPLEX", {n(5), n(0), t("j")}, "\"5\""},
      {"COMPLEX", {n(3), n(4), t("I")}, "#VALUE!"},
      {"COMPLEX", {n(3), n(4), t("")}, "\"3+4i\""},
      {"COMPLEX", {n(0.1 + 0.2), n(1)}, "\"0.3+i\""},
      // Parts in plain decimals while their digits end within 19 decimals, else with an exponent.
      {"COMPLEX", {n(1e-16), n(1)}, "\"0.0000000000000001+i\""},
      {"COMPLEX", {n(0), n(-1.5e-16), t("j")}, "\"-0.00000000000000015j\""},
      {"COMPLEX", {n(1.23456789012345678e-12), n(0)}, "\"1.23456789012346E-12\""},
      {"COMPLEX", {n(1e-20), n(0)}, "\"1E-20\""},
      {"COMPLEX", {n(1.2e-45), n(-3)}, "\"1.2E-45-3i\""},
      {"COMPLEX", {n(1e20), n(1)}, "\"1E+20+i\""},
      {"IMREAL", {t("3+4i")}, "3"},
      {"IMAGINARY", {t("4j")}, "4"},
      {"IMAGINARY", {t("-i")}, "-1"},
      {"IMREAL", {t("1e-3-2e+1j")}, "0.001"},
      {"IMAGINARY", {t("1e-3-2e+1j")}, "-20"},
      {"IMAGINARY", {t("1e+5i")}, "1e+05"},
      {"IMABS", {t("3+4i")}, "5"},
      {"IMARGUMENT", {t("0")}, "#DIV/0!"},
      {"IMCONJUGATE", {t("3+4i")}, "\"3-4i\""},
      {"IMCONJUGATE", {n(5)}, "\"5\""},
      {"IMCONJUGATE", {t("2-j")}, "\"2+j\""},
      // Texts that are not complex numbers.
      {"IMREAL", {t("3 + 4i")}, "#NUM!"},
      {"IMREAL", {t("3 +4i")}, "#NUM!"},
      {"IMREAL", {t("3+4I")}, "#NUM!"},
      {"IMREAL", {t("3+4ij")}, "#NUM!"},
      {"IMREAL", {t("--i")}, "#NUM!"},
      {"IMREAL", {t("1e400")}, "#NUM!"},
      {"IMREAL", {b(true)}, "#VALUE!"},
      {"IMREAL", {e(CellError::Ref)}, "#REF!"},
  });
  // An irrational result is compared as a double, with the few units in the last place that
  // EXPECT_DOUBLE_EQ allows.
  auto arg = eval("IMARGUMENT", {t("i")});
  // ASSERT ends the test here, so as_number is not called on an error value.
  ASSERT_EQ(arg.kind(), Value::Kind::Number);
  EXPECT_DOUBLE_EQ(arg.as_number(), std::numbers::pi / 2);
}

// A plain number takes on the suffix of its partner, so 1+2j plus 1 stays in j. Blank cells in a
// range are skipped. Squaring i must give exactly -1, with no rounding residue, whereas the root
// of -4 keeps the 1.22464679914735E-16 left by the cosine of a rounded pi/2. Zero is refused where
// the function has a pole or no value: IMLN, IMCSC, IMCOT, IMCSCH, and zero to the power zero.
TEST(EngineeringComplex, Arithmetic) {
  check_cases({
      {"IMSUM", {t("1+2i"), n(5)}, "\"6+2i\""},
      {"IMSUM", {t("1+2i"), t("3-4j")}, "#VALUE!"},
      {"IMSUM", {t("1+2j"), n(1)}, "\"2+2j\""},
      {"IMSUM", {range(3, 1, {txt("1+i"), blank(), txt("2")})}, "\"3+i\""},
      {"IMSUM", {t("1"), e(CellError::NA), t("x")}, "#N/A"},
      {"IMPRODUCT", {t("1+i"), t("1-i")}, "\"2\""},
      {"IMSUB", {t("5+3j"), t("2+j")}, "\"3+2j\""},
      // An "i" beside a "j" is no complex number; lists summed or multiplied refuse the mix.
      {"IMSUB", {t("5+3j"), t("2+i")}, "#NUM!"},
      {"IMDIV", {t("3.1+2j"), t("-3+2i")}, "#NUM!"},
      {"IMDIV", {t("3.1+2j"), n(2)}, "\"1.55+j\""},
      {"IMPRODUCT", {t("1+i"), t("1-j")}, "#VALUE!"},
      {"IMDIV", {t("1+i"), n(0)}, "#NUM!"},
      {"IMDIV", {t("-238+240i"), t("10+24i")}, "\"5+12i\""},
      // The quotient of two results with 15 digits keeps the tiny imaginary part a saved
      // workbook holds; other functions still write tiny parts with an exponent.
      {"IMDIV", {t("1.85021985907055+1.41787163074572j"), t("0.556971676153418+0.426821890855467j")},
       "\"3.32192809488737-8.28846662730513E-15j\""},
      {"IMSUB", {t("1+1E-16i"), t("1")}, "\"0.0000000000000001i\""},
      {"IMLN", {n(0)}, "#NUM!"},
      {"IMPOWER", {n(0), n(0)}, "#NUM!"},
      {"IMPOWER", {n(0), n(2)}, "\"0\""},
      {"IMPOWER", {t("i"), n(2)}, "\"-1\""},
      {"IMPOWER", {t("2"), n(0.5)}, "\"1.4142135623731\""},
      {"IMPOWER", {t("2j"), n(-2)}, "\"-0.25\""},
      {"IMSQRT", {t("-4")}, "\"1.22464679914735E-16+2i\""},
      {"IMSQRT", {n(0)}, "\"0\""},
      {"IMEXP", {n(0)}, "\"1\""},
      {"IMCSC", {n(0)}, "#NUM!"},
      {"IMCOT", {n(0)}, "#NUM!"},
      {"IMCSCH", {n(0)}, "#NUM!"},
      {"IMSEC", {n(0)}, "\"1\""},
      {"IMSECH", {n(0)}, "\"1\""},
      {"IMCOSH", {n(0)}, "\"1\""},
      {"IMSINH", {n(0)}, "\"0\""},
      {"IMLOG10", {n(100)}, "\"2\""},
      {"IMLOG2", {n(8)}, "\"3\""},
      {"IMSIN", {t("1+j")}, "\"1.29845758141598+0.634963914784736j\""},
      {"IMCOS", {t("1+i")}, "\"0.833730025131149-0.988897705762865i\""},
      {"IMTAN", {t("1+i")}, "\"0.271752585319512+1.08392332733869i\""},
  });
}

// Every function writes the parts of its result by one rule: 15 significant digits in plain
// decimals while they end within 19 decimals, otherwise (and from 1E15 up) with an exponent.
// COMPLEX and IMCONJUGATE, which compute nothing, write as the others do.
TEST(EngineeringComplex, PartsWrittenByOneRule) {
  struct Case {
    double x;
    const char* text;
  };
  // The rows sit on both sides of the limit. 0.0000123456789012345 ends at exactly the 19th
  // decimal and stays plain, while 1.28233995888454E-06 would end at the 20th and takes an
  // exponent.
  for (const Case& c : {
           Case{1e-16, "0.0000000000000001"},
           Case{-1e-16, "-0.0000000000000001"},
           Case{1e-19, "0.0000000000000000001"},
           Case{1e-20, "1E-20"},
           Case{1.5e-6, "0.0000015"},
           Case{1.28233995888454e-6, "1.28233995888454E-06"},
           Case{0.0000123456789012345, "0.0000123456789012345"},
           Case{1.2e-45, "1.2E-45"},
           Case{0.1 + 0.2, "0.3"},
           Case{123456.789, "123456.789"},
           Case{1e15, "1E+15"},
       }) {
    SCOPED_TRACE(c.text);
    const std::string want = "\"" + std::string(c.text) + "\"";
    // An imaginary part of 1 is written as a bare i, so the real part's text is followed by +i
    // alone.
    const std::string with_i = "\"" + std::string(c.text) + "+i\"";
    EXPECT_EQ(run("COMPLEX", {n(c.x), n(0)}), want);
    EXPECT_EQ(run("COMPLEX", {n(c.x), n(1)}), with_i);
    EXPECT_EQ(run("IMCONJUGATE", {n(c.x)}), want);
    // From here on the arithmetic leaves x unchanged (minus 0, plus i, times 1, divided by 1, to
    // the power 1), so a mismatch points to how the part is written or to rounding added on the
    // way.
    EXPECT_EQ(run("IMSUB", {n(c.x), n(0)}), want);
    EXPECT_EQ(run("IMSUM", {n(c.x), t("i")}), with_i);
    EXPECT_EQ(run("IMPRODUCT", {n(c.x), n(1)}), want);
    EXPECT_EQ(run("IMDIV", {n(c.x), n(1)}), want);
    EXPECT_EQ(run("IMPOWER", {n(c.x), n(1)}), want);
  }
}

// Calls the parser directly, since a refusal seen through a worksheet function would not show
// which step refused. Digits may be missing on one side of the point but not on both, and an
// exponent needs at least one digit.
TEST(EngineeringComplex, ParseRealShapes) {
  using engineering::parse_real;
  EXPECT_EQ(parse_real("5."), 5.0);
  EXPECT_EQ(parse_real(".5"), 0.5);
  EXPECT_EQ(parse_real("-1E3"), -1000.0);
  EXPECT_FALSE(parse_real("."));
  EXPECT_FALSE(parse_real("1.2.3"));
  EXPECT_FALSE(parse_real("1e"));
  EXPECT_FALSE(parse_real("1e+"));
  // The whole text must be one number. A second sign outside an exponent is refused, not taken as
  // the end of the number.
  EXPECT_FALSE(parse_real("1-2"));
  EXPECT_FALSE(parse_real(""));
}

}  // namespace
}  // namespace quorvane
