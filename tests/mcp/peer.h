// A small TCP peer on 127.0.0.1 that stands in for the desktop application's control port.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quorvane::testing_support {

inline constexpr int peer_wait_ms = 10'000;  // upper bound on any wait, so a broken client cannot hang the test

// One accepted connection as the peer sees it.
class PeerConn {
 public:
  explicit PeerConn(int fd) : fd_(fd) {}
  ~PeerConn() { close(); }
  // The next request line without its line feed; none when the client closed or went quiet.
  std::optional<std::string> read_line() {
    for (;;) {
      if (auto nl = buf_.find('\n'); nl != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return line;
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, peer_wait_ms) <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return std::nullopt;
      buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  void write(std::string_view text) {
    while (!text.empty()) {
      const ssize_t n = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  std::string buf_;
};

// A listener on 127.0.0.1 with an ephemeral port. Each accepted connection is handed to the
// handler in turn, on the peer's own thread, for at most `max_connections` connections.
class Peer {
 public:
  using Handler = std::function<void(PeerConn&, Peer&)>;

  Peer(int max_connections, Handler handler) : handler_(std::move(handler)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    EXPECT_EQ(::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(listen_fd_, 8), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this, max_connections] {
      for (int i = 0; i < max_connections; ++i) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, peer_wait_ms) <= 0) break;
        const int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) break;
        PeerConn conn(fd);
        handler_(conn, *this);
        conn.close();
        note_closed();
      }
    });
  }
  ~Peer() {
    thread_.join();
    ::close(listen_fd_);
  }

  std::string port() const { return std::to_string(port_); }
  std::string addr() const { return "127.0.0.1:" + port(); }

  void record(std::string line) {
    std::lock_guard lock(mu_);
    received_.push_back(std::move(line));
  }
  std::vector<std::string> received() {
    std::lock_guard lock(mu_);
    return received_;
  }
  // Waits until the peer has closed `n` connections in all.
  void wait_closed(int n) {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, std::chrono::milliseconds(peer_wait_ms), [&] { return closed_ >= n; });
  }

 private:
  void note_closed() {
    std::lock_guard lock(mu_);
    ++closed_;
    cv_.notify_all();
  }

  Handler handler_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> received_;
  int closed_ = 0;
};

// A port on 127.0.0.1 where nothing listens: bound once to get a free number, then released.
inline std::string unused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return std::to_string(ntohs(addr.sin_port));
}

}  // namespace quorvane::testing_support
