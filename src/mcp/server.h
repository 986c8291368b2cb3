// The MCP server: JSON-RPC 2.0 over lines of text, with tools, resources and stub answers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "json/json_value.h"
#include "mcp/backend.h"
#include "mcp/line_io.h"

namespace quorvane {

// The largest message, counted after trimming the line's surrounding white space.
inline constexpr std::size_t mcp_max_message = 16'777'216;

// A JSON-RPC error: code and message, no data.
struct RpcError {
  int code = 0;
  std::string message;
};

namespace mcp {

// {"id": id, "jsonrpc": "2.0", "result": result}
Json response(Json id, Json result);
// {"error": {"code": code, "message": message}, "id": id, "jsonrpc": "2.0"}
Json error(Json id, int code, std::string message);

}  // namespace mcp

// Serves JSON-RPC messages, one per line, against one backend. The backend is borrowed and
// must outlive the server.
class Server {
 public:
  explicit Server(Backend& backend) : backend_(backend) {}

  // Reads lines until the input ends (success) or a read or write fails (that error). Each
  // reply is written as one line as soon as it is ready.
  Result<void, std::string> serve(LineIn& in, LineOut& out);
  // One line of valid UTF-8; the compact reply text, or none.
  std::optional<std::string> handle_line(std::string_view line);
  // One parsed message; the reply value, or none for notifications and client responses.
  std::optional<Json> handle(const Json& message);
  // Runs one method; `params` is null when the request had none.
  static Result<Json, RpcError> request(Backend& backend, std::string_view method, const Json& params);

  // Set by "notifications/initialized"; requests are served either way.
  bool initialized() const { return initialized_; }

 private:
  Backend& backend_;
  bool initialized_ = false;
};

}  // namespace quorvane
