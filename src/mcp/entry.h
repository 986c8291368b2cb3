// Entry points for the command-line front end's `mcp` and `send` subcommands.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "mcp/backend.h"
#include "mcp/line_io.h"
#include "mcp/remote.h"
#include "mcp/server.h"

namespace quorvane::mcp {

// "quorvane-cli: MCP server on stdio (<describe>)\n", for standard error before the loop starts.
std::string startup_line(const Backend& backend);

// Runs the server loop on the given lines until the input ends; returns the first read or
// write error.
Result<void, std::string> run_server(Backend& backend, LineIn& in, LineOut& out, ServerOptions options = {});

// Announces the backend on standard error, then serves standard input and output.
Result<void, std::string> serve_stdio(Backend& backend, ServerOptions options = {});

// The backend of `mcp --connect VALUE`, or "cannot connect to the Quorvane app at ADDR: ERROR
// (start it with `quorvane --control PORT`)".
Result<std::unique_ptr<Remote>, std::string> connect_for_mcp(std::string_view value);

// The `send` subcommand: `args` are the arguments after the word "send" and `usage` the
// program's usage text. Returns what to print on standard output (the result as two-space
// indented JSON and a line feed) or the error text.
Result<std::string, std::string> send_command(std::span<const std::string> args, std::string_view usage);

}  // namespace quorvane::mcp
