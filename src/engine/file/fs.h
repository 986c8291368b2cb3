// Whole-file reading and writing for the engine: bounded reads of regular files only, and writes
// that replace the target only once the new content is complete on disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/engine_error.h"
#include "engine/file/fs_root.h"

namespace quorvane::io {

// Files above this size are refused before anything is read.
inline constexpr std::uint64_t max_file_size = std::uint64_t{1} << 31;

// The whole content of a regular file of at most `cap` bytes. Devices, FIFOs and directories are
// refused, and the read stops past the cap, so a path such as /dev/zero can neither hang nor
// fill memory. Failures are messages "{path}: {reason}".
Result<std::string, EngineError> read_file(std::string_view path, std::uint64_t cap = max_file_size);

// A file written piece by piece under a temporary name of its own in the target's folder and put
// in place by commit(): flushed to disk, given the target's permission bits (and, where the
// process may, its owner and group), renamed over the target, and the folder flushed too. The
// folder is opened once, when the save begins, and the temporary file is made, renamed and
// removed through that descriptor, so a folder swapped for a link meanwhile cannot move the
// write elsewhere (inside a confinement's folder, fs_root.h, the folder is reached beneath it).
//
// A target that is a symbolic link is saved through: the file it points to is written (keeping
// that file's mode and owner, the temporary file beside it) and the link stays. A link that
// points nowhere is refused, since following it would make a file wherever it points; inside a
// confinement's folder, so is a link that leads out of it.
//
// The temporary name is made afresh for each save (".qv-" and six random characters, short
// enough beside any name the folder can hold), created exclusively with mode 0600, so that a
// partial copy is never more readable than the original, a link or leftover at some name never
// redirects it, and two writers never share or remove each other's file. The name is removed
// when the save fails, when the object is dropped without a commit, and on SIGINT or SIGTERM.
//
// Two writers to one path: the first to commit wins. commit() refuses (and removes its own
// copy) when the target is no longer the file it was when the save began, so the writer whose
// bytes are in place is the one that reported success, and the other learns that the file was
// replaced meanwhile.
class AtomicFile {
 public:
  static Result<AtomicFile, EngineError> create(std::string_view path);
  AtomicFile(AtomicFile&& o) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  ~AtomicFile();

  // The file the save writes: the path given, or the file a link there points to.
  const std::string& path() const { return path_; }

  Result<void, EngineError> write(std::string_view bytes);
  // Writes `bytes` over what the file holds from `offset` on (a header completed once what it
  // describes is written); the writes go on after the file's end, as before.
  Result<void, EngineError> write_at(std::uint64_t offset, std::string_view bytes);
  Result<void, EngineError> commit();

  // The target's other names when it is hard-linked: they keep the old content, since the save
  // puts a new file in place. 0 for a new or singly linked target.
  std::uint64_t other_links() const { return target_.exists && target_.links > 1 ? target_.links - 1 : 0; }
  // The temporary file's path (for tests).
  const std::string& temporary_path() const { return tmp_; }

  // What identifies the target between the start of a save and its commit.
  struct Target {
    bool exists = false;
    std::uint64_t dev = 0, ino = 0, size = 0, links = 0;
    std::int64_t mtime_ns = 0;
    std::uint32_t mode = 0, uid = 0, gid = 0;
    bool operator==(const Target& o) const {
      return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime_ns == o.mtime_ns;
    }
  };

 private:
  AtomicFile() = default;
  static Result<AtomicFile, EngineError> create_at(const std::string& path, bool follow);
  static Result<AtomicFile, EngineError> through_link(const std::string& link, const detail::FolderOf& folder,
                                                      bool follow);
  Result<void, EngineError> fail(int err);
  void discard();
  std::string path_;  // the file written (the link's target for a link)
  std::string tmp_;   // the temporary file's path, for messages, tests and the interrupt cleanup
  std::string name_, tmp_name_;  // both names inside the folder
  int dir_ = -1;  // the folder, open from create() to the destructor
  int fd_ = -1;  // -1 once committed or failed
  Target target_;
  int slot_ = -1;  // the entry of the interrupt cleanup list, or -1
  bool paused_ = false;  // a test's pause after the first write was taken
};

// Writes the bytes through an AtomicFile. `warnings`, when given, receives a line when the target
// was hard-linked.
Result<void, EngineError> write_file(std::string_view path, std::string_view bytes,
                                     std::vector<std::string>* warnings = nullptr);

// The warning for a save over a file with other hard links.
std::string hard_link_warning(std::string_view path, std::uint64_t other_links);

}  // namespace quorvane::io
