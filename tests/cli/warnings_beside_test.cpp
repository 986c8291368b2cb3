// A warning stands beside a command's answer and never inside it: a list stays a list, null stays
// null and an object keeps its own keys, whether the command runs from `run`, as an MCP tool or
// as a step of a stored script.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/bus/session.h"
#include "json/json.h"
#include "json/json_reader.h"
#include "mcp/headless.h"
#include "mcp/tools.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;
using cli::testing::temp_path;

// Gives commands a word they do not know and checks that each still answers, with its warning
// carried separately. One table of cases goes through the built program, through MCP tools called
// in process, and through a script stored in a Session. The sort needs data, so these values are
// set first. In a run or a script that makes the case's command the second step, hence "step 2" in
// the expected messages.
constexpr std::string_view values = R"({"range":"A1","values":[[3],[1],[2]]})";

struct Case {
  std::string_view id;
  std::string_view params;
  std::string_view answer;  // compact JSON
  // The bare message; a run and a stored script put the step and command in front of it, while MCP
  // returns it as it stands.
  std::string_view warning;
};

// The answers cover a list, null and an object. The script file test takes the orientation case by
// its index, 1, so the order matters.
constexpr Case cases[] = {
    {"formulas.functions", R"({"category":"Finacial"})", "[]",
     "unknown category `Finacial`: listed no function (Financial, Logical, Text, DateTime, Lookup, MathTrig, "
     "Statistical, Engineering, Information, Database, Compatibility, Web, Cube, AddIn)"},
    {"pageLayout.orientation", R"({"orientation":"sideways"})", "null",
     "unknown orientation `sideways`: used portrait (portrait, landscape)"},
    {"data.sort", R"({"range":"A1:A3","keys":[{"column":"A","order":"down"}]})", R"({"sorted":"A1:A3"})",
     "unknown order `down`: sorted ascending (asc, desc)"},
};

// Text that does not parse fails the test without stopping it, and the caller goes on with a
// default Json.
Json parse(std::string_view text) {
  auto j = parse_json(text);
  EXPECT_TRUE(j) << text;
  return j ? *j : Json();
}

// Building the list through Json gives the message the same quoting and escaping as the program's
// output.
std::string list_of(std::string_view text) { return Json(JsonArray{Json(text)}).dump(); }

TEST(WarningsBeside, RunPrintsTheAnswerAndTheWarningApart) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto o = run_program({"run", "--cmd", "range.setValues=" + std::string(values), "--cmd",
                                std::string(c.id) + "=" + std::string(c.params)});
    ASSERT_EQ(o.status, 0) << o.err;
    // With a warning to carry, even a null answer gets its line, with "result":null.
    const std::string line = R"({"command":")" + std::string(c.id) + R"(","result":)" + std::string(c.answer) +
                             R"(,"warnings":)" + list_of(c.warning) + "}\n";
    // Only the end is compared, so output of the first step may stand before it.
    EXPECT_TRUE(o.out.ends_with(line)) << o.out;
    // Compared whole, so a warning told twice or one from the first step would fail here.
    EXPECT_EQ(o.err, "Warning: step 2 (--cmd, " + std::string(c.id) + "): " + std::string(c.warning) + "\n");
  }
  // Without a warning a line has no "warnings", and a null answer prints no line.
  const auto quiet = run_program({"run", "--cmd", R"(pageLayout.orientation={"orientation":"landscape"})", "--cmd",
                                  R"(formulas.functions={"category":""})"});
  // The orientation command ran too, but its null answer left no line; an empty list still prints.
  EXPECT_EQ(quiet.out, "{\"command\":\"formulas.functions\",\"result\":[]}\n");
  EXPECT_EQ(quiet.err, "");
}

TEST(WarningsBeside, AScriptFileNamesTheLineOfEachWarning) {
  const std::string script = temp_path("told.jsonl");
  {
    // The inner block closes the stream, so the text is on disk before the program reads it.
    std::ofstream f(script, std::ios::binary);
    f << "# sort and turn\n" << "range.setValues " << values << "\n\n"
      << R"(pageLayout.orientation={"orientation":"sideways"})" << "\n";
  }
  const auto o = run_program({"run", "--quiet", "--script", script});
  EXPECT_EQ(o.status, 0) << o.err;
  // The warning is printed even under --quiet.
  EXPECT_EQ(o.err, "Warning: step 2 (" + script + ":4, pageLayout.orientation): " + std::string(cases[1].warning) + "\n");
  std::remove(script.c_str());
}

TEST(WarningsBeside, McpReturnsTheAnswerAndTheWarningsInContentsOfTheirOwn) {
  auto session = std::make_unique<Session>();
  session->new_workbook();
  // The backend takes over the session, and all calls below share it, so the values set once serve
  // every case.
  Headless backend(std::move(session));
  ASSERT_FALSE(call_tool(backend, "execute_command", parse(R"({"command":"range.setValues","params":)" +
                                                          std::string(values) + "}"))
                   .is_error);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Json args = JsonObject{{"command", Json(c.id)}, {"params", parse(c.params)}};
    const Json shown = call_tool(backend, "execute_command", args).to_value();
    const JsonArray& content = *shown.get("content")->as_array();
    // Checked before indexing: the answer comes first, the warnings second.
    ASSERT_EQ(content.size(), 2u) << shown.dump();
    EXPECT_EQ(*content[0].get("text")->as_string(), parse(c.answer).dump_pretty());
    EXPECT_EQ(*content[1].get("text")->as_string(),
              Json(JsonObject{{"warnings", parse(list_of(c.warning))}}).dump_pretty());
    // A warning does not turn the call into an error.
    EXPECT_EQ(shown.get("isError")->dump(), "false");
  }
  // A tool made of several commands answers as before and tells their warnings beside it.
  const Json formatted = call_tool(backend, "format_range", parse(R"({"range":"A1","bold":true,"borders":"box"})")).to_value();
  const JsonArray& parts = *formatted.get("content")->as_array();
  ASSERT_EQ(parts.size(), 2u) << formatted.dump();
  // The borders command counts as applied even though its unknown preset drew nothing.
  EXPECT_EQ(parse(*parts[0].get("text")->as_string()).dump(), R"({"applied":["home.bold","home.borders"],"range":"A1"})");
  EXPECT_NE(parts[1].get("text")->as_string()->find("unknown preset `box`: drew no border"), std::string::npos);
  // The next call tells only its own.
  const Json plain = call_tool(backend, "list_functions", parse(R"({"category":""})")).to_value();
  // One content only: the border warning of the call before must not be carried over.
  EXPECT_EQ(plain.dump(), R"({"content":[{"text":"[]","type":"text"}],"isError":false})");
}

TEST(WarningsBeside, AStoredScriptCountsItsStepsAndListsTheirWarnings) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // A new session for each case, so neither the script named "s" nor earlier warnings carry
    // over.
    Session s;
    s.new_workbook();
    const Json steps = JsonArray{JsonObject{{"command", Json("range.setValues")}, {"params", parse(values)}},
                                 JsonObject{{"command", Json(c.id)}, {"params", parse(c.params)}}};
    ASSERT_TRUE(s.execute("automate.newScript", JsonObject{{"name", Json("s")}, {"commands", steps}}));
    auto ran = s.execute("automate.runScript", parse(R"({"name":"s"})"));
    ASSERT_TRUE(ran) << ran.error().text();
    // The script answers with the number of steps run, not with what they returned.
    EXPECT_EQ(ran->dump(), R"({"ran":2})");
    // Setting the values warns of nothing, so the one entry belongs to step 2.
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_EQ(s.warnings[0], "step 2 (`" + std::string(c.id) + "`): " + std::string(c.warning));
    // Run on its own, the step answers the same.
    auto alone = s.execute(c.id, parse(c.params));
    // Running the step directly shows the answer that the script's count leaves out.
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->dump(), c.answer);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
