// The MCP server under each budget, at each road a workbook takes: a row insertion whose rewriting
// of kept formulas is far longer than the open, an open whose rules after the rows are far longer
// than their reading, a save whose text is far longer than the open; and the same roads under the
// memory budget. Each request fails with the budget's message naming the work it met, the
// document stays as it was (a later save writes it as opened) and a save's target is untouched.
// Sheet copies and long lists are weighed before they are made: the server stops at the budget,
// not past it.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/budget_books.h"
#include "core/sanitized.h"
#include "formats/package/zip.h"
#include "json/json_reader.h"
#include "session_files.h"

namespace quorvane {
namespace QV_UNITY_ID {

using mcp_test::tool_call;
using mcp_test::Folder;

namespace fs = std::filesystem;
using budget_books::run_measured;

constexpr std::string_view target_before = "the target as it was\n";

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

// A session of the server over `dir` with the given options and tool calls (after the handshake).
budget_books::Run session(const Folder& dir, const std::vector<std::string>& options, const std::vector<std::string>& calls) {
  std::string lines = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
                      "\n"
                      R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                      "\n";
  for (const std::string& c : calls) lines += c + "\n";
  dir.write("requests.jsonl", lines);
  std::vector<std::string> args{"mcp", "--root", dir / ""};
  args.insert(args.end(), options.begin(), options.end());
  return run_measured(QV_CLI_PATH, args, dir / "requests.jsonl");
}

// One road: the file opened, then `call` (none: the open itself is the road).
struct Road {
  const char* what;
  std::string file;
  std::string call;  // arguments of execute_command or save_workbook, by `tool`
  const char* tool;
  const char* stopped;
  // What the sheet saved after the stop holds while the document is as opened; none: not saved.
  const char* unchanged = nullptr;
  // The part of that save that shows it, and a text it holds only if the road's work was kept.
  const char* part = "xl/worksheets/sheet1.xml";
  const char* gone = nullptr;
};

// Runs the road under `options` and checks the stop, the target and the document after it.
void check_road(const Folder& dir, const Road& road, const std::vector<std::string>& options, const std::string& reason) {
  dir.write("target.xlsx", target_before);
  std::vector<std::string> calls{tool_call(2, "open_workbook", R"({"path":")" + road.file + R"("})")};
  if (road.tool) calls.push_back(tool_call(3, road.tool, road.call));
  // After the stop, the document as it was is saved.
  if (road.unchanged) calls.push_back(tool_call(4, "save_workbook", R"({"path":"after.xlsx"})"));
  const auto r = session(dir, options, calls);
  EXPECT_EQ(r.status, 0) << r.err;
  const int stopped_id = road.tool ? 3 : 2;
  const auto [text, failed] = reply(r.out, stopped_id);
  EXPECT_TRUE(failed) << text;
  EXPECT_NE(text.find(std::string(road.stopped) + " stopped after "), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(": " + reason)) << text;
  EXPECT_EQ(dir.read("target.xlsx"), target_before);
  if (road.tool) EXPECT_FALSE(reply(r.out, 2).second) << reply(r.out, 2).first;
  if (!road.unchanged) return;
  // The insertion was dropped whole: the saved sheet is the sheet as opened.
  const auto [saved, save_failed] = reply(r.out, 4);
  ASSERT_FALSE(save_failed) << saved;
  const std::string bytes = dir.read("after.xlsx");
  auto zip = ZipReader::open(bytes, 1000);
  ASSERT_TRUE(zip);
  std::string sheet;
  for (std::size_t i = 0; i < zip->size(); ++i) {
    if (zip->entry(i).name != road.part) continue;
    auto data = zip->open_entry(i);
    ASSERT_TRUE(data);
    auto text = zip->inflate(i, *data, std::uint64_t{1} << 30, std::uint64_t{1} << 30);
    ASSERT_TRUE(text);
    sheet = std::move(*text);
  }
  EXPECT_NE(sheet.find(road.unchanged), std::string::npos) << sheet.substr(0, 2000);
  if (road.gone) EXPECT_EQ(sheet.find(road.gone), std::string::npos) << sheet.substr(0, 2000);
}

constexpr std::string_view copy_sheet = R"({"command":"sheet.move","params":{"sheet":"S","to":1,"copy":true}})";

constexpr std::string_view save_target = R"({"path":"target.xlsx"})";

TEST(McpBudgetRoads, EachRoadStopsAtTheTimeBudget) {
  Folder dir("qv-mcp-budget");
  dir.write("groups.xlsx", budget_books::groups_with_kept_rules(2'000, 300));
  dir.write("rules.xlsx", budget_books::short_rules(400'000));
  dir.write("shared.xlsx", budget_books::shared_formula(10'000, 40'000));
  dir.write("copied.xlsx", budget_books::endless_once_copied());
  // Each budget far below the road's time, far above the open's: minutes of rewriting (2,000 rows
  // inserted, each rewriting 300 kept formulas) after an open of a few milliseconds.
  const Road roads[] = {
      {"an insertion", "groups.xlsx", R"({"command":"data.subtotal","params":{"range":"A1:B2001","groupBy":"A","columns":["B"]}})",
       "execute_command", "the edit", "<c r=\"A1001\"><v>1000</v></c>"},
      {"an open", "rules.xlsx", "", nullptr, "reading"},
      {"a save", "shared.xlsx", std::string(save_target), "save_workbook", "saving"},
      // The copy is dropped whole: the workbook saved after it has one sheet.
      {"a sheet copy", "copied.xlsx", std::string(copy_sheet), "execute_command", "calculation", "<sheet name=\"S\"",
       "xl/workbook.xml", "S (2)"},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    check_road(dir, road, {"--max-seconds", "1"}, "it reached its time limit of 1.0 s (--max-seconds)");
  }
}

TEST(McpBudgetRoads, EachRoadStopsAtTheMemoryBudget) {
  // The budget is set from the resident set this test reads, which the sanitizer's build does not
  // measure (it counts its allocator's bytes).
  if constexpr (sanitized_build) GTEST_SKIP() << "the budget is measured otherwise under a sanitizer";
  Folder dir("qv-mcp-budget");
  dir.write("tall.xlsx", budget_books::tall_row());
  dir.write("rules.xlsx", budget_books::short_rules(400'000));
  dir.write("notes.xlsx", budget_books::many_notes(100'000));
  dir.write("huge.xlsx", budget_books::huge_once_copied());
  // Each road needs far more than its open: a million new lines of a row's height (90 MB), the
  // trees of 400,000 rules, the parts showing 100,000 notes (about 70 MB of drawing text; a sheet's
  // own text goes to the file as it is compressed, so no sheet is held).
  const Road roads[] = {
      {"an insertion", "tall.xlsx", R"({"command":"home.insertRows","params":{"rows":"3:1000002"}})", "execute_command",
       "the edit", "<c r=\"A5\""},
      {"an open", "rules.xlsx", "", nullptr, "reading"},
      {"a save", "notes.xlsx", std::string(save_target), "save_workbook", "saving"},
      {"a sheet copy", "huge.xlsx", std::string(copy_sheet), "execute_command", "calculation", "<sheet name=\"S\"",
       "xl/workbook.xml", "S (2)"},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    // What a session that opens the file takes, then 16 MB more (an open of the rules takes far
    // more than the budget below allows: 64 MB).
    const auto open = session(dir, {"--max-seconds", "0"}, {tool_call(2, "open_workbook", R"({"path":")" + road.file + R"("})")});
    ASSERT_FALSE(reply(open.out, 2).second) << reply(open.out, 2).first;
    const std::uint64_t budget_mb = road.tool ? open.peak_mb + 16 : 64;
    check_road(dir, road, {"--max-seconds", "0", "--max-memory", std::to_string(budget_mb) + "M"},
               "the memory budget of " + std::to_string(budget_mb) + " MB was reached (--max-memory)");
  }
}

// Four copies of a sheet of 60,000 rules (some 25 MB each) under what a session that opens it
// takes and 16 MB more: the copies that fit are made, the first that does not is refused before
// it is made, and the workbook holds the sheets made before it; the server answers on.
TEST(McpBudgetRoads, SheetCopiesAreWeighedBeforeTheyAreMade) {
  if constexpr (sanitized_build) GTEST_SKIP() << "the budget is measured otherwise under a sanitizer";
  Folder dir("qv-mcp-budget");
  dir.write("copied.xlsx", budget_books::copied_rules(60'000));
  const std::string open_call = tool_call(2, "open_workbook", R"({"path":"copied.xlsx"})");
  const auto open = session(dir, {"--max-seconds", "0"}, {open_call});
  ASSERT_FALSE(reply(open.out, 2).second) << reply(open.out, 2).first;
  const std::uint64_t budget_mb = open.peak_mb + 16;
  std::vector<std::string> calls{open_call};
  for (int id = 3; id <= 6; ++id) calls.push_back(tool_call(id, "execute_command", copy_sheet));
  calls.push_back(tool_call(7, "inspect_workbook", "{}"));
  const auto r = session(dir, {"--max-seconds", "0", "--max-memory", std::to_string(budget_mb) + "M"}, calls);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_LE(r.peak_mb, budget_mb * 11 / 10);
  int made = 0;
  int first_refused = 0;
  for (int id = 3; id <= 6; ++id) {
    const auto [text, failed] = reply(r.out, id);
    if (!failed) {
      EXPECT_EQ(first_refused, 0) << "a copy was made after one was refused";
      ++made;
      continue;
    }
    if (first_refused == 0) first_refused = id;
    EXPECT_NE(text.find("the edit stopped after "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(": the memory budget of " + std::to_string(budget_mb) + " MB was reached (--max-memory)"))
        << text;
  }
  EXPECT_NE(first_refused, 0) << "every copy was made";
  // The refused copies left nothing: the sheet and the copies made before them.
  const auto [shown, inspect_failed] = reply(r.out, 7);
  ASSERT_FALSE(inspect_failed) << shown;
  std::size_t sheets = 0;
  for (std::size_t at = shown.find("\"conditionalFormats\""); at != std::string::npos;
       at = shown.find("\"conditionalFormats\"", at + 1))
    ++sheets;
  EXPECT_EQ(sheets, static_cast<std::size_t>(1 + made)) << shown.substr(0, 2000);
}

// An open whose one list of 40 MB is made several times over as it is read, under three quarters
// of what a session that opens it takes: the open fails with the budget's message before the
// list is parsed, not past the budget, and the server answers on.
TEST(McpBudgetRoads, LongListsAreWeighedBeforeTheyAreParsed) {
  if constexpr (sanitized_build) GTEST_SKIP() << "the budget is measured otherwise under a sanitizer";
  Folder dir("qv-mcp-budget");
  dir.write("spark.xlsx", budget_books::quoted_sparkline_list(40'000'000));
  dir.write("rule.xlsx", budget_books::extension_rule_formula(40'000'000));
  for (const char* file : {"spark.xlsx", "rule.xlsx"}) {
    SCOPED_TRACE(file);
    const std::string open_call = tool_call(2, "open_workbook", R"({"path":")" + std::string(file) + R"("})");
    const auto open = session(dir, {"--max-seconds", "0"}, {open_call});
    ASSERT_FALSE(reply(open.out, 2).second) << reply(open.out, 2).first;
    const std::uint64_t budget_mb = open.peak_mb * 3 / 4;
    const auto r = session(dir, {"--max-seconds", "0", "--max-memory", std::to_string(budget_mb) + "M"},
                           {open_call, tool_call(3, "new_workbook", "{}")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LE(r.peak_mb, budget_mb * 11 / 10);
    const auto [text, failed] = reply(r.out, 2);
    EXPECT_TRUE(failed) << text;
    EXPECT_NE(text.find("reading stopped after "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(": the memory budget of " + std::to_string(budget_mb) + " MB was reached (--max-memory)"))
        << text;
    EXPECT_FALSE(reply(r.out, 3).second) << reply(r.out, 3).first;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
