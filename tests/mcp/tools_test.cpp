// Tool calls against a recording backend: argument checks, the backend calls each tool makes,
// and the composite tools.
#include "mcp/tools.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_backend.h"
#include "json/json_reader.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing_support::FakeBackend;

// Text that does not parse marks the running test as failed but does not stop it. The caller then
// gets a default `Json`, which counts as null, so a typo in a case shows up as this failure first
// and possibly as a second one in the comparison after it.
Json parse(std::string_view text) {
  auto j = parse_json(text);
  EXPECT_TRUE(j) << text;
  return j ? *j : Json();
}

// Compares the refusals word for word, since the message is all the caller gets to correct a call
// by. The cases with two faults fix which one is reported: with `apple` unknown and `cell` of the
// wrong type, only `apple` is named.
TEST(CheckArguments, Messages) {
  struct Case {
    const char* tool;
    const char* args;
    const char* message;  // empty: accepted
  };
  // Null is treated in two ways: for a required argument it counts as absent (`cell` is
  // "missing"), while for an optional one it is a value of the wrong type (`formatted` "must be of
  // type boolean"). Listed choices are matched by case too, so "Left" is refused where "left" is
  // offered.
  const Case cases[] = {
      {"set_cell", R"({"cell":"B2","input":"=1+1"})", ""},
      {"nope", "{}", "unknown tool `nope`"},
      {"set_cell", "null", "tool arguments must be an object"},
      {"set_cell", "[]", "tool arguments must be an object"},
      {"set_cell", R"({"cell":null,"input":"5"})", "set_cell: missing required argument `cell`"},
      // A missing required argument is reported before an unknown one.
      {"set_cell", R"({"zzz":1,"cell":"A1"})", "set_cell: missing required argument `input`"},
      // Arguments are checked in key order: "apple" before "cell".
      {"set_cell", R"({"cell":5,"input":"x","apple":1})", "set_cell: unknown argument `apple`"},
      {"set_cell", R"({"cell":5,"input":"x"})", "set_cell: argument `cell` must be of type \"string\""},
      {"read_range", R"({"range":"A1:B2","formatted":null})",
       "read_range: argument `formatted` must be of type \"boolean\""},
      {"undo", R"({"steps":2.0})", "undo: argument `steps` must be of type \"integer\""},
      {"undo", R"({"steps":-1})", ""},
      {"undo", R"({"steps":2})", ""},
      {"format_range", R"({"range":"A1","horizontalAlign":"Left"})",
       "format_range: `horizontalAlign` must be one of [\"left\",\"center\",\"right\",\"justify\"]"},
      {"format_range", R"({"range":"A1","fontSize":500})", ""},  // bounds are the command's business
      {"format_range", R"({"range":"A1","borders":7})", ""},     // no "type" on borders
      {"write_range", R"({"range":"A1","values":{}})", "write_range: argument `values` must be of type \"array\""},
      {"filter", R"({"column":"C","values":[1,"x",null,[2]]})", ""},  // items are not checked
      {"new_workbook", R"({"sample":"budget"})", ""},
      {"new_workbook", R"({"sample":null})", "new_workbook: argument `sample` must be of type \"string\""},
      {"inspect_workbook", R"({"x":1})", "inspect_workbook: unknown argument `x`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    auto r = check_arguments(c.tool, parse(c.args));
    // The streamed `r.error()` is evaluated only when the expectation fails, so an accepted call
    // is never asked for an error it does not hold.
    if (*c.message == '\0') {
      EXPECT_TRUE(r) << r.error();
    } else {
      // An assertion rather than an expectation, because the next line reads the error and there
      // is none if the call was accepted. It ends the whole test, so the cases after it do not
      // run.
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.message);
    }
  }
}

// 2.0 and 2e0 equal 2 in value and are still refused as integers, so the parsed `Json` has to keep
// how a number was written. A reader that turned each number into a double at once would break
// this.
TEST(TypeMatches, IntegerNeedsAWholeNumberAsWritten) {
  EXPECT_TRUE(type_matches("integer", parse("2")));
  EXPECT_TRUE(type_matches("integer", parse("-2")));
  EXPECT_FALSE(type_matches("integer", parse("2.0")));
  EXPECT_FALSE(type_matches("integer", parse("2e0")));
  EXPECT_TRUE(type_matches("number", parse("2.5")));
  EXPECT_TRUE(type_matches("null", Json()));
  // A type name the matcher does not know accepts the value instead of refusing it.
  EXPECT_TRUE(type_matches("whatever", parse("[1]")));
}

// One row of the table below: a tool call and the single request it must turn into. `params` is
// compared as dumped text, so its keys must be written in sorted order, whatever order `args` has
// them in.
struct Mapping {
  const char* tool;
  const char* args;
  const char* method;
  const char* params;
};

// Covers the tools that only rename and repack their arguments. `call_tool` does not repeat the
// work of `check_arguments`: `extra` and `ignored` are dropped without an error here, although the
// checker refuses an unknown argument of `inspect_workbook`. Optional arguments given as null are
// left out as well, as `formatted` is in the `read_range` row.
TEST(CallTool, EachSimpleToolMakesOneBackendCall) {
  const Mapping cases[] = {
      {"execute_command", R"({"command":"home.bold","params":{"range":"A1"}})", "engine.execute",
       R"({"command":"home.bold","params":{"range":"A1"}})"},
      {"execute_command", R"({"command":"sheet.insert","params":null})", "engine.execute",
       R"({"command":"sheet.insert","params":{}})"},
      {"list_commands", R"({"search":"Bold"})", "engine.commands", R"({"search":"Bold"})"},
      {"list_commands", "null", "engine.commands", "{}"},
      {"inspect_workbook", R"({"ignored":1})", "document.inspect", "{}"},
      {"read_range", R"({"range":"A1:B2","sheet":"S","formulas":true,"formatted":null})", "sheet.read",
       R"({"formulas":true,"range":"A1:B2","sheet":"S"})"},
      {"write_range", R"({"range":"A1","values":[[1,"=A1"]]})", "engine.execute",
       R"({"command":"range.setValues","params":{"range":"A1","values":[[1,"=A1"]]}})"},
      {"set_cell", R"({"cell":"B2","input":"=1+1"})", "engine.execute",
       R"({"command":"cell.set","params":{"cell":"B2","input":"=1+1"}})"},
      {"get_cell", R"({"cell":"B2"})", "engine.execute", R"({"command":"cell.get","params":{"cell":"B2"}})"},
      {"select", R"({"range":"A1:B2,D4","active":"D4"})", "engine.execute",
       R"({"command":"selection.set","params":{"active":"D4","range":"A1:B2,D4"}})"},
      {"insert_chart", R"({"range":"A1:C6","type":"line","title":"T","extra":1})", "engine.execute",
       R"({"command":"insert.chart","params":{"range":"A1:C6","title":"T","type":"line"}})"},
      {"create_table", R"({"range":"A1:D20","header":false})", "engine.execute",
       R"({"command":"insert.table","params":{"header":false,"range":"A1:D20"}})"},
      {"open_workbook", R"({"path":"/tmp/a.xlsx"})", "engine.execute",
       R"({"command":"file.open","params":{"path":"/tmp/a.xlsx"}})"},
      {"new_workbook", R"({"sample":"sales"})", "engine.execute",
       R"({"command":"file.new","params":{"sample":"sales"}})"},
      {"undo", R"({"steps":2})", "engine.execute", R"({"command":"edit.undo","params":{"steps":2}})"},
      {"redo", "{}", "engine.execute", R"({"command":"edit.redo","params":{}})"},
      {"list_functions", R"({"search":"sum","category":"Math & Trig"})", "engine.execute",
       R"({"command":"formulas.functions","params":{"category":"Math & Trig","search":"sum"}})"},
      {"save_workbook", R"({"path":"/tmp/b.xlsx"})", "engine.execute",
       R"({"command":"file.save","params":{"path":"/tmp/b.xlsx"}})"},
  };
  for (const Mapping& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    // A new backend for each case, so that the count of calls below belongs to this case alone.
    FakeBackend backend;
    const ToolResult r = call_tool(backend, c.tool, parse(c.args));
    EXPECT_FALSE(r.is_error) << r.text;
    // Guards the indexing that follows: with no call recorded, `calls[0]` would read past the end
    // of the vector.
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_EQ(backend.calls[0].method, c.method);
    EXPECT_EQ(backend.calls[0].params.dump(), c.params);
  }
}

// The text of a result is the backend's answer written as JSON, so a string keeps its quotes and
// null becomes the word. Objects and arrays are indented by two spaces with keys sorted, so `b`
// before `a` in the answer comes out as `a` first, while empty ones stay as `{}` or `[]` on one
// line.
TEST(CallTool, ResultTexts) {
  struct Case {
    const char* answer;
    const char* text;
  };
  const Case cases[] = {
      {"null", "null"},
      {R"("hi")", R"("hi")"},
      {"[]", "[]"},
      {R"({"b":{},"a":[1,2]})", "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {}\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    FakeBackend backend;
    const Json answer = parse(c.answer);
    // Captures `answer` by reference, which holds because the only call is made within the same
    // turn of the loop.
    backend.answer = [&](std::string_view, const Json&) -> Result<Json, std::string> { return answer; };
    const ToolResult r = call_tool(backend, "get_cell", parse(R"({"cell":"A1"})"));
    EXPECT_FALSE(r.is_error);
    EXPECT_EQ(r.text, c.text);
    // The reply is built as a value and dumped on both sides, so the order of keys cannot make
    // them differ. The text sits inside a list of content items, with `isError` beside that list
    // and present on success too.
    EXPECT_EQ(r.to_value().dump(), Json(JsonObject{{"content", JsonArray{JsonObject{{"text", c.text}, {"type", "text"}}}},
                                                   {"isError", false}})
                                       .dump());
  }
}

// Each failure comes back as a result with `is_error` set, its text led by the tool's name, except
// when the arguments are not an object at all. An argument of the wrong type gets the same message
// as an absent one: `formula` given as 3 is a "missing string argument".
TEST(CallTool, FailureTexts) {
  struct Case {
    const char* tool;
    const char* args;
    const char* text;
  };
  const Case cases[] = {
      {"set_cell", "5", "tool arguments must be a JSON object"},
      {"nope", "{}", "nope: unknown tool `nope`"},
      {"execute_command", R"({"params":{}})", "execute_command: missing string argument `command`"},
      {"execute_command", R"({"command":"x","params":[1]})", "execute_command: `params` must be an object"},
      {"evaluate_formula", R"({"formula":3})", "evaluate_formula: missing string argument `formula`"},
      {"get_cell", R"({"cell":"??"})", "get_cell: boom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    FakeBackend backend;
    // Answers every request with the same error, so a case whose text is not "boom" was refused by
    // the tool itself. Only `get_cell` passes its odd cell on and reports what the backend said.
    backend.answer = [](std::string_view, const Json&) -> Result<Json, std::string> { return Err{std::string("boom")}; };
    const ToolResult r = call_tool(backend, c.tool, parse(c.args));
    EXPECT_TRUE(r.is_error);
    EXPECT_EQ(r.text, c.text);
  }
}

// The sign is put in front only when it is not there yet: "1+2" is sent as "=1+2", and "=A1*2"
// goes unchanged. An empty formula is not refused but sent as "=". The reply repeats the formula
// as sent, not as given, and leaves out `cell`.
TEST(CallTool, EvaluateFormulaAddsTheEqualsSignAndWrapsTheResult) {
  struct Case {
    const char* args;
    const char* sent;
    const char* formula;
  };
  const Case cases[] = {
      {R"({"formula":"1+2"})", R"({"command":"formulas.evaluate","params":{"formula":"=1+2"}})", "=1+2"},
      {R"({"formula":"=A1*2","cell":"C3"})", R"({"command":"formulas.evaluate","params":{"cell":"C3","formula":"=A1*2"}})",
       "=A1*2"},
      {R"({"formula":""})", R"({"command":"formulas.evaluate","params":{"formula":"="}})", "="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    FakeBackend backend;
    backend.answer = [](std::string_view, const Json&) -> Result<Json, std::string> { return Json(3.0); };
    const ToolResult r = call_tool(backend, "evaluate_formula", parse(c.args));
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_EQ(backend.calls[0].params.dump(), c.sent);
    EXPECT_EQ(r.text, Json(JsonObject{{"formula", c.formula}, {"result", 3.0}}).dump_pretty());
  }
}

// The order of commands comes from the tool, not from the call: `borders` is the second key when
// sorted but runs last. The values also pin some rules: `bold` false is a request to switch bold
// off and not an absence, `fontSize` 12 is sent as 12.0, and "center" picks the command name
// `home.alignCenter` instead of travelling as a parameter.
TEST(FormatRange, RunsOneCommandPerPropertyInFixedOrder) {
  FakeBackend backend;
  // The borders object carries a `range` of its own, Z9, to show that the outer range replaces it:
  // the command expected below has A1:B2, with `preset` and `style` kept.
  const ToolResult r = call_tool(
      backend, "format_range",
      parse(R"({"range":"A1:B2","wrapText":true,"italic":true,"bold":false,"fontSize":12,"numberFormat":"0%",)"
            R"("fillColor":"#FF0000","fontColor":"auto","fontName":"Arial","underline":true,"horizontalAlign":"center",)"
            R"("borders":{"preset":"all","range":"Z9","style":"thick"}})"));
  // Has to stop the test on failure, since the text is parsed further down and its members are
  // dereferenced without a check.
  ASSERT_FALSE(r.is_error) << r.text;
  std::vector<std::string> sent;
  for (const auto& c : backend.calls) sent.push_back(c.params.dump());
  const std::vector<std::string> want = {
      R"({"command":"home.bold","params":{"on":false,"range":"A1:B2"}})",
      R"({"command":"home.italic","params":{"on":true,"range":"A1:B2"}})",
      R"({"command":"home.underline","params":{"on":true,"range":"A1:B2"}})",
      R"({"command":"home.fontName","params":{"name":"Arial","range":"A1:B2"}})",
      R"({"command":"home.fontSize","params":{"range":"A1:B2","size":12.0}})",
      R"({"command":"home.fontColor","params":{"color":"auto","range":"A1:B2"}})",
      R"({"command":"home.fillColor","params":{"color":"#FF0000","range":"A1:B2"}})",
      R"({"command":"home.numberFormat","params":{"format":"0%","range":"A1:B2"}})",
      R"({"command":"home.alignCenter","params":{"range":"A1:B2"}})",
      R"({"command":"home.wrapText","params":{"on":true,"range":"A1:B2"}})",
      R"({"command":"home.borders","params":{"preset":"all","range":"A1:B2","style":"thick"}})",
  };
  // Comparing the whole vectors checks the number of commands and their order together with their
  // contents.
  EXPECT_EQ(sent, want);
  const Json result = parse(r.text);
  EXPECT_EQ(*result.get("range"), Json("A1:B2"));
  EXPECT_EQ(result.get("applied")->dump(),
            R"(["home.bold","home.italic","home.underline","home.fontName","home.fontSize","home.fontColor",)"
            R"("home.fillColor","home.numberFormat","home.alignCenter","home.wrapText","home.borders"])");
}

// All properties are checked before the first command runs. The last two cases carry a valid
// `bold` next to a bad property and still expect no calls; checking each property just before its
// own command would leave the range half formatted. A value of the wrong type, such as `bold`
// "yes", and a null count as not given, hence "nothing to apply".
TEST(FormatRange, RefusalsRunNothing) {
  struct Case {
    const char* args;
    const char* text;
  };
  const Case cases[] = {
      {R"({"range":"A1:B2"})",
       "format_range: nothing to apply: give at least one of bold, italic, underline, fontName, fontSize, fontColor, "
       "fillColor, numberFormat, horizontalAlign, wrapText, borders"},
      {R"({"range":"A1:B2","bold":"yes","borders":null})",
       "format_range: nothing to apply: give at least one of bold, italic, underline, fontName, fontSize, fontColor, "
       "fillColor, numberFormat, horizontalAlign, wrapText, borders"},
      {R"({"bold":true})", "format_range: missing string argument `range`"},
      {R"({"range":"A1","bold":true,"horizontalAlign":"middle"})",
       "format_range: horizontalAlign `middle` must be left, center, right or justify"},
      {R"({"range":"A1","bold":true,"borders":[1]})",
       "format_range: `borders` must be a preset name or {preset, style?, color?}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    FakeBackend backend;
    const ToolResult r = call_tool(backend, "format_range", parse(c.args));
    EXPECT_TRUE(r.is_error);
    EXPECT_EQ(r.text, c.text);
    EXPECT_TRUE(backend.calls.empty());
  }
}

// There is no rollback: the commands that ran before the failure stay applied, and the error lists
// them so that the caller knows what has changed. Here bold and italic succeed, the font size
// fails, and `wrapText`, which comes later in the order, is never sent.
TEST(FormatRange, StopsAtTheFirstFailingStep) {
  FakeBackend backend;
  backend.answer = [](std::string_view, const Json& p) -> Result<Json, std::string> {
    if (*p.get("command") == Json("home.fontSize")) return Err{std::string("The number must be between 1 and 409.")};
    return Json();
  };
  const ToolResult r =
      call_tool(backend, "format_range", parse(R"({"range":"A1","bold":true,"italic":true,"fontSize":500,"wrapText":true})"));
  EXPECT_TRUE(r.is_error);
  EXPECT_EQ(r.text,
            "format_range: home.fontSize: The number must be between 1 and 409. (applied before the failure: "
            "[\"home.bold\", \"home.italic\"])");
  // The failing command is recorded as well, so three commands are seen while the error names only
  // two as applied.
  EXPECT_EQ(backend.commands(), (std::vector<std::string>{"home.bold", "home.italic", "home.fontSize"}));

  // With a failure at the very first step, the list is still written, as an empty one.
  FakeBackend first;
  first.answer = [](std::string_view, const Json&) -> Result<Json, std::string> { return Err{std::string("no")}; };
  EXPECT_EQ(call_tool(first, "format_range", parse(R"({"range":"A1","bold":true})")).text,
            "format_range: home.bold: no (applied before the failure: [])");
}

// A text key is split at white space: the first word is the column, the second the direction, and
// further words are ignored, so "D DESCENDING extra" becomes D, desc. A second word that does not
// mean descending gives asc, as "up" does. An object key gets `order` only if it lacks one and
// keeps its other members, such as `x`. One bad key refuses the whole sort.
TEST(SortRange, NormalisesKeys) {
  struct Case {
    const char* args;
    const char* sent;  // empty: refused with `error`
    const char* error;
  };
  const Case cases[] = {
      {R"({"keys":["B desc","c","D DESCENDING extra"],"range":"A1:D9","header":true})",
       R"({"command":"data.sort","params":{"header":true,"keys":[{"column":"B","order":"desc"},)"
       R"({"column":"c","order":"asc"},{"column":"D","order":"desc"}],"range":"A1:D9"}})",
       ""},
      {R"({"keys":[{"column":"B"},{"column":"C","order":"desc","x":1}]})",
       R"({"command":"data.sort","params":{"keys":[{"column":"B","order":"asc"},{"column":"C","order":"desc","x":1}]}})",
       ""},
      {R"({"keys":["", "  E   up  "]})",
       R"({"command":"data.sort","params":{"keys":[{"column":"","order":"asc"},{"column":"E","order":"asc"}]}})", ""},
      {R"({"keys":"B"})", "", "sort_range: `keys` must be an array"},
      {R"({})", "", "sort_range: `keys` must be an array"},
      {R"({"keys":[]})", "", "sort_range: `keys` needs at least one sort level"},
      {R"({"keys":["B",2]})", "", "sort_range: each sort key is a column letter or {column, order}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    FakeBackend backend;
    const ToolResult r = call_tool(backend, "sort_range", parse(c.args));
    // A refused case must also leave the backend untouched, so no sort runs with only the valid
    // keys.
    if (*c.sent == '\0') {
      EXPECT_TRUE(r.is_error);
      EXPECT_EQ(r.text, c.error);
      EXPECT_TRUE(backend.calls.empty());
    } else {
      EXPECT_FALSE(r.is_error) << r.text;
      ASSERT_EQ(backend.calls.size(), 1u);
      EXPECT_EQ(backend.calls[0].params.dump(), c.sent);
    }
  }
}

// The range is not a parameter of `data.filterBy`; it reaches the backend only as the selection
// made just before. The two calls must therefore stay in this order, and `range` must be taken out
// of the second. The null `clear` is dropped.
TEST(Filter, SelectsTheRangeFirst) {
  FakeBackend backend;
  const ToolResult r = call_tool(backend, "filter",
                                 parse(R"({"range":"A1:D20","column":"C","values":["x",2],"blanks":true,"clear":null})"));
  EXPECT_FALSE(r.is_error) << r.text;
  ASSERT_EQ(backend.calls.size(), 2u);
  EXPECT_EQ(backend.calls[0].params.dump(), R"({"command":"selection.set","params":{"range":"A1:D20"}})");
  EXPECT_EQ(backend.calls[1].params.dump(),
            R"({"command":"data.filterBy","params":{"blanks":true,"column":"C","values":["x",2]}})");

  // When the selection fails, the filter must not be sent, as it would then run without the range
  // that the caller asked for. The single recorded call shows this.
  FakeBackend failing;
  failing.answer = [](std::string_view, const Json&) -> Result<Json, std::string> {
    return Err{std::string("invalid parameters for `selection.set`: bad range")};
  };
  const ToolResult f = call_tool(failing, "filter", parse(R"({"range":"??","column":"C"})"));
  EXPECT_EQ(f.text, "filter: invalid parameters for `selection.set`: bad range");
  EXPECT_EQ(failing.calls.size(), 1u);

  // Without a range there is nothing to select, so the filter goes out alone and the present
  // selection is left as it is.
  FakeBackend plain;
  (void)call_tool(plain, "filter", parse(R"({"column":"C","top":{"count":3}})"));
  EXPECT_EQ(plain.commands(), std::vector<std::string>{"data.filterBy"});
}

// Only a save without `path` needs the extra question: the tool asks `document.inspect` whether
// the workbook has a file, and sends `file.save` only if it does. A call with a path goes straight
// to the save, as in the table of simple tools.
TEST(SaveWorkbook, WithoutPathNeedsAFileOfItsOwn) {
  FakeBackend fresh;
  fresh.answer = [](std::string_view method, const Json&) -> Result<Json, std::string> {
    if (method == "document.inspect") return Json(JsonObject{{"path", nullptr}, {"title", "Book1"}});
    return Json();
  };
  const ToolResult r = call_tool(fresh, "save_workbook", Json::object());
  EXPECT_TRUE(r.is_error);
  EXPECT_EQ(r.text, R"(save_workbook: this workbook has never been saved: pass `path` (e.g. "/tmp/book.xlsx"))");
  // One call in all means that the null path stopped the tool before `file.save`.
  ASSERT_EQ(fresh.calls.size(), 1u);
  EXPECT_EQ(fresh.calls[0].method, "document.inspect");
  EXPECT_EQ(fresh.calls[0].params.dump(), "{}");

  FakeBackend opened;
  opened.answer = [](std::string_view method, const Json&) -> Result<Json, std::string> {
    if (method == "document.inspect") return Json(JsonObject{{"path", "/tmp/a.xlsx"}});
    return Json(JsonObject{{"bytes", 100}, {"path", "/tmp/a.xlsx"}});
  };
  const ToolResult s = call_tool(opened, "save_workbook", Json::object());
  EXPECT_FALSE(s.is_error) << s.text;
  ASSERT_EQ(opened.calls.size(), 2u);
  // The known path is used only to decide; it is not copied into the command, whose parameters
  // stay empty.
  EXPECT_EQ(opened.calls[1].params.dump(), R"({"command":"file.save","params":{}})");

  // If the inspection itself fails, its error is passed on under the tool's name and is not
  // mistaken for a workbook that was never saved.
  FakeBackend closed;
  closed.answer = [](std::string_view, const Json&) -> Result<Json, std::string> {
    return Err{std::string("no workbook open")};
  };
  EXPECT_EQ(call_tool(closed, "save_workbook", Json::object()).text, "save_workbook: no workbook open");
}

// The window is checked before anything is sent, so a headless backend gets no request even though
// the path is valid.
TEST(Screenshot, NeedsAWindow) {
  FakeBackend headless;
  const ToolResult r = call_tool(headless, "screenshot", parse(R"({"path":"/tmp/s.png"})"));
  EXPECT_TRUE(r.is_error);
  EXPECT_EQ(r.text,
            "screenshot: no UI in headless mode: start the app with `quorvane --control 7979` and run the MCP server "
            "with `quorvane-cli mcp --connect 7979`");
  EXPECT_TRUE(headless.calls.empty());

  // Both calls below share this backend. The first lacks `path` and is refused before it reaches
  // the backend, which is why exactly one call is expected after the second. That one uses the
  // method `ui.screenshot` directly and is not wrapped in `engine.execute`.
  FakeBackend app;
  app.ui = true;
  EXPECT_EQ(call_tool(app, "screenshot", Json::object()).text, "screenshot: missing string argument `path`");
  const ToolResult ok = call_tool(app, "screenshot", parse(R"({"path":"/tmp/s.png"})"));
  EXPECT_FALSE(ok.is_error);
  ASSERT_EQ(app.calls.size(), 1u);
  EXPECT_EQ(app.calls[0].method, "ui.screenshot");
  EXPECT_EQ(app.calls[0].params.dump(), R"({"path":"/tmp/s.png"})");
}

}  // namespace
}  // namespace quorvane
