// Small byte services the file, picture and print commands share: base64 and image sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane::io {

// Standard base64 with "=" padding; empty input gives empty text.
std::string base64_encode(std::string_view bytes);
// Lenient: a data URL header is dropped, white space and "=" are skipped anywhere, leftover bits
// at the end are dropped; none when any other character is outside the alphabet.
std::optional<std::string> base64_decode(std::string_view text);

// (width, height) in pixels of a PNG or JPEG image, or none.
std::optional<std::pair<std::uint32_t, std::uint32_t>> image_size(std::string_view bytes);

}  // namespace quorvane::io
