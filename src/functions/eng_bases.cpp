// Conversions between binary, octal, decimal and hexadecimal, and the bitwise functions.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/num.h"
#include "core/text.h"
#include "core/typed_input.h"
#include "functions/eng_shared.h"
#include "functions/num_no_bool.h"

namespace quorvane::engineering {
namespace {

// Every non-decimal base is ten digits wide; these are the bits ten digits carry.
int bits_of(int radix) { return radix == 2 ? 10 : radix == 8 ? 30 : 40; }

constexpr double bit_limit = 281474976710656.0;  // 2^48

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// The places argument, truncated: none when omitted; an empty cell by reference reads as 0. It
// is judged before the number is: a truth value is #VALUE!, a count outside 1..10 #NUM!, even
// for a number that is not one (DEC2BIN("E",0) is #NUM!) or a negative one, which otherwise
// ignores it.
Result<std::optional<double>, CellError> read_places(Args args) {
  if (!util::supplied(args, 1)) return std::optional<double>{};
  auto p = util::num_no_bool(args, 1);
  if (!p) return Err{p.error()};
  const double places = std::trunc(*p);
  if (!(places >= 1 && places <= 10)) return Err{CellError::Num};
  return std::optional<double>{places};
}

FnResult text_result(Result<std::string, CellError> r) {
  if (!r) return Err{r.error()};
  return Value::text(std::move(*r));
}

// A bit operand: whole, from 0 up to (not including) 2^48.
Result<std::uint64_t, CellError> bit_operand(Args args, std::size_t pos) {
  auto x = util::num(args, pos);
  if (!x) return Err{x.error()};
  if (!(*x >= 0) || *x != std::trunc(*x) || *x >= bit_limit) return Err{CellError::Num};
  return saturating_cast<std::uint64_t>(*x);
}

template <class Op>
FnResult bit_op(Args args, Op op) {
  auto a = bit_operand(args, 0);
  if (!a) return Err{a.error()};
  auto b = bit_operand(args, 1);
  if (!b) return Err{b.error()};
  return Value::number(static_cast<double>(op(*a, *b)));
}

// Shifts left for a positive count, right for a negative one.
FnResult shift(Args args, bool left_positive) {
  auto n = bit_operand(args, 0);
  if (!n) return Err{n.error()};
  auto s = util::num(args, 1);
  if (!s) return Err{s.error()};
  double count = std::trunc(*s);
  if (!(std::fabs(count) <= 53)) return Err{CellError::Num};
  if (!left_positive) count = -count;
  const int k = static_cast<int>(count);
  if (k >= 0) {
    const double out = static_cast<double>(*n) * std::ldexp(1.0, k);
    if (out >= bit_limit) return Err{CellError::Num};
    return Value::number(out);
  }
  return Value::number(static_cast<double>(*n >> -k));
}

}  // namespace

std::string to_radix(std::uint64_t n, int radix) {
  if (n == 0) return "0";
  std::string s;
  const auto r = static_cast<std::uint64_t>(radix);
  while (n) {
    s.push_back("0123456789ABCDEF"[n % r]);
    n /= r;
  }
  std::reverse(s.begin(), s.end());
  return s;
}

Result<std::string, CellError> format_base(std::int64_t n, int radix, std::optional<double> places) {
  const int b = bits_of(radix);
  const std::int64_t half = std::int64_t{1} << (b - 1);
  if (n < -half || n > half - 1) return Err{CellError::Num};
  // A places outside 1..10 is refused even for a negative number, which otherwise ignores it.
  const double p = places ? std::trunc(*places) : 0;
  if (places && !(p >= 1 && p <= 10)) return Err{CellError::Num};
  if (n < 0) return to_radix(static_cast<std::uint64_t>(n + 2 * half), radix);
  std::string digits = to_radix(static_cast<std::uint64_t>(n), radix);
  if (!places) return digits;
  if (p < static_cast<double>(digits.size())) return Err{CellError::Num};
  digits.insert(0, static_cast<std::size_t>(p) - digits.size(), '0');
  return digits;
}

FnResult convert_base(Args args, int from_radix, int to_radix_) {
  const Value v = util::scalar(util::value_at(args, 0));
  if (v.is_error()) return Err{v.as_error()};
  std::optional<double> places;
  if (to_radix_ != 10) {
    auto p = read_places(args);
    if (!p) return Err{p.error()};
    places = *p;
  }
  std::string text;
  switch (v.kind()) {
    case Value::Kind::Empty: break;
    case Value::Kind::Number: {
      const double x = v.as_number();
      if (!(x >= 0) || x != std::trunc(x)) return Err{CellError::Num};
      text = number_to_text(x);
      if (text.size() > 10) return Err{CellError::Num};
      break;
    }
    case Value::Kind::Text: text = std::string(trim(v.as_text())); break;
    case Value::Kind::Bool: return Err{CellError::Value};
    case Value::Kind::Error: return Err{v.as_error()};
    case Value::Kind::Array: break;  // scalar() never yields an array
  }
  if (text.size() > 10) return Err{CellError::Num};
  std::int64_t value = 0;
  for (char c : text) {
    const int d = digit_value(c);
    if (d >= from_radix) return Err{CellError::Num};
    value = value * from_radix + d;
  }
  const int b = bits_of(from_radix);
  // Ten digits with the top bit set are a two's complement negative.
  if (text.size() == 10 && value >= (std::int64_t{1} << (b - 1))) value -= std::int64_t{1} << b;
  if (to_radix_ == 10) return Value::number(static_cast<double>(value));
  return text_result(format_base(value, to_radix_, places));
}

FnResult dec_to(Args args, int radix) {
  const Value v = util::scalar(util::value_at(args, 0));
  if (v.is_error()) return Err{v.as_error()};
  auto places = read_places(args);
  if (!places) return Err{places.error()};
  double x = 0;
  switch (v.kind()) {
    case Value::Kind::Empty: break;
    case Value::Kind::Number: x = v.as_number(); break;
    case Value::Kind::Text: {
      auto parsed = parse_number_text(v.as_text());
      if (!parsed) return Err{CellError::Value};
      x = *parsed;
      break;
    }
    case Value::Kind::Bool: return Err{CellError::Value};
    case Value::Kind::Error: return Err{v.as_error()};
    case Value::Kind::Array: break;
  }
  x = std::trunc(x);
  if (!(std::fabs(x) <= 1e15)) return Err{CellError::Num};
  return text_result(format_base(saturating_cast<std::int64_t>(x), radix, *places));
}

FnResult bitand_fn(Args args) {
  return bit_op(args, [](std::uint64_t a, std::uint64_t b) { return a & b; });
}
FnResult bitor_fn(Args args) {
  return bit_op(args, [](std::uint64_t a, std::uint64_t b) { return a | b; });
}
FnResult bitxor_fn(Args args) {
  return bit_op(args, [](std::uint64_t a, std::uint64_t b) { return a ^ b; });
}
FnResult bitlshift(Args args) { return shift(args, true); }
FnResult bitrshift(Args args) { return shift(args, false); }

}  // namespace quorvane::engineering
