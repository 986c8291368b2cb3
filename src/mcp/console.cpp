// Standard input, output and error over the POSIX descriptors.
#include "mcp/console.h"

#include <cerrno>
#include <csignal>
#include <system_error>

#include <unistd.h>

namespace quorvane {
namespace {

Result<void, std::string> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err{errno_text(errno)};
    }
    if (n == 0) return Err{std::string("failed to write whole buffer")};
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

std::string errno_text(int err) { return std::system_category().message(err); }

Result<std::size_t, std::string> StdinSource::read(std::span<char> buf) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buf.data(), buf.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return Err{errno_text(errno)};
  }
}

Result<void, std::string> StdoutLines::write_line(std::string_view text) {
  // One write for the line and its line feed keeps a reply in one piece on a pipe.
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  return write_all(STDOUT_FILENO, line);
}

void ignore_broken_pipe() { (void)std::signal(SIGPIPE, SIG_IGN); }

void write_stderr(std::string_view text) { (void)write_all(STDERR_FILENO, text); }

}  // namespace quorvane
