// The engineering family: number bases and bit operations, complex numbers written as text,
// unit conversion, Bessel and error functions. Bodies are declared here; the rows are in
// eng_specs.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"
#include "functions/util.h"

namespace quorvane::engineering {

// The 54 rows, in registry order.
std::span<const FnSpec> specs();

// ---- number bases and bits (eng_bases.cpp) ----
// Digits of n in base 2, 8 or 16, upper-case letters; 0 gives "0".
std::string to_radix(std::uint64_t n, int radix);
// A signed integer as ten-digit two's complement text when negative, else padded to `places`.
Result<std::string, CellError> format_base(std::int64_t n, int radix, std::optional<double> places);
FnResult convert_base(Args args, int from_radix, int to_radix);
FnResult dec_to(Args args, int radix);
FnResult bitand_fn(Args args);
FnResult bitor_fn(Args args);
FnResult bitxor_fn(Args args);
FnResult bitlshift(Args args);
FnResult bitrshift(Args args);

// ---- complex numbers (eng_complex.cpp) ----
struct Cx {
  double re = 0;
  double im = 0;
};
// A complex value read from a cell: its parts and the suffix it was written with, if any.
struct ReadCx {
  Cx z;
  char suffix = 0;  // 'i', 'j' or 0
};
// A finite number in plain decimal literal form (no blanks, no words), or none.
std::optional<double> parse_real(std::string_view text);
Result<ReadCx, CellError> cx_of(const Value& v);
// x rounded to 15 significant digits.
double clean(double x);
// The text of a complex result; #NUM! when a part is not finite.
FnResult fmt_complex(double re, double im, char suffix);

FnResult complex_fn(Args args);
FnResult imabs(Args args);
FnResult imaginary(Args args);
FnResult imreal(Args args);
FnResult imargument(Args args);
FnResult imconjugate(Args args);
FnResult imcos(Args args);
FnResult imcosh(Args args);
FnResult imcot(Args args);
FnResult imcsc(Args args);
FnResult imcsch(Args args);
FnResult imdiv(Args args);
FnResult imexp(Args args);
FnResult imln(Args args);
FnResult imlog10(Args args);
FnResult imlog2(Args args);
FnResult impower(Args args);
FnResult improduct(Args args);
FnResult imsec(Args args);
FnResult imsech(Args args);
FnResult imsin(Args args);
FnResult imsinh(Args args);
FnResult imsqrt(Args args);
FnResult imsub(Args args);
FnResult imsum(Args args);
FnResult imtan(Args args);

// ---- unit conversion (eng_convert.cpp) ----
enum class UnitCategory : std::uint8_t {
  Mass, Distance, Time, Pressure, Force, Energy, Power, Magnetism, Temperature, Volume, Area,
  Information, Speed,
};
enum class Prefixes : std::uint8_t { None, Decimal, DecimalAndBinary };
struct Unit {
  UnitCategory category;
  std::string_view names;  // names separated by '|'; the first is the canonical one
  double factor;
  Prefixes prefixes;
  int power;
  std::string_view canonical() const { return names.substr(0, names.find('|')); }
};
struct ResolvedUnit {
  const Unit* unit = nullptr;
  double multiplier = 1;
};
// Every unit a text can name, in the order tried: the exact name, a binary prefix, then the
// decimal prefixes in their order (at most one reading per prefix).
struct UnitReadings {
  std::array<ResolvedUnit, 24> items{};
  std::size_t count = 0;
  void add(ResolvedUnit r) {
    if (count < items.size()) items[count++] = r;
  }
};
UnitReadings readings(std::string_view unit_text);
// The first reading, or none.
std::optional<ResolvedUnit> resolve(std::string_view unit_text);
double to_kelvin(std::string_view name, double x);
double from_kelvin(std::string_view name, double k);
FnResult convert(Args args);

// ---- Bessel, error functions, DELTA, GESTEP (eng_bessel.cpp) ----
double erf_series_or_gamma(double x);
FnResult delta(Args args);
FnResult gestep(Args args);
FnResult erf_fn(Args args);
FnResult erf_precise(Args args);
FnResult erfc_fn(Args args);
FnResult besselj(Args args);
FnResult bessely(Args args);
FnResult besseli(Args args);
FnResult besselk(Args args);

}  // namespace quorvane::engineering
