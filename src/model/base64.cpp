// Base64 encoding and its lenient decoder.
#include "model/base64.h"

#include <array>

namespace quorvane::b64 {
namespace {

// Converts bytes to base64 text and back. encode cuts each 24-bit group into four 6-bit indexes
// into this alphabet. decode looks characters up in a table built from the same alphabet at
// compile time, so both directions agree.
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for alphabet bytes, skip for white space and padding, bad for the rest.
constexpr int skip = -1;
constexpr int bad = -2;

// Whatever is not set after the first loop stays bad, including the vertical tab.
constexpr std::array<int, 256> make_table() {
  std::array<int, 256> t{};
  for (auto& x : t) x = bad;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
  for (unsigned char c : {'\t', '\n', '\f', '\r', ' ', '='}) t[c] = skip;
  return t;
}
constexpr auto table = make_table();

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // Eight bits fill two characters with four zero bits added: 0xFF gives indexes 63 and 48, so
  // "/w==".
  if (rest == 1) {
    const std::uint32_t v = std::uint32_t(bytes[i]) << 16;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const std::uint32_t v = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t bits = 0;  // pending bits in the low `count` bits
  int count = 0;
  for (char ch : text) {
    const int v = table[static_cast<unsigned char>(ch)];
    if (v == skip) continue;
    if (v == bad) return std::nullopt;
    bits = (bits << 6) | std::uint32_t(v);
    count += 6;
    // "TWE=" holds 19, 22, 4: after W, 1238 >> 4 = 77 goes out and 6 stays in four bits; E makes
    // 388, and 388 >> 2 = 97. The mask keeps `bits` from overflowing.
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
      bits &= (1u << count) - 1;
    }
  }
  return out;
}

}  // namespace quorvane::b64
