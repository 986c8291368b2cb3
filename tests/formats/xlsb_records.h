// The bytes of binary workbook records: a record with its variable-length type and size, and its
// little-endian payload fields. Shared by the reader's tests and its benchmark; no test library.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::xlsb_test {

// A record with its variable-length type and size.
inline std::string rec(std::uint32_t type, std::string_view payload = {}) {
  std::string out;
  if (type < 0x80) {
    out += static_cast<char>(type);
  } else {
    out += static_cast<char>(0x80 | (type & 0x7F));
    out += static_cast<char>(type >> 7);
  }
  std::size_t size = payload.size();
  do {
    unsigned char b = size & 0x7F;
    size >>= 7;
    if (size) b |= 0x80;
    out += static_cast<char>(b);
  } while (size);
  out.append(payload);
  return out;
}

// Payload fields, little-endian.
struct Fields {
  std::string s;
  Fields& u8(std::uint8_t v) {
    s += static_cast<char>(v);
    return *this;
  }
  Fields& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Fields& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Fields& f64(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
  }
  // A length-prefixed text of UTF-16 units.
  Fields& units(const std::u16string& text) {
    u32(static_cast<std::uint32_t>(text.size()));
    for (const char16_t c : text) u16(c);
    return *this;
  }
  Fields& str(std::string_view utf8) { return units(utf16(utf8)); }

  // UTF-8 (well-formed) to UTF-16 units.
  static std::u16string utf16(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
      const auto b = static_cast<unsigned char>(s[i]);
      const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      i += len;
      if (cp >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        out += static_cast<char16_t>(cp);
      }
    }
    return out;
  }
  Fields& zeros(std::size_t n) {
    s.append(n, '\0');
    return *this;
  }
  operator std::string() const { return s; }
  operator std::string_view() const { return s; }
};

}  // namespace quorvane::xlsb_test
