// Base64 for file commands and the pixel size of PNG and JPEG images.
#include "engine/file/file_bytes.h"

#include <cstddef>
#include <span>

#include "model/base64.h"

namespace quorvane::io {
namespace {

// Converts base64 text through the shared codec and reads image dimensions straight from header
// bytes. The big-endian helpers widen through unsigned char, so 0x01 0x2C gives 300 and a high
// byte is not sign-extended; they check no bounds themselves.
std::uint32_t be16(std::string_view b, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 8) |
         static_cast<unsigned char>(b[at + 1]);
}

std::uint32_t be32(std::string_view b, std::size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }

}  // namespace

std::string base64_encode(std::string_view bytes) {
  return b64::encode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.starts_with("data:")) {
    const std::size_t comma = text.find(',');
    // Without a comma the text stays whole, and its colon then makes the decoding fail.
    if (comma != std::string_view::npos && comma >= 5) text.remove_prefix(comma + 1);
  }
  auto bytes = b64::decode(text);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> image_size(std::string_view b) {
  if (b.size() < 2) return std::nullopt;
  if (b.size() >= 4 && b.substr(0, 4) == std::string_view("\x89PNG", 4)) {
    if (b.size() < 24) return std::nullopt;
    // The first PNG chunk puts the width at byte 16 and the height at byte 20, hence the 24 bytes
    // required above.
    return std::pair{be32(b, 16), be32(b, 20)};
  }
  if (static_cast<unsigned char>(b[0]) != 0xFF || static_cast<unsigned char>(b[1]) != 0xD8) return std::nullopt;
  std::size_t pos = 2;
  // Every step moves forward by at least one byte, so the scan ends on any input.
  while (b.size() - pos >= 10) {
    if (static_cast<unsigned char>(b[pos]) != 0xFF) {
      ++pos;
      continue;
    }
    const unsigned char m = static_cast<unsigned char>(b[pos + 1]);
    // C4, C8 and CC lie in the frame range but carry no dimensions.
    const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    // JPEG stores height before width, so the offsets are swapped.
    if (frame) return std::pair{be16(b, pos + 7), be16(b, pos + 5)};
    pos += 2 + be16(b, pos + 2);
  }
  return std::nullopt;
}

}  // namespace quorvane::io
