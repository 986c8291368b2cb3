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

// A file written piece by piece under path + ".zqtmp" (created afresh, never through a link planted
// at that name) and put in place by commit(), which flushes it to disk and renames it over the
// target. Dropped without a commit, or after any failure, the temporary file is removed and the
// target is left as it was.
class AtomicFile {
 public:
  static Result<AtomicFile, EngineError> create(std::string_view path);
  AtomicFile(AtomicFile&& o) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  ~AtomicFile();

  Result<void, EngineError> write(std::string_view bytes);
  Result<void, EngineError> commit();

 private:
  AtomicFile(std::string path, std::string tmp, int fd) : path_(std::move(path)), tmp_(std::move(tmp)), fd_(fd) {}
  Result<void, EngineError> fail(int err);
  std::string path_;
  std::string tmp_;
  int fd_ = -1;  // -1 once committed or failed
};

// Writes the bytes to path + ".zqtmp" (created afresh, never through a link planted at that name),
// flushes them to disk and renames the file over the target; on any failure the temporary file
// is removed and the target is left as it was.
Result<void, EngineError> write_file(std::string_view path, std::string_view bytes);

}  // namespace quorvane::io
