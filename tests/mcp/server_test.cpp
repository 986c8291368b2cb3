// Transcripts of the MCP server against a recording backend: one JSON-RPC message per line.
#include "mcp/server.h"

#include <string>

#include <gtest/gtest.h>

#include "fake_backend.h"
#include "json/json_reader.h"
#include "mcp/entry.h"

namespace quorvane {
namespace {

using testing_support::FakeBackend;
using testing_support::transcript;

// A text that does not parse marks the test as failed but does not stop it; the caller gets a
// default `Json` and carries on.
Json parse(const std::string& text) {
  auto j = parse_json(text);
  EXPECT_TRUE(j) << text;
  return j ? *j : Json();
}

// Each row is the whole input and the exact bytes expected back. Replies list their members in
// alphabetical order, so `error` comes before `id` and `result` comes last. The line feeds are
// separate ordinary literals because a raw string would keep `\n` as two characters.
TEST(McpServer, AnswersSimpleRequestsLineForLine) {
  struct Case {
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n", R"({"id":1,"jsonrpc":"2.0","result":{}})" "\n"},
      {R"({"jsonrpc":"2.0","id":"a","method":"ping"})" "\n", R"({"id":"a","jsonrpc":"2.0","result":{}})" "\n"},
      {R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\r\n", R"({"id":1,"jsonrpc":"2.0","result":{}})" "\n"},
      // The last line needs no line feed.
      {R"({"id":2,"method":"ping"})", R"({"id":2,"jsonrpc":"2.0","result":{}})" "\n"},
      {R"({"id":1,"method":"ping","params":null})" "\n", R"({"id":1,"jsonrpc":"2.0","result":{}})" "\n"},
      {R"({"id":3,"method":"logging/setLevel","params":{"level":"debug"}})" "\n",
       R"({"id":3,"jsonrpc":"2.0","result":{}})" "\n"},
      {R"({"id":1,"method":"ping"})" "\n" R"({"id":2,"method":"ping"})" "\n",
       R"({"id":1,"jsonrpc":"2.0","result":{}})" "\n" R"({"id":2,"jsonrpc":"2.0","result":{}})" "\n"},
      // Blank lines, notifications and client responses give no output at all.
      {"\n   \n\t\r\n", ""},
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n", ""},
      {R"({"jsonrpc":"2.0","method":"ping"})" "\n", ""},
      {R"({"method":"something/else","params":7})" "\n", ""},
      {R"({"id":7,"result":{}})" "\n", ""},
      {R"({"id":7,"error":{"code":1}})" "\n", ""},
      {"[]\n", R"({"error":{"code":-32600,"message":"empty batch"},"id":null,"jsonrpc":"2.0"})" "\n"},
      {R"({"id":null,"method":"ping"})" "\n",
       R"({"error":{"code":-32600,"message":"`id` must be a string or number"},"id":null,"jsonrpc":"2.0"})" "\n"},
      {R"({"id":true,"method":"ping"})" "\n",
       R"({"error":{"code":-32600,"message":"`id` must be a string or number"},"id":null,"jsonrpc":"2.0"})" "\n"},
      {R"({"id":4,"method":"ping","params":[1]})" "\n",
       R"({"error":{"code":-32602,"message":"`params` must be an object"},"id":4,"jsonrpc":"2.0"})" "\n"},
      {R"({"id":7,"method":5})" "\n",
       R"({"error":{"code":-32600,"message":"missing `method`"},"id":7,"jsonrpc":"2.0"})" "\n"},
      {R"({"jsonrpc":"2.0"})" "\n",
       R"({"error":{"code":-32600,"message":"missing `method`"},"id":null,"jsonrpc":"2.0"})" "\n"},
      {"42\n", R"({"error":{"code":-32600,"message":"message must be an object"},"id":null,"jsonrpc":"2.0"})" "\n"},
      {R"({"id":5,"method":"nope/x"})" "\n",
       R"({"error":{"code":-32601,"message":"method not found: nope/x"},"id":5,"jsonrpc":"2.0"})" "\n"},
      {R"({"id":6,"method":"prompts/get","params":{"name":"x"}})" "\n",
       R"({"error":{"code":-32602,"message":"no prompts are defined"},"id":6,"jsonrpc":"2.0"})" "\n"},
      {R"({"id":6,"method":"prompts/list"})" "\n", R"({"id":6,"jsonrpc":"2.0","result":{"prompts":[]}})" "\n"},
      {R"({"id":6,"method":"resources/templates/list"})" "\n",
       R"({"id":6,"jsonrpc":"2.0","result":{"resourceTemplates":[]}})" "\n"},
      {R"({"id":6,"method":"completion/complete","params":{}})" "\n",
       R"({"id":6,"jsonrpc":"2.0","result":{"completion":{"hasMore":false,"values":[]}}})" "\n"},
      // Unicode white space counts as blank: no-break space, line separator, ideographic space.
      {"\xc2\xa0\xe2\x80\xa8\xe3\x80\x80\n", ""},
      {"\xe2\x80\xa8" R"({"id":1,"method":"ping"})" "\xc2\xa0\r\n", R"({"id":1,"jsonrpc":"2.0","result":{}})" "\n"},
      // A batch answers each element as a message of its own, "id":null included.
      {R"([{"id":null,"method":"ping"},{"id":"b","method":"ping"}])" "\n",
       R"([{"error":{"code":-32600,"message":"`id` must be a string or number"},"id":null,"jsonrpc":"2.0"},)"
       R"({"id":"b","jsonrpc":"2.0","result":{}}])" "\n"},
      // Invalid UTF-8 is refused before anything else looks at the line.
      {"{\"id\":1,\"method\":\"p\xffng\"}\n",
       R"({"error":{"code":-32700,"message":"message is not valid UTF-8"},"id":null,"jsonrpc":"2.0"})" "\n"},
      {"\xc3\n", R"({"error":{"code":-32700,"message":"message is not valid UTF-8"},"id":null,"jsonrpc":"2.0"})" "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // A new backend for each row keeps the check on `calls` about that row alone: none of these
    // messages, valid or refused, may reach the workbook side.
    FakeBackend backend;
    EXPECT_EQ(transcript(backend, c.input), c.output);
    EXPECT_TRUE(backend.calls.empty());
  }
}

// The input is an object cut off after its first member. The exact fault and column are left open
// here and pinned row by row in the next test.
TEST(McpServer, ParseErrorCarriesTheReadersDescription) {
  FakeBackend backend;
  const Json reply = parse(transcript(backend, "{\"id\":1,\n"));
  // The id was read before the text stopped: the client waiting on it hears of the fault.
  EXPECT_EQ(reply.get("id")->dump(), "1");
  EXPECT_EQ(reply.get("error")->get("code")->dump(), "-32700");
  const std::string& message = *reply.get("error")->get("message")->as_string();
  // `rfind` with position 0 can match at the start alone, so this is a prefix test.
  EXPECT_EQ(message.rfind("parse error: ", 0), 0u) << message;
  EXPECT_NE(message.find(" at line 1 column "), std::string::npos) << message;
}

// A line the reader refuses is answered with the request's id whenever the id itself reads, spelled
// as the client wrote it, so that a client waiting on it is not left waiting; else with null.
TEST(McpServer, ParseErrorsAnswerTheIdThatReads) {
  struct Case {
    const char* input;
    const char* id;
    const char* fault;
  };
  // Columns count from 1. In `{"id":4 "method":"ping"}` the brace is column 1, the 4 is column 7,
  // the blank is 8, and the quote where a comma was expected is 9. With a repeated `id` the later
  // one decides: 1 then 2 answers 2, and 1 then an unreadable string answers null instead of
  // falling back to 1.
  const Case cases[] = {
      // A lone surrogate escape in an argument, the id before it or after it.
      {R"({"id":7,"method":"tools/call","params":{"arguments":{"input":"\ud800"}}})", "7",
       "unexpected end of hex escape at line 1 column 69"},
      {R"({"method":"x","params":{"t":"a\udc00"},"id":"abc"})", R"("abc")",
       "lone trailing surrogate in hex escape at line 1 column 36"},
      {R"({"id": 1e2 ,"p":"\ud800\u0041"})", "1e2", "lone leading surrogate in hex escape at line 1 column 29"},
      {R"({"id":1,"id":2,"p":"\ud800"})", "2", "unexpected end of hex escape at line 1 column 27"},
      {R"({"\u0069d":3,"p":"\udc00"})", "3", "lone trailing surrogate in hex escape at line 1 column 24"},
      {R"({"id":4 "method":"ping"})", "4", "expected `,` or `}` at line 1 column 9"},
      // No id that reads: the id itself refused, null, a boolean, inside another member, in a
      // batch, missing, or not a number.
      {R"({"id":"\ud800","method":"x"})", "null", "unexpected end of hex escape at line 1 column 14"},
      {R"({"id":null,"p":"\ud800"})", "null", "unexpected end of hex escape at line 1 column 23"},
      {R"({"id":true,"p":"\ud800"})", "null", "unexpected end of hex escape at line 1 column 23"},
      {R"({"params":{"id":5},"x":"\ud800"})", "null", "unexpected end of hex escape at line 1 column 31"},
      {R"([{"id":1,"p":"\ud800"}])", "null", "unexpected end of hex escape at line 1 column 21"},
      {R"({"method":"x","p":"\udc00"})", "null", "lone trailing surrogate in hex escape at line 1 column 25"},
      {R"({"id":12x,"a":1})", "null", "expected `,` or `}` at line 1 column 9"},
      {R"({"id":1,"id":"\ud800"})", "null", "unexpected end of hex escape at line 1 column 21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    FakeBackend backend;
    // `c.id` is pasted in as raw JSON, which is why the string id in the table carries its own
    // quotes and null stands bare. The comparison covers the entire line, so a change to the
    // wording of a reader fault shows up here.
    EXPECT_EQ(transcript(backend, std::string(c.input) + "\n"),
              std::string(R"({"error":{"code":-32700,"message":"parse error: )") + c.fault + R"("},"id":)" + c.id +
                  R"(,"jsonrpc":"2.0"})" "\n");
    EXPECT_TRUE(backend.calls.empty());
  }
}

TEST(McpServer, BatchesAnswerInOrderAndSkipNotifications) {
  FakeBackend backend;
  // Three elements give two replies. The notification leaves no gap or null in the array.
  EXPECT_EQ(transcript(backend,
                       R"([{"id":1,"method":"ping"},{"method":"notifications/initialized"},{"id":2,"method":"ping"}])"
                       "\n"),
            R"([{"id":1,"jsonrpc":"2.0","result":{}},{"id":2,"jsonrpc":"2.0","result":{}}])" "\n");
  // When no element calls for a reply, the line produces no output at all, not an empty array.
  EXPECT_EQ(transcript(backend, R"([{"method":"notifications/initialized"},{"method":"notifications/cancelled"}])"
                                "\n"),
            "");
  // A bad element gets its own error in its own place and does not spoil the ping beside it. The
  // inner `[]` is reported as a message that is not an object; the "empty batch" error belongs to
  // the outermost array.
  EXPECT_EQ(transcript(backend, R"([{"id":1,"method":"ping"},3,[]])" "\n"),
            R"([{"id":1,"jsonrpc":"2.0","result":{}},)"
            R"({"error":{"code":-32600,"message":"message must be an object"},"id":null,"jsonrpc":"2.0"},)"
            R"({"error":{"code":-32600,"message":"message must be an object"},"id":null,"jsonrpc":"2.0"}])" "\n");
}

TEST(McpServer, InitializedNotificationIsRemembered) {
  FakeBackend backend;
  // This test drives a `Server` directly because the remembered flag is state of that object.
  // `handle_line` returns no value when there is nothing to send back, which is different from
  // returning an empty reply.
  Server server(backend);
  EXPECT_FALSE(server.initialized());
  EXPECT_EQ(server.handle_line(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"), std::nullopt);
  EXPECT_TRUE(server.initialized());
}

TEST(McpServer, InitializeEchoesKnownVersionsOnly) {
  struct Case {
    const char* params;
    const char* version;
  };
  // The first two rows show the echo, since their answers differ from the fallback. The last three
  // show the fallback to 2025-06-18: an unknown version, a version that is a number, and null
  // `params`. None of them is an error.
  const Case cases[] = {
      {R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
      {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
      {R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
      {R"({"protocolVersion":"2099-01-01"})", "2025-06-18"},
      {R"({"protocolVersion":20250326})", "2025-06-18"},
      {"null", "2025-06-18"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    FakeBackend backend;
    const Json reply =
        parse(transcript(backend, std::string(R"({"id":1,"method":"initialize","params":)") + c.params + "}\n"));
    const Json* result = reply.get("result");
    // This has to be an ASSERT: the lines below dereference `result`.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*result->get("protocolVersion"), Json(c.version));
    EXPECT_EQ(result->get("capabilities")->dump(),
              R"({"prompts":{"listChanged":false},"resources":{"listChanged":false,"subscribe":false},)"
              R"("tools":{"listChanged":false}})");
    // The program's version is pinned here, so raising it means changing this line as well.
    EXPECT_EQ(result->get("serverInfo")->dump(), R"({"name":"quorvane","title":"Quorvane","version":"0.5.0"})");
    const std::string& text = *result->get("instructions")->as_string();
    EXPECT_NE(text.find("Quorvane"), std::string::npos);
    EXPECT_NE(text.find("Cells use A1 notation (\"B2\", \"A1:D10\", \"Sheet2!A1:B3\"). Every action is a command: "
                        "find ids and parameters with list_commands and run any of them with execute_command."),
              std::string::npos);
    const std::string tail =
        " list_functions lists the worksheet functions. Backend: headless (in-process engine, no window).";
    // The sizes are unsigned. If the text were shorter than the tail, the subtraction below would
    // wrap to a huge position and `substr` would throw, so the length is checked first and ends
    // the test.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  }
}

// The count and the two end names pin the size and the outer order of the catalogue. Adding or
// removing a tool means changing the count here.
TEST(McpServer, ToolsListHasTheWholeCatalogue) {
  FakeBackend backend;
  const Json reply = parse(transcript(backend, R"({"id":1,"method":"tools/list"})" "\n"));
  const JsonArray& tools = *reply.get("result")->get("tools")->as_array();
  ASSERT_EQ(tools.size(), 21u);
  EXPECT_EQ(*tools.front().get("name"), Json("execute_command"));
  EXPECT_EQ(*tools.back().get("name"), Json("list_functions"));
}

TEST(McpServer, ResourcesListAndRead) {
  FakeBackend backend;
  const Json list = parse(transcript(backend, R"({"id":1,"method":"resources/list"})" "\n"));
  // The listing is compared whole, order included. The raw strings are split after each closing
  // parenthesis of a description because a parenthesis followed by a quote would end the literal.
  EXPECT_EQ(
      list.get("result")->dump(),
      R"({"resources":[)"
      R"({"description":"Sheets, used ranges, tables, charts, names, selection and undo history of the active workbook (document.inspect))" R"(","mimeType":"application/json","name":"workbook","title":"Active workbook","uri":"quorvane://workbook"},)"
      R"({"description":"Every command: id, label, ribbon path, shortcut, params, enabled (engine.commands))" R"(","mimeType":"application/json","name":"commands","title":"Commands","uri":"quorvane://commands"},)"
      R"({"description":"Every worksheet function: name, category, signature, description (formulas.functions))" R"(","mimeType":"application/json","name":"functions","title":"Worksheet functions","uri":"quorvane://functions"}]})");

  // The backend gives `title` before `sheets`, and the expected text has `sheets` first: members
  // are sorted when written. The workbook arrives as indented JSON inside a string, hence the
  // escaped quotes and line feeds.
  backend.answer = [](std::string_view method, const Json&) -> Result<Json, std::string> {
    if (method == "document.inspect") return Json(JsonObject{{"title", "Book1"}, {"sheets", JsonArray{1}}});
    return Json(JsonArray{});
  };
  EXPECT_EQ(transcript(backend, R"({"id":2,"method":"resources/read","params":{"uri":"quorvane://workbook"}})" "\n"),
            R"({"id":2,"jsonrpc":"2.0","result":{"contents":[{"mimeType":"application/json",)"
            R"("text":"{\n  \"sheets\": [\n    1\n  ],\n  \"title\": \"Book1\"\n}","uri":"quorvane://workbook"}]}})"
            "\n");
  // Drops what the workbook read recorded, so that indexes 0 and 1 below belong to the commands
  // and functions reads.
  backend.calls.clear();
  (void)transcript(backend, R"({"id":3,"method":"resources/read","params":{"uri":"quorvane://commands"}})" "\n"
                            R"({"id":4,"method":"resources/read","params":{"uri":"quorvane://functions"}})" "\n");
  // The two entries are indexed next, so a wrong count must end the test here.
  ASSERT_EQ(backend.calls.size(), 2u);
  EXPECT_EQ(backend.calls[0].method, "engine.commands");
  EXPECT_EQ(backend.calls[0].params.dump(), "{}");
  // The two lists are fetched by different routes. Commands come from a backend method of their
  // own with empty parameters, while functions are a command run through `engine.execute`.
  EXPECT_EQ(backend.calls[1].method, "engine.execute");
  EXPECT_EQ(backend.calls[1].params.dump(), R"({"command":"formulas.functions","params":{}})");
}

TEST(McpServer, ResourceErrors) {
  FakeBackend backend;
  // This backend fails whatever it is asked. Its message shows up in the fourth reply alone, as
  // -32603; the unknown address and the two requests without `uri` get errors and codes that come
  // from the server itself.
  backend.answer = [](std::string_view, const Json&) -> Result<Json, std::string> {
    return Err{std::string("no workbook open")};
  };
  EXPECT_EQ(transcript(backend, R"({"id":1,"method":"resources/read","params":{"uri":"quorvane://nope"}})" "\n"
                                R"({"id":2,"method":"resources/read","params":{}})" "\n"
                                R"({"id":3,"method":"resources/read"})" "\n"
                                R"({"id":4,"method":"resources/read","params":{"uri":"quorvane://workbook"}})" "\n"),
            R"({"error":{"code":-32002,"message":"resource not found: quorvane://nope"},"id":1,"jsonrpc":"2.0"})" "\n"
            R"({"error":{"code":-32602,"message":"missing `uri`"},"id":2,"jsonrpc":"2.0"})" "\n"
            R"({"error":{"code":-32602,"message":"missing `uri`"},"id":3,"jsonrpc":"2.0"})" "\n"
            R"({"error":{"code":-32603,"message":"no workbook open"},"id":4,"jsonrpc":"2.0"})" "\n");
}

TEST(McpServer, ToolsCallEnvelope) {
  FakeBackend backend;
  backend.answer = [](std::string_view, const Json&) -> Result<Json, std::string> {
    return Json(JsonObject{{"cell", "B2"}, {"value", 2}});
  };
  // The value from the backend is returned as indented JSON text in a `content` entry, with
  // `isError` false beside it.
  EXPECT_EQ(
      transcript(backend,
                 R"({"id":1,"method":"tools/call","params":{"name":"set_cell","arguments":{"cell":"B2","input":"=1+1"}}})"
                 "\n"),
      R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"cell\": \"B2\",\n  \"value\": 2\n}","type":"text"}],"isError":false}})"
      "\n");
  ASSERT_EQ(backend.calls.size(), 1u);
  EXPECT_EQ(backend.calls[0].method, "engine.execute");
  // The tool name becomes a command id, `set_cell` to `cell.set`, and the arguments travel
  // unchanged under `params`.
  EXPECT_EQ(backend.calls[0].params.dump(), R"({"command":"cell.set","params":{"cell":"B2","input":"=1+1"}})");

  struct Case {
    const char* params;
    const char* message;
  };
  // These are faults in the call itself, so they come back as JSON-RPC errors with code -32602 and
  // not as tool results. The `steps` row shows that the check goes by spelling: 2.0 is a whole
  // number but is refused where an integer is wanted.
  const Case errors[] = {
      {"null", "missing tool `name`"},
      {R"({"name":5})", "missing tool `name`"},
      {R"({"name":"ping","arguments":"x"})", "tool `arguments` must be an object"},
      {R"({"name":"nope"})", "unknown tool `nope`"},
      {R"({"name":"undo","arguments":{"steps":2.0}})", "undo: argument `steps` must be of type \"integer\""},
      {R"({"name":"set_cell","arguments":{"input":"5"}})", "set_cell: missing required argument `cell`"},
  };
  for (const Case& c : errors) {
    SCOPED_TRACE(c.params);
    // A separate backend is needed because the one above has already recorded the `set_cell` call.
    // Its empty list shows that arguments are checked before anything is run.
    FakeBackend quiet;
    const Json reply =
        parse(transcript(quiet, std::string(R"({"id":9,"method":"tools/call","params":)") + c.params + "}\n"));
    EXPECT_EQ(reply.get("error")->dump(), Json(JsonObject{{"code", -32602}, {"message", c.message}}).dump());
    EXPECT_EQ(*reply.get("id"), Json(9));
    EXPECT_TRUE(quiet.calls.empty());
  }

  // Null arguments run the tool with an empty object.
  FakeBackend inspect;
  (void)transcript(inspect, R"({"id":1,"method":"tools/call","params":{"name":"inspect_workbook","arguments":null}})"
                            "\n");
  ASSERT_EQ(inspect.calls.size(), 1u);
  EXPECT_EQ(inspect.calls[0].method, "document.inspect");
}

// An error from the backend while a tool runs is reported inside `result`, with `isError` true and
// the tool's name put before the message. The request as such succeeded, so there is no `error`
// member as there is for malformed calls.
TEST(McpServer, ToolFailureIsASuccessfulReply) {
  FakeBackend backend;
  backend.answer = [](std::string_view, const Json&) -> Result<Json, std::string> {
    return Err{std::string("invalid parameters for `cell.get`: bad cell `ZZZZ9`")};
  };
  EXPECT_EQ(transcript(backend, R"({"id":1,"method":"tools/call","params":{"name":"get_cell","arguments":{"cell":"ZZZZ9"}}})"
                                "\n"),
            R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"get_cell: invalid parameters for `cell.get`: bad cell `ZZZZ9`","type":"text"}],"isError":true}})"
            "\n");
}

TEST(McpServer, LineSizeLimit) {
  // A JSON text of exactly `size` bytes: a ping whose string id pads it out.
  auto ping_of_size = [](std::size_t size) {
    const std::string head = R"({"method":"ping","id":")";
    const std::string tail = R"("})";
    // The frame takes 25 bytes, 23 in the head and 2 in the tail, so a size of 100 gets 75
    // letters. `size` must be at least 25, or the unsigned subtraction wraps.
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
  };
  // The id is null even when the refused line carried one: unlike a parse error, an oversized
  // message does not get its id back.
  const std::string too_large =
      R"({"error":{"code":-32600,"message":"message too large (16 MB max))" R"("},"id":null,"jsonrpc":"2.0"})" "\n";
  FakeBackend backend;

  const std::string answered = R"(","jsonrpc":"2.0","result":{}})" "\n";
  // The text is exactly at the limit and the carriage return and line feed come on top, so the
  // line ending is not counted. The reply repeats the huge id, so just its two ends are compared,
  // and a failure prints no more than the first 100 characters.
  std::string out = transcript(backend, ping_of_size(mcp_max_message) + "\r\n", 1 << 20);
  EXPECT_TRUE(out.starts_with(R"({"id":"xxxx)")) << out.substr(0, 100);
  EXPECT_TRUE(out.ends_with(answered)) << out.substr(0, 100);

  // Blanks around the text do not count against the limit.
  out = transcript(backend, "  " + ping_of_size(mcp_max_message) + " \n", 1 << 20);
  EXPECT_TRUE(out.starts_with(R"({"id":"xxxx)")) << out.substr(0, 100);
  EXPECT_TRUE(out.ends_with(answered)) << out.substr(0, 100);

  // One byte more is refused, and the next line is still read as a line of its own.
  EXPECT_EQ(transcript(backend, ping_of_size(mcp_max_message + 1) + "\n" R"({"id":2,"method":"ping"})" "\n", 1 << 20),
            too_large + R"({"id":2,"jsonrpc":"2.0","result":{}})" "\n");

  // A line far beyond the limit, with no line feed at all, is dropped without being kept.
  EXPECT_EQ(transcript(backend, std::string(mcp_max_message * 2, '['), 1 << 20), too_large);
}

TEST(McpServer, StartupLineNamesTheBackend) {
  FakeBackend backend;
  EXPECT_EQ(mcp::startup_line(backend),
            "quorvane-cli: MCP server on stdio (headless (in-process engine, no window))\n");
  // The same backend object now gives another description, so the startup line follows the state
  // of the backend at the time of the call.
  backend.ui = true;
  EXPECT_EQ(mcp::startup_line(backend),
            "quorvane-cli: MCP server on stdio (connected to the Quorvane app at 127.0.0.1:7979)\n");
}

class FailingSink final : public LineOut {
 public:
  Result<void, std::string> write_line(std::string_view) override { return Err{std::string("Broken pipe")}; }
};

// A failed write has to come out of `run_server` as its own error, with the text unchanged, so
// that the caller can tell a lost client from an ordinary end of input.
TEST(McpServer, WriteErrorEndsTheLoop) {
  FakeBackend backend;
  TextSource source(R"({"id":1,"method":"ping"})" "\n" R"({"id":2,"method":"ping"})" "\n");
  BufferedLineIn in(source);
  FailingSink out;
  auto done = mcp::run_server(backend, in, out);
  // `error()` is meaningful just for a failed result, so a success must end the test before the
  // next line.
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "Broken pipe");
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// Six tool calls run through one backend, which checks two things: the replies the client reads,
// and the exact commands the tools turned into, in order.
TEST(McpServer, ToolTranscriptOnANewDocument) {
  FakeBackend backend;
  backend.answer = [](std::string_view method, const Json& p) -> Result<Json, std::string> {
    // A null `path` stands for a workbook that was not saved before; it is what makes
    // `save_workbook` without a path answer with a request for one.
    if (method == "document.inspect") return Json(JsonObject{{"path", nullptr}});
    const Json* command = p.get("command");
    if (command && *command == Json("formulas.evaluate")) return Json(3.0);
    // Other commands answer with a default `Json`, which prints as null. That is the "null" text
    // in the replies to the sort and the filter.
    return Json();
  };
  const std::string input =
      R"~({"id":1,"method":"tools/call","params":{"name":"format_range","arguments":{"range":"A1:B2","italic":true,"bold":false}}})~" "\n"
      R"~({"id":2,"method":"tools/call","params":{"name":"sort_range","arguments":{"keys":["B desc",{"column":"C"}]}}})~" "\n"
      R"~({"id":3,"method":"tools/call","params":{"name":"filter","arguments":{"range":"A1:D20","column":"C","values":["x"]}}})~" "\n"
      R"~({"id":4,"method":"tools/call","params":{"name":"save_workbook"}})~" "\n"
      R"~({"id":5,"method":"tools/call","params":{"name":"evaluate_formula","arguments":{"formula":"1+2"}}})~" "\n"
      R"~({"id":6,"method":"tools/call","params":{"name":"screenshot","arguments":{"path":"/tmp/s.png"}}})~" "\n";
  // The `~` delimiter is needed because the reply to the save holds a parenthesis followed by a
  // quote, which would end a plain raw string.
  const std::string want =
      R"~({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"applied\": [\n    \"home.bold\",\n    \"home.italic\"\n  ],\n  \"range\": \"A1:B2\"\n}","type":"text"}],"isError":false}})~" "\n"
      R"~({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"null","type":"text"}],"isError":false}})~" "\n"
      R"~({"id":3,"jsonrpc":"2.0","result":{"content":[{"text":"null","type":"text"}],"isError":false}})~" "\n"
      R"~({"id":4,"jsonrpc":"2.0","result":{"content":[{"text":"save_workbook: this workbook has never been saved: pass `path` (e.g. \"/tmp/book.xlsx\")","type":"text"}],"isError":true}})~" "\n"
      R"~({"id":5,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"formula\": \"=1+2\",\n  \"result\": 3.0\n}","type":"text"}],"isError":false}})~" "\n"
      R"~({"id":6,"jsonrpc":"2.0","result":{"content":[{"text":"screenshot: no UI in headless mode: start the app with `quorvane --control 7979` and run the MCP server with `quorvane-cli mcp --connect 7979`","type":"text"}],"isError":true}})~" "\n";
  EXPECT_EQ(transcript(backend, input), want);
  std::vector<std::string> calls;
  // Method and parameters are joined into one string per call, so a single comparison covers
  // count, order and content, and a failure prints readable lines.
  for (const auto& c : backend.calls) calls.push_back(c.method + " " + c.params.dump());
  // Six requests make seven calls: two for the format, one for the sort, two for the filter, one
  // for the save, one for the formula and none for the screenshot. Bold runs before italic
  // although the request names italic first. "B desc" is split into column and order, and a key
  // without an order becomes "asc". The filter selects its range first because `data.filterBy` is
  // sent none. The formula gains its missing equals sign.
  const std::vector<std::string> want_calls = {
      R"~(engine.execute {"command":"home.bold","params":{"on":false,"range":"A1:B2"}})~",
      R"~(engine.execute {"command":"home.italic","params":{"on":true,"range":"A1:B2"}})~",
      R"~(engine.execute {"command":"data.sort","params":{"keys":[{"column":"B","order":"desc"},{"column":"C","order":"asc"}]}})~",
      R"~(engine.execute {"command":"selection.set","params":{"range":"A1:D20"}})~",
      R"~(engine.execute {"command":"data.filterBy","params":{"column":"C","values":["x"]}})~",
      R"~(document.inspect {})~",
      R"~(engine.execute {"command":"formulas.evaluate","params":{"formula":"=1+2"}})~",
  };
  EXPECT_EQ(calls, want_calls);
}

}  // namespace
}  // namespace quorvane
