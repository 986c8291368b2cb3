// UTF-8 handling, character classes and case mapping (the Unicode data comes from ICU).
#include "core/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace quorvane {
namespace {

// Decodes, encodes and measures UTF-8, classifies code points and maps case, with ICU supplying
// the data beyond ASCII. The loops over text advance by the length utf8_decode returns, which is
// at least 1 even for malformed bytes, so they always end; several handle bytes below 0x80
// themselves and skip the call. Case mapping runs one character at a time through map_text, and
// lower_text turns to ICU's whole-string mapping only where neighbouring letters can matter. The
// functions share no state and need no order of calls.
bool is_cont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Maps one code point with an ICU whole-string case function; a one-code-point string
// leaves no room for context rules, which is exactly the per-character mapping we want.
template <class Fn>
int map_one(char32_t cp, char32_t out[3], Fn fn) {
  // Two units hold any code point: one above U+FFFF becomes a surrogate pair, as U+1F600 becomes
  // D83D DE00.
  UChar src[2];
  int32_t src_len = 0;
  U16_APPEND_UNSAFE(src, src_len, static_cast<UChar32>(cp));
  UChar dst[8];
  UErrorCode status = U_ZERO_ERROR;
  // The empty locale is ICU's root locale, so the result does not change with the machine's
  // language (a Turkish system still maps i to I).
  int32_t n = fn(dst, 8, src, src_len, "", &status);
  // When ICU fails or gives nothing, the character stands for itself, so callers always get at
  // least one code point.
  if (U_FAILURE(status) || n <= 0 || n > 8) {
    out[0] = cp;
    return 1;
  }
  int count = 0;
  int32_t i = 0;
  // The bound of 3 is the size of `out`. Upper-casing U+00DF gives "SS", so two code points are
  // written and 2 is returned.
  while (i < n && count < 3) {
    UChar32 c;
    U16_NEXT(dst, i, n, c);
    out[count++] = static_cast<char32_t>(c);
  }
  return count;
}

// `map` writes up to three code points and returns how many, so the result may be longer than the
// text. A malformed sequence reaches `map` as replacement_char and is written out as that
// character.
template <class Map>
std::string map_text(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      char32_t one[3];
      map(c, one);  // ASCII maps to one ASCII character
      out.push_back(static_cast<char>(one[0]));
      ++i;
      continue;
    }
    Utf8Char u = utf8_decode(s, i);
    char32_t buf[3];
    int n = map(u.cp, buf);
    for (int k = 0; k < n; ++k) utf8_append(out, buf[k]);
    i += u.len;
  }
  return out;
}

}  // namespace

// `pos` must be below s.size(), because the first byte is read unchecked. For malformed input the
// length covers only the bytes that fitted before the fault: E2 82 41 gives an invalid result of
// length 2, and the next call reads 41 as "A".
Utf8Char utf8_decode(std::string_view s, std::size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
  std::size_t avail = s.size() - pos;
  unsigned char b0 = p[0];
  if (b0 < 0x80) return {b0, 1, true};
  Utf8Char bad{replacement_char, 1, false};
  int need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    // A smaller second byte would spell a value below 0x800, which has a shorter form; the 0x90
    // bound after F0 does the same for values below 0x10000.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return bad;
  }
  for (int k = 1; k <= need; ++k) {
    // The text ends inside the sequence; k equals the bytes left here, so the length reaches
    // exactly the end and never past it.
    if (static_cast<std::size_t>(k) >= avail) {
      bad.len = static_cast<std::uint8_t>(k);
      return bad;
    }
    unsigned char b = p[k];
    bool ok = k == 1 ? (b >= lo && b <= hi) : is_cont(b);
    if (!ok) {
      bad.len = static_cast<std::uint8_t>(k);
      return bad;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, static_cast<std::uint8_t>(need + 1), true};
}

bool utf8_valid(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    Utf8Char u = utf8_decode(s, i);
    if (!u.valid) return false;
    i += u.len;
  }
  return true;
}

// Each malformed sequence, not each bad byte, becomes one replacement character. That takes three
// bytes, so the result can outgrow the reserved size.
std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    Utf8Char u = utf8_decode(bytes, i);
    if (u.valid)
      out.append(bytes.substr(i, u.len));
    else
      utf8_append(out, replacement_char);
    i += u.len;
  }
  return out;
}

void utf8_append(std::string& out, char32_t cp) {
  // Surrogates and values above U+10FFFF have no UTF-8 form; replacing them keeps the output
  // valid.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = replacement_char;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // U+00E9 gives C3 (C0 | 3) and then A9 (80 | 29).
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

std::string utf8_encode(char32_t cp) {
  std::string out;
  utf8_append(out, cp);
  return out;
}

// The result is a view into `s`, cut only between characters; a malformed sequence counts as one.
std::string_view first_chars(std::string_view s, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < s.size(); ++n)
    pos += static_cast<unsigned char>(s[pos]) < 0x80 ? 1 : utf8_decode(s, pos).len;
  return s.substr(0, pos);
}

std::size_t utf8_length(std::string_view s) {
  std::size_t n = 0, i = 0;
  while (i < s.size()) {
    i += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : utf8_decode(s, i).len;
    ++n;
  }
  return n;
}

std::size_t utf16_length(std::string_view s) {
  std::size_t n = 0, i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      ++n;
      continue;
    }
    const Utf8Char c = utf8_decode(s, i);
    i += c.len;
    // A malformed sequence counts as one unit, the width of the U+FFFD that would replace it.
    n += c.valid && c.cp > 0xFFFF ? 2 : 1;
  }
  return n;
}

std::string_view first_utf16_units(std::string_view s, std::size_t units) {
  std::size_t pos = 0, n = 0;
  while (pos < s.size()) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      if (n + 1 > units) break;
      ++pos;
      ++n;
      continue;
    }
    const Utf8Char c = utf8_decode(s, pos);
    const std::size_t w = c.valid && c.cp > 0xFFFF ? 2 : 1;
    // A surrogate pair is never split: with one unit left, a character above U+FFFF is dropped
    // whole.
    if (n + w > units) break;
    pos += c.len;
    n += w;
  }
  return s.substr(0, pos);
}

bool is_white_space(char32_t cp) {
  // The White_Space list is small and has been stable for many Unicode versions.
  if (cp <= 0x20) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
  if (cp < 0x85) return false;
  switch (cp) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

bool is_alphabetic(char32_t cp) {
  // Setting bit 0x20 folds capitals onto small letters; "@" becomes 0x60 and "[" becomes 0x7B,
  // both just outside the range.
  if (cp < 0x80) return (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t cp) {
  if (cp < 0x80) return cp >= '0' && cp <= '9';
  int8_t t = u_charType(static_cast<UChar32>(cp));
  // Letter numbers and other numbers count too, so a Roman numeral sign or a fraction such as
  // U+00BD is numeric.
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

std::string_view trim_start(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    Utf8Char u = utf8_decode(s, i);
    if (!u.valid || !is_white_space(u.cp)) break;
    i += u.len;
  }
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    // Step back to the lead byte of the last code point (at most 3 continuation bytes).
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && is_cont(static_cast<unsigned char>(s[start]))) --start;
    Utf8Char u = utf8_decode(s, start);
    // The decoded character must end exactly at `end`. For a space followed by a stray 0x80, the
    // step back lands on the space, whose length 1 falls short of 2, so nothing is trimmed.
    if (!u.valid || start + u.len != end || !is_white_space(u.cp)) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

int lower_full(char32_t cp, char32_t out[3]) {
  if (cp < 0x80) {
    out[0] = cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    return 1;
  }
  // Among unconditional full lower-case mappings only U+0130 differs from the simple one;
  // a test checks this against the full mapping for every code point.
  if (cp == 0x130) {
    out[0] = U'i';
    out[1] = 0x307;
    return 2;
  }
  out[0] = static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp)));
  return 1;
}

int lower_full_slow(char32_t cp, char32_t out[3]) { return map_one(cp, out, u_strToLower); }

int upper_full(char32_t cp, char32_t out[3]) {
  if (cp < 0x80) {
    out[0] = cp >= 'a' && cp <= 'z' ? cp - 32 : cp;
    return 1;
  }
  return map_one(cp, out, u_strToUpper);
}

std::string to_lower_full(std::string_view s) { return map_text(s, lower_full); }

std::string to_lower_full(std::string&& s) {
  for (char& c : s) {
    // Starting again from the front is harmless: the letters already lowered map to themselves.
    if (static_cast<unsigned char>(c) >= 0x80) return map_text(s, lower_full);
    c = ascii_lower(c);
  }
  return std::move(s);
}
std::string to_upper_full(std::string_view s) { return map_text(s, upper_full); }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

bool starts_with_ascii_ci(std::string_view s, std::string_view prefix) {
  // The size test comes first so that the comparison gets a prefix of full length; in the suffix
  // version it also keeps the subtraction from wrapping.
  return s.size() >= prefix.size() && iequals_ascii(s.substr(0, prefix.size()), prefix);
}

bool ends_with_ascii_ci(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && iequals_ascii(s.substr(s.size() - suffix.size()), suffix);
}

std::optional<std::string> icu_lower(std::string_view s) {
  UErrorCode err = U_ZERO_ERROR;
  std::int32_t n16 = 0;
  const auto n8 = static_cast<std::int32_t>(s.size());
  // A first call without a buffer only measures, so the overflow error is the expected answer and
  // not a failure. The conversion back to UTF-8 below works the same way.
  u_strFromUTF8WithSub(nullptr, 0, &n16, s.data(), n8, 0xFFFD, nullptr, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::nullopt;
  std::u16string src(static_cast<std::size_t>(n16), u'\0');
  err = U_ZERO_ERROR;
  // The buffer has no room for a terminator, which ICU reports as a warning that U_FAILURE does
  // not count.
  u_strFromUTF8WithSub(src.data(), n16, nullptr, s.data(), n8, 0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) return std::nullopt;
  // Full lower-casing never more than triples a UTF-16 length.
  std::u16string dst(src.size() * 3 + 1, u'\0');
  err = U_ZERO_ERROR;
  const std::int32_t n = u_strToLower(dst.data(), static_cast<std::int32_t>(dst.size()), src.data(), n16, "", &err);
  if (U_FAILURE(err)) return std::nullopt;
  std::int32_t out8 = 0;
  err = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &out8, dst.data(), n, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::nullopt;
  std::string out(static_cast<std::size_t>(out8), '\0');
  err = U_ZERO_ERROR;
  u_strToUTF8(out.data(), out8, nullptr, dst.data(), n, &err);
  if (U_FAILURE(err)) return std::nullopt;
  return out;
}

std::string lower_text(std::string_view s) {
  bool ascii = true;
  for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return ascii_lower(s);
  // Only a capital sigma (U+03A3) depends on its neighbours; without one the mapping of each
  // character alone is the whole-text mapping.
  if (s.find("\xCE\xA3") != std::string_view::npos) {
    // A sigma that ends a word becomes U+03C2 here, where the mapping by character gives U+03C3.
    // If ICU fails, the text still gets the mapping by character.
    if (auto whole = icu_lower(s)) return std::move(*whole);
  }
  return to_lower_full(s);
}

}  // namespace quorvane
