// VALUE, NUMBERVALUE, FIXED, DOLLAR, VALUETOTEXT and ARRAYTOTEXT: numbers from text and text
// from numbers and values.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/num.h"
#include "core/text.h"
#include "core/typed_input.h"
#include "functions/text_shared.h"

namespace quorvane::text {
namespace {

// Converts text to numbers and values back to text. FIXED and DOLLAR round through rounded_number,
// lay out the magnitude with format_fixed and add the sign themselves. VALUETOTEXT and ARRAYTOTEXT
// share value_text and one strictness option. VALUE and NUMBERVALUE pass text to number parsers,
// the latter after rewriting the caller's separators into plain form. Arguments are checked in
// turn and the first error is returned.
Value fail(CellError e) { return util::finish(e); }

// The separator a NUMBERVALUE argument names: its first character.
Result<char32_t, CellError> separator(Args args, std::size_t pos) {
  auto s = util::text(args, pos);
  if (!s) return Err{s.error()};
  if (s->empty()) return Err{CellError::Value};
  return utf8_decode(*s, 0).cp;
}

// A number already rounded, with the places it was rounded to; negative decimals mean rounding
// left of the decimal point.
struct Rounded {
  double value = 0;
  std::int64_t decimals = 0;
};

// The number and decimals of FIXED and DOLLAR, rounded half away from zero.
Result<Rounded, CellError> rounded_number(Args args) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  auto d = util::opt_num(args, 1, 2.0);
  if (!d) return Err{d.error()};
  const double places = std::trunc(*d);
  if (std::isnan(places) || places > 127) return Err{CellError::Value};
  // The lower bound, together with the check above, keeps the narrowing to 32 bits below within
  // range.
  const auto decimals = saturating_cast<std::int64_t>(std::fmax(places, -308.0));
  const double r = util::round_half_away(*x, static_cast<std::int32_t>(decimals));
  // Refuses a rounding that overflowed as well as magnitudes from 1e300 up.
  if (!std::isfinite(r) || std::fabs(r) >= 1e300) return Err{CellError::Num};
  return Rounded{r, decimals};
}

Result<bool, CellError> strict_format(Args args) {
  // Without a format argument the plain form is used.
  if (args.size() < 2) return false;
  auto f = option(args, 1);
  if (!f) return Err{f.error()};
  if (*f != 0 && *f != 1) return Err{CellError::Value};
  return *f == 1;
}

}  // namespace

std::string value_text(const Value& v, bool strict) {
  switch (v.kind()) {
    case Value::Kind::Number: return number_to_text(v.as_number());
    case Value::Kind::Text: {
      // Strictness changes text only: it is wrapped in quotes and inner quotes are doubled, so a"b
      // becomes "a""b".
      if (!strict) return v.as_text();
      std::string out = "\"";
      for (char c : v.as_text()) {
        if (c == '"') out += '"';
        out += c;
      }
      return out + "\"";
    }
    case Value::Kind::Error: return std::string(cell_error_text(v.as_error()));
    case Value::Kind::Bool: return v.as_bool() ? "TRUE" : "FALSE";
    case Value::Kind::Empty: return "";
    // An array is reduced to one value first, so arraytotext must walk the cells itself.
    case Value::Kind::Array: return value_text(v.scalar(), strict);
  }
  return "";
}

namespace {

// The fixed text of a magnitude from its 15 significant digits: the places past them are
// zeros, as the application writes them, never the binary expansion's noise.
std::string digits15(double magnitude) {
  if (magnitude == 0) return "0";
  char buf[64];
  // One digit before the point and 14 after make the 15. 1234.5 prints as 1.23450000000000e+03,
  // leaving the mantissa 12345 and exponent 3 once the point and trailing zeros are gone.
  std::snprintf(buf, sizeof buf, "%.14e", magnitude);
  std::string mantissa;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') mantissa += *p;
  const int exp = std::atoi(p + 1);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  const int point = exp + 1;  // digits before the decimal point
  // Three layouts follow. 0.00012 has point -3 and mantissa 12, so three zeros go in front; 1e20
  // has point 21 and mantissa 1, so 20 zeros follow; 1234.5 has point 4 and is split after four
  // digits.
  if (point <= 0) return "0." + std::string(static_cast<std::size_t>(-point), '0') + mantissa;
  if (static_cast<std::size_t>(point) >= mantissa.size())
    return mantissa + std::string(static_cast<std::size_t>(point) - mantissa.size(), '0');
  return mantissa.substr(0, static_cast<std::size_t>(point)) + "." + mantissa.substr(static_cast<std::size_t>(point));
}

}  // namespace

// Expects a magnitude without sign, because a minus would be counted as a digit when grouping.
// Negative decimals print no fraction.
std::string format_fixed(double magnitude, std::int64_t decimals, bool grouping) {
  const auto places = static_cast<std::size_t>(decimals > 0 ? decimals : 0);
  std::string digits = digits15(magnitude);
  std::string int_part = digits;
  std::string frac;
  if (auto dot = digits.find('.'); dot != std::string::npos) {
    int_part = digits.substr(0, dot);
    frac = digits.substr(dot + 1);
  }
  if (frac.size() > places) {
    // Not expected for a number already rounded to `places`; the exact digits settle it.
    digits = fixed_text(magnitude, static_cast<int>(places));
    auto dot = digits.find('.');
    int_part = digits.substr(0, dot);
    frac = dot == std::string::npos ? "" : digits.substr(dot + 1);
  }
  // frac must be no longer than places here, or the unsigned subtraction would wrap.
  frac.append(places - frac.size(), '0');
  std::string out;
  out.reserve(int_part.size() + int_part.size() / 3 + places + 1);
  for (std::size_t i = 0; i < int_part.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: 1234567 gets one before index 1
    // and one before index 4. The i > 0 test prevents a leading comma.
    if (grouping && i > 0 && (int_part.size() - i) % 3 == 0) out += ',';
    out += int_part[i];
  }
  if (places > 0) out += '.' + frac;
  return out;
}

Value value(Args args, Ctx&) {
  Value v = util::value_at(args, 0).scalar();
  switch (v.kind()) {
    case Value::Kind::Empty: return Value::number(0);
    case Value::Kind::Number: return util::finish(v);
    case Value::Kind::Error: return v;
    // TRUE and FALSE are refused here, not read as 1 and 0.
    case Value::Kind::Bool:
    case Value::Kind::Array: return fail(CellError::Value);
    case Value::Kind::Text: break;
  }
  auto n = formula_number_text(v.as_text());
  if (!n) return fail(CellError::Value);
  return util::finish(Value::number(*n));
}

Value numbervalue(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  char32_t decimal = '.';
  char32_t group = ',';
  if (args.size() >= 2) {
    auto d = separator(args, 1);
    if (!d) return fail(d.error());
    decimal = *d;
  }
  if (args.size() >= 3) {
    auto g = separator(args, 2);
    if (!g) return fail(g.error());
    group = *g;
  }
  // With one character in both roles the loop below could not tell them apart.
  if (decimal == group) return fail(CellError::Value);

  // White space is dropped everywhere, not just at the ends, so "3 000" reads as 3000 and blank
  // text as 0.
  Chars cs;
  for (char32_t c : CodePoints(*s))
    if (!is_white_space(c)) cs.push_back(c);
  if (cs.empty()) return Value::number(0);
  int percents = 0;
  // Only trailing percent signs are counted, and each divides by 100 at the end: "9%%" is 0.0009.
  while (!cs.empty() && cs.back() == '%') {
    cs.pop_back();
    ++percents;
  }
  std::string plain;
  bool seen_decimal = false;
  // Rewrites the text with '.' as decimal separator and no grouping: with ',' as decimal and '.'
  // as group, "1.234,5" becomes "1234.5".
  for (char32_t c : cs) {
    if (c == decimal) {
      if (seen_decimal) return fail(CellError::Value);
      seen_decimal = true;
      plain += '.';
    } else if (c == group) {
      // A group separator is accepted only in the whole part.
      if (seen_decimal) return fail(CellError::Value);
    } else {
      utf8_append(plain, c);
    }
  }
  auto n = parse_numeric(plain, DateSystem::D1900);
  if (!n) return fail(CellError::Value);
  double x = n->value;
  for (int i = 0; i < percents; ++i) x /= 100;
  return util::finish(Value::number(x));
}

Value fixed(Args args, Ctx&) {
  auto r = rounded_number(args);
  if (!r) return fail(r.error());
  auto no_commas = util::opt_bool(args, 2, false);
  if (!no_commas) return fail(no_commas.error());
  // The sign comes from the rounded value, so -0.001 at two places shows 0.00 without a minus.
  std::string out = r->value < 0 ? "-" : "";
  out += format_fixed(std::fabs(r->value), r->decimals, !*no_commas);
  return util::finish(check_len(std::move(out)));
}

Value dollar(Args args, Ctx&) {
  auto r = rounded_number(args);
  if (!r) return fail(r.error());
  std::string body = "$" + format_fixed(std::fabs(r->value), r->decimals, true);
  // Negative amounts go in parentheses instead of taking a minus: -1234.5 gives ($1,234.50).
  return util::finish(check_len(r->value < 0 ? "(" + body + ")" : body));
}

Value valuetotext(Args args, Ctx&) {
  auto strict = strict_format(args);
  if (!strict) return fail(strict.error());
  return util::finish(check_len(value_text(util::value_at(args, 0).scalar(), *strict)));
}

Value arraytotext(Args args, Ctx&) {
  auto strict = strict_format(args);
  if (!strict) return fail(strict.error());
  auto a = util::as_array(util::value_at(args, 0));
  std::string out = *strict ? "{" : "";
  for (std::size_t r = 0; r < a->rows(); ++r) {
    for (std::size_t c = 0; c < a->cols(); ++c) {
      // The strict form separates rows with ';' and columns with ',', as in {1,2;3,4}; the plain
      // form runs all cells together as 1, 2, 3, 4.
      if (r > 0 || c > 0) out += !*strict ? ", " : (c == 0 ? ";" : ",");
      out += value_text(a->at(r, c), *strict);
      // Stops a large range early instead of building the full text for check_len to judge.
      if (out.size() > max_join_bytes) return fail(CellError::Value);
    }
  }
  if (*strict) out += '}';
  return util::finish(check_len(std::move(out)));
}

}  // namespace quorvane::text
