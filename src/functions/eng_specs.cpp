// The engineering family's 54 registry rows.
#include "functions/eng_shared.h"

namespace quorvane::engineering {
namespace {

// Binds a pair of radices at compile time. convert_base takes its radices as run-time arguments,
// while the functions given to finished in the table below take Args alone, so a function pointer
// to convert_base could not stand there. Each instantiation is a separate function with the plain
// Args signature: base_conv<2, 16> calls convert_base(args, 2, 16) for BIN2HEX. The rows use 2, 8
// and 16 as sources and 2, 8, 10 and 16 as targets; a decimal source goes through from_decimal
// instead.
template <int From, int To>
FnResult base_conv(Args args) {
  // Source radix first, target second, in the order the function name reads: HEX2BIN is <16, 2>.
  // Both are plain ints, so a swapped pair still compiles and turns HEX2BIN into BIN2HEX. The
  // result, value or error, is returned as convert_base gives it.
  return convert_base(args, From, To);
}
// The same binding for numbers that start as decimal, where the target is the one radix left to
// choose: 2, 8 or 16 in the rows. DEC2OCT becomes dec_to(args, 8), and an optional `places`
// argument travels along inside args.
template <int To>
FnResult from_decimal(Args args) {
  // The target is not checked here, so a new instantiation must use a radix that dec_to and the
  // digit routines behind it accept; to_radix is declared for 2, 8 and 16.
  return dec_to(args, To);
}

// A short alias that keeps the table's columns narrow. It has to be constexpr because the rows
// that use it are constant expressions, and it stays private to the unnamed namespace.
constexpr auto E = Category::Engineering;

// Fields are matched by position, so the column order must follow FnSpec. The limits must agree
// with the signature text: BIN2HEX has an optional [places] and allows 1 to 2 arguments, while
// BIN2DEC has none and allows exactly 1. IMPRODUCT and IMSUM pair `variadic` with lift_none; the
// other 52 rows have a fixed maximum and lift_all. ERFC and ERFC.PRECISE share one body, but ERF
// needs its own because it also takes an upper limit. None of these names has a line in
// error_order.cpp, so rule_of returns an empty text for them.
constexpr FnSpec rows[] = {
    // name           min max       lift       cat impl                             signature, description
    {"BIN2DEC",       1,  1,        lift_all,  E, finished<base_conv<2, 10>>,   "BIN2DEC(number)", "Converts a binary number to decimal."},
    {"BIN2HEX",       1,  2,        lift_all,  E, finished<base_conv<2, 16>>,   "BIN2HEX(number, [places])", "Converts a binary number to hexadecimal."},
    {"BIN2OCT",       1,  2,        lift_all,  E, finished<base_conv<2, 8>>,    "BIN2OCT(number, [places])", "Converts a binary number to octal."},
    {"DEC2BIN",       1,  2,        lift_all,  E, finished<from_decimal<2>>,    "DEC2BIN(number, [places])", "Converts a decimal number to binary."},
    {"DEC2HEX",       1,  2,        lift_all,  E, finished<from_decimal<16>>,   "DEC2HEX(number, [places])", "Converts a decimal number to hexadecimal."},
    {"DEC2OCT",       1,  2,        lift_all,  E, finished<from_decimal<8>>,    "DEC2OCT(number, [places])", "Converts a decimal number to octal."},
    {"HEX2BIN",       1,  2,        lift_all,  E, finished<base_conv<16, 2>>,   "HEX2BIN(number, [places])", "Converts a hexadecimal number to binary."},
    {"HEX2DEC",       1,  1,        lift_all,  E, finished<base_conv<16, 10>>,  "HEX2DEC(number)", "Converts a hexadecimal number to decimal."},
    {"HEX2OCT",       1,  2,        lift_all,  E, finished<base_conv<16, 8>>,   "HEX2OCT(number, [places])", "Converts a hexadecimal number to octal."},
    {"OCT2BIN",       1,  2,        lift_all,  E, finished<base_conv<8, 2>>,    "OCT2BIN(number, [places])", "Converts an octal number to binary."},
    {"OCT2DEC",       1,  1,        lift_all,  E, finished<base_conv<8, 10>>,   "OCT2DEC(number)", "Converts an octal number to decimal."},
    {"OCT2HEX",       1,  2,        lift_all,  E, finished<base_conv<8, 16>>,   "OCT2HEX(number, [places])", "Converts an octal number to hexadecimal."},
    {"BITAND",        2,  2,        lift_all,  E, finished<bitand_fn>,          "BITAND(number1, number2)", "Bitwise AND of two non-negative integers."},
    {"BITOR",         2,  2,        lift_all,  E, finished<bitor_fn>,           "BITOR(number1, number2)", "Bitwise OR of two non-negative integers."},
    {"BITXOR",        2,  2,        lift_all,  E, finished<bitxor_fn>,          "BITXOR(number1, number2)", "Bitwise exclusive OR of two non-negative integers."},
    {"BITLSHIFT",     2,  2,        lift_all,  E, finished<bitlshift>,          "BITLSHIFT(number, shift_amount)", "Shifts the bits of a number left (right for negative shifts)."},
    {"BITRSHIFT",     2,  2,        lift_all,  E, finished<bitrshift>,          "BITRSHIFT(number, shift_amount)", "Shifts the bits of a number right (left for negative shifts)."},
    {"CONVERT",       3,  3,        lift_all,  E, finished<convert>,            "CONVERT(number, from_unit, to_unit)", "Converts a measurement from one unit to another."},
    {"DELTA",         1,  2,        lift_all,  E, finished<delta>,              "DELTA(number1, [number2])", "Returns 1 when two numbers are equal, otherwise 0."},
    {"GESTEP",        1,  2,        lift_all,  E, finished<gestep>,             "GESTEP(number, [step])", "Returns 1 when a number is at least the step, otherwise 0."},
    {"ERF",           1,  2,        lift_all,  E, finished<erf_fn>,             "ERF(lower_limit, [upper_limit])", "Error function integrated from 0 to a limit, or between two limits."},
    {"ERF.PRECISE",   1,  1,        lift_all,  E, finished<erf_precise>,        "ERF.PRECISE(x)", "Error function integrated from 0 to x."},
    {"ERFC",          1,  1,        lift_all,  E, finished<erfc_fn>,            "ERFC(x)", "Complementary error function, 1 - ERF(x)."},
    {"ERFC.PRECISE",  1,  1,        lift_all,  E, finished<erfc_fn>,            "ERFC.PRECISE(x)", "Complementary error function, 1 - ERF(x)."},
    {"COMPLEX",       2,  3,        lift_all,  E, finished<complex_fn>,         "COMPLEX(real_num, i_num, [suffix])", "Builds a complex number as text from real and imaginary parts."},
    {"IMABS",         1,  1,        lift_all,  E, finished<imabs>,              "IMABS(inumber)", "Absolute value (modulus) of a complex number."},
    {"IMAGINARY",     1,  1,        lift_all,  E, finished<imaginary>,          "IMAGINARY(inumber)", "Imaginary coefficient of a complex number."},
    {"IMREAL",        1,  1,        lift_all,  E, finished<imreal>,             "IMREAL(inumber)", "Real coefficient of a complex number."},
    {"IMARGUMENT",    1,  1,        lift_all,  E, finished<imargument>,         "IMARGUMENT(inumber)", "Angle of a complex number in radians."},
    {"IMCONJUGATE",   1,  1,        lift_all,  E, finished<imconjugate>,        "IMCONJUGATE(inumber)", "Complex conjugate of a complex number."},
    {"IMCOS",         1,  1,        lift_all,  E, finished<imcos>,              "IMCOS(inumber)", "Cosine of a complex number."},
    {"IMCOSH",        1,  1,        lift_all,  E, finished<imcosh>,             "IMCOSH(inumber)", "Hyperbolic cosine of a complex number."},
    {"IMCOT",         1,  1,        lift_all,  E, finished<imcot>,              "IMCOT(inumber)", "Cotangent of a complex number."},
    {"IMCSC",         1,  1,        lift_all,  E, finished<imcsc>,              "IMCSC(inumber)", "Cosecant of a complex number."},
    {"IMCSCH",        1,  1,        lift_all,  E, finished<imcsch>,             "IMCSCH(inumber)", "Hyperbolic cosecant of a complex number."},
    {"IMDIV",         2,  2,        lift_all,  E, finished<imdiv>,              "IMDIV(inumber1, inumber2)", "Quotient of two complex numbers."},
    {"IMEXP",         1,  1,        lift_all,  E, finished<imexp>,              "IMEXP(inumber)", "Exponential of a complex number."},
    {"IMLN",          1,  1,        lift_all,  E, finished<imln>,               "IMLN(inumber)", "Natural logarithm of a complex number."},
    {"IMLOG10",       1,  1,        lift_all,  E, finished<imlog10>,            "IMLOG10(inumber)", "Base-10 logarithm of a complex number."},
    {"IMLOG2",        1,  1,        lift_all,  E, finished<imlog2>,             "IMLOG2(inumber)", "Base-2 logarithm of a complex number."},
    {"IMPOWER",       2,  2,        lift_all,  E, finished<impower>,            "IMPOWER(inumber, number)", "Raises a complex number to a power."},
    {"IMPRODUCT",     1,  variadic, lift_none, E, finished<improduct>,          "IMPRODUCT(inumber1, [inumber2], ...)", "Product of complex numbers."},
    {"IMSEC",         1,  1,        lift_all,  E, finished<imsec>,              "IMSEC(inumber)", "Secant of a complex number."},
    {"IMSECH",        1,  1,        lift_all,  E, finished<imsech>,             "IMSECH(inumber)", "Hyperbolic secant of a complex number."},
    {"IMSIN",         1,  1,        lift_all,  E, finished<imsin>,              "IMSIN(inumber)", "Sine of a complex number."},
    {"IMSINH",        1,  1,        lift_all,  E, finished<imsinh>,             "IMSINH(inumber)", "Hyperbolic sine of a complex number."},
    {"IMSQRT",        1,  1,        lift_all,  E, finished<imsqrt>,             "IMSQRT(inumber)", "Square root of a complex number."},
    {"IMSUB",         2,  2,        lift_all,  E, finished<imsub>,              "IMSUB(inumber1, inumber2)", "Difference of two complex numbers."},
    {"IMSUM",         1,  variadic, lift_none, E, finished<imsum>,              "IMSUM(inumber1, [inumber2], ...)", "Sum of complex numbers."},
    {"IMTAN",         1,  1,        lift_all,  E, finished<imtan>,              "IMTAN(inumber)", "Tangent of a complex number."},
    {"BESSELJ",       2,  2,        lift_all,  E, finished<besselj>,            "BESSELJ(x, n)", "Bessel function of the first kind, J_n(x)."},
    {"BESSELY",       2,  2,        lift_all,  E, finished<bessely>,            "BESSELY(x, n)", "Bessel function of the second kind, Y_n(x)."},
    {"BESSELI",       2,  2,        lift_all,  E, finished<besseli>,            "BESSELI(x, n)", "Modified Bessel function of the first kind, I_n(x)."},
    {"BESSELK",       2,  2,        lift_all,  E, finished<besselk>,            "BESSELK(x, n)", "Modified Bessel function of the second kind, K_n(x)."},
};
// Stops the build when a row is added or dropped without updating the count, which the header also
// states. The sum is 12 base conversions, 5 bit operations, CONVERT, 6 for DELTA, GESTEP and the
// error functions, 26 complex functions and 4 Bessel functions: 54. It checks the number alone; a
// duplicated name or a row wired to another function's body still passes.
static_assert(std::size(rows) == 54);

}  // namespace

// The span is a view of the table, not a copy. The rows have static storage, so it stays valid for
// the whole run and callers have nothing to free. Being constexpr, the table is ready before any
// dynamic initialisation, so this may be called while other globals are still being built. Callers
// see the rows in table order, which the header gives as registry order; moving a row changes what
// they see.
std::span<const FnSpec> specs() { return rows; }

}  // namespace quorvane::engineering
