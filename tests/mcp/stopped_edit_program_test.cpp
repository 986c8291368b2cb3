// The MCP server after an edit its memory budget stopped: the stopped edit gives back what it
// made (its copy of the sheet, the formulas it rewrote, the graph and slots of its recalculation),
// so an edit that fits the budget in a fresh session goes through in this one too, and so does
// every later one.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/budget_books.h"
#include "core/sanitized.h"
#include "json/json_reader.h"
#include "session_files.h"

namespace quorvane {
namespace QV_UNITY_ID {

using mcp_test::tool_call;
using mcp_test::Folder;

namespace fs = std::filesystem;

std::string command(int id, std::string_view name, std::string_view params) {
  return tool_call(id, "execute_command",
                   R"({"command":")" + std::string(name) + R"(","params":)" + std::string(params) + "}");
}

// The text of the tool reply with that id, and whether it failed; "no reply" when none came.
std::pair<std::string, bool> reply(const std::string& out, int id) {
  std::size_t at = 0;
  for (std::size_t nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) {
    auto j = parse_json(std::string_view(out).substr(at, nl - at));
    if (!j || !j->get("id") || !(*j->get("id") == Json(id)) || !j->get("result")) continue;
    const Json* result = j->get("result");
    return {*result->get("content")->as_array()->front().get("text")->as_string(), *result->get("isError") == Json(true)};
  }
  return {"no reply", true};
}

// A server run request by request, its resident set read between them.
class Server {
 public:
  explicit Server(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::close(in[1]);
      ::close(out[0]);
      std::string program = QV_CLI_PATH;
      std::vector<std::string> copy = args;
      std::vector<char*> argv{program.data()};
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::alarm(120);  // survives exec: a server left behind ends
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~Server() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // Sends a line; with `answered`, waits for the reply's line and returns it.
  std::string send(const std::string& line, bool answered = true) {
    if (!to_ || !from_) return {};
    std::fputs((line + "\n").c_str(), to_);
    std::fflush(to_);
    if (!answered) return {};
    std::string reply;
    for (int c; (c = std::fgetc(from_)) != EOF && c != '\n';) reply += static_cast<char>(c);
    return reply + "\n";
  }
  // The server's resident set in MB (`field` "VmRSS:"), or its peak ("VmHWM:").
  std::uint64_t memory_mb(std::string_view field = "VmRSS:") const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with(field)) return std::stoull(line.substr(field.size())) / 1024;
    return 0;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

// `rows` rows under the first: A the row's number, B twice it, C a running total of B (each row's
// total reads the row above). Deleting a row at the top moves every formula and computes every
// total again; inserting rows at the bottom moves and computes almost nothing.
std::string running_totals(int rows) {
  std::string data;
  data.reserve(static_cast<std::size_t>(rows) * 110);
  for (int r = 2; r <= rows + 1; ++r) {
    const std::string n = std::to_string(r), up = std::to_string(r - 1);
    data += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\"><f>A" + n +
            "*2</f></c><c r=\"C" + n + "\"><f>C" + up + "+B" + n + "</f></c></row>";
  }
  return budget_books::package(data, "");
}

TEST(McpStoppedEdit, AnEditTheMemoryBudgetStoppedGivesItsMemoryBackAndTheSessionGoesOn) {
  // The budget is set from the resident set this test reads, which the sanitizer's build does not
  // measure (it counts its allocator's bytes).
  if constexpr (sanitized_build) GTEST_SKIP() << "the budget is measured otherwise under a sanitizer";
  Folder dir("qv-mcp-stopped");
  dir.write("totals.xlsx", running_totals(300'000));
  const std::string open = tool_call(2, "open_workbook", R"({"path":"totals.xlsx"})");
  const std::string delete_top = R"({"rows":"2:3"})";
  const std::string insert_bottom = R"({"rows":"300000:300001"})";
  std::uint64_t budget_mb = 0;
  {
    // A fresh session without a budget: the deletion at the top copies every formula (about two
    // fifths of what it takes) and then computes every total again, its peak some 100 MB past
    // the open. The budget lies past the copy, so that the deletion stops in its recalculation
    // (with the graph built again and the slots of its run in hand), and far past what inserting
    // rows at the bottom takes.
    Server fresh({"mcp", "--root", dir / "", "--max-seconds", "0"});
    fresh.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
    fresh.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})", false);
    ASSERT_FALSE(reply(fresh.send(open), 2).second);
    const std::uint64_t opened_mb = fresh.memory_mb();
    const auto [text, failed] = reply(fresh.send(command(3, "home.deleteRows", delete_top)), 3);
    ASSERT_FALSE(failed) << text;
    const std::uint64_t peak_mb = fresh.memory_mb("VmHWM:");
    ASSERT_GT(peak_mb, opened_mb);
    budget_mb = opened_mb + (peak_mb - opened_mb) * 55 / 100;
  }
  const std::string budget_text = "the memory budget of " + std::to_string(budget_mb) + " MB was reached (--max-memory)";
  Server server({"mcp", "--root", dir / "", "--max-seconds", "0", "--max-memory", std::to_string(budget_mb) + "M"});
  server.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
  server.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})", false);
  ASSERT_FALSE(reply(server.send(open), 2).second);
  int id = 3;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::uint64_t before_mb = server.memory_mb();
    const auto [stopped, failed] = reply(server.send(command(id, "home.deleteRows", delete_top)), id);
    ++id;
    EXPECT_TRUE(failed) << stopped;
    // The first in its recalculation; the second may stop sooner, the inserted rows held as well.
    if (round == 0) EXPECT_TRUE(stopped.starts_with("execute_command: calculation stopped after ")) << stopped;
    EXPECT_NE(stopped.find(" stopped after "), std::string::npos) << stopped;
    EXPECT_TRUE(stopped.ends_with(budget_text)) << stopped;
    // What the deletion made went with it (a stopped deletion held some 40 MB more before).
    EXPECT_LE(server.memory_mb(), before_mb + 16);
    // An edit that fits the budget goes through, as in a fresh session.
    const auto [inserted, refused] = reply(server.send(command(id, "home.insertRows", insert_bottom)), id);
    ++id;
    EXPECT_FALSE(refused) << inserted;
  }
  // The deletions were dropped whole: row 2 holds what it was opened with.
  const auto [values, read_failed] = reply(server.send(tool_call(id, "read_range", R"({"range":"A2:C2"})")), id);
  ASSERT_FALSE(read_failed) << values;
  EXPECT_NE(values.find("[[2.0,4.0,4.0]]"), std::string::npos) << values;
}

// Over the server, each line edit of a workbook of 720,000 formulas (some 100 MB past its open)
// stops within a tenth of a budget a little past the open, and leaves the workbook as it was: the
// cells read as before and a small edit then goes through.
TEST(McpStoppedEdit, EachLineEditStopsWithinATenthOfTheMemoryBudget) {
  if constexpr (sanitized_build) GTEST_SKIP() << "the budget is measured otherwise under a sanitizer";
  Folder dir("qv-mcp-line-budget");
  dir.write("formulas.xlsx", budget_books::formula_rows(80'000));
  const char* edits[][2] = {
      {"home.deleteRows", R"({"rows":"2:3"})"},
      {"home.insertColumns", R"({"cols":"B:B"})"},
      {"home.insertRows", R"({"rows":"2:2"})"},
  };
  for (const std::uint64_t budget_mb : {150u, 170u}) {
    SCOPED_TRACE(std::to_string(budget_mb) + " MB");
    Server server({"mcp", "--root", dir / "", "--max-seconds", "0", "--max-memory", std::to_string(budget_mb) + "M"});
    server.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
    server.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})", false);
    ASSERT_FALSE(reply(server.send(tool_call(2, "open_workbook", R"({"path":"formulas.xlsx"})")), 2).second);
    int id = 3;
    const std::string read = R"({"range":"A2:N3"})";
    const auto [before, unread] = reply(server.send(tool_call(id, "read_range", read)), id);
    ++id;
    ASSERT_FALSE(unread) << before;
    for (const auto& [name, params] : edits) {
      SCOPED_TRACE(name);
      const auto [stopped, failed] = reply(server.send(command(id, name, params)), id);
      ++id;
      EXPECT_TRUE(failed) << stopped;
      EXPECT_NE(stopped.find(" stopped after "), std::string::npos) << stopped;
      EXPECT_TRUE(stopped.ends_with("the memory budget of " + std::to_string(budget_mb) + " MB was reached (--max-memory)"))
          << stopped;
      EXPECT_LE(server.memory_mb("VmHWM:"), budget_mb * 11 / 10);
      const auto [after, unread_after] = reply(server.send(tool_call(id, "read_range", read)), id);
      ++id;
      EXPECT_FALSE(unread_after) << after;
      EXPECT_EQ(after, before);
    }
    // A small edit still fits: the session goes on.
    const auto [written, refused] = reply(server.send(command(id, "range.setValues", R"({"range":"P1","values":[[5]]})")), id);
    EXPECT_FALSE(refused) << written;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
