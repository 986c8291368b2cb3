// POSIX file access behind read_file, AtomicFile and write_file; paths are opened through
// fs_root.h, beneath the confinement's folder when there is one.
#include "engine/file/fs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/work_budget.h"
#include "engine/file/temp_cleanup.h"

namespace quorvane::io {

Result<std::string, EngineError> read_file(std::string_view path, std::uint64_t cap) {
  const std::string p(path);
  // Non-blocking, so that opening a FIFO without a writer returns at once; the type check below
  // then refuses it.
  detail::Fd fd(detail::open_path(p, O_RDONLY | O_NONBLOCK));
  if (fd.get() < 0) return Err{detail::path_error(path, errno)};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Err{detail::path_error(path, errno)};
  if (S_ISDIR(st.st_mode)) return Err{detail::path_error(path, EISDIR)};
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
      return Err{detail::path_error(path, errno)};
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

// Whether the existing file may be written: some write permission in its mode, and the system
// letting this process write it.
bool writable(int dir, const std::string& name, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::faccessat(dir, name.c_str(), W_OK, AT_EACCESS) == 0 || (errno != EACCES && errno != EPERM);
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

// A new file of its own in the folder, readable by its owner alone: ".qv-" and six letters or
// digits, short enough beside any name the folder can hold. Made exclusively, so a leftover or a
// link at some name is never used; -1 with errno when none could be made.
int create_temporary(int dir, std::string& name) {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t seed = static_cast<std::uint64_t>(monotonic_ns()) ^
                       (static_cast<std::uint64_t>(::getpid()) << 32) ^ counter.fetch_add(0x9E3779B97F4A7C15);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // splitmix64: every attempt a different name.
    seed += 0x9E3779B97F4A7C15;
    std::uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    z ^= z >> 31;
    name = ".qv-";
    for (int i = 0; i < 6; ++i, z /= 62) name += letters[z % 62];
    const int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

Result<AtomicFile, EngineError> AtomicFile::create(std::string_view path) { return create_at(std::string(path), true); }

Result<AtomicFile, EngineError> AtomicFile::create_at(const std::string& target, bool follow) {
  auto folder = detail::open_folder_of(target);
  if (!folder) return Err{detail::path_error(target, errno)};
  const int dir = folder->dir.get();
  Target t;
  struct stat st {};
  if (::fstatat(dir, folder->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return through_link(target, *folder, follow);
    if (S_ISDIR(st.st_mode)) return Err{detail::path_error(target, EISDIR)};
    if (!S_ISREG(st.st_mode)) return Err{EngineError::message(target + ": not a regular file")};
    // The rename below needs only the folder's permission, so a file the user may not write
    // would be replaced all the same; it is refused as writing it in place would be. The mode is
    // read as well as asked, since for an administrator the question always says yes.
    if (!writable(dir, folder->name, st)) return Err{detail::path_error(target, EACCES)};
    t = target_of(st);
  } else if (errno != ENOENT) {
    return Err{detail::path_error(target, errno)};
  }
  std::string tmp_name;
  const int raw = create_temporary(dir, tmp_name);
  if (raw < 0) return Err{detail::path_error(target, errno)};
  AtomicFile out;
  out.path_ = target;
  out.tmp_ = (folder->folder == "/" ? std::string() : folder->folder) + "/" + tmp_name;
  out.name_ = std::move(folder->name);
  out.tmp_name_ = std::move(tmp_name);
  out.dir_ = folder->dir.release();
  out.fd_ = raw;
  out.target_ = t;
  out.slot_ = remember_temporary(out.tmp_.c_str());
  return out;
}

Result<AtomicFile, EngineError> AtomicFile::through_link(const std::string& link, const detail::FolderOf& folder,
                                                         bool follow) {
  // Replacing the link would leave the file it points to with the old content and the link gone.
  char* real = follow ? ::realpath(link.c_str(), nullptr) : nullptr;
  if (!real) {
    if (follow && errno == ENOENT) {
      char text[PATH_MAX];
      const ssize_t n = ::readlinkat(folder.dir.get(), folder.name.c_str(), text, sizeof text - 1);
      const std::string to = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string("?");
      return Err{EngineError::message(link + " is a symbolic link to " + to +
                                      ", which does not exist; a save writes through a link only to an "
                                      "existing file")};
    }
    return Err{detail::path_error(link, follow ? errno : ELOOP)};
  }
  std::string resolved(real);
  std::free(real);
  // Inside a confinement's folder a link may lead only to another place inside it.
  if (detail::inside_root(link) && !detail::inside_root(resolved)) return Err{detail::path_error(link, EXDEV)};
  return create_at(resolved, false);
}

AtomicFile::AtomicFile(AtomicFile&& o) noexcept
    : path_(std::move(o.path_)),
      tmp_(std::move(o.tmp_)),
      name_(std::move(o.name_)),
      tmp_name_(std::move(o.tmp_name_)),
      dir_(std::exchange(o.dir_, -1)),
      fd_(std::exchange(o.fd_, -1)),
      target_(o.target_),
      slot_(std::exchange(o.slot_, -1)),
      paused_(o.paused_) {}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    discard();
  }
  if (dir_ >= 0) ::close(dir_);
}

void AtomicFile::discard() {
  ::unlinkat(dir_, tmp_name_.c_str(), 0);
  forget_temporary(std::exchange(slot_, -1));
}

Result<void, EngineError> AtomicFile::fail(int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  discard();
  return Err{detail::path_error(path_, err)};
}

Result<void, EngineError> AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0) return Err{detail::path_error(path_, EBADF)};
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

Result<void, EngineError> AtomicFile::write_at(std::uint64_t offset, std::string_view bytes) {
  if (fd_ < 0) return Err{detail::path_error(path_, EBADF)};
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<void, EngineError> AtomicFile::commit() {
  if (fd_ < 0) return Err{detail::path_error(path_, EBADF)};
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
    return Err{detail::path_error(path_, err)};
  }
  if (test_pause() == Pause::Commit) ::raise(SIGSTOP);
  // Writers of this program take the folder's lock around the check and the rename, so that of
  // two saves to one path exactly one puts its file in place.
  while (::flock(dir_, LOCK_EX) != 0 && errno == EINTR) {
  }
  Target now;
  struct stat st {};
  if (::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) now = target_of(st);
  if (now.exists && !(now == target_)) {
    discard();
    ::flock(dir_, LOCK_UN);
    return Err{EngineError::message(path_ + ": the file was replaced by another writer while this copy was saved; "
                                            "this copy was not written")};
  }
  if (::renameat(dir_, tmp_name_.c_str(), dir_, name_.c_str()) != 0) {
    const int err = errno;
    discard();
    ::flock(dir_, LOCK_UN);
    return Err{detail::path_error(path_, err)};
  }
  forget_temporary(std::exchange(slot_, -1));
  // The rename itself reaches the disk with the folder.
  static_cast<void>(::fsync(dir_));
  ::flock(dir_, LOCK_UN);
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
