// The server loop with requests that run long: a ping is answered meanwhile, a cancel stops the
// running request or drops a waiting one (neither is answered), and ids come back as written.
#include "mcp/server.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/work_budget.h"
#include "fake_backend.h"
#include "mcp/raw_json.h"
#include "mcp/tools.h"

namespace quorvane {
namespace QV_UNITY_ID {

// Lines handed to the server one at a time, as the test decides.
class QueueIn final : public LineIn {
 public:
  // Notifying while the lock is still held is fine here: the reader wakes, waits for the lock,
  // then finds the new line at the front of the queue.
  void push(std::string line) {
    std::lock_guard lk(m_);
    lines_.push_back(std::move(line));
    cv_.notify_all();
  }
  // Closing drops nothing. Lines pushed earlier are still handed out, and the end is reported
  // after the last of them, so a test may push its final lines and close at once.
  void close() {
    std::lock_guard lk(m_);
    closed_ = true;
    cv_.notify_all();
  }
  // Blocks until a line is queued or the input is closed. The unnamed second argument, a size, is
  // ignored, so lines come through here whatever their length.
  Result<LineStatus, std::string> read_line(std::string& line, std::size_t) override {
    std::unique_lock lk(m_);
    cv_.wait(lk, [&] { return !lines_.empty() || closed_; });
    // The wait is over and the queue is empty, so the input must be closed. Testing `closed_`
    // first instead would lose lines still queued.
    if (lines_.empty()) return LineStatus::End;
    line = std::move(lines_.front());
    lines_.pop_front();
    return LineStatus::Line;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::string> lines_;
  bool closed_ = false;
};

// The lines the server wrote; the test waits for a count of them.
class WatchedOut final : public LineOut {
 public:
  Result<void, std::string> write_line(std::string_view text) override {
    std::lock_guard lk(m_);
    lines_.emplace_back(text);
    cv_.notify_all();
    return {};
  }
  // Returns a copy taken under the lock, which may hold more than `count` lines. There is no
  // timeout, so a reply that does not come leaves the test waiting.
  std::vector<std::string> wait_for(std::size_t count) {
    std::unique_lock lk(m_);
    cv_.wait(lk, [&] { return lines_.size() >= count; });
    return lines_;
  }
  // Does not wait. The result is the full output only once `serve` has returned, which is why the
  // tests join the serving thread or call `serve` directly first.
  std::vector<std::string> lines() {
    std::lock_guard lk(m_);
    return lines_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
};

// "slow" commands run until their request's budget stops them, and say when they started;
// any other command answers at once.
class SlowBackend final : public Backend {
 public:
  Result<Json, std::string> call(std::string_view method, Json params) override {
    const Json* command = params.get("command");
    if (!command || *command != Json("slow")) return Json(JsonObject{{"ok", true}});
    {
      // The start is announced in a block of its own so the lock is released before the loop
      // below. Holding it while spinning would keep `wait_started` from returning until the
      // command had stopped.
      std::lock_guard lk(m_);
      ++started_;
      cv_.notify_all();
    }
    // Spins until the request's budget reports a stop, by time or by cancel; the reason for it
    // then becomes the error text of the call.
    while (!work::step()) {
    }
    return Err{work::current->stop_message()};
  }
  bool has_ui() const override { return false; }
  std::string describe() const override { return "slow"; }
  std::vector<std::string> take_warnings() override { return {}; }
  // The count runs over the life of the backend and is not reset, so a test waiting for its second
  // slow command asks for 2.
  void wait_started(int count) {
    std::unique_lock lk(m_);
    cv_.wait(lk, [&] { return started_ >= count; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int started_ = 0;
};

std::string call_line(int id, std::string_view command) {
  return R"({"id":)" + std::to_string(id) +
         R"(,"method":"tools/call","params":{"name":"execute_command","arguments":{"command":")" + std::string(command) +
         R"("}}})";
}

std::string cancel_line(int id) {
  return R"({"method":"notifications/cancelled","params":{"requestId":)" + std::to_string(id) + "}}";
}

TEST(McpServeLoop, PingIsAnsweredWhileARequestRunsAndCancelStopsIt) {
  SlowBackend backend;
  ServerOptions options;
  options.max_seconds = 0;  // only a cancel ends the slow command
  options.ping_wait_ms = 0;
  Server server(backend, options);
  QueueIn in;
  WatchedOut out;
  // `serve` blocks on its input, so it gets a thread of its own while the test thread plays the
  // client.
  std::thread serving([&] { EXPECT_TRUE(server.serve(in, out)); });

  in.push(call_line(1, "slow"));
  // Without this wait the ping could be handled before request 1 had begun, and the test would
  // show nothing about a running request.
  backend.wait_started(1);
  in.push(R"({"id":2,"method":"ping"})");
  EXPECT_EQ(out.wait_for(1)[0], R"({"id":2,"jsonrpc":"2.0","result":{}})");
  in.push(cancel_line(1));
  in.push(call_line(3, "quick"));
  // The second line written is the reply to request 3. Had the cancelled request 1 been answered,
  // its reply would stand in `lines[1]` and the check below would fail.
  const std::vector<std::string> lines = out.wait_for(2);
  EXPECT_TRUE(lines[1].starts_with(R"({"id":3,"jsonrpc":"2.0","result":{"content":)")) << lines[1];

  // A request still waiting when its cancel comes never runs; neither cancelled one is answered.
  in.push(call_line(4, "slow"));
  backend.wait_started(2);
  in.push(call_line(5, "quick"));
  // Request 5 is cancelled before request 4 on purpose. While 4 still spins, 5 has to wait;
  // cancelling 4 first could let 5 run before its own cancel was read.
  in.push(cancel_line(5));
  in.push(cancel_line(4));
  in.push(R"({"id":6,"method":"ping"})");
  in.close();
  serving.join();
  EXPECT_EQ(out.lines(), (std::vector<std::string>{R"({"id":2,"jsonrpc":"2.0","result":{}})", lines[1],
                                                    R"({"id":6,"jsonrpc":"2.0","result":{}})"}));
}

TEST(McpServeLoop, TheTimeBudgetEndsARequestWithItsReason) {
  SlowBackend backend;
  ServerOptions options;
  // The message prints the limit with one decimal, so 0.05 shows as 0.1 s. The elapsed time varies
  // from run to run, so it is matched just up to "0.".
  options.max_seconds = 0.05;
  Server server(backend, options);
  QueueIn in;
  WatchedOut out;
  // All input is queued and closed before `serve` starts, so no second thread is needed.
  in.push(call_line(1, "slow"));
  in.close();
  ASSERT_TRUE(server.serve(in, out));
  const std::vector<std::string> lines = out.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(R"("isError":true)"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("calculation stopped after 0."), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("it reached its time limit of 0.1 s (--max-seconds)"), std::string::npos) << lines[0];
}

// Ids are compared as text. 18446744073709551616 is one more than a 64-bit unsigned integer holds,
// and 1e2 must not return as 100. An escaped key still counts as `id`, while an `id` inside
// `params` does not.
TEST(McpServeLoop, IdsComeBackAsWritten) {
  testing_support::FakeBackend backend;
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {R"({"id":18446744073709551616,"method":"ping"})", R"({"id":18446744073709551616,"jsonrpc":"2.0","result":{}})"},
      {R"({"id": 1e2 ,"method":"ping"})", R"({"id":1e2,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":-0,"method":"ping"})", R"({"id":-0,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":1.50,"method":"nope"})",
       R"({"error":{"code":-32601,"message":"method not found: nope"},"id":1.50,"jsonrpc":"2.0"})"},
      {R"({"\u0069d":2.0,"method":"ping"})", R"({"id":2.0,"jsonrpc":"2.0","result":{}})"},
      {R"({"method":"ping","params":{"id":5},"id":7})", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
      {R"([{"id":1.0,"method":"ping"}, {"id":"x","method":"ping"},{"id":3e0,"method":"ping"}])",
       R"([{"id":1.0,"jsonrpc":"2.0","result":{}},{"id":"x","jsonrpc":"2.0","result":{}},)"
       R"({"id":3e0,"jsonrpc":"2.0","result":{}}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(testing_support::transcript(backend, c.input), std::string(c.output) + "\n");
  }
  EXPECT_EQ(mcp::member_text(R"( {"a":{"id":1},"id" : [1, "]"] } )", "id"), R"([1, "]"])");
  EXPECT_EQ(mcp::element_texts(R"([ {"a":"]"} , 2,"x"])"), (std::vector<std::string_view>{R"({"a":"]"})", "2", R"("x")"}));
}

TEST(McpTools, WriteRangeIsCappedLikeReadRange) {
  testing_support::FakeBackend backend;
  // Rows of any length count cell by cell; a bare value counts as one.
  JsonArray rows(1000, Json(JsonArray(1000, Json(1))));
  // The 1000 rows of 1000 make exactly 1,000,000 cells; this bare value makes 1,000,001, the
  // smallest size that is refused.
  rows.push_back(Json(1));
  JsonObject args;
  args.set("range", "A1");
  args.set("values", Json(std::move(rows)));  // moved, not copied: a million values
  const ToolResult refused = call_tool(backend, "write_range", Json(std::move(args)));
  EXPECT_TRUE(refused.is_error);
  EXPECT_EQ(refused.text, "write_range: values larger than 1,000,000 cells; write them in parts");
  EXPECT_TRUE(backend.calls.empty());
  // Two cells in a row and one bare value: uneven rows are accepted, and they reach the backend as
  // a single command.
  JsonArray small{Json(JsonArray{Json(1), Json(2)}), Json(3)};
  EXPECT_FALSE(call_tool(backend, "write_range", JsonObject{{"range", "A1"}, {"values", Json(std::move(small))}}).is_error);
  EXPECT_EQ(backend.commands(), std::vector<std::string>{"range.setValues"});
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
