// El's accessors, the strict number and flag readings behind them, and a string item's plain text.
#include "formats/package/xml.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <cstdlib>

#include "formats/package/utf8.h"

namespace quorvane {
namespace xml {
namespace {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// One forward pass over code points: next_cp moves `i` past each one, so the cut never lands
// inside a multi-byte character. For "  a b " the first non-space starts at 2 and the last ends at
// 5, giving "a b"; spaces in the middle stay.
std::string_view trim_unicode(std::string_view s) {
  std::size_t i = 0, first = std::string_view::npos, last_end = 0;
  while (i < s.size()) {
    const std::size_t at = i;
    if (!is_unicode_space(xlsx_detail::next_cp(s, i))) {
      if (first == std::string_view::npos) first = at;
      last_end = i;
    }
  }
  // Empty input and input made of spaces alone both end here.
  if (first == std::string_view::npos) return {};
  return s.substr(first, last_end - first);
}

// The common forms of a number ("12377", "-989.23", "0.087397") whose digits make an integer of
// at most 2^53 and that have at most 22 digits after the point: the integer and the power of ten
// are exact doubles, so one division rounds correctly and gives the double a full conversion gives.
// None for any other form, which the full conversion reads.
std::optional<double> plain_decimal(std::string_view s) {
  // Stops at 1e22 because that is the largest power of ten a double holds exactly.
  static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::uint64_t exact_limit = std::uint64_t{1} << 53;
  const char* p = s.data();
  const char* const end = p + s.size();
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  std::uint64_t m = 0;
  const char* const int_start = p;
  while (p != end && *p >= '0' && *p <= '9') {
    m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
    // Checked after every digit, so `m` is at most 2^53 before each multiplication and the 64-bit
    // value cannot wrap.
    if (m > exact_limit) return std::nullopt;
  }
  // A digit is required before the point, so ".5" and text with leading spaces are left to the
  // full conversion.
  if (p == int_start) return std::nullopt;
  std::size_t scale = 0;
  if (p != end && *p == '.') {
    const char* const frac_start = ++p;
    while (p != end && *p >= '0' && *p <= '9') {
      m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
      if (m > exact_limit) return std::nullopt;
    }
    scale = static_cast<std::size_t>(p - frac_start);
    // Declines "5.", which has no digits after the point, and a scale beyond the end of `powers`.
    if (scale == 0 || scale >= std::size(powers)) return std::nullopt;
  }
  if (p != end) return std::nullopt;
  // "-989.23" arrives as m = 98923 and scale = 2, so 98923 / 100 gives 989.23. The sign goes on
  // last, which lets "-0" keep its negative zero.
  const double v = static_cast<double>(m) / powers[scale];
  return negative ? -v : v;
}

}  // namespace

// A leading "+" is accepted, but "-" fails the digit test, even in "-0".
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  s = trim_unicode(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing inside the loop keeps `v` within 32 bits before the next multiplication, so an
    // overlong digit string is refused instead of wrapping: "4294967296" gives none.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<std::int64_t> parse_i64(std::string_view s) {
  s = trim_unicode(s);
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  // The magnitude is gathered unsigned, and the negative side reaches one further than the
  // positive.
  const std::uint64_t cap = neg ? 9223372036854775808ull : 9223372036854775807ull;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Rearranged from v * 10 + d > cap so the test itself cannot overflow. With the positive cap,
    // a last digit of 8 allows v up to 922337203685477579, so 9223372036854775808 is refused; with
    // the negative cap it passes.
    if (v > (cap - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  // 2^63 does not fit in int64_t, so this one magnitude cannot be converted and then negated.
  if (neg) return v == 9223372036854775808ull ? INT64_MIN : -static_cast<std::int64_t>(v);
  return static_cast<std::int64_t>(v);
}

std::optional<double> parse_f64(std::string_view s) {
  // Tried on the untrimmed text; padded numbers fall through to the trimming below.
  if (const auto quick = plain_decimal(s)) return *quick;
  s = trim_unicode(s);
  std::string_view body = s;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  // Only decimal digits, one point, and an exponent: from_chars would also take hex floats.
  if (body.empty()) return std::nullopt;
  std::size_t i = 0;
  bool digits = false;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, digits = true;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, digits = true;
  }
  // "5." and ".5" both pass, a lone "." does not.
  if (!digits) return std::nullopt;  // inf and nan are never finite anyway
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    const std::size_t exp_start = i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
    if (i == exp_start) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  // from_chars takes a leading "-" but not a "+". Indexing s[0] is fine because `body` was not
  // empty.
  const std::string_view number = s[0] == '+' ? s.substr(1) : s;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
  // from_chars reports overflow and underflow alike and leaves `v` untouched. strtod tells them
  // apart, giving infinity or a tiny value, and needs the copy for its terminating zero.
  if (ec == std::errc::result_out_of_range) {
    const std::string copy(number);
    v = std::strtod(copy.c_str(), nullptr);  // underflow reads as (sub)normal or zero
  } else if (ec != std::errc() || ptr != number.data() + number.size()) {
    return std::nullopt;
  }
  // Infinity minus itself is NaN, which fails the comparison, so "1e999" gives none.
  if (!(v - v == 0)) return std::nullopt;  // keeps finite values only
  return v;
}

// Matching is case-sensitive: "TRUE" gives none, and El::flag then uses its default.
std::optional<bool> parse_bool(std::string_view s) {
  s = trim_unicode(s);
  if (s == "1" || s == "t" || s == "true" || s == "on") return true;
  if (s == "0" || s == "f" || s == "false" || s == "off") return false;
  return std::nullopt;
}

namespace {

// The byte of `bits_` that holds its lowest eight bits, whichever way the machine orders bytes.
constexpr std::size_t tag_byte = std::endian::native == std::endian::little ? 0 : sizeof(std::uint64_t) - 1;
constexpr std::size_t in_place = sizeof(std::uint64_t) - 1;

}  // namespace

// Overwrites `bits_` without freeing, so it may run only on an object that owns no heap block, as
// in the constructors.
void Prefix::assign(std::string_view p) {
  bits_ = 0;
  if (p.empty()) return;
  if (p.size() <= in_place) {
    char bytes[sizeof(bits_)] = {};
    // Doubling keeps the lowest bit clear, which marks the in-place form: a five-byte prefix gets
    // tag 10. A non-empty prefix never yields zero, so zero bits can stand for the empty one.
    bytes[tag_byte] = static_cast<char>(p.size() * 2);
    std::memcpy(bytes + (tag_byte == 0 ? 1 : 0), p.data(), p.size());
    std::memcpy(&bits_, bytes, sizeof(bits_));
    return;
  }
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(p.size(), UINT32_MAX));
  char* heap = new char[sizeof(n) + n];
  std::memcpy(heap, &n, sizeof(n));
  std::memcpy(heap + sizeof(n), p.data(), n);
  // The array from new[] is aligned beyond one byte, so the lowest bit of its address is free to
  // serve as the heap mark.
  bits_ = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(heap)) | 1;
}

void Prefix::release() {
  if (bits_ & 1) delete[] reinterpret_cast<char*>(static_cast<std::uintptr_t>(bits_ & ~std::uint64_t{1}));
  bits_ = 0;
}

// A short prefix is viewed inside this object itself, so the view ends with the object and must
// not outlive a move or assignment.
std::string_view Prefix::view() const {
  if (bits_ & 1) {
    const char* heap = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(bits_ & ~std::uint64_t{1}));
    std::uint32_t n = 0;
    std::memcpy(&n, heap, sizeof(n));
    return std::string_view(heap + sizeof(n), n);
  }
  const char* bytes = reinterpret_cast<const char*>(&bits_);
  return std::string_view(bytes + (tag_byte == 0 ? 1 : 0), static_cast<unsigned char>(bytes[tag_byte]) / 2);
}

}  // namespace xml

// The first match in written order wins, whether prefixed or not: "r:id" answers a lookup of "id".
// The view points into this element's storage.
std::optional<std::string_view> El::attr(std::string_view n) const {
  for (const auto& [k, v] : attrs)
    if (xml::has_local_name(k, n)) return std::string_view(v);
  return std::nullopt;
}

std::optional<std::uint32_t> El::attr_u32(std::string_view n) const {
  const auto v = attr(n);
  return v ? xml::parse_u32(*v) : std::nullopt;
}

std::optional<std::int64_t> El::attr_i64(std::string_view n) const {
  const auto v = attr(n);
  return v ? xml::parse_i64(*v) : std::nullopt;
}

std::optional<double> El::attr_f64(std::string_view n) const {
  const auto v = attr(n);
  return v ? xml::parse_f64(*v) : std::nullopt;
}

std::optional<bool> El::attr_bool(std::string_view n) const {
  const auto v = attr(n);
  return v ? xml::parse_bool(*v) : std::nullopt;
}

const El* El::child(std::string_view n) const {
  for (const El& c : children)
    if (c.name == n) return &c;
  return nullptr;
}

// A missing child and a child without "val" look the same to the caller.
std::optional<std::string_view> El::child_val(std::string_view n) const {
  const El* c = child(n);
  return c ? c->attr("val") : std::nullopt;
}

// Follows the first child of each name and never backtracks: if the first "a" lacks a "b", a later
// "a" that has one is not tried. No names gives this element.
const El* El::path(std::span<const std::string_view> names) const {
  const El* at = this;
  for (const auto& n : names) {
    at = at->child(n);
    if (!at) return nullptr;
  }
  return at;
}

const El* El::path(std::initializer_list<std::string_view> names) const {
  return path(std::span<const std::string_view>(names.begin(), names.size()));
}

namespace xml {

// Pieces are joined before decoding, so an _xHHHH_ sequence split across two runs is decoded as
// one. Children other than "t" and "r" add nothing.
std::string rich_text(const El& el) {
  std::string raw;
  for (const El& c : el.children) {
    if (c.name == "t") {
      raw += c.text;
    } else if (c.name == "r") {
      for (const El& t : c.kids("t")) raw += t.text;
    }
  }
  return decode_xstring(raw);
}

}  // namespace xml
}  // namespace quorvane
