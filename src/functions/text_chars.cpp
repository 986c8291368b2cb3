// LEN, LEFT, RIGHT, MID, REPLACE, REPT, case changes, TRIM, CLEAN, EXACT, T and the code
// conversions of the text family.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "core/num.h"
#include "core/text.h"
#include "functions/text_shared.h"

namespace quorvane::text {
namespace {

// Code page 1252 at 0x80..0x9F; 0 marks the five codes it leaves undefined.
constexpr std::array<char32_t, 32> cp1252_high = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

Value done(FnResult r) { return util::finish(std::move(r)); }
Value fail(CellError e) { return util::finish(e); }

// Appends the case mapping of c, which may be several characters, or c itself when map reports
// none. map must not write more than the three characters buf holds, the longest full case mapping
// in Unicode.
void append_mapped(std::string& out, char32_t c, int (*map)(char32_t, char32_t*)) {
  char32_t buf[3];
  const int n = map(c, buf);
  if (n <= 0) {
    utf8_append(out, c);
    return;
  }
  for (int i = 0; i < n; ++i) utf8_append(out, buf[i]);
}

bool proper_letter(char32_t c) {
  // Setting bit 0x20 folds ASCII capitals onto small letters, so one range covers both; '@' and
  // '[' land just outside it at 0x60 and 0x7B.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  // U+00AA is the first letter past ASCII, so lower characters skip the table lookup.
  return c >= 0xAA && is_alphabetic(c);
}

}  // namespace

Value len(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  return Value::number(static_cast<double>(utf8_length(*s)));
}

Value left(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  auto n = count_arg(args, 1, 1);
  if (!n) return fail(n.error());
  // Cutting decoded characters rather than bytes never splits a multi-byte one.
  Chars cs = chars(*s);
  // substr stops at the end by itself, so a count beyond the length returns the whole text.
  return done(check_len(utf8(std::u32string_view(cs).substr(0, *n))));
}

Value right(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  auto n = count_arg(args, 1, 1);
  if (!n) return fail(n.error());
  Chars cs = chars(*s);
  // Without the limit the unsigned subtraction below would wrap: 5 characters of "abc" must keep 3
  // and start at 0.
  const std::size_t keep = std::min(*n, cs.size());
  return done(check_len(utf8(std::u32string_view(cs).substr(cs.size() - keep))));
}

Value mid(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  auto start = start_arg(args, 1);
  if (!start) return fail(start.error());
  auto n = count_arg(args, 2, 0);
  if (!n) return fail(n.error());
  Chars cs = chars(*s);
  // Positions count from 1, offsets from 0.
  const std::size_t skip = *start - 1;
  // A start past the end is an empty result, not an error; substr would throw for an offset beyond
  // the size.
  if (skip >= cs.size()) return Value::text("");
  return done(check_len(utf8(std::u32string_view(cs).substr(skip, *n))));
}

Value replace(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  auto start = start_arg(args, 1);
  if (!start) return fail(start.error());
  auto n = count_arg(args, 2, 0);
  if (!n) return fail(n.error());
  auto with = util::text(args, 3);
  if (!with) return fail(with.error());
  Chars cs = chars(*s);
  // A start past the end is pulled back to it, so the new text is appended. For "abcdef", start 3,
  // count 2 and "X", prefix is 2 and removed_end 4, giving "abXef".
  const std::size_t prefix = std::min(*start - 1, cs.size());
  // The count is limited to what remains before it is added, so a huge one cannot overflow the
  // sum.
  const std::size_t removed_end = prefix + std::min(*n, cs.size() - prefix);
  std::u32string_view v(cs);
  std::string out = utf8(v.substr(0, prefix));
  out += *with;
  out += utf8(v.substr(removed_end));
  return done(check_len(std::move(out)));
}

Value rept(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  auto times = util::num(args, 1);
  if (!times) return fail(times.error());
  // Tested before truncation, so -0.5 is refused rather than read as 0.
  if (std::isnan(*times) || *times < 0) return fail(CellError::Value);
  // Empty text has length 0 and would pass the limit below with any count, leaving a loop of up to
  // that many empty appends.
  if (s->empty()) return Value::text("");
  const double count = std::trunc(*times);
  const double n_chars = static_cast<double>(utf8_length(*s));
  // Decided before building, so a huge count costs nothing.
  if (n_chars * count > static_cast<double>(max_chars)) return fail(CellError::Value);
  // The limit above bounds k, since the text has at least one character, and with it the
  // reservation and the loop.
  const auto k = saturating_cast<std::size_t>(count);
  std::string out;
  out.reserve(s->size() * k);
  for (std::size_t i = 0; i < k; ++i) out += *s;
  return done(check_len(std::move(out)));
}

Value lower(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  // The whole-text mapping knows when a capital sigma ends a word.
  return done(check_len(icu_lower(*s).value_or(to_lower_full(*s))));
}

Value upper(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  // A full mapping can lengthen the text, so the length is checked on the result.
  return done(check_len(to_upper_full(*s)));
}

Value proper(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  std::string out;
  out.reserve(s->size());
  // Any character that is not a letter, digits and apostrophes included, starts a new word: "it's
  // 2nd" becomes "It'S 2Nd".
  bool after_letter = false;
  for (char32_t c : CodePoints(*s)) {
    if (proper_letter(c)) {
      append_mapped(out, c, after_letter ? lower_full : upper_full);
      after_letter = true;
    } else {
      utf8_append(out, c);
      after_letter = false;
    }
  }
  return done(check_len(std::move(out)));
}

Value trim(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  std::string out;
  out.reserve(s->size());
  std::size_t i = 0;
  while (i < s->size()) {
    // Only the plain space is trimmed; tabs and no-break spaces stay. Working on bytes is enough
    // because 0x20 never occurs inside a multi-byte UTF-8 character.
    if ((*s)[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t j = s->find(' ', i);
    if (j == std::string::npos) j = s->size();
    // The space goes before every word but the first, so runs shrink to one and none trails: "  a
    // b " becomes "a b".
    if (!out.empty()) out += ' ';
    out.append(*s, i, j - i);
    i = j;
  }
  return Value::text(std::move(out));
}

// Drops the control characters below 0x20 and keeps 0x7F and above. The bytes are compared as
// unsigned because a plain char may be negative from 0x80 on, which would drop every non-ASCII
// character.
Value clean(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  std::string out;
  out.reserve(s->size());
  // Bytes below 0x20 are always whole characters in UTF-8.
  for (char c : *s)
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  return Value::text(std::move(out));
}

Value exact(Args args, Ctx&) {
  auto a = util::text(args, 0);
  if (!a) return fail(a.error());
  auto b = util::text(args, 1);
  if (!b) return fail(b.error());
  // Compares the stored bytes, so case counts, and so does an accent written as a separate
  // combining character.
  return Value::boolean(*a == *b);
}

// Text and errors pass through; numbers, booleans and empty cells become the empty text.
Value t_one(const Value& v) { return v.is_text() || v.is_error() ? v : Value::text(""); }

// A reference reads its first cell, as the desktop application does (=T(A1:C1) with A1 empty is
// ""); an array written in the formula or computed runs element by element.
Value t(Args args, Ctx&) {
  const Value& v = util::value_at(args, 0);
  const bool by_ref = !args.empty() && args[0].by_ref;
  if (!v.is_array() || by_ref) return t_one(v.scalar());
  const Array& a = v.as_array();
  std::vector<Value> out;
  out.reserve(a.data().size());
  for (const Value& e : a.data()) out.push_back(t_one(e.scalar()));
  return util::finish(util::array_val(a.rows(), a.cols(), std::move(out)));
}

Value char_fn(Args args, Ctx&) {
  auto x = util::num(args, 0);
  if (!x) return fail(x.error());
  const double code = std::trunc(*x);
  // NaN needs its own test because both comparisons are false for it.
  if (std::isnan(code) || code < 1 || code > 255) return fail(CellError::Value);
  auto c = saturating_cast<char32_t>(code);
  // Code 128 becomes U+20AC, while 129, undefined in the table, stays U+0081.
  if (c >= 0x80 && c <= 0x9F && cp1252_high[c - 0x80] != 0) c = cp1252_high[c - 0x80];
  return Value::text(utf8_encode(c));
}

Value code(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  if (s->empty()) return fail(CellError::Value);
  const char32_t c = utf8_decode(*s, 0).cp;
  // In these ranges code page 1252 and Unicode share their numbers, so no lookup is needed.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return Value::number(c);
  // Searches the table backwards from character to code: U+20AC sits at index 0 and gives 128.
  for (std::size_t i = 0; i < cp1252_high.size(); ++i) {
    const char32_t mapped = cp1252_high[i];
    // The undefined codes stand for the C1 control of the same number.
    if (mapped == c || (mapped == 0 && c == 0x80 + i)) return Value::number(static_cast<double>(0x80 + i));
  }
  // A character outside the code page answers with the code of a question mark, 63.
  return Value::number('?');
}

Value unichar(Args args, Ctx&) {
  auto x = util::num(args, 0);
  if (!x) return fail(x.error());
  const double cp = std::trunc(*x);
  if (std::isnan(cp) || cp < 1 || cp > 0x10FFFF) return fail(CellError::Value);
  // Surrogates are no characters of their own and have no valid UTF-8 form; they get #N/A, unlike
  // numbers out of range.
  if (cp >= 0xD800 && cp <= 0xDFFF) return fail(CellError::NA);
  return Value::text(utf8_encode(saturating_cast<char32_t>(cp)));
}

Value unicode(Args args, Ctx&) {
  auto s = util::text(args, 0);
  if (!s) return fail(s.error());
  if (s->empty()) return fail(CellError::Value);
  // Gives the code point itself, so the euro sign is 8364 here but 128 in code().
  return Value::number(static_cast<double>(utf8_decode(*s, 0).cp));
}

}  // namespace quorvane::text
