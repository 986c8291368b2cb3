// Where the blocks of a DEFLATE stream lie, found by reading its codes without making its output.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane {

struct DeflateEnds {
  std::uint64_t last_block = 0;  // bit position of the final block's header
  std::uint64_t end = 0;         // bit position just past the final block
  std::uint64_t size = 0;        // bytes the stream gives
};

// Walks a raw DEFLATE stream (no zlib or gzip wrapper) to its final block; none when the stream
// is damaged or cut short. Several times faster than inflating it, since nothing is written.
std::optional<DeflateEnds> deflate_ends(std::string_view stream);

// The bit position just past the stream's only block, read from the block's header and its last
// bytes instead of walking its codes: a stream of one dynamic-code block ends with the block's
// end-of-block code followed by zero bits up to the byte, so the last set bit, moved past the
// code's trailing zeros, is the end. None when the stream holds more than one block, another kind
// of block, an end-of-block code of zeros alone, or last bits that do not spell the code; the
// caller then walks the stream.
std::optional<std::uint64_t> deflate_lone_block_end(std::string_view stream);

}  // namespace quorvane
