// The control-link client and the `send` entry point, against a small peer on 127.0.0.1 and
// against scripted streams.
#include "mcp/remote.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/work_budget.h"
#include "mcp/entry.h"
#include "peer.h"

namespace quorvane {
namespace {

using testing_support::Peer;
using testing_support::PeerConn;
using testing_support::unused_port;

TEST(ControlAddr, PortAloneMeansLoopback) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Text that reads as a number from 0 to 65535 gets the loopback host in front, and a leading
  // plus sign is accepted and kept. 65536 is one too large for a port, so it comes back unchanged,
  // as do a negative number, an empty text and a lone plus sign.
  const Case cases[] = {
      {"7979", "127.0.0.1:7979"}, {"65535", "127.0.0.1:65535"}, {"0", "127.0.0.1:0"},
      {"+7979", "127.0.0.1:+7979"}, {"65536", "65536"},          {"localhost:7979", "localhost:7979"},
      {"-1", "-1"},               {"", ""},                      {"+", "+"},
      {"99999999999999999999", "99999999999999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(control_addr(c.in), c.out);
  }
}

TEST(Remote, SendsNumberedRequestLinesAndReadsReplies) {
  // Replies in order, one per request, all on one connection.
  const std::vector<std::string> replies = {
      R"({"ok":true,"result":{"pong":1}})" "\n",
      R"({"ok":true})" "\n",
      R"({"id":3,"ok":true,"result":5})" "\r\n",
      "   \t" R"({"ok":true,"result":"crlf"})" "  \r\n",
      R"({"ok":"yes","result":5})" "\n",
      R"({"ok":false,"error":"no sheet"})" "\n",
      R"("hi")" "\n",
      R"({"ok":false,"error":7})" "\n",
      "not json\n",
      R"({"ok":true,"result":"still in step"})" "\n",
  };
  // Reply n answers case n of the table below, so the two lists must keep the same order and
  // length. `replies` is captured by reference and is declared before the peer, so it outlives the
  // handler.
  Peer peer(1, [&](PeerConn& conn, Peer& self) {
    for (const std::string& reply : replies) {
      auto line = conn.read_line();
      if (!line) return;
      self.record(*line);
      conn.write(reply);
    }
  });
  auto remote = Remote::connect(peer.addr());
  ASSERT_TRUE(remote) << remote.error();
  Remote& r = **remote;
  EXPECT_EQ(r.describe(), "connected to the Quorvane app at " + peer.addr());
  EXPECT_TRUE(r.has_ui());

  struct Case {
    const char* method;
    Json params;
    const char* result;  // compact JSON, or the error text when `fails`
    bool fails;
  };
  // A true `ok` without a result gives null. A reply that is not an object, or whose error is not
  // a string, gives "unknown error". "not json" fails at column 2 because its first letter could
  // still begin `null`. The last case shows that none of the bad replies put the link out of step.
  const std::vector<Case> cases = {
      {"ping", Json::object(), R"({"pong":1})", false},
      {"engine.execute", JsonObject{{"params", JsonObject{{"cell", "A1"}}}, {"command", "cell.get"}}, "null", false},
      {"x", Json(5), "5", false},
      {"x", Json(), R"("crlf")", false},
      {"x", Json(), "unknown error", true},
      {"x", Json(), "no sheet", true},
      {"x", Json(), "unknown error", true},
      {"x", Json(), "unknown error", true},
      {"x", Json(), "bad reply from app: expected ident at line 1 column 2", true},
      {"x", Json(), R"("still in step")", false},
  };
  for (const Case& c : cases) {
    auto got = r.call(c.method, c.params);
    SCOPED_TRACE(c.result);
    if (c.fails) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.result);
    } else {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(got->dump(), c.result);
    }
  }
  // Ten calls took the numbers 1 to 10; a call that ends in an error uses up its number too.
  EXPECT_EQ(r.next_id(), 11u);
  remote->reset();
  peer.wait_closed(1);
  const auto lines = peer.received();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], R"({"id":1,"method":"ping","params":{}})");
  // The keys are printed in sorted order, `command` before `params`, although the case builds them
  // the other way round.
  EXPECT_EQ(lines[1], R"({"id":2,"method":"engine.execute","params":{"command":"cell.get","params":{"cell":"A1"}}})");
  EXPECT_EQ(lines[2], R"({"id":3,"method":"x","params":5})");
  EXPECT_EQ(lines[3], R"({"id":4,"method":"x","params":null})");
}

TEST(Remote, NeverSendsARequestTwice) {
  // The peer takes each request and closes without replying: the application may have run it,
  // so the client reports the failure instead of sending it again.
  Peer peer(2, [](PeerConn& conn, Peer& self) {
    // Returning from the handler ends the connection, so the client sees the channel close while
    // it waits for the reply.
    if (auto line = conn.read_line()) self.record(*line);
  });
  auto remote = Remote::connect(peer.addr());
  ASSERT_TRUE(remote) << remote.error();
  auto first = (*remote)->call("ping", Json::object());
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "Quorvane app at " + peer.addr() + " is not reachable: control channel closed");
  peer.wait_closed(1);
  EXPECT_EQ(peer.received(), std::vector<std::string>{R"({"id":1,"method":"ping","params":{}})"});

  // The next call connects afresh and takes the next number.
  auto second = (*remote)->call("ping", Json::object());
  ASSERT_FALSE(second);
  peer.wait_closed(2);
  EXPECT_EQ(peer.received(), (std::vector<std::string>{R"({"id":1,"method":"ping","params":{}})",
                                                       R"({"id":2,"method":"ping","params":{}})"}));
  remote->reset();
}

TEST(Remote, ReplacesAConnectionThePeerClosedBeforeSending) {
  Peer peer(2, [](PeerConn& conn, Peer& self) {
    if (auto line = conn.read_line()) {
      self.record(*line);
      conn.write(R"({"ok":true,"result":"pong"})" "\n");
    }
  });
  auto remote = Remote::connect(peer.addr());
  ASSERT_TRUE(remote) << remote.error();
  auto first = (*remote)->call("ping", Json::object());
  ASSERT_TRUE(first) << first.error();
  // This wait makes the case: the second call must start when the first connection is already
  // closed. Without it the request might go out just before the close and fail, as in the test
  // above, instead of being sent on a new connection.
  peer.wait_closed(1);
  auto second = (*remote)->call("ping", JsonObject{{"n", 2}});
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, Json("pong"));
  remote->reset();
  peer.wait_closed(2);
  // The second request arrives once and with number 2, so replacing the connection did not use up
  // a number.
  EXPECT_EQ(peer.received(), (std::vector<std::string>{R"({"id":1,"method":"ping","params":{}})",
                                                       R"({"id":2,"method":"ping","params":{"n":2}})"}));
}

TEST(Remote, RefusedConnection) {
  const std::string port = unused_port();
  auto remote = Remote::connect("127.0.0.1:" + port);
  ASSERT_FALSE(remote);
  EXPECT_EQ(remote.error(), "Connection refused");

  // The same refusal is worded for each caller: Remote gives the bare reason, the server's entry
  // adds a hint with the literal word PORT, and `send` fills in the port it was given.
  auto mcp = mcp::connect_for_mcp(port);
  ASSERT_FALSE(mcp);
  EXPECT_EQ(mcp.error(), "cannot connect to the Quorvane app at 127.0.0.1:" + port +
                             ": Connection refused (start it with `quorvane --control PORT`)");

  auto sent = mcp::send_command(std::vector<std::string>{port, "ping"}, "USAGE");
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), "cannot connect to the Quorvane app at 127.0.0.1:" + port +
                              ": Connection refused (start it with `quorvane --control " + port + "`)");
}

TEST(SendCommand, ArgumentErrorsComeBeforeConnecting) {
  const std::string port = unused_port();
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Nothing listens on the port, so a check made after connecting would show as "Connection
  // refused". The fourth case has two mistakes and shows that the params are parsed before extra
  // arguments are counted. The usage text follows only a missing argument.
  const Case cases[] = {
      {{}, "missing <port>\nUSAGE"},
      {{port}, "missing <method>\nUSAGE"},
      {{port, "ping", "{"}, "bad JSON params: EOF while parsing an object at line 1 column 1"},
      {{port, "ping", "{", "extra"}, "bad JSON params: EOF while parsing an object at line 1 column 1"},
      {{port, "ping", "{}", "extra"}, "unexpected argument `extra`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    auto r = mcp::send_command(c.args, "USAGE");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(SendCommand, PrintsThePrettyResult) {
  // Takes two connections, because each send_command opens its own; for the same reason both
  // recorded requests have the number 1.
  Peer peer(2, [](PeerConn& conn, Peer& self) {
    auto line = conn.read_line();
    if (!line) return;
    self.record(*line);
    if (line->find("\"fail\"") != std::string::npos) {
      conn.write(R"({"id":1,"ok":false,"error":"unknown method `fail`"})" "\r\n");
    } else {
      conn.write(R"({"id":1,"ok":true,"result":{"b":[1,2],"a":"x"}})" "\r\n");
    }
  });
  // The params may be any JSON value, here a plain 5. The failing call further down gives a full
  // address where this one gives a port alone.
  auto out = mcp::send_command(std::vector<std::string>{peer.port(), "ping", "5"}, "USAGE");
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(*out, "{\n  \"a\": \"x\",\n  \"b\": [\n    1,\n    2\n  ]\n}\n");
  auto failed = mcp::send_command(std::vector<std::string>{peer.addr(), "fail"}, "USAGE");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "unknown method `fail`");
  peer.wait_closed(2);
  EXPECT_EQ(peer.received(), (std::vector<std::string>{R"({"id":1,"method":"ping","params":5})",
                                                       R"({"id":1,"method":"fail","params":{}})"}));
}

// Streams scripted in memory, to reach the failures a live peer cannot produce on demand.
struct Script {
  int dial_failures = 0;          // the next dials that fail
  std::deque<std::string> reads;  // one entry per read; "!" fails the read with "timed out"
  std::string sent;
  int dials = 0;
};

class ScriptStream final : public Stream {
 public:
  explicit ScriptStream(Script& s) : s_(s) {}
  Result<std::size_t, std::string> read(std::span<char> buf) override {
    // With nothing left in the script the read gives zero bytes, which a stream's reader takes as
    // the end of the connection.
    if (s_.reads.empty()) return std::size_t{0};
    const std::string& next = s_.reads.front();
    if (next == "!") {
      s_.reads.pop_front();
      return Err{std::string("timed out")};
    }
    // Hands out an entry in pieces when the buffer is smaller: 10 bytes read through a buffer of 4
    // come as 4, 4 and 2. One read does not run on into the next entry, so a test decides where
    // the reads break.
    const std::size_t n = std::min(buf.size(), next.size() - offset_);
    std::memcpy(buf.data(), next.data() + offset_, n);
    offset_ += n;
    // `next` refers to the front entry, so the entry may be removed only after its bytes were
    // copied and its size compared.
    if (offset_ == next.size()) {
      s_.reads.pop_front();
      offset_ = 0;
    }
    return n;
  }
  Result<std::size_t, std::string> send(std::span<const char> bytes) override {
    s_.sent.append(bytes.data(), bytes.size());
    return bytes.size();
  }
  // The client never learns of a close this way, so in these tests a new dial comes only from a
  // failure before it.
  bool peer_closed() override { return false; }

 private:
  // The dialer and all the streams it makes share one script: a new connection goes on with the
  // remaining reads and adds to the same `sent`. The tests declare the script before the client so
  // that it outlives them.
  Script& s_;
  std::size_t offset_ = 0;  // into the front entry
};

class ScriptDialer final : public Dialer {
 public:
  explicit ScriptDialer(Script& s) : s_(s) {}
  Result<std::unique_ptr<Stream>, std::string> dial(std::string_view) override {
    // Counts failed attempts too, which lets a test tell a retried dial from a single one.
    ++s_.dials;
    if (s_.dial_failures > 0) {
      --s_.dial_failures;
      return Err{std::string("Connection refused")};
    }
    return std::unique_ptr<Stream>(std::make_unique<ScriptStream>(s_));
  }

 private:
  Script& s_;
};

TEST(Remote, RetriesOnlyWhatWasNeverSent) {
  Script s;
  auto remote = Remote::connect("app:1", std::make_unique<ScriptDialer>(s));
  ASSERT_TRUE(remote);

  // A read that times out after the request went out is reported, not repeated.
  s.reads = {"!"};
  auto timed_out = (*remote)->call("cell.set", Json::object());
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error(), "Quorvane app at app:1 is not reachable: timed out");
  EXPECT_EQ(s.sent, R"({"id":1,"method":"cell.set","params":{}})" "\n");

  // Reconnecting fails once, then works: the request (never sent) goes out once, same number.
  s.sent.clear();
  s.dial_failures = 1;
  s.reads = {R"({"ok":true,"result":1})" "\n"};
  auto retried = (*remote)->call("ping", Json::object());
  ASSERT_TRUE(retried) << retried.error();
  EXPECT_EQ(s.sent, R"({"id":2,"method":"ping","params":{}})" "\n");

  // Both attempts to connect fail: the second failure is the one reported.
  s.sent.clear();
  s.dial_failures = 0;
  // This call serves only to break the link: its read times out, so the next call has to dial
  // again and meets the two failures set up for it.
  s.reads = {"!"};
  (void)(*remote)->call("a", Json());
  s.dial_failures = 2;
  auto unreachable = (*remote)->call("b", Json());
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error(), "Quorvane app at app:1 is not reachable: Connection refused");
  // The calls took the numbers 1 to 4. The one that was never sent used one as well, and the one
  // that dialled twice used only one.
  EXPECT_EQ((*remote)->next_id(), 5u);
  EXPECT_EQ(s.dials, 5);  // connect, 2 for the retried call, 2 for the last
}

TEST(Remote, OverlongReplyIsSkippedAndTheLinkStaysInStep) {
  Script s;
  auto remote = Remote::connect("app:1", std::make_unique<ScriptDialer>(s));
  ASSERT_TRUE(remote);
  // Pieces of a reply line longer than the limit, without keeping it whole anywhere.
  const std::string piece(1 << 20, ' ');
  // The limit of 268435456 bytes is 256 pieces of 1048576, and the loop runs from 0 to 256, so 257
  // pieces are queued, one more than fits. The line then ends in `1`, which after blanks is valid
  // JSON, so its length is the only thing wrong with it.
  for (std::size_t i = 0; i <= control_max_reply / piece.size(); ++i) s.reads.push_back(piece);
  s.reads.push_back("1\n");
  s.reads.push_back(R"({"ok":true,"result":2})" "\n");
  auto long_reply = (*remote)->call("a", Json());
  ASSERT_FALSE(long_reply);
  EXPECT_EQ(long_reply.error(), "bad reply from app: reply line longer than 268435456 bytes");
  // This succeeds only if the rest of the long line was read up to its line feed; otherwise the
  // leftover would be taken for this call's reply.
  auto next = (*remote)->call("b", Json());
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(*next, Json(2));
}

// A peer that trickles its reply a byte at a time never holds a request past its deadline, and a
// request's budget (a cancel) ends the wait too; the link starts afresh afterwards.
TEST(Remote, ATricklingPeerIsCutOffAtTheRequestsDeadline) {
  // Shared with the peer's handler, which writes until the flag is set. It is declared before the
  // peer so that it outlives the handler.
  std::atomic<bool> done{false};
  testing_support::Peer peer(1, [&](testing_support::PeerConn& conn, testing_support::Peer&) {
    if (!conn.read_line()) return;
    while (!done) {
      conn.write(" ");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  auto remote = Remote::connect(peer.addr());
  ASSERT_TRUE(remote) << remote.error();
  (*remote)->set_request_timeout(std::chrono::milliseconds(200));
  // A byte arrives about every 20 milliseconds, so no single read waits long and a limit per read
  // would not run out. Only a deadline for the whole request, here 200 milliseconds, ends the call
  // after some ten bytes.
  auto slow = (*remote)->call("ping", Json::object());
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error(), "Quorvane app at " + peer.addr() + " is not reachable: timed out");

  (*remote)->set_request_timeout(std::chrono::minutes(1));
  // The budget is cancelled before the call begins, and the timeout was raised to a minute, so the
  // error can come only from the cancel. The call is not handed the budget; it finds it through
  // the scope.
  WorkBudget budget(0);
  budget.cancel();
  WorkScope scope(budget);
  auto cancelled = (*remote)->call("ping", Json::object());
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().ends_with(": the request was cancelled")) << cancelled.error();
  done = true;
}

}  // namespace
}  // namespace quorvane
