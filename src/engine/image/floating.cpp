// Floating picture bytes and records.
#include "engine/image/floating.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/file/file_bytes.h"
#include "engine/file/fs.h"
#include "engine/image/decode.h"

namespace quorvane::image {
namespace {

// No subject of its own: the running command's is reported.
constexpr std::string_view subject{};
constexpr std::string_view too_large = "image larger than 64 MB";
// Compared character for character with the reader's error text in floating_bytes; if the two
// wordings drift apart, the reader's own message goes out instead of too_large.
constexpr std::string_view too_large_file = "files larger than 2 GB aren't supported";

}  // namespace

// When both sources are given, `base64` wins and `path` is never read; when neither is, the empty
// string goes on to the checks below.
Result<std::string, EngineError> floating_bytes(std::optional<std::string_view> base64,
                                                std::optional<std::string_view> path) {
  std::string bytes;
  if (base64) {
    auto decoded = io::base64_decode(*base64);
    if (!decoded) return Err{EngineError::invalid_params(subject, "invalid base64")};
    bytes = std::move(*decoded);
  } else if (path) {
    auto read = io::read_file(*path, max_floating_bytes);
    if (!read) {
      // Under a cap this small the reader's size refusal can only mean the picture's limit.
      if (read.error().text() == too_large_file) return Err{EngineError::invalid_params(subject, too_large)};
      return Err{std::move(read).error()};
    }
    bytes = std::move(*read);
  }
  // Base64 input is measured only here, after decoding; exactly 67,108,864 bytes still passes.
  if (bytes.size() > max_floating_bytes) return Err{EngineError::invalid_params(subject, too_large)};
  if (!sniff(bytes)) return Err{EngineError::invalid_params(subject, "the data is not a picture in a known format")};
  return bytes;
}

Image floating_image(std::string bytes, FloatingPlace place) {
  // A known signature does not guarantee a readable size, so 320 × 240 stands in when none is
  // found.
  const auto [w, h] = io::image_size(bytes).value_or(std::pair<std::uint32_t, std::uint32_t>{320, 240});
  // Shrinks but never enlarges: 1280 × 960 gives 0.5 and so 640 × 480, while a width of 320 keeps
  // scale 1. A zero width divides as 1.
  const float scale = std::min(1.0f, max_floating_width / static_cast<float>(w == 0 ? 1 : w));
  Image image;
  image.anchor.cell = place.at;
  // Each side falls back separately, so giving only a width of 100 for a 1280 × 960 picture leaves
  // the height at 480.
  image.anchor.width = place.width.value_or(static_cast<float>(w) * scale);
  image.anchor.height = place.height.value_or(static_cast<float>(h) * scale);
  image.anchor.mode = place.mode;
  image.mime = place.mime ? std::move(*place.mime) : bytes.starts_with("\x89PNG") ? "image/png" : "image/jpeg";
  image.data = make_image_bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  image.alt = std::move(place.alt);
  return image;
}

}  // namespace quorvane::image
