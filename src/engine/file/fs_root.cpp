// The confinement's folder and the opening of paths inside it beneath its descriptor.
#include "engine/file/fs_root.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "core/platform/beneath.h"

namespace quorvane::io {
namespace {

struct Root {
  std::string path;  // absolute, without a trailing "/" (except "/" itself)
  int fd = -1;
  ~Root() {
    if (fd >= 0) ::close(fd);
  }
};

// Replaced whole, so that a thread opening a file keeps the folder it started with.
std::atomic<std::shared_ptr<const Root>> current_root;

// The path made absolute from the working folder; the text as it is otherwise.
std::string absolute(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return std::string(path);
  std::string out(buf);
  if (out != "/") out += '/';
  out.append(path);
  return out;
}

// The path inside the root, relative to it ("" for the root itself), or none when it lies
// outside.
std::optional<std::string> beneath(const Root& root, std::string_view path) {
  std::string full = absolute(path);
  if (root.path == "/") return full.substr(1);
  if (full == root.path) return std::string();
  if (full.size() > root.path.size() && full.starts_with(root.path) && full[root.path.size()] == '/')
    return full.substr(root.path.size() + 1);
  return std::nullopt;
}

}  // namespace

Result<void, EngineError> confine_to(std::string_view root) {
  auto r = std::make_shared<Root>();
  r->path = std::string(root);
  while (r->path.size() > 1 && r->path.back() == '/') r->path.pop_back();
  if (r->path.empty() || r->path.front() != '/')
    return Err{EngineError::message(std::string(root) + ": the folder must be given as an absolute path")};
  r->fd = ::open(r->path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (r->fd < 0) return Err{EngineError::message(r->path + ": " + std::strerror(errno))};
  current_root.store(std::move(r));
  return {};
}

void end_confinement() { current_root.store(nullptr); }

namespace detail {

Fd& Fd::operator=(Fd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

bool inside_root(std::string_view path) {
  auto r = current_root.load();
  return r && beneath(*r, path).has_value();
}

int open_path(std::string_view path, int flags, unsigned mode) {
  auto r = current_root.load();
  if (r) {
    if (auto rel = beneath(*r, path)) return platform::open_beneath(r->fd, *rel, flags, mode);
  }
  const std::string p(path);
  return ::open(p.c_str(), flags | O_CLOEXEC, mode);
}

std::optional<FolderOf> open_folder_of(std::string_view path) {
  if (path.empty()) {
    errno = ENOENT;
    return std::nullopt;
  }
  if (path.back() == '/') {
    errno = EISDIR;
    return std::nullopt;
  }
  FolderOf out;
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) {
    out.folder = ".";
    out.name = std::string(path);
  } else {
    out.folder = slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
    out.name = std::string(path.substr(slash + 1));
  }
  if (out.name == "." || out.name == "..") {
    errno = EISDIR;
    return std::nullopt;
  }
  out.dir = Fd(open_path(out.folder, O_RDONLY | O_DIRECTORY));
  if (out.dir.get() < 0) return std::nullopt;
  return out;
}

EngineError path_error(std::string_view path, int err) {
  if (err == EXDEV) {
    auto r = current_root.load();
    return EngineError::message(std::string(path) + ": the path leads outside the folder this program may use" +
                                (r ? " (" + r->path + ")" : std::string()));
  }
  return EngineError::message(std::string(path) + ": " + std::strerror(err));
}

}  // namespace detail
}  // namespace quorvane::io
