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

}  // namespace quorvane
