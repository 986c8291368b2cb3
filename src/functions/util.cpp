// Argument readers, number collectors, result normalisation and decimal rounding.
#include "functions/util.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/num.h"
#include "core/text.h"
#include "functions/calc_kernel.h"

namespace quorvane::util {
namespace {

constexpr double two_pow_53 = 9'007'199'254'740'992.0;

// Longest text a cell may hold, in Unicode scalar values.
constexpr std::size_t max_text_chars = 32'767;

bool missing(Args args, std::size_t pos) { return pos >= args.size(); }

// Digits and decimal exponent of |x| written in scientific notation with `sig` significant
// digits, correctly rounded from the exact binary value (exact ties to even).
struct Decimal {
  char digits[40];
  int count = 0;
  int exponent = 0;  // place value of the first digit is 10^exponent
};

Decimal decimal_digits(double magnitude, int sig) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, sig - 1);
  Decimal d;
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits[d.count++] = *p;
  int e = 0;
  if (p < res.ptr) std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, res.ptr, e);
  d.exponent = e;
  return d;
}

// Reads decimal scientific text we wrote ourselves. Rounding can carry past the largest
// double (9.9...e308 to one digit is 1e309): that reads as an infinity, which the caller's
// finish turns into #NUM!, and a result below the smallest subnormal reads as 0.
double read_double(std::string_view text) {
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    const bool negative = !text.empty() && text[0] == '-';
    const auto e = text.find_first_of("eE");
    const bool huge = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] != '-';
    v = huge ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) v = -v;
  }
  return v;
}

enum class Collect : std::uint8_t { Plain, CountingText };

Result<std::vector<double>, CellError> collect(Args args, Collect mode) {
  std::vector<double> out;
  const bool counting = mode == Collect::CountingText;
  for (const Arg& a : args) {
    const Value& v = a.value;
    switch (v.kind()) {
      case Value::Kind::Number: out.push_back(v.as_number()); break;
      case Value::Kind::Empty: break;
      case Value::Kind::Text:
        if (a.by_ref) {
          if (counting) out.push_back(0.0);
        } else {
          auto n = v.to_number();
          if (!n) return Err{CellError::Value};
          out.push_back(*n);
        }
        break;
      case Value::Kind::Bool:
        if (!a.by_ref || counting) out.push_back(v.as_bool() ? 1.0 : 0.0);
        break;
      case Value::Kind::Error: return Err{v.as_error()};
      case Value::Kind::Array:
        for (const Value& e : v.as_array().data()) {
          switch (e.kind()) {
            case Value::Kind::Number: out.push_back(e.as_number()); break;
            case Value::Kind::Text:
              if (counting) out.push_back(0.0);
              break;
            case Value::Kind::Bool:
              // Truth values count in cells only: among an array's elements they are passed
              // over (AVERAGEA({1;2;4;"Text";TRUE}) is 1.75).
              if (counting && a.by_ref) out.push_back(e.as_bool() ? 1.0 : 0.0);
              break;
            case Value::Kind::Error: return Err{e.as_error()};
            case Value::Kind::Empty:
            case Value::Kind::Array: break;
          }
        }
        break;
    }
  }
  return out;
}

}  // namespace

Result<double, CellError> num(Args args, std::size_t pos) {
  if (missing(args, pos)) return Err{CellError::Value};
  return args[pos].value.scalar().to_number();
}

Result<double, CellError> opt_num(Args args, std::size_t pos, double def) {
  if (missing(args, pos)) return def;
  return num(args, pos);
}

Result<std::int64_t, CellError> int_(Args args, std::size_t pos) {
  auto x = num(args, pos);
  if (!x) return Err{x.error()};
  if (!std::isfinite(*x) || std::fabs(*x) > two_pow_53) return Err{CellError::Num};
  return saturating_cast<std::int64_t>(std::trunc(*x));
}

Result<std::int64_t, CellError> opt_int(Args args, std::size_t pos, std::int64_t def) {
  if (missing(args, pos)) return def;
  return int_(args, pos);
}

Result<std::string, CellError> text(Args args, std::size_t pos) {
  if (missing(args, pos)) return Err{CellError::Value};
  return args[pos].value.scalar().to_text();
}

Result<bool, CellError> boolean(Args args, std::size_t pos) {
  if (missing(args, pos)) return Err{CellError::Value};
  return args[pos].value.scalar().to_bool();
}

Result<bool, CellError> opt_bool(Args args, std::size_t pos, bool def) {
  if (missing(args, pos)) return def;
  return boolean(args, pos);
}

const Value& value_at(Args args, std::size_t pos) {
  static const Value empty;
  return pos < args.size() ? args[pos].value : empty;
}

Value scalar(const Value& v) { return v.scalar(); }

std::shared_ptr<const Array> as_array(const Value& v) {
  if (v.is_array()) return v.array_ptr();
  return std::make_shared<const Array>(Array::scalar(v));
}

FnResult array_val(std::size_t rows, std::size_t cols, std::vector<Value> values) {
  if (rows != 0 && cols > max_array_cells / rows) return Err{CellError::Num};
  if (rows * cols > max_array_cells) return Err{CellError::Num};
  auto a = Array::create(rows, cols, std::move(values));
  if (!a) return Err{CellError::Calc};
  return Value::array(std::move(*a));
}

std::vector<Value> flatten(Args args) {
  std::vector<Value> out;
  for (const Arg& a : args) {
    if (a.value.is_array()) {
      const auto& d = a.value.as_array().data();
      out.insert(out.end(), d.begin(), d.end());
    } else {
      out.push_back(a.value);
    }
  }
  return out;
}

bool supplied(Args args, std::size_t pos) {
  return pos < args.size() && (!args[pos].value.is_empty() || args[pos].by_ref);
}

Result<std::vector<double>, CellError> numbers(Args args) { return collect(args, Collect::Plain); }

Result<std::vector<double>, CellError> numbers_a(Args args) { return collect(args, Collect::CountingText); }

Result<std::vector<double>, CellError> array_numbers(const Value& v) {
  std::vector<double> out;
  switch (v.kind()) {
    case Value::Kind::Empty: break;
    case Value::Kind::Number: out.push_back(v.as_number()); break;
    case Value::Kind::Error: return Err{v.as_error()};
    case Value::Kind::Bool: out.push_back(v.as_bool() ? 1.0 : 0.0); break;
    case Value::Kind::Text: {
      auto n = v.to_number();
      if (!n) return Err{CellError::Value};
      out.push_back(*n);
      break;
    }
    case Value::Kind::Array:
      for (const Value& e : v.as_array().data()) {
        if (e.is_number()) out.push_back(e.as_number());
        else if (e.is_error()) return Err{e.as_error()};
      }
      break;
  }
  return out;
}

Value finish(Value v) {
  if (v.is_number()) return kernel::finish_number(v.as_number());
  if (v.is_text()) {
    const std::string& s = v.as_text();
    // A text of at most 32,767 bytes cannot hold more characters than that.
    if (s.size() > max_text_chars && utf8_length(s) > max_text_chars) return Value::error(CellError::Value);
  }
  return v;
}

Value finish(CellError e) { return Value::error(e); }

Value finish(FnResult r) {
  if (!r) return Value::error(r.error());
  return finish(std::move(*r));
}

double to_sig_digits(double x, std::size_t digits) {
  if (x == 0.0 || !std::isfinite(x)) return x;
  std::size_t p = digits == 0 ? 0 : digits - 1;
  if (p > 30) p = 30;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, static_cast<int>(p));
  return read_double(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

namespace {

// The powers of ten a double holds exactly.
constexpr double exact_tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The powers of ten below 10^16, as integers.
constexpr auto whole_tens = [] {
  std::array<std::uint64_t, 16> t{};
  std::uint64_t p = 1;
  for (std::uint64_t& x : t) x = std::exchange(p, p * 10);
  return t;
}();

// The digits with the last N cut off, plus one when the first cut digit is 5 or more (the
// digits stay below 10^15, so adding half the cut cannot overflow). One function per cut: a
// division by a constant becomes a multiplication, where one by a variable takes tens of cycles.
template <std::size_t N>
std::uint64_t cut_tens_half_up(std::uint64_t digits) {
  constexpr std::uint64_t cut = whole_tens[N];
  return (digits + cut / 2) / cut;
}
constexpr auto cut_half_up = []<std::size_t... N>(std::index_sequence<N...>) {
  return std::array<std::uint64_t (*)(std::uint64_t), sizeof...(N)>{&cut_tens_half_up<N>...};
}(std::make_index_sequence<whole_tens.size()>());

// round_half_away for the magnitudes most cells hold, without writing and reading decimal
// text. The 15 significant digits are the nearest integer to the exact product of |x| and an
// exact power of ten; the rounded product and its rounding error (exact, from a fused
// multiply-add) tell that integer unless the product is exactly half-way, where the decimal
// text's rounding decides. The result is the kept digits over or times an exact power of ten,
// one correctly rounded operation, as reading their decimal text gives. None where the powers
// are out of reach or the digits carry: the caller takes the decimal road.
std::optional<double> round_half_away_near(double x, int d) {
  const double ax = std::fabs(x);
  // The decimal exponent from the binary one: floor(log10(2^b)) is (b × 78913) >> 18 for every
  // b a double has, and |x| lies below 2^(b+1), so its decimal exponent is that or one more. A
  // subnormal's field reads as far below any exponent taken here.
  const int b = static_cast<int>(std::bit_cast<std::uint64_t>(ax) >> 52) - 1023;
  int e = (b * 78913) >> 18;
  int s = 14 - e;
  if (s < 0 || s > 22) return std::nullopt;
  double y = ax * exact_tens[s];
  if (y >= 1e15) {
    ++e, --s;
    if (s < 0) return std::nullopt;
    y = ax * exact_tens[s];
  }
  if (!(y >= 1e14 + 1 && y <= 1e15 - 2)) return std::nullopt;  // the digits carry, or too near a power
  // The exact product is y + error. y lies in [2^46, 2^50), so its fraction is a multiple of
  // 2^-6 and (fraction - 0.5) is exact, and |error| is at most a sixteenth: the product's nearest
  // integer is whole + 1 exactly when fraction - 0.5 > -error.
  const double error = std::fma(ax, exact_tens[s], -y);
  const auto whole = static_cast<std::uint64_t>(y);  // y is positive: truncation is its floor
  const double above_half = (y - static_cast<double>(whole)) - 0.5;
  if (above_half == -error) return std::nullopt;  // an exact tie: the text rounds it to even
  const std::uint64_t digits = whole + (above_half > -error ? 1 : 0);
  const int k = e + d + 1;  // leading digits that stay
  double r;
  if (k >= 15) {
    r = static_cast<double>(digits) / exact_tens[s];
  } else if (k < 0) {
    return 0.0;
  } else {
    const std::uint64_t kept = cut_half_up[15 - k](digits);
    if (kept == 0) return 0.0;
    // kept × 10^-d, where -d = e + 1 - k lies within [-22, 14].
    r = d >= 0 ? static_cast<double>(kept) / exact_tens[d] : static_cast<double>(kept) * exact_tens[-d];
  }
  return std::signbit(x) ? -r : r;
}

// round_half_away when at most 14 digits stay and the cut falls clearly away from a half, the
// common case, with one product and no exact error term. y, the rounded product of |x| and an
// exact power of ten, lies below 10^14 and within y × 2^-53 of the exact product t; the fifteen
// digits of |x|, scaled alike, lie within half a unit of their last digit of t, at most
// t × 5e-15 (and at most 0.05, t having at most 14 digits before the point). Farther than both
// from a half, y and the fifteen digits round alike. The result is the kept digits over or
// times the power, one correctly rounded operation, as reading their decimal text gives. None
// otherwise: the exact road takes it.
std::optional<double> round_half_away_clear(double x, int d) {
  if (d < -22 || d > 22) return std::nullopt;
  const double ax = std::fabs(x);
  const double y = d >= 0 ? ax * exact_tens[d] : ax / exact_tens[-d];
  if (!(y < 1e14)) return std::nullopt;
  const auto whole = static_cast<std::int64_t>(y);  // y is not negative: truncation is its floor
  const double above_half = (y - static_cast<double>(whole)) - 0.5;  // exact
  if (std::fabs(above_half) <= std::min(0.0625, y * 6e-15)) return std::nullopt;
  const std::int64_t kept = whole + (above_half > 0 ? 1 : 0);
  if (kept == 0) return 0.0;
  const double r = d >= 0 ? static_cast<double>(kept) / exact_tens[d] : static_cast<double>(kept) * exact_tens[-d];
  return std::signbit(x) ? -r : r;
}

// round_half_away past the clear case: the exact product, or the decimal text. Out of line, so
// that the clear case costs no more than its arithmetic.
[[gnu::noinline]] double round_half_away_exact(double x, int d);

}  // namespace

double round_half_away(double x, std::int32_t place) {
  if (x == 0.0 || !std::isfinite(x)) return x;
  const int d = place < -400 ? -400 : (place > 400 ? 400 : place);
  if (auto clear = round_half_away_clear(x, d)) return *clear;
  return round_half_away_exact(x, d);
}

namespace {

double round_half_away_exact(double x, int d) {
  if (auto near = round_half_away_near(x, d)) return *near;
  const bool negative = std::signbit(x);
  Decimal dec = decimal_digits(std::fabs(x), 15);
  const int k = dec.exponent + d + 1;  // leading digits that stay
  if (k >= 15) return to_sig_digits(x, 15);
  if (k < 0) return 0.0;
  // Keep k digits, rounding on the first cut digit with a carry to the left.
  char kept[20];
  int n = k;
  for (int i = 0; i < k; ++i) kept[i] = dec.digits[i];
  int exponent = dec.exponent + 1;
  if (dec.digits[k] >= '5') {
    int i = k - 1;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i >= 0) {
      ++kept[i];
    } else {
      // The carry ran past the first digit: a leading 1 and one more place.
      for (int j = n; j > 0; --j) kept[j] = kept[j - 1];
      kept[0] = '1';
      ++n;
      ++exponent;
    }
  }
  if (n == 0) return 0.0;
  // 0.<digits> × 10^exponent, read as one decimal text so it is correctly rounded.
  std::string text = "0.";
  text.append(kept, static_cast<std::size_t>(n));
  text += 'e';
  text += std::to_string(exponent);
  double r = read_double(text);
  return negative ? -r : r;
}

}  // namespace

FnResult largest_or_zero(const Result<std::vector<double>, CellError>& xs) {
  if (!xs) return Err{xs.error()};
  if (xs->empty()) return Value::number(0);
  return Value::number(*std::max_element(xs->begin(), xs->end()));
}

FnResult smallest_or_zero(const Result<std::vector<double>, CellError>& xs) {
  if (!xs) return Err{xs.error()};
  if (xs->empty()) return Value::number(0);
  return Value::number(*std::min_element(xs->begin(), xs->end()));
}

}  // namespace quorvane::util
