// The in-process backend: method routing, its own error texts and one server transcript.
#include "mcp/headless.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/bus/command.h"
#include "json/json_reader.h"
#include "mcp/entry.h"
#include "mcp/line_io.h"
#include "mcp/tools.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Drives the in-process backend at three levels: raw method calls on Headless, the tools through
// call_tool, and a whole server conversation through run_server. All three end in the same
// session, so an effect made at one level can be read at another, for instance a tool call through
// the journal. Each test builds its own Headless around a new session, which keeps journals and
// cells apart. Within a test the order matters, because later steps read cells, files or journal
// entries that earlier ones left.
std::unique_ptr<Session> blank_session() {
  auto s = std::make_unique<Session>();
  s->new_workbook();
  return s;
}

// Bad JSON is recorded as a failure and replaced by a null value, so the test carries on instead
// of dereferencing an empty result.
Json parse(std::string_view text) {
  auto j = parse_json(text);
  EXPECT_TRUE(j) << text;
  return j ? *j : Json();
}

// Starts at the colon so that a caller's name can go in front: the backend puts the method there,
// the screenshot tool its own name.
const std::string no_ui_tail =
    ": no UI in headless mode: start the app with `quorvane --control 7979` and run the MCP server with "
    "`quorvane-cli mcp --connect 7979`";

TEST(Headless, DescribesItselfWithoutAWindow) {
  Headless h(blank_session());
  EXPECT_FALSE(h.has_ui());
  EXPECT_EQ(h.describe(), "headless (in-process engine, no window)");
  // The startup line wraps the text of describe() in parentheses and ends with a line feed.
  EXPECT_EQ(mcp::startup_line(h), "quorvane-cli: MCP server on stdio (headless (in-process engine, no window))\n");
}

TEST(Headless, BackendErrorsAndPlainMethods) {
  Headless h(blank_session());
  struct Case {
    const char* method;
    const char* params;
    const std::string error;  // empty: the call succeeds
  };
  // The rows also fix the order of the checks. Without a string `command` the call fails on that
  // first, even when the params are an array or null. Next, `params` must be an object, with null
  // passing as if left out: `no.such.command` with null params gets as far as the unknown-command
  // error, while `x` with 3 is stopped at its params.
  const Case cases[] = {
      {"engine.execute", R"({"command":"no.such.command"})", "unknown command `no.such.command`"},
      {"engine.execute", R"({"command":"no.such.command","params":null})", "unknown command `no.such.command`"},
      {"no.such.command", "{}", "unknown method `no.such.command`"},
      {"engine.execute", "{}", "engine.execute: missing `command`"},
      {"engine.execute", R"({"command":7})", "engine.execute: missing `command`"},
      {"engine.execute", "[1]", "engine.execute: missing `command`"},
      {"engine.execute", "null", "engine.execute: missing `command`"},
      {"engine.execute", R"({"command":"cell.set","params":[1]})", "engine.execute: `params` of `cell.set` must be an object"},
      {"engine.execute", R"({"command":"cell.set","params":"x"})", "engine.execute: `params` of `cell.set` must be an object"},
      {"engine.execute", R"({"command":"cell.set","params":true})", "engine.execute: `params` of `cell.set` must be an object"},
      {"engine.execute", R"({"command":"x","params":3})", "engine.execute: `params` of `x` must be an object"},
      {"engine.execute", R"({"command":"cell.set"})", "invalid parameters for `cell.set`: missing `input` (or `value`)"},
      {"ui.screenshot", "{}", "ui.screenshot" + no_ui_tail},
      {"ui.", "null", "ui." + no_ui_tail},
      {"app.screenshot", "{}", "app.screenshot" + no_ui_tail},
      {"app.screenshotWindow", "{}", "app.screenshotWindow" + no_ui_tail},
      // Only the exact prefixes are user-interface methods.
      {"uiX", "{}", "unknown method `uiX`"},
      {"app.screensho", "{}", "unknown method `app.screensho`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.params);
    auto r = h.call(c.method, parse(c.params));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
  // ping takes any params, even an array, and answers the same.
  for (const char* params : {"{}", "null", "[1,2]", R"({"x":1})"}) {
    SCOPED_TRACE(params);
    auto r = h.call("ping", parse(params));
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value(), Json("pong"));
  }
}

TEST(Headless, JournalFollowsSuccessfulCommands) {
  Headless h(blank_session());
  auto empty = h.call("engine.journal", Json());
  ASSERT_TRUE(empty);
  // Creating the blank workbook is not journalled, so the list starts empty.
  EXPECT_EQ(empty.value(), Json::array());

  // A failed command leaves no entry and the session stays usable.
  ASSERT_FALSE(h.call("engine.execute", parse(R"({"command":"cell.set","params":{}})")));
  // The entry made here must come first in the journal, since the failed call above it leaves
  // none.
  auto set = h.call("engine.execute", parse(R"({"command":"cell.set","params":{"cell":"B2","input":"5"}})"));
  ASSERT_TRUE(set) << set.error();
  // A registry id works as a method of its own.
  auto direct = h.call("cell.set", parse(R"({"cell":"C3","input":"x"})"));
  ASSERT_TRUE(direct) << direct.error();

  auto journal = h.call("engine.journal", parse("{}"));
  ASSERT_TRUE(journal);
  // Both ways of calling leave the same kind of entry, in the order they ran, with the params as
  // they were given.
  EXPECT_EQ(journal.value(), parse(R"([{"command":"cell.set","params":{"cell":"B2","input":"5"}},)"
                                   R"({"command":"cell.set","params":{"cell":"C3","input":"x"}}])"));
}

TEST(Headless, CommandListAndSearch) {
  Headless h(blank_session());
  const auto& rows = h.session().registry().rows();
  ASSERT_FALSE(rows.empty());

  // Without a usable search text every row comes back, in registry order.
  for (const char* params : {"null", "{}", R"({"search":5})", R"({"search":null})", "[\"cell\"]"}) {
    SCOPED_TRACE(params);
    auto all = h.call("engine.commands", parse(params));
    ASSERT_TRUE(all);
    // Points into `all`, so it is valid only while that result lives.
    const JsonArray* list = all.value().as_array();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(*(*list)[i].get("id"), Json(rows[i].id));
      // Only the presence of `enabled` is checked, not its value.
      EXPECT_NE((*list)[i].get("enabled"), nullptr);
    }
  }

  // Capitals in the search text fold; the result is a subset holding the cell entry command.
  auto found = h.call("engine.commands", parse(R"({"search":"CELL.SET"})"));
  ASSERT_TRUE(found);
  const JsonArray* list = found.value().as_array();
  ASSERT_NE(list, nullptr);
  bool has_cell_set = false;
  for (const Json& row : *list) has_cell_set = has_cell_set || *row.get("id") == Json("cell.set");
  EXPECT_TRUE(has_cell_set);
  // A strictly shorter list shows that the search text really filtered; a search that was ignored
  // would return all rows.
  EXPECT_LT(list->size(), rows.size());
  // The C++ function and the method must agree, even though one is given small letters and the
  // other capitals.
  EXPECT_EQ(h.commands(std::string("cell.set")), found.value());

  // Letters outside A-Z are not folded, so an upper-case accented letter finds nothing here.
  auto none = h.call("engine.commands", parse(R"({"search":"ÉZZZ"})"));
  ASSERT_TRUE(none);
  // Finding nothing is a success with an empty array, not an error.
  EXPECT_EQ(none.value(), Json::array());
}

// The tools on the real engine, where their commands exist: what an agent sees.
TEST(Headless, ToolsOnTheEngine) {
  Headless h(blank_session());
  // Arguments pass the tool's own check before the call, as they would from a client. The trace
  // ends with the lambda, so checks on the returned result print its text themselves.
  auto run = [&](std::string_view tool, std::string_view args) {
    SCOPED_TRACE(std::string(tool) + " " + std::string(args));
    const Json a = parse(args);
    EXPECT_TRUE(check_arguments(tool, a)) << tool << " " << args;
    return call_tool(h, tool, a);
  };

  const ToolResult set = run("set_cell", R"({"cell":"B2","input":"=20+22"})");
  EXPECT_FALSE(set.is_error) << set.text;
  // The cell gives back both sides of what was typed: the formula text unchanged and its computed
  // value, 20 + 22 = 42.
  const ToolResult got = run("get_cell", R"({"cell":"B2"})");
  ASSERT_FALSE(got.is_error) << got.text;
  const Json cell = parse(got.text);
  EXPECT_EQ(*cell.get("cell"), Json("B2"));
  EXPECT_EQ(*cell.get("formula"), Json("=20+22"));
  EXPECT_EQ(*cell.get("value"), Json(42.0));

  // Column ZZZZ lies beyond XFD, the last column of an xlsx sheet. The error begins with the
  // tool's name, not the command's.
  const ToolResult bad = run("get_cell", R"({"cell":"ZZZZ9"})");
  EXPECT_TRUE(bad.is_error);
  EXPECT_TRUE(bad.text.starts_with("get_cell: ")) << bad.text;

  const ToolResult shot = run("screenshot", R"({"path":"/tmp/never.png"})");
  EXPECT_TRUE(shot.is_error);
  EXPECT_EQ(shot.text, "screenshot" + no_ui_tail);

  // A new document has no file: saving needs a path first, then goes back to that file.
  const ToolResult unsaved = run("save_workbook", "{}");
  EXPECT_TRUE(unsaved.is_error);
  EXPECT_EQ(unsaved.text, R"(save_workbook: this workbook has never been saved: pass `path` (e.g. "/tmp/book.xlsx"))");
  // The process id keeps test runs that share a temporary folder from touching each other's file.
  const std::string path = ::testing::TempDir() + "qv_mcp_tools_" + std::to_string(::getpid()) + ".xlsx";
  // Removes any leftover, so that finding the file afterwards proves this save wrote it.
  std::remove(path.c_str());
  const ToolResult saved = run("save_workbook", R"({"path":")" + path + R"("})");
  ASSERT_FALSE(saved.is_error) << saved.text;
  EXPECT_EQ(*parse(saved.text).get("path"), Json(path));
  EXPECT_TRUE(std::ifstream(path).good());
  // Deleted again before the save without a path: if the file comes back, the workbook remembered
  // where it was saved.
  std::remove(path.c_str());
  const ToolResult again = run("save_workbook", "{}");
  ASSERT_FALSE(again.is_error) << again.text;
  EXPECT_EQ(*parse(again.text).get("path"), Json(path));
  EXPECT_TRUE(std::ifstream(path).good());
  std::remove(path.c_str());

  // The skip leaves the test at this point, so everything above has already been checked either
  // way.
  if (find_command("formulas.evaluate") == nullptr) {
    GTEST_SKIP() << "formulas.evaluate is not in the command registry yet";
  }
  // The formula is given without its equals sign and comes back with one. B2 still holds 42 from
  // the first step, so the result is 84.
  const ToolResult evaluated = run("evaluate_formula", R"({"formula":"B2*2"})");
  ASSERT_FALSE(evaluated.is_error) << evaluated.text;
  const Json answer = parse(evaluated.text);
  EXPECT_EQ(*answer.get("formula"), Json("=B2*2"));
  // Searches the dumped result for 84, so the check does not depend on how the result is
  // structured.
  EXPECT_NE(answer.get("result")->dump().find("84"), std::string::npos) << evaluated.text;
}

TEST(Headless, ServerTranscriptSetsACell) {
  Headless h(blank_session());
  // Four messages go in but three answers come out: the `initialized` notification has no id, and
  // JSON-RPC sends no reply to a notification.
  TextSource source(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})" "\n"
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"set_cell","arguments":{"cell":"B2","input":"=1+1"}}})" "\n"
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"execute_command","arguments":{"command":"nope.cmd"}}})" "\n");
  BufferedLineIn in(source);
  TextSink out;
  auto done = mcp::run_server(h, in, out);
  ASSERT_TRUE(done) << done.error();

  std::vector<Json> lines;
  std::string_view text = out.text();
  // Every answer, including the last, must end in a line feed; a remainder without one fails the
  // test. The view stays valid because the server has finished writing.
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    ASSERT_NE(nl, std::string_view::npos);
    lines.push_back(parse(text.substr(0, nl)));
    text.remove_prefix(nl + 1);
  }
  ASSERT_EQ(lines.size(), 3u);

  const Json* init = lines[0].get("result");
  ASSERT_NE(init, nullptr) << lines[0].dump();
  // The protocol version the client asked for is returned unchanged.
  EXPECT_EQ(*init->get("protocolVersion"), Json("2025-06-18"));
  const std::string* instructions = init->get("instructions")->as_string();
  ASSERT_NE(instructions, nullptr);
  // The instructions include the backend's describe() text, which tells the client that there is
  // no window.
  EXPECT_NE(instructions->find("headless (in-process engine, no window)"), std::string::npos);

  const Json* set = lines[1].get("result");
  ASSERT_NE(set, nullptr) << lines[1].dump();
  EXPECT_EQ(*lines[1].get("id"), Json(2));
  EXPECT_EQ(*set->get("isError"), Json(false)) << lines[1].dump();

  // A failing command is still a JSON-RPC `result`, marked by `isError`, so the client receives
  // the message as tool output.
  const Json* bad = lines[2].get("result");
  ASSERT_NE(bad, nullptr) << lines[2].dump();
  EXPECT_EQ(*bad->get("isError"), Json(true));
  EXPECT_NE(lines[2].dump().find("unknown command `nope.cmd`"), std::string::npos) << lines[2].dump();

  auto journal = h.call("engine.journal", Json());
  ASSERT_TRUE(journal);
  // The set_cell tool shows up as the command `cell.set`, with the formula as typed. The unknown
  // command left no entry.
  EXPECT_EQ(journal.value(), parse(R"([{"command":"cell.set","params":{"cell":"B2","input":"=1+1"}}])"));
}

}  // namespace
}  // namespace quorvane
