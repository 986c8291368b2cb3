// TCP client streams over POSIX sockets.
#include "mcp/net.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "core/work_budget.h"
#include "mcp/console.h"

namespace quorvane {
namespace {

// Opens TCP connections and moves bytes over them under time limits that can also be cut short by
// the current work budget. TcpDialer::dial splits and resolves the address, tries the results in
// turn with connect_one, and wraps the first connected socket in a TcpStream. An Fd owns the
// socket from creation on, so a failed attempt closes it on return. TcpStream's read and send both
// go through wait, which checks the deadline and the budget between short polls.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  // The source is set to -1 so that only one of the two objects closes the descriptor.
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string io_error_text(int err) {
  if (err == EAGAIN || err == EWOULDBLOCK) return "timed out";
  return errno_text(err);
}

class TcpStream final : public Stream {
 public:
  explicit TcpStream(Fd fd) : fd_(std::move(fd)) {}

  Result<std::size_t, std::string> read(std::span<char> buf) override {
    for (;;) {
      if (auto ready = wait(POLLIN); !ready) return Err{ready.error()};
      // Readiness can be gone by the time recv runs. MSG_DONTWAIT then gives EAGAIN instead of
      // blocking, and the loop returns to wait, where the limits are checked again.
      const ssize_t n = ::recv(fd_.get(), buf.data(), buf.size(), MSG_DONTWAIT);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return Err{io_error_text(errno)};
    }
  }

  // May take fewer bytes than given; the count returned tells the caller where to go on.
  Result<std::size_t, std::string> send(std::span<const char> bytes) override {
    for (;;) {
      if (auto ready = wait(POLLOUT); !ready) return Err{ready.error()};
      // MSG_NOSIGNAL: a closed peer is an error to report, not a signal that ends the process.
      const ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return Err{io_error_text(errno)};
    }
  }

  bool peer_closed() override {
    pollfd p{fd_.get(), POLLIN, 0};
    // A zero time-out only looks: an idle open connection has nothing to report and counts as not
    // closed, as does a failed poll.
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLERR | POLLHUP)) return true;
    char byte;
    // MSG_PEEK leaves the byte in the socket, so the check consumes nothing.
    const ssize_t n = ::recv(fd_.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // Readable with nothing to read: the peer's end-of-stream. Unread bytes are a stale reply
    // the next read would take for ours, which is no better.
    return !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
  }

  // A fixed point in time shared by all later reads and sends, not a fresh allowance for each.
  void set_deadline(std::chrono::steady_clock::time_point at) override { deadline_ = at; }

 private:
  // Waits until the socket is ready for `events`, in short slices so that the request's budget
  // (its time limit, a cancel) is looked at meanwhile. The socket's own time-outs still bound
  // each read and write.
  Result<void, std::string> wait(short events) {
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      // Checked before polling, so a passed deadline fails even if data is already waiting.
      if (deadline_ && now >= *deadline_) return Err{std::string("timed out")};
      if (work::current && work::current->check()) return Err{work::current->stop_message()};
      auto slice = std::chrono::milliseconds(100);
      if (deadline_) {
        // With 250 ms left the slices are 100, 100 and 50. Rounding up matters at the end: 0.4 ms
        // cut to 0 would make poll return at once and the loop spin.
        slice = std::min(slice, std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - now));
      }
      pollfd p{fd_.get(), events, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(slice.count()));
      // Also true for an error or hang-up on the socket; the recv or send that follows then
      // reports the actual cause.
      if (ready > 0) return {};
      if (ready < 0 && errno != EINTR) return Err{errno_text(errno)};
    }
  }

  Fd fd_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// Splits "host:port" at the last colon; "[v6]:port" loses its brackets.
std::optional<std::pair<std::string, std::string>> split_addr(std::string_view addr) {
  // The last colon is used because an IPv6 host has colons of its own: `[::1]:80` gives host `::1`
  // and port `80`.
  const auto colon = addr.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = addr.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::pair{std::string(host), std::string(addr.substr(colon + 1))};
}

void set_timeout(int fd, int option, std::chrono::milliseconds t) {
  timeval tv{};
  // tv_usec must stay below one million, so 1500 ms is split into 1 s and 500000 us.
  tv.tv_sec = static_cast<time_t>(t.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((t.count() % 1000) * 1000);
  (void)::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// Connects one address within the time-out: a non-blocking connect, then a wait for it.
Result<Fd, std::string> connect_one(const addrinfo& ai, std::chrono::milliseconds timeout) {
  Fd fd(::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC, ai.ai_protocol));
  if (fd.get() < 0) return Err{errno_text(errno)};
  // Kept so that the socket can be put back in its original mode once connected.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) < 0) return Err{errno_text(errno)};
  if (::connect(fd.get(), ai.ai_addr, ai.ai_addrlen) < 0) {
    if (errno != EINPROGRESS) return Err{errno_text(errno)};
    pollfd p{fd.get(), POLLOUT, 0};
    int ready;
    do {
      ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return Err{errno_text(errno)};
    if (ready == 0) return Err{errno_text(ETIMEDOUT)};
    int err = 0;
    socklen_t len = sizeof err;
    // The socket also becomes writable when the connect fails, so the outcome has to be read from
    // SO_ERROR.
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) < 0) return Err{errno_text(errno)};
    if (err != 0) return Err{errno_text(err)};
  }
  if (::fcntl(fd.get(), F_SETFL, flags) < 0) return Err{errno_text(errno)};
  return fd;
}

}  // namespace

Result<std::unique_ptr<Stream>, std::string> TcpDialer::dial(std::string_view addr) {
  auto parts = split_addr(addr);
  if (!parts) return Err{std::string("invalid socket address")};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(parts->first.c_str(), parts->second.c_str(), &hints, &found);
  // For EAI_SYSTEM the real reason is in errno; the other codes have their own texts.
  if (rc != 0) return Err{std::string(rc == EAI_SYSTEM ? errno_text(errno) : ::gai_strerror(rc))};
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);
  std::optional<std::string> last_error;
  // Each address gets the full connect time-out, so two that never answer take twice as long. If
  // none connects, only the last one's error is returned.
  for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
    auto fd = connect_one(*ai, options_.connect_timeout);
    if (!fd) {
      last_error = fd.error();
      continue;
    }
    // Small requests go out at once instead of being held back to be joined with later data.
    const int one = 1;
    (void)::setsockopt(fd->get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    set_timeout(fd->get(), SO_RCVTIMEO, options_.io_timeout);
    set_timeout(fd->get(), SO_SNDTIMEO, options_.io_timeout);
    return std::unique_ptr<Stream>(std::make_unique<TcpStream>(std::move(*fd)));
  }
  if (last_error) return Err{*last_error};
  return Err{"cannot resolve " + std::string(addr)};
}

}  // namespace quorvane
