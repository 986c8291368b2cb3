// The folder the process's file access may be confined to, and opening paths with regard to it:
// a path inside the folder is opened beneath the folder's descriptor, never by its text alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "engine/engine_error.h"

namespace quorvane::io {

// From now on every file read or written at a path inside `root` (an absolute path of a folder
// without links, such as an MCP server's folder) is reached from the folder's descriptor, opened
// here, one name at a time: a folder swapped for a link between a check of the path and its use
// cannot lead the read or the write out of `root`. Paths outside `root` are opened as usual: they
// are the operator's own (the workbook a server was started with), since everything a client
// names was checked to lie inside. A later call replaces the folder.
Result<void, EngineError> confine_to(std::string_view root);
// Ends the confinement (tests).
void end_confinement();

namespace detail {

// An open descriptor, closed on every way out.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Whether the path (made absolute from the working folder) lies inside the confinement's folder.
bool inside_root(std::string_view path);

// Opens the path as open(2) would (O_CLOEXEC added), beneath the confinement's folder when it
// lies inside it. -1 with errno on failure; EXDEV when the path would lead out of the folder.
int open_path(std::string_view path, int flags, unsigned mode = 0);

// The folder a path names its file in, opened for reading (O_DIRECTORY), and the file's name.
struct FolderOf {
  Fd dir;
  std::string folder;  // as the path writes it ("." for a bare name)
  std::string name;
};
// None with errno on failure (EISDIR for a path that ends in "/").
std::optional<FolderOf> open_folder_of(std::string_view path);

// "{path}: {reason}", with the reason for EXDEV naming the confinement's folder.
EngineError path_error(std::string_view path, int err);

}  // namespace detail
}  // namespace quorvane::io
