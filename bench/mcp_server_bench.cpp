// Throughput of the MCP server on tool calls that carry many cell values.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "mcp/backend.h"
#include "mcp/server.h"

namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace quorvane;

// Counts the cells it is asked to write and answers like the engine would.
class CountingBackend final : public Backend {
 public:
  Result<Json, std::string> call(std::string_view, Json params) override {
    std::size_t cells = 0;
    for (const Json& row : *params.get("params")->get("values")->as_array()) cells += row.as_array()->size();
    total += cells;
    return Json(JsonObject{{"cells", cells}});
  }
  bool has_ui() const override { return false; }
  std::string describe() const override { return "bench"; }
  std::vector<std::string> take_warnings() override { return {}; }
  std::size_t total = 0;
};

// A write_range call of rows x 10 cells mixing numbers, texts and formulas.
std::string write_range_line(int rows) {
  std::string values = "[";
  for (int r = 0; r < rows; ++r) {
    if (r > 0) values += ",";
    values += "[";
    for (int c = 0; c < 10; ++c) {
      if (c > 0) values += ",";
      switch ((r * 10 + c) % 3) {
        case 0: values += std::to_string(r * 7 + c) + ".25"; break;
        case 1: values += "\"item " + std::to_string(r) + "\""; break;
        default: values += "\"=SUM(A1:A" + std::to_string(r + 1) + ")\""; break;
      }
    }
    values += "]";
  }
  values += "]";
  return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"write_range","arguments":{"range":"A1","values":)" +
         values + "}}}";
}

void tools_call_write_range(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string line = write_range_line(rows);
  CountingBackend backend;
  Server server(backend);
  std::size_t replies = 0;
  for (auto _ : state) {
    auto reply = server.handle_line(line);
    replies += reply.has_value();
    benchmark::DoNotOptimize(reply);
  }
  const auto n = static_cast<std::size_t>(state.iterations());
  if (replies != n || backend.total != n * static_cast<std::size_t>(rows) * 10) state.SkipWithError("wrong result");
  state.SetBytesProcessed(static_cast<std::int64_t>(n * line.size()));
}
BENCHMARK(tools_call_write_range)->Arg(100)->Arg(10'000);

}  // namespace
