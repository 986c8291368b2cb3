// b64: base64 text of byte data, strict when writing and lenient about padding and white space when reading.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::b64 {

// Standard alphabet with "=" padding, no line breaks.
std::string encode(std::span<const std::uint8_t> bytes);
// Skips white space and "=" wherever they stand; none when any other byte is outside the
// alphabet. Leftover bits at the end are dropped unchecked.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace quorvane::b64
