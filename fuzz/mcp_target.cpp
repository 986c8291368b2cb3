// The MCP server on a stream of lines. The backend is a stub that echoes its parameters, so no
// fuzzed message reaches the file system; the server's own framing, JSON-RPC handling and tool
// dispatch are what is exercised. Every reply must be one line of JSON.
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "json/json_reader.h"
#include "mcp/backend.h"
#include "mcp/line_io.h"
#include "mcp/server.h"

namespace {

class EchoBackend final : public quorvane::Backend {
 public:
  quorvane::Result<quorvane::Json, std::string> call(std::string_view method, quorvane::Json params) override {
    if (method.size() % 3 == 0) return quorvane::Err{std::string("refused: ") + std::string(method)};
    // Some calls tell a warning beside their answer, so the server's road for them is tried too.
    if (method.size() % 5 == 0) told_.push_back("told: " + std::string(method));
    return params;
  }
  bool has_ui() const override { return false; }
  std::string describe() const override { return "echo"; }
  std::vector<std::string> take_warnings() override { return std::exchange(told_, {}); }

 private:
  std::vector<std::string> told_;
};

}  // namespace

QV_FUZZ_TARGET(mcp) {
  if (bytes.empty()) return;
  // The first byte picks the read size and the line buffer, so lines split across reads.
  const std::size_t chunk = 1 + static_cast<unsigned char>(bytes[0]) % 64;
  quorvane::TextSource source(std::string(bytes.substr(1)), chunk);
  quorvane::BufferedLineIn in(source, 16 + chunk);
  quorvane::TextSink out;
  EchoBackend backend;
  quorvane::Server server(backend);
  (void)server.serve(in, out);
  std::string_view replies = out.text();
  while (!replies.empty()) {
    const auto end = replies.find('\n');
    QV_FUZZ_CHECK(end != std::string_view::npos, replies);
    QV_FUZZ_CHECK(quorvane::parse_json(replies.substr(0, end)).has_value(), replies.substr(0, end));
    replies.remove_prefix(end + 1);
  }
}
