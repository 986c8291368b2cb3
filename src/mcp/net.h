// A small TCP client layer over POSIX sockets, for the desktop application's control port.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "mcp/line_io.h"

namespace quorvane {

// One connected stream. Reads and writes block up to the time-outs set when it was opened.
class Stream : public ByteSource {
 public:
  // Sends some bytes; returns how many were taken (0 means the peer takes no more).
  virtual Result<std::size_t, std::string> send(std::span<const char> bytes) = 0;
  // True when the peer has already closed its side and nothing is left to read, found without
  // blocking: a request written now could never be answered.
  virtual bool peer_closed() = 0;
  // Every read and write from now on fails once this moment has passed, however the peer
  // trickles its bytes (streams without a clock ignore it).
  virtual void set_deadline(std::chrono::steady_clock::time_point) {}
};

// Opens streams to an address text "host:port".
class Dialer {
 public:
  virtual ~Dialer() = default;
  virtual Result<std::unique_ptr<Stream>, std::string> dial(std::string_view addr) = 0;
};

struct TcpOptions {
  std::chrono::milliseconds connect_timeout{2000};  // per resolved address
  std::chrono::milliseconds io_timeout{30000};      // each read and each write
};

// A whole request on the control link (its write and its whole reply) ends by this time.
inline constexpr std::chrono::milliseconds control_request_timeout{120000};

// Dials over TCP: resolves the host, tries each address in turn with the connect time-out,
// then sets no-delay and the read and write time-outs.
class TcpDialer final : public Dialer {
 public:
  explicit TcpDialer(TcpOptions options = {}) : options_(options) {}
  Result<std::unique_ptr<Stream>, std::string> dial(std::string_view addr) override;

 private:
  TcpOptions options_;
};

}  // namespace quorvane
