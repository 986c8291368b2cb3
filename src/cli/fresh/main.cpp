// quorvane-cli-fresh: the wrapper's check that the built program is newer than its sources.
//
// `./quorvane-cli` runs before every command a script or a person gives, so when nothing changed
// it must cost next to nothing. The shell's own file tests stat the program again for every
// source; this stats it once and each listed source once, then execs the program in place (no
// fork). When a source is newer, or anything is missing or unreadable, it execs the wrapper
// again with QV_WRAPPER_BUILD set, which builds and then runs the program.
//
// Usage: quorvane-cli-fresh ROOT LIST PROGRAM WRAPPER [ARGS...]
//   LIST: a file under ROOT naming paths relative to ROOT, each ended by a NUL byte (as
//   `find -print0` writes them); PROGRAM and WRAPPER are as the caller reaches them.
// It stands apart from the modules: a small static program with only system calls, so that
// starting it costs one exec and nothing more.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// A list longer than this is not one the wrapper wrote: build, which writes it again.
constexpr off_t max_list_bytes = off_t{16} << 20;

bool is_newer(const struct stat& a, const struct stat& b) {
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// Whole contents of the list, NUL-terminated, or nullptr.
char* read_list(int root, const char* path, size_t& size) {
  int fd = openat(root, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  char* bytes = nullptr;
  if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= max_list_bytes) {
    size = static_cast<size_t>(st.st_size);
    bytes = static_cast<char*>(std::malloc(size + 1));
    size_t got = 0;
    while (bytes && got < size) {
      ssize_t n = read(fd, bytes + got, size - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (bytes && got != size) {
      std::free(bytes);
      bytes = nullptr;
    }
    if (bytes) bytes[size] = '\0';
  }
  close(fd);
  return bytes;
}

// True when every listed path exists and none is newer than the program.
bool program_is_current(const char* root_path, const char* list_path, const char* program) {
  int root = open(root_path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return false;
  struct stat built;
  size_t size = 0;
  char* list = stat(program, &built) == 0 ? read_list(root, list_path, size) : nullptr;
  bool current = list != nullptr;
  for (size_t at = 0; current && at < size;) {
    const char* path = list + at;
    size_t length = std::strlen(path);
    struct stat st;
    if (length > 0 && (fstatat(root, path, &st, 0) != 0 || is_newer(st, built))) current = false;
    at += length + 1;
  }
  std::free(list);
  close(root);
  return current;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const char* program = argv[3];
  const char* wrapper = argv[4];
  if (program_is_current(argv[1], argv[2], program)) {
    argv[4] = const_cast<char*>(program);
    execv(program, argv + 4);
    argv[4] = const_cast<char*>(wrapper);
  }
  // Out of date, or the program would not start: let the wrapper build it and run it.
  setenv("QV_WRAPPER_BUILD", "1", 1);
  argv[3] = const_cast<char*>("sh");
  execv("/bin/sh", argv + 3);
  return 127;
}
