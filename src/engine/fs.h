// Whole-file reading and writing for the engine: bounded reads of regular files only, and writes
// that replace the target only once the new content is complete on disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "engine/engine_error.h"

namespace quorvane::io {

// Files above this size are refused before anything is read.
inline constexpr std::uint64_t max_file_size = std::uint64_t{1} << 31;

// The whole content of a regular file of at most `cap` bytes. Devices, FIFOs and directories are
// refused, and the read stops past the cap, so a path such as /dev/zero can neither hang nor
// fill memory. Failures are messages "{path}: {reason}".
Result<std::string, EngineError> read_file(std::string_view path, std::uint64_t cap = max_file_size);

// Writes the bytes to path + ".zqtmp" (created afresh, never through a link planted at that name),
// flushes them to disk and renames the file over the target; on any failure the temporary file
// is removed and the target is left as it was.
Result<void, EngineError> write_file(std::string_view path, std::string_view bytes);

}  // namespace quorvane::io
