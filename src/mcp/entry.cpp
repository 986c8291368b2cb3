// Entry points for the `mcp` and `send` subcommands.
#include "mcp/entry.h"

#include <utility>

#include "json/json_reader.h"
#include "mcp/console.h"
#include "mcp/server.h"

namespace quorvane::mcp {

// Starts the MCP server loop over a backend and, separately, sends a single command to a running
// app. serve_stdio wraps the standard streams as line input and output and passes them to
// run_server, which builds a Server and returns its outcome. connect_for_mcp makes a Remote that
// can serve as that backend, while send_command opens its own, makes one call and returns the text
// to print.
std::string startup_line(const Backend& backend) {
  return "quorvane-cli: MCP server on stdio (" + backend.describe() + ")\n";
}

Result<void, std::string> run_server(Backend& backend, LineIn& in, LineOut& out, ServerOptions options) {
  Server server(backend, options);
  return server.serve(in, out);
}

Result<void, std::string> serve_stdio(Backend& backend, ServerOptions options) {
  write_stderr(startup_line(backend));
  // Must come before the first reply: by default SIGPIPE would end the process when the client
  // closes its end, and serve could not return the error.
  ignore_broken_pipe();
  StdinSource source;
  BufferedLineIn in(source);
  StdoutLines out;
  return run_server(backend, in, out, options);
}

Result<std::unique_ptr<Remote>, std::string> connect_for_mcp(std::string_view value) {
  std::string addr = control_addr(value);
  auto remote = Remote::connect(addr);
  if (!remote) {
    return Err{"cannot connect to the Quorvane app at " + addr + ": " + remote.error() +
               " (start it with `quorvane --control PORT`)"};
  }
  return std::move(*remote);
}

// The arguments are port, method and optional JSON parameters, which default to an empty object.
// All of them are checked before connecting, so a usage mistake is reported even when no app is
// running.
Result<std::string, std::string> send_command(std::span<const std::string> args, std::string_view usage) {
  if (args.empty()) return Err{"missing <port>\n" + std::string(usage)};
  if (args.size() == 1) return Err{"missing <method>\n" + std::string(usage)};
  Json params = Json::object();
  if (args.size() >= 3) {
    auto parsed = parse_json(args[2]);
    if (!parsed) return Err{"bad JSON params: " + parsed.error().text()};
    params = std::move(*parsed);
  }
  if (args.size() > 3) return Err{"unexpected argument `" + args[3] + "`"};
  const std::string addr = control_addr(args[0]);
  auto remote = Remote::connect(addr);
  if (!remote) {
    return Err{"cannot connect to the Quorvane app at " + addr + ": " + remote.error() +
               " (start it with `quorvane --control " + args[0] + "`)"};
  }
  auto result = (*remote)->call(args[1], std::move(params));
  if (!result) return Err{result.error()};
  return result->dump_pretty() + "\n";
}

}  // namespace quorvane::mcp
