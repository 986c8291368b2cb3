// The `mcp` server as a client meets it: a ping answered while a calculation runs, a cancel that
// stops it, the time budget, and file tools confined to the server's folder.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/package/zip.h"
#include "json/json_reader.h"
#include "session_files.h"

namespace quorvane {
namespace QV_UNITY_ID {

using mcp_test::tool_call;

namespace fs = std::filesystem;

// A server run with pipes both ways: the test writes requests and reads replies as they come.
class Server {
 public:
  explicit Server(const std::vector<std::string>& args) {
    std::string program = QV_CLI_PATH;
    std::vector<std::string> copy = args;
    std::vector<char*> argv{program.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::close(in[1]);
      ::close(out[0]);
      ::alarm(60);  // survives exec: a server left behind ends
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Server() {
    if (to_ >= 0) ::close(to_);
    ::close(from_);
    if (!ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  void send(const std::string& line) {
    const std::string text = line + "\n";
    EXPECT_EQ(::write(to_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // The next reply line; empty when none comes within the minute (a safety net, not a timing).
  std::string next() {
    for (;;) {
      if (const std::size_t nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, 60'000) <= 0) return {};
      char buf[4096];
      const ssize_t n = ::read(from_, buf, sizeof buf);
      if (n <= 0) return {};
      buffer_.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Closes standard input and returns the exit status and whatever was still written.
  std::pair<int, std::string> finish() {
    ::close(to_);
    to_ = -1;
    std::string rest = buffer_;
    char buf[4096];
    for (ssize_t n; (n = ::read(from_, buf, sizeof buf)) > 0;) rest.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ended_ = true;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), rest};
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool ended_ = false;
  std::string buffer_;
};

// The text of a tool reply and whether it failed.
std::pair<std::string, bool> tool_text(const std::string& line) {
  auto j = parse_json(line);
  if (!j || !j->get("result")) return {"not a tool reply: " + line, true};
  const Json* result = j->get("result");
  return {*result->get("content")->as_array()->front().get("text")->as_string(), *result->get("isError") == Json(true)};
}

constexpr std::string_view exponential = R"~("=LET(f,LAMBDA(g,x,IF(x=0,1,g(g,x-1)+g(g,x-1))),f(f,40))")~";

TEST(McpSafety, PingIsAnsweredWhileACellComputesAndACancelStopsIt) {
  Server server({"mcp", "--max-seconds", "0"});
  server.send(tool_call(1, "set_cell", std::string(R"({"cell":"A1","input":)") + std::string(exponential) + "}"));
  // The calculation cannot end by itself: the ping is answered while it runs.
  server.send(R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
  EXPECT_EQ(server.next(), R"({"id":2,"jsonrpc":"2.0","result":{}})");
  server.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1,"reason":"too slow"}})");
  // The cancelled request gets no reply; the next one runs at once, on the cell as it was: the
  // edit whose calculation was cancelled is dropped whole.
  server.send(tool_call(3, "get_cell", R"({"cell":"A1"})"));
  const auto [text, failed] = tool_text(server.next());
  EXPECT_FALSE(failed) << text;
  EXPECT_NE(text.find(R"("input": "")"), std::string::npos) << text;
  EXPECT_EQ(text.find("#CALC!"), std::string::npos) << text;
  const auto [status, rest] = server.finish();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rest, "");
}

TEST(McpSafety, EachRequestRunsUnderTheTimeBudget) {
  Server server({"mcp", "--max-seconds", "0.3"});
  server.send(tool_call(1, "evaluate_formula", std::string(R"({"formula":)") + std::string(exponential) + "}"));
  const auto [text, failed] = tool_text(server.next());
  EXPECT_TRUE(failed);
  EXPECT_TRUE(text.starts_with("evaluate_formula: calculation stopped after ")) << text;
  EXPECT_TRUE(text.ends_with(": it reached its time limit of 0.3 s (--max-seconds)")) << text;
  // A backtracking pattern over many texts stops the same way.
  server.send(tool_call(2, "evaluate_formula",
                        R"~({"formula":"=SUM(--REGEXTEST(REPT(\"a\",30)&\"!\"&SEQUENCE(10000),\"^(a|aa)+$\"))"})~"));
  const auto [storm, storm_failed] = tool_text(server.next());
  EXPECT_TRUE(storm_failed);
  EXPECT_TRUE(storm.ends_with(": it reached its time limit of 0.3 s (--max-seconds)")) << storm;
  // The next request has a budget of its own.
  server.send(tool_call(3, "evaluate_formula", R"({"formula":"=6*7"})"));
  EXPECT_EQ(tool_text(server.next()).second, false);
  EXPECT_EQ(server.finish().first, 0);
}

// A part of a saved XLSX, or "" when it cannot be read.
std::string zipped_part(const fs::path& file, const std::string& name) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  auto zip = ZipReader::open(bytes, 1000);
  if (!zip) return {};
  for (std::size_t i = 0; i < zip->size(); ++i) {
    if (zip->entry(i).name != name) continue;
    auto data = zip->open_entry(i);
    if (!data) return {};
    auto text = zip->inflate(i, *data, std::uint64_t{1} << 30, std::uint64_t{1} << 30);
    return text ? *text : std::string();
  }
  return {};
}

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// An edit whose recalculation stops, by its time or a cancel, is dropped whole: what is saved or
// printed after it holds only values the program computed, none of the error values a stopped
// calculation leaves where it did not get to.
TEST(McpSafety, AStoppedOrCancelledEditLeavesNothingUncomputedToSaveOrPrint) {
  std::string pattern = (fs::temp_directory_path() / "qv-mcp-stop-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  // The first thousand rows compute at once, the rest never end by themselves.
  const std::string slow_fill =
      R"~({"command":"range.fill","params":{"range":"B1:B2000","input":"=IF(ROW()<=1000,A1*2,)~"
      R"~(LET(f,LAMBDA(g,x,IF(x=0,1,g(g,x-1)+g(g,x-1))),f(f,40)))"}})~";
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "stopped by its time");
    const fs::path dir = root / (cancel ? "cancelled" : "timed");
    fs::create_directories(dir);
    Server server({"mcp", "--root", dir.string(), "--max-seconds", cancel ? "0" : "1"});
    int id = 1;
    auto ok = [&](std::string_view tool, const std::string& arguments) {
      server.send(tool_call(id++, tool, arguments));
      const auto [text, failed] = tool_text(server.next());
      EXPECT_FALSE(failed) << tool << ": " << text;
      return text;
    };
    ok("execute_command", R"~({"command":"range.fill","params":{"range":"A1:A2000","input":"=ROW()"}})~");
    ok("set_cell", R"~({"cell":"C1","input":"=SUM(A:A)"})~");
    server.send(tool_call(id++, "execute_command", slow_fill));
    if (cancel) {
      // Answered while the calculation runs: the cancel meets it there.
      server.send(R"({"jsonrpc":"2.0","id":100,"method":"ping"})");
      EXPECT_EQ(server.next(), R"({"id":100,"jsonrpc":"2.0","result":{}})");
      server.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" +
                  std::to_string(id - 1) + R"(,"reason":"too slow"}})");
    } else {
      const auto [text, failed] = tool_text(server.next());
      EXPECT_TRUE(failed);
      EXPECT_TRUE(text.starts_with("execute_command: calculation stopped after ")) << text;
      EXPECT_TRUE(text.ends_with(": it reached its time limit of 1.0 s (--max-seconds)")) << text;
    }
    const std::string b1 = ok("get_cell", R"({"cell":"B1"})");
    EXPECT_NE(b1.find(R"("input": "")"), std::string::npos) << b1;
    ok("save_workbook", R"({"path":"after.xlsx"})");
    ok("save_workbook", R"({"path":"after.csv"})");
    ok("execute_command", R"({"command":"file.exportPdf","params":{"path":"after.pdf"}})");
    EXPECT_EQ(server.finish().first, 0);

    const std::string sheet = zipped_part(dir / "after.xlsx", "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.empty());
    EXPECT_NE(sheet.find("<v>2001000</v>"), std::string::npos);  // C1, computed
    const std::string csv = file_text(dir / "after.csv");
    EXPECT_NE(csv.find("2001000"), std::string::npos) << csv.substr(0, 200);
    for (const char* uncomputed : {"#CALC!", "#VALUE!", "LAMBDA"}) {
      EXPECT_EQ(sheet.find(uncomputed), std::string::npos) << uncomputed;
      EXPECT_EQ(csv.find(uncomputed), std::string::npos) << uncomputed;
    }
    ASSERT_TRUE(fs::exists(dir / "after.pdf"));
    if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
      const fs::path text = dir / "after.txt";
      ASSERT_EQ(std::system(("pdftotext '" + (dir / "after.pdf").string() + "' '" + text.string() + "'").c_str()), 0);
      const std::string printed = file_text(text);
      EXPECT_NE(printed.find("2001000"), std::string::npos);
      EXPECT_EQ(printed.find("#CALC!"), std::string::npos);
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST(McpSafety, FileToolsStayInsideTheRoot) {
  std::string pattern = (fs::temp_directory_path() / "qv-mcp-root-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path base = pattern;
  fs::create_directories(base / "root");
  fs::create_directories(base / "outside");
  std::ofstream(base / "outside/target.xlsx") << "keep";
  fs::create_symlink(base / "outside/target.xlsx", base / "root/link.xlsx");
  const std::string root = fs::canonical(base / "root").string();

  Server server({"mcp", "--root", (base / "root").string()});
  auto outside = [&](const std::string& given) {
    return "`" + given + "` is outside the folder this server may use (" + root + "); give a path inside it";
  };
  const struct {
    std::string tool;
    std::string arguments;
    std::string error;  // empty: succeeds
  } cases[] = {
      {"open_workbook", R"({"path":"/etc/passwd"})", "open_workbook: " + outside("/etc/passwd")},
      {"open_workbook", R"({"path":"../outside/target.xlsx"})", "open_workbook: " + outside("../outside/target.xlsx")},
      {"save_workbook", R"({"path":"../x.xlsx"})", "save_workbook: " + outside("../x.xlsx")},
      {"save_workbook", R"({"path":"link.xlsx"})", "save_workbook: " + outside("link.xlsx")},
      {"save_workbook", R"({"path":"fakerc"})",
       "save_workbook: `fakerc`: a save writes only workbook files (.xlsx, .xlsm, .xltx, .xltm, .csv, .tsv, .txt, "
       ".json, .html)"},
      {"execute_command", R"({"command":"file.exportCsv","params":{"path":"../report"}})",
       "execute_command: " + outside("../report.csv")},
      {"save_workbook", R"({"path":"saved.xlsx"})", ""},
      {"open_workbook", R"({"path":"saved.xlsx"})", ""},
  };
  int id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.arguments);
    server.send(tool_call(id++, c.tool, c.arguments));
    const auto [text, failed] = tool_text(server.next());
    EXPECT_EQ(failed, !c.error.empty()) << text;
    if (!c.error.empty()) EXPECT_EQ(text, c.error);
  }
  EXPECT_EQ(server.finish().first, 0);
  EXPECT_TRUE(fs::exists(base / "root/saved.xlsx"));
  std::ifstream kept(base / "outside/target.xlsx");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
  EXPECT_EQ(std::distance(fs::directory_iterator(base / "outside"), fs::directory_iterator()), 1);  // nothing new
  std::error_code ec;
  fs::remove_all(base, ec);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
