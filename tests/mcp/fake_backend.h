// A Backend that records every call and answers from a script, for the MCP tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_value.h"
#include "mcp/backend.h"
#include "mcp/line_io.h"
#include "mcp/server.h"

namespace quorvane::testing_support {

struct Call {
  std::string method;
  Json params;
};

class FakeBackend : public Backend {
 public:
  using Answer = std::function<Result<Json, std::string>(std::string_view method, const Json& params)>;

  Result<Json, std::string> call(std::string_view method, Json params) override {
    calls.push_back({std::string(method), params});
    if (answer) return answer(method, params);
    return Json();
  }
  bool has_ui() const override { return ui; }
  // Warnings the next take hands over, as an engine would tell them.
  std::vector<std::string> take_warnings() override { return std::exchange(warnings, {}); }
  std::string describe() const override {
    return ui ? "connected to the Quorvane app at 127.0.0.1:7979" : "headless (in-process engine, no window)";
  }

  // The command ids run through "engine.execute", in order.
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (const Call& c : calls) {
      if (c.method == "engine.execute") out.push_back(*c.params.get("command")->as_string());
    }
    return out;
  }

  std::vector<Call> calls;
  std::vector<std::string> warnings;
  Answer answer;
  bool ui = false;
};

// Feeds `input` to a fresh server line by line and returns everything it wrote.
inline std::string transcript(Backend& backend, std::string input, std::size_t chunk = 4096) {
  TextSource source(std::move(input), chunk);
  BufferedLineIn in(source);
  TextSink out;
  Server server(backend);
  auto done = server.serve(in, out);
  if (!done) return "serve failed: " + done.error();
  return out.text();
}

}  // namespace quorvane::testing_support
