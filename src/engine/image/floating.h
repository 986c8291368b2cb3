// Floating pictures from a caller's bytes: the bytes read from base64 text or a file under the
// size limit, and the picture record anchored over a cell at its own size or a given one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "model/features/picture.h"

namespace quorvane::image {

// A floating picture holds at most this many bytes.
inline constexpr std::uint64_t max_floating_bytes = std::uint64_t{64} << 20;
// A picture placed at its own size is scaled down to at most this width, in pixels.
inline constexpr float max_floating_width = 640.0f;

// The bytes of the picture, from `base64` when given, else read from `path` (refused by its size
// before anything is read). Faults are invalid parameters under the subject "picture": "invalid
// base64", "image larger than 64 MB", and "the data is not a picture in a known format" for bytes
// that do not open as a picture, so that no readable file (a key, a configuration) can be pulled
// into a workbook. A file that cannot be read fails with the reader's message.
Result<std::string, EngineError> floating_bytes(std::optional<std::string_view> base64,
                                                std::optional<std::string_view> path);

struct FloatingPlace {
  CellRef at;
  std::optional<float> width;   // pixels; the picture's own (scaled) when absent
  std::optional<float> height;
  AnchorMode mode = AnchorMode::MoveOnly;
  std::optional<std::string> mime;  // taken from the bytes when absent
  std::string alt;
};

// The picture record for bytes that floating_bytes gave, with id 0 (the caller gives it its id).
Image floating_image(std::string bytes, FloatingPlace place);

}  // namespace quorvane::image
