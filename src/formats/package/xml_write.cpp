// Escaping for XML writers: element text, attribute values, the _xHHHH_ string escape, numbers.
#include "formats/package/xml.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/work_budget.h"

#include "formats/package/utf8.h"
#include "formats/package/write_budget.h"

namespace quorvane::xml {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hex_val(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// U+FFFE and U+FFFF are not XML characters (EF BF BE / EF BF BF).
bool is_nonchar_at(std::string_view s, std::size_t i) {
  return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xEF &&
         static_cast<unsigned char>(s[i + 1]) == 0xBF &&
         (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF);
}

// The bytes that may need more than copying: markup characters, control characters and the lead
// byte of U+FFFE/U+FFFF. Quotes, tabs and line feeds need it only in attribute values.
struct EscapeTable {
  bool text[256] = {};
  bool attr[256] = {};
  constexpr EscapeTable() {
    for (unsigned u = 0; u < 0x20; ++u) text[u] = attr[u] = true;
    text['\t'] = text['\n'] = false;
    for (const unsigned c : {unsigned{'&'}, unsigned{'<'}, unsigned{'>'}, 0xEFu}) text[c] = attr[c] = true;
    attr['"'] = true;
  }
};
constexpr EscapeTable escape_table;

// Shared by esc and esc_attr: `attr` also escapes quotes, tabs and line feeds. Runs of bytes that
// need nothing are found by table and copied whole.
// Whether eight bytes may hold one that needs more than copying: one below 0x20 or from 0x80 up,
// "&", "<", ">", and with `attr` a quote. Exact for the word as a whole (the borrows that make
// the tests inexact reach only bytes above a byte that passes), so a word that passes is copied.
bool maybe_special(std::uint64_t w, bool attr) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  const auto zero_in = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
  std::uint64_t hit = ((w - 0x20 * ones) & ~w) | w;  // below 0x20, or the top bit set
  hit |= zero_in(w ^ ('&' * ones)) | zero_in(w ^ ('<' * ones)) | zero_in(w ^ ('>' * ones));
  if (attr) hit |= zero_in(w ^ ('"' * ones));
  return (hit & highs) != 0;
}

void escape_bytes(std::string& out, std::string_view text, bool attr) {
  const bool* special = attr ? escape_table.attr : escape_table.text;
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t run = 0;
  // Eight bytes at a time while none may need anything; a word that may is read a byte at a time.
  std::size_t stop = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= stop) {
      while (std::endian::native == std::endian::little && i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (maybe_special(w, attr)) break;
        i += 8;
      }
      if (i >= n) break;
      stop = i + 8;
    }
    const auto u = static_cast<unsigned char>(p[i]);
    if (!special[u]) continue;
    std::string_view rep;
    std::size_t skip = 1;
    if (u == '&') {
      rep = "&amp;";
    } else if (u == '<') {
      rep = "&lt;";
    } else if (u == '>') {
      rep = "&gt;";
    } else if (u == '"') {
      rep = "&quot;";
    } else if (u == '\r') {
      // Written raw, a carriage return would be read back as a line feed.
      rep = "&#13;";
    } else if (u == '\t') {
      rep = "&#9;";
    } else if (u == '\n') {
      rep = "&#10;";
    } else if (u < 0x20) {
      rep = {};
    } else if (is_nonchar_at(text, i)) {
      rep = {};
      skip = 3;
    } else {
      continue;  // a lead byte of some other character
    }
    out.append(p + run, i - run);
    out += rep;
    i += skip - 1;
    run = i + 1;
  }
  out.append(p + run, n - run);
}

// A text of a megabyte or more grows the part by as much: the room it takes is asked of the memory
// budget first, and a stopped save makes nothing of it.
void escape_into(std::string& out, std::string_view text, bool attr) {
  if (text.size() < work::large_piece || room_to_append(out, text.size())) escape_bytes(out, text, attr);
}

std::string escape(std::string_view text, bool attr) {
  std::string out;
  if (!room_to_write(text.size())) return out;
  out.reserve(text.size());
  escape_bytes(out, text, attr);
  return out;
}

void append_hex4(std::string& out, unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "_x%04X_", v & 0xFFFF);
  out += buf;
}

bool lookalike_at(std::string_view s, std::size_t i) {
  return i + 6 < s.size() && s[i] == '_' && s[i + 1] == 'x' && is_hex(s[i + 2]) && is_hex(s[i + 3]) &&
         is_hex(s[i + 4]) && is_hex(s[i + 5]) && s[i + 6] == '_';
}

}  // namespace

std::string esc(std::string_view text) { return escape(text, false); }
void append_esc(std::string& out, std::string_view text) { escape_into(out, text, false); }
std::string esc_attr(std::string_view text) { return escape(text, true); }

bool is_plain_text(std::string_view text) {
  if (text.size() >= work::large_piece) return false;
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  // Exact for a word as a whole, as maybe_special's tests are.
  const auto plain = [](std::uint64_t w) {
    const auto zero_in = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    std::uint64_t hit = ((w - 0x20 * ones) & ~w) | w;  // below 0x20, or the top bit set
    hit |= zero_in(w ^ (0x7F * ones)) | zero_in(w ^ ('_' * ones)) | zero_in(w ^ ('&' * ones)) |
           zero_in(w ^ ('<' * ones)) | zero_in(w ^ ('>' * ones));
    return (hit & highs) == 0;
  };
  const char* p = text.data();
  std::size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if (!plain(w)) return false;
  }
  std::uint64_t w = 'a' * ones;  // the rest, padded with a letter
  std::memcpy(&w, p, n);
  return plain(w);
}

void append_esc_xstring(std::string& out, std::string_view text) {
  if (is_plain_text(text)) {
    out.append(text);
    return;
  }
  if (text.size() >= work::large_piece && !room_to_append(out, text.size())) return;
  // The bytes at which encode_xstring may change anything: control characters but tab, line
  // feed and carriage return, DEL, "_", and the lead bytes of U+0080-U+009F and U+FFFE/U+FFFF.
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0x7F || u == '_' || u == 0xC2 || u == 0xEF) {
      escape_bytes(out, encode_xstring(text), false);
      return;
    }
  }
  escape_bytes(out, text, false);
}

std::string encode_xstring(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u == '\t' || u == '\n' || u == '\r') {
      out += text[i];
    } else if (u == '_' && lookalike_at(text, i)) {
      out += "_x005F_";
    } else if (u < 0x20 || u == 0x7F) {
      append_hex4(out, u);
    } else if (u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      append_hex4(out, static_cast<unsigned char>(text[i + 1]));  // U+0080 to U+009F
      ++i;
    } else if (u == 0xEF && is_nonchar_at(text, i)) {
      append_hex4(out, static_cast<unsigned char>(text[i + 2]) == 0xBE ? 0xFFFE : 0xFFFF);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string decode_xstring(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lookalike_at(text, i)) {
      const unsigned v = static_cast<unsigned>(hex_val(text[i + 2]) << 12 | hex_val(text[i + 3]) << 8 |
                                               hex_val(text[i + 4]) << 4 | hex_val(text[i + 5]));
      if (v < 0xD800 || v > 0xDFFF) {
        xlsx_detail::append_cp(out, v);
        i += 6;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

namespace {

bool has_unwritable(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || is_nonchar_at(text, i)) return true;
  }
  return false;
}

}  // namespace

std::string encode_unwritable(std::string_view text) {
  return has_unwritable(text) ? encode_xstring(text) : std::string(text);
}

std::string decode_unwritable(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string decoded = decode_xstring(text);
  return has_unwritable(decoded) ? decoded : std::string(text);
}

std::string t_el(std::string_view text) {
  bool preserve = false;
  if (!text.empty()) {
    auto edge = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
    preserve = edge(text.front()) || edge(text.back()) || text.find('\n') != std::string_view::npos;
  }
  std::string out = preserve ? "<t xml:space=\"preserve\">" : "<t>";
  out += esc(encode_xstring(text));
  out += "</t>";
  return out;
}

std::string num(double x) {
  std::string out;
  append_num(out, x);
  return out;
}

std::string num(float x) {
  if (!std::isfinite(x)) return num(0.0);
  char made[num_room];
  const auto r = std::to_chars(made, made + num_room, x);
  double shortest = 0;
  std::from_chars(made, r.ptr, shortest);
  return num(shortest);
}

void append_num(std::string& out, double x) {
  char made[num_room];
  out.append(made, put_num(made, x));
}

namespace {

// 10^0 to 10^18, each exact as a double.
constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
// 10^-4 to 10^15: the bounds of the decimal magnitudes put_short_decimal takes.
constexpr double magnitudes[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// m / 10^d rounded as a reading rounds it is `mag`, m being x * 10^d rounded: exact operands
// (m under 2^53) and one rounding, so the comparison is exact.
bool reads_back(double mag, std::size_t d, std::uint64_t& m) {
  const double scaled = mag * powers_of_ten[d];
  if (!(scaled < 9007199254740992.0)) return false;  // 2^53
  m = static_cast<std::uint64_t>(scaled + 0.5);
  return static_cast<double>(m) / powers_of_ten[d] == mag;
}

// A number of fifteen significant digits or fewer that is not a whole number, from 1e-4 up to
// 1e15 (most numbers of a sheet: prices, rates, rounded results), written without the general
// shortest-digits search; 0 when `x` is not one.
//
// Between two distinct decimals of at most fifteen significant digits lies more than one unit of
// the last place of a double near them, so at most one of them reads back as `x`; when one does,
// it is the shortest text that reads back as `x`, which is the text the general path writes.
// Whether there is one is asked once, with all the decimals fifteen digits leave at x's
// magnitude (x * 10^d rounded is exact to well under one half, being under 2^53); the fewest
// decimals that read back then give its digits. A misjudged magnitude only makes the digits too
// many or too few and leaves the number to the general path.
std::size_t put_short_decimal(char* made, double x) {
  const double mag = std::fabs(x);
  // The decimal exponent from the binary one (floor of e2 * log10(2), or one below the
  // decimal exponent), then set right by one comparison.
  std::uint64_t bits;
  std::memcpy(&bits, &mag, sizeof bits);
  const int e2 = static_cast<int>(bits >> 52) - 1023;
  int e10 = std::max((e2 * 78913) >> 18, -4);
  if (e10 < 14 && magnitudes[e10 + 5] <= mag) ++e10;
  if (e10 >= 14) return 0;  // no decimals left
  const auto most = static_cast<std::size_t>(14 - e10);
  std::uint64_t m = 0;
  if (!reads_back(mag, most, m)) return 0;
  std::size_t d = 1;
  std::uint64_t fewer = 0;
  while (d < most && !reads_back(mag, d, fewer)) ++d;
  if (d < most) m = fewer;
  while (d > 0 && m % 10 == 0) {
    m /= 10;
    --d;
  }
  if (d == 0 || m >= 1'000'000'000'000'000ull) return 0;  // whole, or sixteen digits
  std::size_t n = 0;
  if (x < 0) made[n++] = '-';
  const auto scale = static_cast<std::uint64_t>(powers_of_ten[d]);
  n = static_cast<std::size_t>(std::to_chars(made + n, made + num_room, m / scale).ptr - made);
  made[n++] = '.';
  std::uint64_t fraction = m % scale;
  for (std::size_t k = d; k > 0; --k) {
    made[n + k - 1] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return n + d;
}

}  // namespace

std::size_t put_num(char* made, double x) {
  if (std::isfinite(x) && x != 0) {
    const double mag = std::fabs(x);
    if (mag < 1e15 && x != std::trunc(x) && mag >= 1e-4) {
      if (const std::size_t n = put_short_decimal(made, x)) return n;
      // The general path lays the shortest digits out in fixed notation here, with a "."
      // since no whole number reads back as x: the standard fixed form is that text.
      if (const auto r = std::to_chars(made, made + num_room, x, std::chars_format::fixed); r.ec == std::errc())
        return static_cast<std::size_t>(r.ptr - made);
    }
  }
  return detail::put_num_general(made, x);
}

std::size_t detail::put_num_general(char* made, double x) {
  if (!std::isfinite(x) || x == 0) {
    made[0] = '0';
    return 1;
  }
  char buf[64];
  if (std::fabs(x) < 1e15 && x == std::trunc(x))
    return static_cast<std::size_t>(std::to_chars(made, made + num_room, static_cast<long long>(x)).ptr - made);
  // Shortest round-trip digits and exponent from the scientific form ("-1.5e-05"); the text is
  // made in place, since this runs for every number of a sheet.
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  std::size_t m = 0;
  if (sci[0] == '-') {
    made[m++] = '-';
    sci.remove_prefix(1);
  }
  const std::size_t e_pos = sci.find('e');
  char digit_buf[32];
  std::size_t n = 0;
  for (const char c : sci.substr(0, e_pos))
    if (c != '.' && n < sizeof digit_buf) digit_buf[n++] = c;
  const std::string_view digits(digit_buf, n);
  int exp = 0;
  std::from_chars(sci.data() + e_pos + (sci[e_pos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);
  // Always inlined: its unit is a jumbo batch whose inlining budget runs out, and then which of
  // these calls stay calls shifts with whatever else the batch holds.
  const auto put = [&](std::string_view part) __attribute__((always_inline)) {
    std::memcpy(made + m, part.data(), part.size());
    m += part.size();
  };
  const double mag = std::fabs(x);
  if (mag >= 1e16 || mag < 1e-4) {
    made[m++] = digits[0];
    if (digits.size() > 1) {
      made[m++] = '.';
      put(digits.substr(1));
    }
    made[m++] = 'E';
    m = static_cast<std::size_t>(std::to_chars(made + m, made + num_room, exp).ptr - made);
  } else if (exp >= 0) {
    // Here exp is below 16 and there are at most 17 digits.
    const auto int_len = static_cast<std::size_t>(exp) + 1;
    if (digits.size() <= int_len) {
      put(digits);
      std::memset(made + m, '0', int_len - digits.size());
      m += int_len - digits.size();
      put(".0");
    } else {
      put(digits.substr(0, int_len));
      made[m++] = '.';
      put(digits.substr(int_len));
    }
  } else {
    // Here exp is -4 at least.
    put("0.");
    std::memset(made + m, '0', static_cast<std::size_t>(-exp - 1));
    m += static_cast<std::size_t>(-exp - 1);
    put(digits);
  }
  return m;
}

}  // namespace quorvane::xml
