// The pull reader's lexical layer: white space, literals, strings with their escapes, and numbers.
#include "json/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "json/json_reader_internal.h"

namespace quorvane {

using detail::is_digit;

namespace {

// Only these four bytes count; std::isspace would also let through vertical tab and form feed,
// which JSON does not allow.
bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Returns -1 for a byte that is no hex digit, which callers must test before they use the value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The ranges pick the shortest form of one to four bytes. For U+00E9, `0xC0 | 3` and `0x80 | 0x29`
// give C3 A9. Surrogates are not checked here; parse_escape joins or refuses them beforehand.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of the valid UTF-8 sequence at p (leading byte >= 0x80), or 0 when it is invalid.
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = p[0];
  // The bound is tested before the byte is read. Callers ask for the bytes in order, so a sequence
  // cut off by the end of the text counts as invalid.
  auto cont = [&](std::size_t k) { return p + k < end && (p[k] & 0xC0) == 0x80; };
  // C0 and C1 could only begin overlong forms of ASCII, so two-byte sequences start at C2.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (c == 0xF4 && p[1] >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

// Eight bytes at a time: does the word hold a byte that ends the plain run of a string
// (quote, backslash, control character or any byte >= 0x80)?
bool has_special(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  // The xor turns each byte equal to the quote into zero; the next line does the same for the
  // backslash, so both become a search for a zero byte.
  const std::uint64_t q = w ^ (ones * '"');
  const std::uint64_t b = w ^ (ones * '\\');
  // Subtracting 1 from a zero byte sets its high bit, and `& ~q` drops bytes whose high bit was
  // set before. A borrow can mark a higher byte wrongly, but only above a real hit, so the yes or
  // no for the whole word stays right.
  const std::uint64_t has_q = (q - ones) & ~q;
  const std::uint64_t has_b = (b - ones) & ~b;
  // The same trick with 0x20 finds bytes below a space: 0x1F - 0x20 wraps to 0xFF, while 0x20 -
  // 0x20 leaves 0.
  const std::uint64_t has_ctl = (w - ones * 0x20) & ~w;
  return ((has_q | has_b | has_ctl) & highs) != 0 || (w & highs) != 0;
}

}  // namespace

void JsonReader::skip_ws() {
  while (p_ < end_ && is_ws(*p_)) ++p_;
}

// Consumes the colon owed after a key, then whitespace; p_ is then at the value (or the end).
bool JsonReader::start_value() {
  // The flag is cleared only once the colon is consumed, so peek() followed by a read takes one
  // colon, not two.
  if (pending_colon_) {
    skip_ws();
    if (p_ == end_) return fail_peek("EOF while parsing an object");
    if (*p_ != ':') return fail_peek("expected `:`");
    ++p_;
    pending_colon_ = false;
  }
  skip_ws();
  return true;
}

// The caller has consumed the first letter. A wrong byte is consumed before the fault is raised,
// so the position names that byte. What follows the literal is not looked at: in `[nullx]` the x
// is refused by next_element.
bool JsonReader::parse_ident(const char* rest) {
  for (; *rest; ++rest) {
    if (p_ == end_) return fail_here("EOF while parsing a value");
    if (*p_++ != *rest) return fail_here("expected ident");
  }
  return true;
}

// At the byte after a backslash; appends the unescaped character to scratch_.
bool JsonReader::parse_escape() {
  if (p_ == end_) return fail_here("EOF while parsing a string");
  const char c = *p_++;
  switch (c) {
    case '"': scratch_.push_back('"'); return true;
    case '\\': scratch_.push_back('\\'); return true;
    case '/': scratch_.push_back('/'); return true;
    case 'b': scratch_.push_back('\b'); return true;
    case 'f': scratch_.push_back('\f'); return true;
    case 'n': scratch_.push_back('\n'); return true;
    case 'r': scratch_.push_back('\r'); return true;
    case 't': scratch_.push_back('\t'); return true;
    case 'u': break;
    default: return fail_here("invalid escape");
  }
  auto hex4 = [&](std::uint32_t& v) {
    // With fewer than four bytes left the rest is consumed, so the fault is placed at the end of
    // the text.
    if (end_ - p_ < 4) {
      p_ = end_;
      return fail_here("EOF while parsing a string");
    }
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hex_value(*p_++);
      if (h < 0) return fail_here("invalid escape");
      v = v * 16 + static_cast<std::uint32_t>(h);
    }
    return true;
  };
  std::uint32_t cp = 0;
  if (!hex4(cp)) return false;
  // A trailing surrogate with no leading one before it is named as what it is.
  if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_here("lone trailing surrogate in hex escape");
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    if (p_ == end_) return fail_here("EOF while parsing a string");
    if (*p_ != '\\') {
      ++p_;
      return fail_here("unexpected end of hex escape");
    }
    ++p_;
    if (p_ == end_) return fail_here("EOF while parsing a string");
    if (*p_ != 'u') {
      ++p_;
      return fail_here("unexpected end of hex escape");
    }
    ++p_;
    std::uint32_t low = 0;
    if (!hex4(low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(scratch_, cp);
  return true;
}

// At the opening quote. The result points into the input when the text has no escape, else
// into scratch_. Bad UTF-8 is reported at the closing quote, once the text is known to end.
bool JsonReader::parse_string(std::string_view& out) {
  ++p_;
  // Start of the stretch not yet copied to scratch_. Without an escape it remains the start of the
  // whole text, and nothing is copied.
  const char* run = p_;
  bool escaped = false;
  bool bad_utf8 = false;
  for (;;) {
    // Skips plain ASCII eight bytes at a time. memcpy is used because p_ need not be aligned, and
    // the bound keeps the load within the text.
    while (end_ - p_ >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p_, 8);
      if (has_special(w)) break;
      p_ += 8;
    }
    while (p_ < end_) {
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"' || c == '\\' || c < 0x20) break;
      if (c < 0x80) {
        ++p_;
        continue;
      }
      const std::size_t n =
          utf8_sequence(reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(end_));
      if (n == 0) {
        bad_utf8 = true;
        // Steps one byte past the bad one and keeps scanning, so an unterminated string is
        // reported as such even if it also holds bad UTF-8.
        ++p_;
      } else {
        p_ += n;
      }
      // Leaving here does not mean a special byte was found. If the next byte is plain, none of
      // the tests below match and the outer loop starts the fast scan again.
      if (end_ - p_ >= 8) break;  // back to the fast scan
    }
    if (p_ == end_) return fail_here("EOF while parsing a string");
    const unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      const char* text_end = p_;
      ++p_;
      if (bad_utf8) return fail_here("invalid unicode code point");
      if (escaped) {
        scratch_.append(run, static_cast<std::size_t>(text_end - run));
        out = scratch_;
      } else {
        out = std::string_view(run, static_cast<std::size_t>(text_end - run));
      }
      return true;
    }
    if (c == '\\') {
      if (!escaped) {
        // Cleared at the first escape only, since later escapes append to the same text. For
        // `a\nb`, the run `a`, the newline and finally the run `b` are joined.
        scratch_.clear();
        escaped = true;
      }
      scratch_.append(run, static_cast<std::size_t>(p_ - run));
      ++p_;
      if (!parse_escape()) return false;
      // The next run starts after the whole escape, so its raw bytes are never copied.
      run = p_;
      continue;
    }
    if (c < 0x20) {
      ++p_;
      return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
  }
}

// At '-' or a digit.
bool JsonReader::parse_number(JsonNumber& out) {
  // The grammar is checked by hand while the integer is gathered; from_chars sees only text that
  // has passed, as it would also accept forms such as `inf`.
  const char* start = p_;
  const bool negative = *p_ == '-';
  if (negative) ++p_;
  if (p_ == end_) return fail_here("EOF while parsing a value");
  std::uint64_t mant = 0;
  bool overflow = false;
  const char first = *p_++;
  if (first == '0') {
    // A leading zero must stand alone: `01` fails at the 1, while `0`, `0.5` and `0e1` go on.
    if (p_ < end_ && is_digit(*p_)) return fail_peek("invalid number");
  } else if (first >= '1' && first <= '9') {
    mant = static_cast<std::uint64_t>(first - '0');
    while (p_ < end_ && is_digit(*p_)) {
      const auto d = static_cast<std::uint64_t>(*p_ - '0');
      // Tests before multiplying whether mant * 10 + d still fits. For 18446744073709551616 the
      // last digit 6 gives the limit 1844674407370955160, one below mant, so overflow is set; a
      // last digit 5 still fits. After an overflow mant is meaningless and is not used.
      if (mant > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
      mant = mant * 10 + d;
      ++p_;
    }
  } else {
    return fail_here("invalid number");
  }
  bool is_float = false;
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    if (p_ == end_) return fail_here("EOF while parsing a value");
    if (!is_digit(*p_)) return fail_peek("invalid number");
    while (p_ < end_ && is_digit(*p_)) ++p_;
    is_float = true;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_) return fail_here("EOF while parsing a value");
    if (!is_digit(*p_++)) return fail_here("invalid number");
    while (p_ < end_ && is_digit(*p_)) ++p_;
    is_float = true;
  }
  if (!is_float && !overflow) {
    if (!negative) {
      out.kind = JsonNumber::Kind::UInt;
      out.u = mant;
      return true;
    }
    // `-0` becomes UInt 0, which keeps Kind::Int strictly negative. `-0.0` is a Float and keeps
    // its sign.
    if (mant == 0) {
      out.kind = JsonNumber::Kind::UInt;
      out.u = 0;
      return true;
    }
    // The negative range reaches one further than the positive. For -9223372036854775808, mant is
    // 2^63 and the unsigned subtraction yields the bits of the smallest int64; one more and the
    // number becomes a Float.
    if (mant <= (std::uint64_t{1} << 63)) {
      out.kind = JsonNumber::Kind::Int;
      out.i = static_cast<std::int64_t>(0 - mant);
      return true;
    }
  }
  out.kind = JsonNumber::Kind::Float;
  double value = 0;
  // Reads the number again from its sign, so integers beyond 64 bits get a correctly rounded
  // double instead of one made from mant.
  const auto r = std::from_chars(start, p_, value);
  // from_chars gives this same code for too large and too small and leaves value unchanged, so the
  // two must be told apart from the text.
  if (r.ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the decimal exponent of the first significant digit.
    const char* e = std::find_if(start, p_, [](char c) { return c == 'e' || c == 'E'; });
    const char* dot = std::find(start, e, '.');
    const char* q = negative ? start + 1 : start;
    while (q < e && (*q == '0' || *q == '.')) ++q;
    // Without a dot, `dot` equals e. For `1e400` this gives 0, and the exponent makes it 400: out
    // of range. For `0.001e-400` it gives -3, then -403: a zero.
    long long exp10 = q < dot ? static_cast<long long>(dot - q) - 1 : -static_cast<long long>(q - dot);
    if (e < p_) {
      const char* x = e + 1;
      const bool eneg = *x == '-';
      if (*x == '+' || *x == '-') ++x;
      long long exp_part = 0;
      // The cap at 2^40 keeps a very long exponent from overflowing the sum while leaving its sign
      // and rough size intact.
      for (; x < p_; ++x) exp_part = std::min<long long>(exp_part * 10 + (*x - '0'), 1LL << 40);
      exp10 += eneg ? -exp_part : exp_part;
    }
    if (exp10 >= 0) return fail_here("number out of range");
    value = negative ? -0.0 : 0.0;
  }
  out.f = value;
  return true;
}

}  // namespace quorvane
