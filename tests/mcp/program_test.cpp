// The built program's `mcp` and `send` subcommands end to end: standard input in, replies and
// messages out, and the control link against a small peer on 127.0.0.1.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/json_reader.h"
#include "peer.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing_support::Peer;
using testing_support::PeerConn;
using testing_support::unused_port;

// The exact announcement of a server run without `--connect`. The tests compare standard error
// with it for equality, so one more line printed at start-up would fail them.
const std::string headless_line = "quorvane-cli: MCP server on stdio (headless (in-process engine, no window))\n";

struct ProgramRun {
  // Empty when the caller passed its own descriptor, because nothing was captured then.
  std::string out;
  std::string err;
  // The child's exit code, or 128 plus the signal number when a signal ended it: a child stopped
  // by the alarm gives 128 + 14 = 142. It stays -1 when the program was not found and nothing ran.
  int status = -1;
};

// Makes up a name and creates nothing; whoever uses the name creates and removes the file. The
// process id keeps test processes running side by side apart, and the counter keeps calls within
// one process apart, so asking for "in" twice gives two paths.
std::string temp_path(const std::string& name) {
  static std::atomic<int> counter{0};
  return ::testing::TempDir() + "qv_mcp_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + name;
}

// Reads in binary mode, so a carriage return in the program's output reaches the comparisons
// unchanged. A file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs quorvane-cli with `input` on standard input. `stdout_fd`, when not -1, takes the place of
// the captured standard output. The child is killed after a minute, so a server that never
// ends cannot hang the suite.
ProgramRun run_cli(const std::vector<std::string>& args, const std::string& input, int stdout_fd = -1) {
  // The three streams go through files, not pipes, so the child can write any amount before the
  // parent reads it, and the parent can simply wait for the end without draining anything.
  const std::string in_path = temp_path("in"), out_path = temp_path("out"), err_path = temp_path("err");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the child opens it.
  std::ofstream(in_path, std::ios::binary) << input;
  std::string program = QV_CLI_PATH;
  struct stat st {};
  // Without this check a missing program would only show as exit code 127 from the child, followed
  // by puzzling mismatches in the calling test.
  if (::stat(program.c_str(), &st) != 0) {
    ADD_FAILURE() << "program not built: " << program;
    return {};
  }
  // Everything the child needs is prepared before fork: the test process has other threads.
  std::vector<std::string> copy = args;
  // The pointers lead into `program` and `copy`, so neither may change or go away before execv.
  // execv takes pointers to non-const characters, hence the copy of `args`, and it finds the end
  // of the list by the null pointer. `args` leaves out the program's own name, which is put first
  // here.
  std::vector<char*> argv{program.data()};
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  // Between fork and exec the child may only make async-signal-safe calls, since another thread
  // could have held a lock, such as the allocator's, at the moment of the fork. So no string is
  // built here, and a failed exec leaves through _exit, which runs no exit handlers and flushes no
  // buffers copied from the parent.
  if (pid == 0) {
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const int out = stdout_fd != -1 ? stdout_fd : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::alarm(60);  // survives exec: SIGALRM ends a hung child
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ProgramRun r;
  r.out = stdout_fd != -1 ? std::string() : slurp(out_path);
  r.err = slurp(err_path);
  // WEXITSTATUS has a meaning only after a normal exit; otherwise the signal number is moved above
  // 128, as shells do, so that it cannot pass for status 0 or 1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::remove(in_path.c_str());
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  return r;
}

// Demands a line feed after the last line too: "a\nb\n" gives a and b, while "a\nb" records a
// failure and gives only a. A carriage return stays part of its line, so it would show up in the
// comparisons.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      ADD_FAILURE() << "unterminated line: " << text;
      break;
    }
    lines.emplace_back(text.substr(0, nl));
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// A parse failure is recorded with the text and does not stop the test; the caller goes on with a
// null value.
Json parse(std::string_view text) {
  auto j = parse_json(text);
  EXPECT_TRUE(j) << text;
  return j ? *j : Json();
}

// The one text item of a successful tools/call reply, and its error flag.
std::pair<std::string, bool> tool_text(const std::string& line) {
  const Json reply = parse(line);
  const Json* result = reply.get("result");
  // A protocol error has `error` in place of `result` and ends here as a test failure. A tool that
  // failed still has a result, with `isError` true, and that flag is handed to the caller to
  // judge.
  if (!result || !result->get("content")) {
    ADD_FAILURE() << line;
    return {};
  }
  // Looks at the first item only, so a warning in a second item goes unseen here. `item` refers
  // into `reply`, which is local; the returned pair holds its own copy of the text.
  const Json& item = result->get("content")->as_array()->at(0);
  return {*item.get("text")->as_string(), *result->get("isError") == Json(true)};
}

TEST(McpProgram, ServesStandardInputOnABlankWorkbook) {
  // Mixes the line forms the server has to cope with: a blank line, a notification, a carriage
  // return before the line feed, a byte 0xC3 that starts a two-byte UTF-8 sequence but is followed
  // by a quote, and a batch.
  const std::string input =
      "\n"
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
      R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})" "\n"
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"set_cell","arguments":{"cell":"B2","input":"=20+22"}}})" "\r\n"
      R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"get_cell","arguments":{"cell":"B2"}}})" "\n"
      "{\"id\":5,\"method\":\"p\xc3\"}\n"
      R"([{"id":6,"method":"ping"},{"method":"notifications/cancelled"},7])" "\n"
      R"({"id":8,"method":"ping"})";  // the last line needs no line feed
  const ProgramRun r = run_cli({"mcp"}, input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, headless_line);
  const std::vector<std::string> lines = lines_of(r.out);
  // Nine input lines give seven replies, because the blank line and the notification are not
  // answered. From here on the replies are picked by position.
  ASSERT_EQ(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines[0], R"({"id":1,"jsonrpc":"2.0","result":{}})");
  EXPECT_EQ(*parse(lines[1]).get("result")->get("protocolVersion"), Json("2025-03-26"));
  const auto [set_text, set_failed] = tool_text(lines[2]);
  EXPECT_FALSE(set_failed) << set_text;
  const auto [get_text, get_failed] = tool_text(lines[3]);
  ASSERT_FALSE(get_failed) << get_text;
  const Json cell = parse(get_text);
  EXPECT_EQ(*cell.get("cell"), Json("B2"));
  EXPECT_EQ(*cell.get("formula"), Json("=20+22"));
  EXPECT_EQ(*cell.get("value"), Json(42.0));
  // The id is null although the line contains `"id":5`: the line is turned down for its encoding
  // and its id is not reported.
  EXPECT_EQ(lines[4], R"({"error":{"code":-32700,"message":"message is not valid UTF-8"},"id":null,"jsonrpc":"2.0"})");
  // A batch is answered by one array on one line. Of its three entries the ping gets a result, the
  // notification gets nothing, and the bare 7 gets an error with a null id because it is not an
  // object.
  EXPECT_EQ(lines[5], R"([{"id":6,"jsonrpc":"2.0","result":{}},)"
                      R"({"error":{"code":-32600,"message":"message must be an object"},"id":null,"jsonrpc":"2.0"}])");
  EXPECT_EQ(lines[6], R"({"id":8,"jsonrpc":"2.0","result":{}})");
}

// Over the program's own entry: a request whose argument holds a lone surrogate escape is refused
// with its id, and the server goes on answering.
TEST(McpProgram, ALoneSurrogateIsRefusedWithTheRequestsId) {
  // The first argument ends after a high surrogate, the second holds a low surrogate with nothing
  // before it. The second request also puts its id after the bad argument, so the id has to be
  // found beyond the point where parsing stopped.
  const std::string input =
      R"({"jsonrpc":"2.0","id":11,"method":"tools/call","params":{"name":"set_cell","arguments":{"cell":"B2","input":"a\ud800"}}})" "\n"
      R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"set_cell","arguments":{"cell":"B2","input":"\udc00"}},"id":"t"})" "\n"
      R"({"jsonrpc":"2.0","id":13,"method":"tools/call","params":{"name":"get_cell","arguments":{"cell":"B2"}}})" "\n";
  const ProgramRun r = run_cli({"mcp"}, input);
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  // Column 117 is the closing quote: the escape takes up columns 111 to 116, and the parser wanted
  // a second escape right after it.
  EXPECT_EQ(lines[0], R"({"error":{"code":-32700,"message":"parse error: unexpected end of hex escape at line 1 )"
                      R"(column 117"},"id":11,"jsonrpc":"2.0"})");
  // Column 107 is the last digit of the escape, which starts at column 102. Here the escape itself
  // is the error, so the position does not move past it.
  EXPECT_EQ(lines[1], R"({"error":{"code":-32700,"message":"parse error: lone trailing surrogate in hex escape at )"
                      R"(line 1 column 107"},"id":"t","jsonrpc":"2.0"})");
  // Neither reached the workbook.
  const auto [text, failed] = tool_text(lines[2]);
  ASSERT_FALSE(failed) << text;
  EXPECT_EQ(*parse(text).get("type"), Json("empty")) << text;
  // Compared as printed text, so an id that came back as 13.0 would fail.
  EXPECT_EQ(parse(lines[2]).get("id")->dump(), "13");
}

// The server wraps its backend in the folder guard: a command's warning still reaches the client,
// as a second text item beside the answer, whether one command or a tool made of several told it,
// and only with the call that told it.
TEST(McpProgram, WarningsReachTheClientBesideTheAnswer) {
  const std::string folder = temp_path("root");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // Pastes both texts into the request unescaped, so `arguments` must already be valid JSON and
  // `tool` must need no escaping. The line feed at the end lets the requests be joined into one
  // input.
  const auto call = [](int id, std::string_view tool, std::string_view arguments) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" +
           std::string(tool) + R"(","arguments":)" + std::string(arguments) + "}}\n";
  };
  struct Told {
    std::string_view tool;
    std::string_view arguments;
    std::string_view answer;   // compact JSON of the first item
    std::string_view warning;  // empty: a single item
  };
  // The order matters: a call without a warning follows one that warned, for execute_command and
  // again for list_functions, so a warning left over from the earlier call would appear as an
  // unexpected second item. format_range stands for a tool made of several commands, as its
  // `applied` list shows.
  const Told calls[] = {
      {"execute_command", R"({"command":"pageLayout.margins","params":{"preset":"Wyde"}})", "null",
       "unknown preset `Wyde`: applied no preset (normal, wide, narrow)"},
      {"execute_command", R"({"command":"pageLayout.margins","params":{"preset":"wide"}})", "null", ""},
      {"format_range", R"({"range":"A1","bold":true,"borders":"box"})",
       R"({"applied":["home.bold","home.borders"],"range":"A1"})",
       "unknown preset `box`: drew no border (bottom, top, left, right, none, all, outside, thickOutside, thickBottom, "
       "doubleBottom, topBottom, topThickBottom, topDoubleBottom, insideHorizontal, insideVertical, inside, "
       "diagonalDown, diagonalUp)"},
      {"list_functions", R"({"category":"Finacial"})", "[]",
       "unknown category `Finacial`: listed no function (Financial, Logical, Text, DateTime, Lookup, MathTrig, "
       "Statistical, Engineering, Information, Database, Compatibility, Web, Cube, AddIn)"},
      {"list_functions", R"({"category":""})", "[]", ""},
  };
  // The same calls run with and without `--root`, and the same replies are expected of both. The
  // trace shows the last argument, so a failure names either `mcp` or the folder.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"mcp"}, std::vector<std::string>{"mcp", "--root", folder}}) {
    SCOPED_TRACE(args.back());
    std::string input;
    for (std::size_t i = 0; i < std::size(calls); ++i) input += call(static_cast<int>(i + 1), calls[i].tool, calls[i].arguments);
    const ProgramRun r = run_cli(args, input);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), std::size(calls)) << r.out;
    for (std::size_t i = 0; i < std::size(calls); ++i) {
      SCOPED_TRACE(calls[i].arguments);
      const Json reply = parse(lines[i]);
      const Json* result = reply.get("result");
      ASSERT_TRUE(result && result->get("content")) << lines[i];
      EXPECT_EQ(*result->get("isError"), Json(false));
      const JsonArray& content = *result->get("content")->as_array();
      ASSERT_EQ(content.size(), calls[i].warning.empty() ? 1u : 2u) << lines[i];
      // Parsing and printing again removes the layout of the tool's text, so the table can hold
      // compact JSON.
      EXPECT_EQ(parse(*content[0].get("text")->as_string()).dump(), calls[i].answer);
      if (calls[i].warning.empty()) continue;
      EXPECT_EQ(*content[1].get("type"), Json("text"));
      // The second item is itself JSON text: an object whose `warnings` array holds exactly the
      // one expected message.
      EXPECT_EQ(parse(*content[1].get("text")->as_string()).dump(),
                Json(JsonObject{{"warnings", JsonArray{Json(calls[i].warning)}}}).dump());
    }
  }
  ::rmdir(folder.c_str());
}

// A function the program does not know keeps the name it was given, "_xlfn." included, in what
// the tools read and through the JSON workbook.
TEST(McpProgram, UnknownFunctionsKeepTheirNames) {
  const std::string book = temp_path("unknown.json");
  // The raw strings here use the delimiter `j` because a formula such as `=MYFUNC(2)` puts `)"`
  // into the text, which would end a plain raw string early. The same request is sent twice, once
  // before saving and once after opening the saved book, and both replies must show the same
  // names.
  const std::string read = R"j({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"read_range","arguments":{"range":"A1:B1","formulas":true}}})j";
  const std::string input =
      R"j({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"set_cell","arguments":{"cell":"A1","input":"=_xlfn.FOO(1)"}}})j" "\n"
      R"j({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"set_cell","arguments":{"cell":"B1","input":"=MYFUNC(2)"}}})j" "\n" +
      read + "\n" +
      R"j({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"save_workbook","arguments":{"path":")j" + book + R"j("}}})j" "\n"
      R"j({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"open_workbook","arguments":{"path":")j" + book + R"j("}}})j" "\n" +
      read + "\n";
  // The root is the folder temp_path puts its names in, so the path given to save_workbook and
  // open_workbook lies inside it.
  const ProgramRun r = run_cli({"mcp", "--root", ::testing::TempDir()}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  // Replies 3 and 4 belong to the save and the open. They are checked first, since the second read
  // proves nothing if the book was not written and loaded again.
  for (const std::size_t i : {3u, 4u}) EXPECT_FALSE(tool_text(lines[i]).second) << lines[i];
  for (const std::size_t i : {2u, 5u}) {
    const auto [text, failed] = tool_text(lines[i]);
    ASSERT_FALSE(failed) << text;
    EXPECT_NE(text.find(R"j([["=_xlfn.FOO(1)","=MYFUNC(2)"]])j"), std::string::npos) << text;
  }
  const std::string saved = slurp(book);
  EXPECT_NE(saved.find("_xlfn.FOO(1)"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("XLUDF"), std::string::npos) << saved;
  std::remove(book.c_str());
}

// End of input at once is a normal end with status 0. The announcement goes to standard error,
// which leaves standard output to the replies alone.
TEST(McpProgram, EmptyInputPrintsOnlyTheAnnouncement) {
  const ProgramRun r = run_cli({"mcp"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, headless_line);
}

TEST(McpProgram, BackendChoice) {
  // A file given with --in wins over --sample, which is then never looked at.
  const std::string csv = temp_path("book.csv");
  // Two rows of two columns, so B2 is the 10 in the second row. The child has ended by the time
  // run_cli returns, so the file can be removed before the checks.
  std::ofstream(csv, std::ios::binary) << "7,8\n9,10\n";
  const ProgramRun r = run_cli({"mcp", "--sample", "nope", "--in", csv},
                               R"({"id":1,"method":"tools/call","params":{"name":"get_cell","arguments":{"cell":"B2"}}})" "\n");
  std::remove(csv.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, headless_line);
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  const auto [text, failed] = tool_text(lines[0]);
  ASSERT_FALSE(failed) << text;
  EXPECT_EQ(*parse(text).get("value"), Json(10.0)) << text;

  // An unknown sample fails with the engine's own message, before any announcement.
  const ProgramRun bad = run_cli({"mcp", "--sample", "nope"}, R"({"id":1,"method":"ping"})" "\n");
  EXPECT_EQ(bad.status, 1);
  // The ping waiting on standard input gets no reply, because the program gives up before it
  // serves anything.
  EXPECT_EQ(bad.out, "");
  EXPECT_TRUE(bad.err.starts_with("quorvane-cli: ")) << bad.err;
  EXPECT_NE(bad.err.find("`nope`"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.err.find("MCP server on stdio"), std::string::npos) << bad.err;
}

TEST(McpProgram, ClosedStandardOutputEndsWithTheError) {
  int fds[2];
  // The read end has to be closed before the child is started. The child inherits open
  // descriptors, and a read end still open in either process would let the write succeed.
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // nobody reads the replies
  const ProgramRun r = run_cli({"mcp"}, R"({"id":1,"method":"ping"})" "\n", fds[1]);
  ::close(fds[1]);
  // A child killed by SIGPIPE would show as 128 + 13 = 141. Status 1 with the message shows that
  // the write came back as an error and the program reported it.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, headless_line + "quorvane-cli: Broken pipe\n");
}

TEST(McpProgram, ConnectWithAPortAloneServesTheAppOnLoopback) {
  // Answers each line alike until the link closes. The reply has leading spaces, a carriage return
  // and the id 0, which matches no request, so the client must take replies by their order and not
  // by their id.
  Peer peer(1, [](PeerConn& conn, Peer& self) {
    while (auto line = conn.read_line()) {
      self.record(*line);
      conn.write(R"(  {"id":0,"ok":true,"result":{"value":7}})" "\r\n");
    }
  });
  const std::string input =
      R"({"id":1,"method":"initialize","params":{}})" "\n"
      R"({"id":2,"method":"tools/call","params":{"name":"get_cell","arguments":{"cell":"A1"}}})" "\n"
      R"({"id":3,"method":"resources/read","params":{"uri":"quorvane://workbook"}})" "\n";
  const ProgramRun r = run_cli({"mcp", "--connect", peer.port()}, input);
  peer.wait_closed(1);
  const std::string describe = "connected to the Quorvane app at 127.0.0.1:" + peer.port();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "quorvane-cli: MCP server on stdio (" + describe + ")\n");
  const std::vector<std::string> lines = lines_of(r.out);
  // Three requests are answered but only two go over the link: the server answers `initialize`
  // itself, and its instructions name the backend.
  ASSERT_EQ(lines.size(), 3u) << r.out;
  const Json init = parse(lines[0]);
  const std::string& instructions = *init.get("result")->get("instructions")->as_string();
  EXPECT_TRUE(instructions.ends_with(" Backend: " + describe + ".")) << instructions;
  EXPECT_EQ(lines[1],
            R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"value\": 7\n}","type":"text"}],"isError":false}})");
  EXPECT_EQ(lines[2], R"({"id":3,"jsonrpc":"2.0","result":{"contents":[{"mimeType":"application/json",)"
                      R"("text":"{\n  \"value\": 7\n}","uri":"quorvane://workbook"}]}})");
  // The link counts its requests from 1, apart from the client's ids, so the tool call with id 2
  // travels as 1. The get_cell tool becomes the command `cell.get`, and the workbook resource
  // becomes `document.inspect`.
  EXPECT_EQ(peer.received(),
            (std::vector<std::string>{
                R"({"id":1,"method":"engine.execute","params":{"command":"cell.get","params":{"cell":"A1"}}})",
                R"({"id":2,"method":"document.inspect","params":{}})"}));
}

TEST(McpProgram, ConnectRefused) {
  const std::string port = unused_port();
  // The file named by `--in` does not exist, yet the connection is all the error speaks of, so
  // `--connect` settles the backend first.
  const ProgramRun r = run_cli({"mcp", "--connect", port, "--in", "/nonexistent.xlsx"}, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "quorvane-cli: cannot connect to the Quorvane app at 127.0.0.1:" + port +
                       ": Connection refused (start it with `quorvane --control PORT`)\n");
}

TEST(SendProgram, PrintsTheAppsResult) {
  Peer peer(1, [](PeerConn& conn, Peer& self) {
    if (auto line = conn.read_line()) {
      self.record(*line);
      conn.write("\t" R"({"id":1,"ok":true,"result":{"b":[1,2],"a":"x"}})" " \r\n");
    }
  });
  const ProgramRun r = run_cli({"send", peer.port(), "cell.get", R"({"cell": "A1"})"}, "");
  peer.wait_closed(1);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The keys come out sorted, `a` before `b`, although the peer sent them the other way round. The
  // request is written anew as well: the space inside the argument is gone from what the peer
  // received.
  EXPECT_EQ(r.out, "{\n  \"a\": \"x\",\n  \"b\": [\n    1,\n    2\n  ]\n}\n");
  EXPECT_EQ(peer.received(), std::vector<std::string>{R"({"id":1,"method":"cell.get","params":{"cell":"A1"}})"});
}

TEST(SendProgram, Failures) {
  struct Case {
    const char* name;
    const char* reply;  // the peer's answer to the one request; nullptr closes without one
    std::string err;    // after "quorvane-cli: ", the address filled in for {}
  };
  // Success takes an `ok` that is exactly true: the string "yes" counts as a failure even with a
  // result beside it, and since it brings no error text the message is "unknown error".
  const Case cases[] = {
      {"app error", R"({"ok":false,"error":"no sheet"})" "\r\n", "no sheet"},
      {"not ok", R"({"ok":"yes","result":1})" "\n", "unknown error"},
      {"not JSON", "pong\n", "bad reply from app: expected value at line 1 column 1"},
      // A request that went out is never sent again: the app may have run it.
      {"peer closes", nullptr, "Quorvane app at {} is not reachable: control channel closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Peer peer(1, [&c](PeerConn& conn, Peer& self) {
      if (auto line = conn.read_line()) {
        self.record(*line);
        if (c.reply) conn.write(c.reply);
      }
    });
    const ProgramRun r = run_cli({"send", peer.port(), "ping"}, "");
    peer.wait_closed(1);
    std::string err = c.err;
    // Only the last case contains the placeholder; the peer's port is not known until the peer
    // exists, so the address cannot stand in the table.
    if (auto at = err.find("{}"); at != std::string::npos) err.replace(at, 2, peer.addr());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quorvane-cli: " + err + "\n");
    // Each run is a new process with a new link, so the number is 1 again, and params left out on
    // the command line are sent as an empty object.
    EXPECT_EQ(peer.received(), std::vector<std::string>{R"({"id":1,"method":"ping","params":{}})"});
  }

  const std::string port = unused_port();
  const ProgramRun refused = run_cli({"send", port, "ping"}, "");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "quorvane-cli: cannot connect to the Quorvane app at 127.0.0.1:" + port +
                             ": Connection refused (start it with `quorvane --control " + port + "`)\n");
}

// A scenario and a watch through the server, as an agent makes them: rows inserted above their
// cells and the sheet renamed, the scenario shows its values in the cells it was made for and the
// watch answers the cell it watched; a scenario whose cell is deleted says so and writes nothing.
TEST(McpProgram, AScenarioAndAWatchFollowTheirCells) {
  int id = 0;
  // The operands of `+` may be evaluated in any order, so the ids need not rise along the input.
  // The text keeps its order all the same, and the replies are therefore read by position.
  const auto call = [&](std::string_view command, std::string_view params) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(++id) +
           R"(,"method":"tools/call","params":{"name":"execute_command","arguments":{"command":")" + std::string(command) +
           R"(","params":)" + std::string(params) + "}}}\n";
  };
  // Two rows go in above the cells, so the scenario's B2,B3 become B4,B5 and the watched B3
  // becomes B5, now on a sheet called T1. Deleting row 5 later removes B5 and leaves B4 alone.
  const std::string input =
      call("range.setValues", R"({"range":"B1:B5","values":[[10],[20],[30],[40],[50]]})") +
      call("data.scenarioAdd", R"({"name":"hi","changing":"B2,B3","values":[100,200]})") +
      call("formulas.watchWindow", R"({"add":"Sheet1!B3"})") + call("home.insertRows", R"({"rows":"1:2"})") +
      call("sheet.rename", R"({"sheet":"Sheet1","name":"T1"})") + call("formulas.watchWindow", "{}") +
      call("data.scenarioShow", R"({"name":"hi"})") +
      R"({"jsonrpc":"2.0","id":99,"method":"tools/call","params":{"name":"read_range","arguments":{"range":"T1!B1:B7"}}})" "\n" +
      call("home.deleteRows", R"({"rows":"5:5"})") + call("data.scenarioShow", R"({"name":"hi"})") +
      call("formulas.watchWindow", "{}");
  const ProgramRun r = run_cli({"mcp"}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 11u) << r.out;
  const auto [watched, watch_failed] = tool_text(lines[5]);
  EXPECT_FALSE(watch_failed);
  // The watch is read before the scenario is shown, so it still gives the old 30 and not the
  // scenario's 200. Its value is text, not a number.
  EXPECT_EQ(parse(watched).dump(), R"([{"cell":"T1!B5","formula":null,"value":"30"}])");
  const auto [shown, show_failed] = tool_text(lines[6]);
  EXPECT_FALSE(show_failed) << shown;
  EXPECT_EQ(*parse(shown).get("changing"), Json("B4,B5"));
  EXPECT_EQ(*parse(shown).get("sheet"), Json("T1"));
  const auto [values, values_failed] = tool_text(lines[7]);
  EXPECT_FALSE(values_failed);
  // Rows 1 and 2 are the inserted ones, B3 holds the old first value, B4 and B5 hold the
  // scenario's 100 and 200, and 40 and 50 moved down untouched.
  EXPECT_NE(parse(values).dump().find("[null],[null],[10.0],[100.0],[200.0],[40.0],[50.0]"), std::string::npos) << parse(values).dump();
  const auto [refused, refused_failed] = tool_text(lines[9]);
  EXPECT_TRUE(refused_failed);
  // One deleted cell is enough to refuse the whole scenario, although B4 still exists; the message
  // keeps B4 in its place beside the lost reference.
  EXPECT_NE(refused.find("the scenario `hi` names cells that were deleted: `B4,#REF!`"), std::string::npos) << refused;
  EXPECT_EQ(parse(tool_text(lines[10]).first).dump(), R"([{"cell":"T1!#REF!","formula":null,"value":"#REF!"}])");
}

// A cut moves its cells: a scenario and a watch that name a cut cell follow it to
// where it was pasted, on another sheet too, as a formula's reference does; showing the scenario
// writes there.
TEST(McpProgram, AScenarioAndAWatchFollowACut) {
  int id = 0;
  const auto call = [&](std::string_view command, std::string_view params) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(++id) +
           R"(,"method":"tools/call","params":{"name":"execute_command","arguments":{"command":")" + std::string(command) +
           R"(","params":)" + std::string(params) + "}}}\n";
  };
  // The ranges of the cuts and pastes carry no sheet name, so `sheet.activate` selects the sheet
  // ahead of the second cut and again ahead of its paste. Changing that order would move other
  // cells.
  const std::string input =
      call("range.setValues", R"({"range":"B1:B3","values":[[10],[20],[30]]})") +
      call("data.scenarioAdd", R"({"name":"hi","changing":"B2,B3","values":[100,200]})") +
      call("formulas.watchWindow", R"({"add":"Sheet1!B2"})") + call("edit.cut", R"({"range":"B2"})") +
      call("edit.paste", R"({"at":"D5"})") + call("data.scenarioShow", R"({"name":"hi"})") +
      call("home.insertSheet", "{}") + call("sheet.activate", R"({"sheet":"Sheet1"})") +
      call("edit.cut", R"({"range":"A1:D5"})") + call("sheet.activate", R"({"sheet":"Sheet2"})") +
      call("edit.paste", R"({"at":"B2"})") + call("data.scenarioShow", R"({"name":"hi"})") +
      call("formulas.watchWindow", "{}");
  const ProgramRun r = run_cli({"mcp"}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 13u) << r.out;
  const auto [shown, show_failed] = tool_text(lines[5]);
  EXPECT_FALSE(show_failed) << shown;
  // Only B2 was cut, so the scenario now names two cells that no longer adjoin: D5, where B2 was
  // pasted, and B3, which stayed.
  EXPECT_EQ(*parse(shown).get("changing"), Json("D5,B3"));
  // The whole block cut to another sheet takes the scenario there.
  const auto [moved, moved_failed] = tool_text(lines[11]);
  EXPECT_FALSE(moved_failed) << moved;
  // A block starting at A1 and pasted at B2 moves one column right and one row down, so D5 becomes
  // E6 and B3 becomes C4.
  EXPECT_EQ(*parse(moved).get("changing"), Json("E6,C4"));
  EXPECT_EQ(*parse(moved).get("sheet"), Json("Sheet2"));
  EXPECT_EQ(parse(tool_text(lines[12]).first).dump(), R"([{"cell":"Sheet2!E6","formula":null,"value":"100"}])");
}

}  // namespace
}  // namespace quorvane
