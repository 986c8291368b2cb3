// The kind and pixel size of a cell picture, read from the PNG header or the JPEG frame segment.
#include "formats/xlsx/richdata/richdata.h"

namespace quorvane::richdata {
namespace {

// Neither this nor be16 checks bounds: the caller must know that the whole field lies within the
// span. Bytes are widened before shifting, so a top byte of 0x80 or more cannot run into the sign
// bit of an int.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) { return std::uint32_t(b[at]) << 8 | b[at + 1]; }

// Zero sides fail here, and the product is taken in 64 bits so that it cannot wrap.
bool sides_fit(std::uint32_t w, std::uint32_t h) {
  return w >= 1 && h >= 1 && w <= max_side && h <= max_side && std::uint64_t(w) * h <= max_area;
}

std::optional<ImageType> png(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // At least 33 bytes are needed: 8 of signature and a whole IHDR chunk of 25. This covers the
  // fixed offsets read below, up to byte 23.
  if (b.size() <= 32) return std::nullopt;
  for (std::size_t i = 0; i < 8; ++i)
    if (b[i] != signature[i]) return std::nullopt;
  if (be32(b, 8) != 13 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return std::nullopt;
  return ImageType{"image/png", "png", be32(b, 16), be32(b, 20)};
}

// C4, C8 and CC lie in the same range but do not start a frame, so they are left out.
bool is_start_of_frame(std::uint8_t m) {
  return (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) || (m >= 0xCD && m <= 0xCF);
}

std::optional<ImageType> jpeg(std::span<const std::uint8_t> b) {
  if (b.size() < 3 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  std::size_t i = 2;
  while (i < b.size()) {
    if (b[i] != 0xFF) return std::nullopt;
    while (i < b.size() && b[i] == 0xFF) ++i;  // fill bytes
    if (i >= b.size()) return std::nullopt;
    const std::uint8_t marker = b[i++];
    // Once the scan or the end of the image is reached with no frame segment seen, there is no
    // size to report.
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
    // These markers stand alone, with no length field to skip.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (i + 2 > b.size()) return std::nullopt;
    const std::uint32_t len = be16(b, i);
    if (len < 2 || i + len > b.size()) return std::nullopt;
    // The length counts its own two bytes. One precision byte follows, then the height at i + 3
    // and the width at i + 5, hence the swapped order here.
    if (is_start_of_frame(marker) && len >= 8) return ImageType{"image/jpeg", "jpeg", be16(b, i + 5), be16(b, i + 3)};
    i += len;
  }
  return std::nullopt;
}

}  // namespace

// The size limits apply after the kind is known, so an oversized picture gives the same empty
// result as an unknown format.
std::optional<ImageType> image_type(std::span<const std::uint8_t> bytes) {
  auto t = png(bytes);
  if (!t) t = jpeg(bytes);
  if (!t || !sides_fit(t->width, t->height)) return std::nullopt;
  return t;
}

std::optional<ImageType> image_type(std::string_view bytes) {
  return image_type(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace quorvane::richdata
