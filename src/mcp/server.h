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
// The compact reply to a line the JSON reader refused: error -32700 "parse error: {reason}", with
// the request's id, as written, whenever that id reads (mcp::readable_id), else null.
std::string parse_error(std::string_view text, const std::string& reason);

}  // namespace mcp

// How the server runs its requests.
struct ServerOptions {
  // Each request's time budget in seconds (0: none); see WorkBudget.
  double max_seconds = 120;
  // A ping waits this long for the replies to the requests before it, then is answered out of
  // turn, so that a client learns the server is alive while a long request runs.
  int ping_wait_ms = 1000;
};

// Serves JSON-RPC messages, one per line, against one backend. The backend is borrowed and
// must outlive the server.
//
// serve() reads on the calling thread and runs the requests, in order, on a worker thread under
// a time budget each; replies come in the order of the requests, except that a ping still
// unanswered after `ping_wait_ms` is answered at once, and a request that
// "notifications/cancelled" names is stopped (its work ends at the next check of its budget) or,
// when it has not started, dropped; a cancelled request gets no reply.
class Server {
 public:
  explicit Server(Backend& backend, ServerOptions options = {}) : backend_(backend), options_(options) {}

  // Reads lines until the input ends (success) or a read or write fails (that error). Each
  // reply is written as one line as soon as it is ready.
  Result<void, std::string> serve(LineIn& in, LineOut& out);
  // One line of valid UTF-8; the compact reply text, or none.
  std::optional<std::string> handle_line(std::string_view line);
  // One parsed message and its text as written (for the id's spelling; may be empty); the
  // compact reply text, or none.
  std::optional<std::string> reply_to(const Json& message, std::string_view text);
  // One parsed message; the reply value, or none for notifications and client responses.
  std::optional<Json> handle(const Json& message);
  // Runs one method; `params` is null when the request had none.
  static Result<Json, RpcError> request(Backend& backend, std::string_view method, const Json& params);

  // Set by "notifications/initialized"; requests are served either way.
  bool initialized() const { return initialized_; }
  const ServerOptions& options() const { return options_; }

 private:
  Backend& backend_;
  ServerOptions options_;
  bool initialized_ = false;
};

}  // namespace quorvane
