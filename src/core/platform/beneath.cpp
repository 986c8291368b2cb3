// Opens beneath a folder's descriptor: openat2 where the kernel has it, else a walk of names.
#include "core/platform/beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

// Not every libc's headers know the call or its structure; the kernel's numbers are fixed.
#ifndef SYS_openat2
#define SYS_openat2 437
#endif

namespace quorvane::platform {
namespace {

struct OpenHow {
  std::uint64_t flags;
  std::uint64_t mode;
  std::uint64_t resolve;
};
constexpr std::uint64_t resolve_no_magiclinks = 0x02;
constexpr std::uint64_t resolve_beneath = 0x08;

std::atomic<bool> walk_forced{false};

long openat2_call(int dir, const char* path, int flags, unsigned mode) {
  OpenHow how{static_cast<std::uint64_t>(flags | O_CLOEXEC),
              (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<std::uint64_t>(mode & 07777) : 0,
              resolve_beneath | resolve_no_magiclinks};
  return ::syscall(SYS_openat2, dir, path, &how, sizeof how);
}

bool is_link(int dir, const std::string& name) {
  struct stat st {};
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// A failed open of `name` in `dir`: a link in the way means the path would have led elsewhere.
int refused(int dir, const std::string& name, int err) {
  if ((err == ELOOP || err == ENOTDIR || err == EMLINK) && is_link(dir, name)) err = EXDEV;
  errno = err;
  return -1;
}

int walk(int root, std::string_view path, int flags, unsigned mode) {
  // The names in order; "" and "." add nothing, ".." is never taken.
  std::string names[64];
  std::size_t count = 0;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view name = path.substr(at, slash - at);
    at = slash + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      errno = EXDEV;
      return -1;
    }
    if (count == std::size(names)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    names[count++] = std::string(name);
  }
  if (count == 0) return ::openat(root, ".", flags | O_CLOEXEC, mode);

  int cur = root;
  auto leave = [&](int fd) {
    if (cur != root) ::close(cur);
    return fd;
  };
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const int next = ::openat(cur, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      const int err = errno;
      refused(cur, names[i], err);
      const int kept = errno;
      leave(-1);
      errno = kept;
      return -1;
    }
    leave(0);
    cur = next;
  }
  const std::string& last = names[count - 1];
  const int fd = ::openat(cur, last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    refused(cur, last, errno);
    const int kept = errno;
    leave(-1);
    errno = kept;
    return -1;
  }
  // O_PATH with O_NOFOLLOW opens a link itself instead of refusing it.
  if ((flags & O_PATH) != 0) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
      ::close(fd);
      leave(-1);
      errno = EXDEV;
      return -1;
    }
  }
  return leave(fd);
}

}  // namespace

bool kernel_resolves_beneath() {
  static const bool has = [] {
    const long fd = openat2_call(AT_FDCWD, ".", O_PATH | O_DIRECTORY, 0);
    if (fd < 0) return errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != E2BIG;
    ::close(static_cast<int>(fd));
    return true;
  }();
  return has;
}

bool force_beneath_walk(bool on) { return walk_forced.exchange(on); }

int open_beneath(int root, std::string_view path, int flags, unsigned mode) {
  if (path.find('\0') != std::string_view::npos) {
    errno = EINVAL;
    return -1;
  }
  if (!path.empty() && path.front() == '/') {
    errno = EXDEV;
    return -1;
  }
  if (!walk_forced.load(std::memory_order_relaxed) && kernel_resolves_beneath()) {
    const std::string p = path.empty() ? std::string(".") : std::string(path);
    // A rename elsewhere in the tree during a lookup through ".." asks for another try.
    for (int attempt = 0; attempt < 16; ++attempt) {
      const long fd = openat2_call(root, p.c_str(), flags, mode);
      if (fd >= 0) return static_cast<int>(fd);
      if (errno != EAGAIN && errno != EINTR) return -1;
    }
    return -1;
  }
  return walk(root, path, flags, mode);
}

}  // namespace quorvane::platform
