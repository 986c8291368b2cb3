// Complex numbers written as text ("3+4i", "-2.5j"): reading, writing and the IM functions.
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "core/num.h"
#include "functions/eng_shared.h"
#include "functions/num_no_bool.h"
#include "numfmt/decimal.h"

namespace quorvane::engineering {
namespace {

Cx add(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
Cx mul(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im}; }
double norm2(Cx z) { return z.re * z.re + z.im * z.im; }
// (p + qi) / (r + si) by scaling with the ratio of the divisor's parts (Smith's method), which
// neither overflows early nor cancels the way the plain formula does: saved workbooks hold
// 3.32192809488737-8.28846662730513E-15j for IMLOG2(2+3j) / IMLOG10(2+3j). The caller has
// checked that the divisor is not zero.
Cx divide(Cx a, Cx b) {
  if (std::fabs(b.re) >= std::fabs(b.im)) {
    const double r = b.im / b.re;
    const double d = b.re + b.im * r;
    return {(a.re + a.im * r) / d, (a.im - a.re * r) / d};
  }
  const double r = b.re / b.im;
  const double d = b.im + b.re * r;
  return {(a.re * r + a.im) / d, (a.im * r - a.re) / d};
}

Cx sin_z(Cx z) { return {std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im)}; }
Cx cos_z(Cx z) { return {std::cos(z.re) * std::cosh(z.im), -std::sin(z.re) * std::sinh(z.im)}; }
Cx sinh_z(Cx z) { return {std::sinh(z.re) * std::cos(z.im), std::cosh(z.re) * std::sin(z.im)}; }
Cx cosh_z(Cx z) { return {std::cosh(z.re) * std::cos(z.im), std::sinh(z.re) * std::sin(z.im)}; }

// Reads the imaginary part's text: a lone sign stands for one.
std::optional<double> imag_text(std::string_view s) {
  if (s == "+") return 1.0;
  if (s == "-") return -1.0;
  return parse_real(s);
}

Result<ReadCx, CellError> cx_arg(Args args, std::size_t pos) {
  return cx_of(util::scalar(util::value_at(args, pos)));
}

char suffix_or_i(char s) { return s ? s : 'i'; }

// The result suffix of two operands: an "i" beside a "j" is no complex number (#NUM!, as for any
// text that is none; the sums and products over lists refuse the mix with #VALUE!).
Result<char, CellError> pair_suffix(char a, char b) {
  if (a && b && a != b) return Err{CellError::Num};
  return a ? a : suffix_or_i(b);
}

using Unary = Result<Cx, CellError> (*)(Cx);

FnResult unary(Args args, Unary f) {
  auto z = cx_arg(args, 0);
  if (!z) return Err{z.error()};
  auto r = f(z->z);
  if (!r) return Err{r.error()};
  return fmt_complex(r->re, r->im, suffix_or_i(z->suffix));
}

// 1 / w, or #NUM! when w is zero.
Result<Cx, CellError> reciprocal(Cx w) {
  if (norm2(w) == 0) return Err{CellError::Num};
  return divide({1, 0}, w);
}

Result<Cx, CellError> quotient(Cx a, Cx b) {
  if (norm2(b) == 0) return Err{CellError::Num};
  return divide(a, b);
}

Result<Cx, CellError> log_parts(Cx z, double base_log) {
  if (z.re == 0 && z.im == 0) return Err{CellError::Num};
  return Cx{std::log(std::hypot(z.re, z.im)) / base_log, std::atan2(z.im, z.re) / base_log};
}

template <double (*Part)(const ReadCx&)>
FnResult real_result(Args args) {
  auto z = cx_arg(args, 0);
  if (!z) return Err{z.error()};
  return Value::number(Part(*z));
}

double abs_of(const ReadCx& z) { return std::hypot(z.z.re, z.z.im); }
double im_of(const ReadCx& z) { return z.z.im; }
double re_of(const ReadCx& z) { return z.z.re; }

FnResult fold(Args args, Cx start, Cx (*op)(Cx, Cx)) {
  Cx acc = start;
  char suffix = 0;
  auto take = [&](const Value& v) -> Result<bool, CellError> {
    auto z = cx_of(v);
    if (!z) return Err{z.error()};
    if (z->suffix) {
      if (suffix && suffix != z->suffix) return Err{CellError::Value};
      suffix = z->suffix;
    }
    acc = op(acc, z->z);
    return true;
  };
  for (const Arg& a : args) {
    if (a.value.kind() == Value::Kind::Array) {
      const Array& arr = a.value.as_array();
      for (std::size_t r = 0; r < arr.rows(); ++r) {
        for (std::size_t c = 0; c < arr.cols(); ++c) {
          const Value& v = arr.at(r, c);
          if (v.kind() == Value::Kind::Empty) continue;  // blank cells of a range are skipped
          auto ok = take(v);
          if (!ok) return Err{ok.error()};
        }
      }
    } else {
      auto ok = take(a.value);
      if (!ok) return Err{ok.error()};
    }
  }
  return fmt_complex(acc.re, acc.im, suffix_or_i(suffix));
}

}  // namespace

std::optional<double> parse_real(std::string_view s) {
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    const bool ok = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    if (!ok) return std::nullopt;
  }
  // Shape: [sign] digits with at most one point and at least one digit, then [e [sign] digits].
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  std::size_t digits = 0, points = 0;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') {
      ++points;
    } else if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || points > 1) return std::nullopt;
  if (i < s.size()) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == s.size()) return std::nullopt;
    for (; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
    }
  }
  auto x = parse_float(s);
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

Result<ReadCx, CellError> cx_of(const Value& value) {
  const Value v = util::scalar(value);
  switch (v.kind()) {
    case Value::Kind::Empty: return ReadCx{};
    case Value::Kind::Number: return ReadCx{{v.as_number(), 0}, 0};
    case Value::Kind::Bool: return Err{CellError::Value};
    case Value::Kind::Error: return Err{v.as_error()};
    case Value::Kind::Array: return ReadCx{};
    case Value::Kind::Text: break;
  }
  std::string_view s = v.as_text();
  // Spaces around the number are passed over (" 1" is 1), but not inside it.
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty()) return ReadCx{};
  const char last = s.back();
  if (last != 'i' && last != 'j') {
    auto x = parse_real(s);
    if (!x) return Err{CellError::Num};
    return ReadCx{{*x, 0}, 0};
  }
  const std::string_view body = s.substr(0, s.size() - 1);
  if (body.empty()) return ReadCx{{0, 1}, last};
  double re = 0;
  std::string_view imag = body;
  if (body.size() > 1) {
    // The last sign that does not belong to an exponent splits real from imaginary.
    for (std::size_t k = body.size() - 1; k >= 1; --k) {
      const char c = body[k];
      const char prev = body[k - 1];
      if ((c == '+' || c == '-') && prev != 'e' && prev != 'E') {
        auto r = parse_real(body.substr(0, k));
        if (!r) return Err{CellError::Num};
        re = *r;
        imag = body.substr(k);
        break;
      }
    }
  }
  auto im = imag_text(imag);
  if (!im) return Err{CellError::Num};
  return ReadCx{{re, *im}, last};
}

double clean(double x) {
  auto back = parse_float(scientific_text(x, 14));
  return back ? *back : x;
}

// A part of a complex text: its 15 significant digits in plain decimals while they end within
// 19 decimals (so from 1E-5 up every part is written as General writes it, and a short one
// further down: COMPLEX(1E-16,1) is 0.0000000000000001+i), otherwise, and from 1E15 up, with an
// exponent (COMPLEX(1E-20,0) is 1E-20, a computed 1.28233995888454E-06, 1.2E-45-3i). COMPLEX and
// IMCONJUGATE, which compute nothing, write their parts by the same rule as the rest.
std::string part_text(double x) {
  constexpr int max_decimals = 19;
  if (x == 0 || !(std::fabs(x) < 1)) return number_to_text(x);
  const Decimal15 d = decimal_digits(std::fabs(x));
  int used = static_cast<int>(d.digits.size());
  while (used > 1 && d.digits[static_cast<std::size_t>(used - 1)] == 0) --used;
  std::string s(x < 0 ? "-" : "");
  if (-d.exp - 1 + used <= max_decimals) {
    s += "0.";
    s.append(static_cast<std::size_t>(-d.exp - 1), '0');
    for (int i = 0; i < used; ++i) s += static_cast<char>('0' + d.digits[static_cast<std::size_t>(i)]);
    return s;
  }
  s += static_cast<char>('0' + d.digits[0]);
  if (used > 1) {
    s += '.';
    for (int i = 1; i < used; ++i) s += static_cast<char>('0' + d.digits[static_cast<std::size_t>(i)]);
  }
  const int exp = -d.exp;
  s += exp < 10 ? "E-0" : "E-";
  s += std::to_string(exp);
  return s;
}

FnResult fmt_complex(double re, double im, char suffix) {
  if (!std::isfinite(re) || !std::isfinite(im)) return Err{CellError::Num};
  re = clean(re);
  im = clean(im);
  if (im == 0) return Value::text(part_text(re));
  std::string s;
  if (re != 0) {
    s = part_text(re);
    if (im > 0) s += '+';
  }
  if (im == -1) {
    s += '-';
  } else if (im != 1) {
    s += part_text(im);
  }
  s += suffix;
  return Value::text(std::move(s));
}

FnResult complex_fn(Args args) {
  auto re = util::num_no_bool(args, 0);
  if (!re) return Err{re.error()};
  auto im = util::num_no_bool(args, 1);
  if (!im) return Err{im.error()};
  char suffix = 'i';
  if (util::supplied(args, 2)) {
    auto t = util::text(args, 2);
    if (!t) return Err{t.error()};
    if (*t == "j") {
      suffix = 'j';
    } else if (!t->empty() && *t != "i") {
      return Err{CellError::Value};
    }
  }
  return fmt_complex(*re, *im, suffix);
}

FnResult imabs(Args args) { return real_result<abs_of>(args); }
FnResult imaginary(Args args) { return real_result<im_of>(args); }
FnResult imreal(Args args) { return real_result<re_of>(args); }

FnResult imargument(Args args) {
  auto z = cx_arg(args, 0);
  if (!z) return Err{z.error()};
  if (z->z.re == 0 && z->z.im == 0) return Err{CellError::Div0};
  return Value::number(std::atan2(z->z.im, z->z.re));
}

FnResult imconjugate(Args args) {
  auto z = cx_arg(args, 0);
  if (!z) return Err{z.error()};
  return fmt_complex(z->z.re, -z->z.im, suffix_or_i(z->suffix));
}
FnResult imcos(Args args) {
  return unary(args, [](Cx z) -> Result<Cx, CellError> { return cos_z(z); });
}
FnResult imcosh(Args args) {
  return unary(args, [](Cx z) -> Result<Cx, CellError> { return cosh_z(z); });
}
// The tangent and cotangent from the double-angle forms, which keep a tiny real part (3.82E-22)
// that dividing the sine by the cosine cancels away. Their denominators are written as sums of
// squares (cosh 2b - cos 2a = 2(sinh²b + sin²a)), which lose nothing near a pole: IMCOT of
// 1E-16 is 1E+16, where the difference of the double angles is exactly 0.
FnResult imcot(Args args) {
  return unary(args, [](Cx z) -> Result<Cx, CellError> {
    const double sa = std::sin(z.re), sb = std::sinh(z.im);
    const double d = 2 * (sb * sb + sa * sa);
    if (d == 0) return Err{CellError::Num};
    return Cx{std::sin(2 * z.re) / d, -std::sinh(2 * z.im) / d};
  });
}
FnResult imcsc(Args args) {
  return unary(args, [](Cx z) { return reciprocal(sin_z(z)); });
}
FnResult imcsch(Args args) {
  return unary(args, [](Cx z) { return reciprocal(sinh_z(z)); });
}
FnResult imexp(Args args) {
  return unary(args, [](Cx z) -> Result<Cx, CellError> {
    const double e = std::exp(z.re);
    return Cx{e * std::cos(z.im), e * std::sin(z.im)};
  });
}
FnResult imln(Args args) {
  return unary(args, [](Cx z) { return log_parts(z, 1.0); });
}
FnResult imlog10(Args args) {
  return unary(args, [](Cx z) { return log_parts(z, std::numbers::ln10); });
}
FnResult imlog2(Args args) {
  return unary(args, [](Cx z) { return log_parts(z, std::numbers::ln2); });
}
FnResult imsec(Args args) {
  return unary(args, [](Cx z) { return reciprocal(cos_z(z)); });
}
FnResult imsech(Args args) {
  return unary(args, [](Cx z) { return reciprocal(cosh_z(z)); });
}
FnResult imsin(Args args) {
  return unary(args, [](Cx z) -> Result<Cx, CellError> { return sin_z(z); });
}
FnResult imsinh(Args args) {
  return unary(args, [](Cx z) -> Result<Cx, CellError> { return sinh_z(z); });
}
FnResult imsqrt(Args args) {
  return unary(args, [](Cx z) -> Result<Cx, CellError> {
    if (z.re == 0 && z.im == 0) return Cx{};
    const double r = std::sqrt(std::hypot(z.re, z.im));
    const double t = std::atan2(z.im, z.re) / 2;
    return Cx{r * std::cos(t), r * std::sin(t)};
  });
}
FnResult imtan(Args args) {
  return unary(args, [](Cx z) -> Result<Cx, CellError> {
    const double ca = std::cos(z.re), sb = std::sinh(z.im);
    const double d = 2 * (ca * ca + sb * sb);  // cos 2a + cosh 2b
    if (d == 0) return Err{CellError::Num};
    return Cx{std::sin(2 * z.re) / d, std::sinh(2 * z.im) / d};
  });
}

FnResult imsub(Args args) {
  auto a = cx_arg(args, 0);
  if (!a) return Err{a.error()};
  auto b = cx_arg(args, 1);
  if (!b) return Err{b.error()};
  auto suffix = pair_suffix(a->suffix, b->suffix);
  if (!suffix) return Err{suffix.error()};
  return fmt_complex(a->z.re - b->z.re, a->z.im - b->z.im, *suffix);
}

FnResult imdiv(Args args) {
  auto a = cx_arg(args, 0);
  if (!a) return Err{a.error()};
  auto b = cx_arg(args, 1);
  if (!b) return Err{b.error()};
  auto suffix = pair_suffix(a->suffix, b->suffix);
  if (!suffix) return Err{suffix.error()};
  auto q = quotient(a->z, b->z);
  if (!q) return Err{q.error()};
  return fmt_complex(q->re, q->im, *suffix);
}

FnResult impower(Args args) {
  auto z = cx_arg(args, 0);
  if (!z) return Err{z.error()};
  auto p = util::num(args, 1);
  if (!p) return Err{p.error()};
  const Cx base = z->z;
  const bool zero = base.re == 0 && base.im == 0;
  Cx out;
  if (*p == std::trunc(*p) && std::fabs(*p) <= 64 && !zero) {
    // Whole powers multiply exactly, so i^2 is -1 and not -1 plus rounding noise.
    Cx w{1, 0};
    const int times = static_cast<int>(std::fabs(*p));
    for (int k = 0; k < times; ++k) w = mul(w, base);
    if (*p < 0) {
      auto r = reciprocal(w);
      if (!r) return Err{r.error()};
      w = *r;
    }
    out = w;
  } else if (!zero) {
    const double r = std::pow(std::hypot(base.re, base.im), *p);
    const double t = *p * std::atan2(base.im, base.re);
    out = {r * std::cos(t), r * std::sin(t)};
  } else if (!(*p > 0)) {
    return Err{CellError::Num};
  }
  return fmt_complex(out.re, out.im, suffix_or_i(z->suffix));
}

FnResult improduct(Args args) { return fold(args, {1, 0}, mul); }
FnResult imsum(Args args) { return fold(args, {0, 0}, add); }

}  // namespace quorvane::engineering
