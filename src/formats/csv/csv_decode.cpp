// Decoding the bytes of delimited text: byte-order marks, UTF-16, UTF-8 and the Windows-1252 fallback.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text.h"
#include "formats/csv/csv.h"

namespace quorvane {
namespace {

// 0x80..0x9F of code page 1252; the five bytes it leaves undefined map to themselves.
constexpr std::array<char16_t, 32> cp1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Reads the units after the byte-order mark, which the caller has already removed. An unpaired
// surrogate becomes U+FFFD, so decoding never fails.
std::string decode_utf16(std::string_view bytes, bool little) {
  std::string out;
  // One and a half times the input is enough: a lone unit of two bytes takes at most three in
  // UTF-8, and a surrogate pair of four bytes takes four.
  out.reserve(bytes.size() + bytes.size() / 2);
  const std::size_t units = bytes.size() / 2;  // an odd last byte is ignored
  auto unit = [&](std::size_t i) -> char16_t {
    auto lo = static_cast<unsigned char>(bytes[2 * i + (little ? 0 : 1)]);
    auto hi = static_cast<unsigned char>(bytes[2 * i + (little ? 1 : 0)]);
    return static_cast<char16_t>((hi << 8) | lo);
  };
  std::size_t i = 0;
  while (i < units) {
    char16_t u = unit(i++);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i < units) {
        char16_t v = unit(i);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          ++i;
          // Each half carries ten bits: 0xD83D and 0xDE00 give 0x3D shifted to 0xF400, plus 0x200,
          // plus 0x10000, which is U+1F600.
          utf8_append(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00));
          continue;
        }
      }
      // The unit after an unpaired high surrogate is decoded on its own in the next round.
      utf8_append(out, 0xFFFD);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      utf8_append(out, 0xFFFD);
    } else {
      utf8_append(out, u);
    }
  }
  return out;
}

std::string decode_cp1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else if (b < 0xA0) {
      utf8_append(out, cp1252_high[b - 0x80]);
    } else {
      // From 0xA0 up the byte equals its code point, so 0xE9 is U+00E9.
      utf8_append(out, b);
    }
  }
  return out;
}

}  // namespace

std::string decode_text(std::string_view bytes) {
  std::string storage;
  const std::string_view text = decode_text(bytes, storage);
  // If the text was decoded into the local storage, that string is returned directly; otherwise
  // the view points into the caller's bytes and has to be copied.
  if (text.data() == storage.data() && text.size() == storage.size()) return storage;
  return std::string(text);
}

// The result is valid only while both the input bytes and the storage live unchanged.
std::string_view decode_text(std::string_view bytes, std::string& storage) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    const std::string_view rest = bytes.substr(3);
    // A marked file is held to UTF-8 even when it is malformed, so it goes through utf8_lossy and
    // not the Windows-1252 fallback.
    if (utf8_valid(rest)) return rest;
    storage = utf8_lossy(rest);
    return storage;
  }
  if (bytes.size() >= 2) {
    // The view is taken from the assigned storage, not from the temporary string.
    if (bytes.starts_with("\xFF\xFE")) return storage = decode_utf16(bytes.substr(2), true);
    if (bytes.starts_with("\xFE\xFF")) return storage = decode_utf16(bytes.substr(2), false);
  }
  // One malformed sequence sends the whole unmarked file to Windows-1252: "caf" followed by a
  // final byte 0xE9 is not UTF-8 and comes out as "café".
  if (utf8_valid(bytes)) return bytes;
  storage = decode_cp1252(bytes);
  return storage;
}

}  // namespace quorvane
