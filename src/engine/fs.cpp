// POSIX file access behind read_file and write_file.
#include "engine/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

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

Result<AtomicFile, EngineError> AtomicFile::create(std::string_view path) {
  std::string tmp = std::string(path) + ".zqtmp";
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int raw = ::open(tmp.c_str(), flags, 0666);
  if (raw < 0 && errno == EEXIST) {
    // Left behind by a run that died mid-write. Unlinking removes a planted link itself, never
    // what it points at; the exclusive create then decides again.
    ::unlink(tmp.c_str());
    raw = ::open(tmp.c_str(), flags, 0666);
  }
  if (raw < 0) return Err{os_error(path, errno)};
  return AtomicFile(std::string(path), std::move(tmp), raw);
}

AtomicFile::AtomicFile(AtomicFile&& o) noexcept
    : path_(std::move(o.path_)), tmp_(std::move(o.tmp_)), fd_(std::exchange(o.fd_, -1)) {}

AtomicFile::~AtomicFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(tmp_.c_str());
}

Result<void, EngineError> AtomicFile::fail(int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(tmp_.c_str());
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
  return {};
}

Result<void, EngineError> AtomicFile::commit() {
  if (fd_ < 0) return Err{os_error(path_, EBADF)};
  if (::fsync(fd_) != 0) return fail(errno);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp_.c_str());
    return Err{os_error(path_, err)};
  }
  if (::rename(tmp_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp_.c_str());
    return Err{os_error(path_, err)};
  }
  return {};
}

Result<void, EngineError> write_file(std::string_view path, std::string_view bytes) {
  auto file = AtomicFile::create(path);
  if (!file) return Err{std::move(file).error()};
  if (auto r = file->write(bytes); !r) return r;
  return file->commit();
}

}  // namespace quorvane::io
