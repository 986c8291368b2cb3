// Picture formats by their leading bytes, and PNG and JPEG reading under fixed limits: the size
// from the header, then a full decode that keeps no pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvane::image {

enum class Format : std::uint8_t { Png, Jpeg, Gif, WebP, Tiff, Dds, Bmp, Ico, Hdr, Avif, OpenExr, Qoi, Pnm, Farbfeld };

// The format whose signature the bytes begin with, tried in the order above; none for others.
std::optional<Format> sniff(std::string_view bytes);

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What a decoder may allocate, in bytes, and the largest width or height it accepts.
struct Limits {
  std::uint64_t memory = 0;
  std::uint32_t max_side = 0;
};

// Width and height from a PNG or JPEG header, read by the decoder itself under the limits; none
// for other formats, a corrupt header, or a header past the limits.
std::optional<Size> read_size(std::string_view bytes, Limits limits);

// Whether the whole PNG or JPEG picture decodes within the limits, trailing checksums
// included. The frame is checked against the limits before any pixel memory is taken; rows are
// decoded one at a time into one row buffer and dropped.
bool decodes(std::string_view bytes, Limits limits);

struct Pixels {
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Size source;  // the picture's own size, as its header gives it
};

// The largest size within `max_width` × `max_height` (each taken as at least 1) with the
// proportions of `size`; `size` itself when it already fits.
Size fit_within(Size size, std::uint32_t max_width, std::uint32_t max_height);

// The picture's pixels, averaged down to fit_within(its size, max_width, max_height); none when
// it is neither PNG nor JPEG, is damaged, or passes the limits, which also bound the buffers
// taken here. Rows stream through the averaging one at a time (large JPEGs are first cut by the
// decoder's own 1/2, 1/4 or 1/8 scaling), so a picture never sits in memory whole, except an
// interlaced PNG, whose passes need the whole frame.
std::optional<Pixels> decode_rgba(std::string_view bytes, Limits limits, std::uint32_t max_width,
                                  std::uint32_t max_height);

}  // namespace quorvane::image
