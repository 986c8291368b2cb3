// The control-link client: the Remote backend that forwards every call to the desktop
// application's control port, one JSON line each way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "mcp/backend.h"
#include "mcp/line_io.h"
#include "mcp/net.h"

namespace quorvane {

// The longest reply line kept in memory.
inline constexpr std::size_t control_max_reply = 268'435'456;

// The address for a command-line port or address: a port number alone (an optional "+" and
// decimal digits up to 65535) means the loopback address; anything else is taken as given.
std::string control_addr(std::string_view text);

class Remote final : public Backend {
 public:
  // Lets connect() build a Remote while keeping unconnected ones out of reach of other code.
  class Key {
    friend class Remote;
    Key() = default;
  };
  Remote(Key, std::string addr, std::unique_ptr<Dialer> dialer) : addr_(std::move(addr)), dialer_(std::move(dialer)) {}

  // Connects at once; fails with the connection error's text.
  static Result<std::unique_ptr<Remote>, std::string> connect(std::string addr);
  // The same over another dialer (tests use it to stand in for the network).
  static Result<std::unique_ptr<Remote>, std::string> connect(std::string addr, std::unique_ptr<Dialer> dialer);

  // Sends {"id","method","params"} and returns the reply's result or its error text.
  Result<Json, std::string> call(std::string_view method, Json params) override;
  bool has_ui() const override { return true; }
  std::string describe() const override;
  // A reply of the control link holds a result or an error and nothing beside them: what the
  // application tells about a file it opened stands inside the result ("warnings" of "file.open").
  std::vector<std::string> take_warnings() override { return {}; }

  const std::string& addr() const { return addr_; }
  // How long one request may take, its write and its whole reply (control_request_timeout).
  void set_request_timeout(std::chrono::milliseconds t) { request_timeout_ = t; }
  std::uint64_t next_id() const { return next_id_; }

 private:
  // How far a round trip got when it failed: only a request never written may be sent again.
  enum class Stage : unsigned char { NotSent, Sent };
  struct TripError {
    Stage stage;
    std::string text;
  };

  Result<void, std::string> reconnect();
  void disconnect();
  // The reply line, or none when it was longer than control_max_reply (and skipped).
  Result<std::optional<std::string>, TripError> roundtrip(std::string_view request);

  std::string addr_;
  std::unique_ptr<Dialer> dialer_;
  std::unique_ptr<Stream> stream_;
  std::unique_ptr<BufferedLineIn> reader_;
  std::uint64_t next_id_ = 1;
  std::chrono::milliseconds request_timeout_ = control_request_timeout;
};

}  // namespace quorvane
