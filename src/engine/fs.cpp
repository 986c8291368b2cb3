// POSIX file access behind read_file, AtomicFile and write_file.
#include "engine/fs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/temp_cleanup.h"

namespace quorvane::io {
namespace {

EngineError os_error(std::string_view path, int err) {
  return EngineError::message(std::string(path) + ": " + std::strerror(err));
}

// Closes the descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so that a failing close can be reported; errno is kept on failure.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace

Result<std::string, EngineError> read_file(std::string_view path, std::uint64_t cap) {
  const std::string p(path);
  // Non-blocking, so that opening a FIFO without a writer returns at once; the type check below
  // then refuses it.
  Fd fd(::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return Err{os_error(path, errno)};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Err{os_error(path, errno)};
  if (S_ISDIR(st.st_mode)) return Err{os_error(path, EISDIR)};
  if (!S_ISREG(st.st_mode)) return Err{EngineError::message(p + ": not a regular file")};
  if (static_cast<std::uint64_t>(st.st_size) > cap) {
    return Err{EngineError::message("files larger than 2 GB aren't supported")};
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err{os_error(path, errno)};
    }
    if (n == 0) break;
    // The file may grow while it is read; the cap holds whatever its size said at first.
    if (out.size() + static_cast<std::size_t>(n) > cap) {
      return Err{EngineError::message("files larger than 2 GB aren't supported")};
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

namespace {

AtomicFile::Target target_of(const struct stat& st) {
  AtomicFile::Target t;
  t.exists = true;
  t.dev = static_cast<std::uint64_t>(st.st_dev);
  t.ino = static_cast<std::uint64_t>(st.st_ino);
  t.size = static_cast<std::uint64_t>(st.st_size);
  t.links = static_cast<std::uint64_t>(st.st_nlink);
  t.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  t.mode = static_cast<std::uint32_t>(st.st_mode);
  t.uid = static_cast<std::uint32_t>(st.st_uid);
  t.gid = static_cast<std::uint32_t>(st.st_gid);
  return t;
}

// The process's file-creation mask, read without changing it (umask() would change it for every
// thread for a moment).
mode_t creation_mask() {
  static const mode_t mask = [] {
    mode_t m = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
      char line[256];
      while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "Umask:", 6) == 0) {
          m = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
          break;
        }
      }
      std::fclose(f);
    }
    return m;
  }();
  return mask;
}

// Tests of writers racing each other stop a save at a chosen point (SIGSTOP on itself) and let it
// go on later: "write" after its first bytes are in the temporary file, "commit" right before the
// check and the rename. Read once; unset in normal runs.
enum class Pause : unsigned char { None, Write, Commit };

Pause test_pause() {
  static const Pause pause = [] {
    const char* v = std::getenv("QUORVANE_TEST_PAUSE_SAVE");
    if (!v) return Pause::None;
    if (std::strcmp(v, "write") == 0) return Pause::Write;
    if (std::strcmp(v, "commit") == 0) return Pause::Commit;
    return Pause::None;
  }();
  return pause;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

Result<AtomicFile, EngineError> AtomicFile::create(std::string_view path) {
  const std::string target(path);
  Target t;
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Err{os_error(path, EISDIR)};
    // A link is replaced by the new file like any name; what it points at is never written.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return Err{EngineError::message(target + ": not a regular file")};
    t = target_of(st);
    if (S_ISLNK(st.st_mode)) t.links = 1;
  } else if (errno != ENOENT) {
    return Err{os_error(path, errno)};
  }
  const std::string folder = folder_of(target);
  std::string tmp = (folder == "/" ? std::string() : folder) + "/.qv-XXXXXX";
  const int raw = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (raw < 0) return Err{os_error(path, errno)};
  const int slot = remember_temporary(tmp.c_str());
  return AtomicFile(target, std::move(tmp), raw, t, slot);
}

AtomicFile::AtomicFile(AtomicFile&& o) noexcept
    : path_(std::move(o.path_)),
      tmp_(std::move(o.tmp_)),
      fd_(std::exchange(o.fd_, -1)),
      target_(o.target_),
      slot_(std::exchange(o.slot_, -1)) {}

AtomicFile::~AtomicFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  discard();
}

void AtomicFile::discard() {
  ::unlink(tmp_.c_str());
  forget_temporary(std::exchange(slot_, -1));
}

Result<void, EngineError> AtomicFile::fail(int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  discard();
  return Err{os_error(path_, err)};
}

Result<void, EngineError> AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0) return Err{os_error(path_, EBADF)};
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (test_pause() == Pause::Write && !paused_) {
    paused_ = true;
    ::raise(SIGSTOP);
  }
  return {};
}

Result<void, EngineError> AtomicFile::commit() {
  if (fd_ < 0) return Err{os_error(path_, EBADF)};
  // The old file's permissions, and its owner and group where this process may give them (a
  // change of owner clears the set-id bits, so the mode comes after it). A new file gets the
  // mode any new file of this process gets.
  if (target_.exists && (target_.mode & S_IFMT) == S_IFREG) {
    if (target_.uid != ::geteuid() || target_.gid != ::getegid()) {
      static_cast<void>(::fchown(fd_, target_.uid, target_.gid) == 0 ||
                        ::fchown(fd_, static_cast<uid_t>(-1), target_.gid) == 0);
    }
    if (::fchmod(fd_, target_.mode & 07777) != 0) return fail(errno);
  } else if (::fchmod(fd_, 0666 & ~creation_mask()) != 0) {
    return fail(errno);
  }
  if (::fsync(fd_) != 0) return fail(errno);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    const int err = errno;
    discard();
    return Err{os_error(path_, err)};
  }
  if (test_pause() == Pause::Commit) ::raise(SIGSTOP);
  // Writers of this program take the folder's lock around the check and the rename, so that of
  // two saves to one path exactly one puts its file in place.
  Fd folder(::open(folder_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) {
    while (::flock(folder.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  Target now;
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0) now = target_of(st);
  if (now.exists && !(now == target_)) {
    discard();
    return Err{EngineError::message(path_ + ": the file was replaced by another writer while this copy was saved; "
                                            "this copy was not written")};
  }
  if (::rename(tmp_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    discard();
    return Err{os_error(path_, err)};
  }
  forget_temporary(std::exchange(slot_, -1));
  // The rename itself reaches the disk with the folder.
  if (folder.get() >= 0) static_cast<void>(::fsync(folder.get()));
  return {};
}

std::string hard_link_warning(std::string_view path, std::uint64_t other_links) {
  return std::string(path) + " had " + std::to_string(other_links) + " other hard link" +
         (other_links == 1 ? "" : "s") + "; the save made a new file, and the other names keep the old content";
}

Result<void, EngineError> write_file(std::string_view path, std::string_view bytes,
                                     std::vector<std::string>* warnings) {
  auto file = AtomicFile::create(path);
  if (!file) return Err{std::move(file).error()};
  if (auto r = file->write(bytes); !r) return r;
  const std::uint64_t links = file->other_links();
  if (auto r = file->commit(); !r) return r;
  if (warnings && links > 0) warnings->push_back(hard_link_warning(path, links));
  return {};
}

}  // namespace quorvane::io
