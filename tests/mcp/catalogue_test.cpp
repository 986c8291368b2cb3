// The tool catalogue: order, annotations, schema shapes and a few records in full.
#include "mcp/catalogue.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bus/command.h"
#include "engine/typed/describe.h"

namespace quorvane {
namespace {

// Finds a tool's record in the catalogue by name, so that the tests can check the tools' order,
// hints and schema texts without depending on where each record stands. The array is walked in
// order and the first match wins; a name not found gives null. The pointer leads into the caller's
// `tools`, which must outlive it. Each record met on the way must have a "name", since it is
// dereferenced unchecked. Some tests test the result for null first, while the schema tests chain
// straight on and so rely on the tool being there.
const Json* tool_named(const Json& tools, std::string_view name) {
  for (const Json& t : *tools.as_array()) {
    if (*t.get("name") == Json(name)) return &t;
  }
  return nullptr;
}

TEST(ToolCatalogue, OrderAndReadOnlyHints) {
  const Json tools = tool_definitions();
  // The order matters here: entry i is compared with record i of the catalogue, so a new tool has
  // to be entered at its own position, not just anywhere in the list.
  const std::vector<std::string> want = {
      "execute_command", "list_commands", "inspect_workbook", "read_range",  "write_range",    "set_cell",
      "get_cell",        "evaluate_formula", "select",        "format_range", "insert_chart", "create_table",
      "sort_range",      "filter",        "open_workbook",    "save_workbook", "new_workbook", "undo",
      "redo",            "screenshot",    "list_functions"};
  // A set, since only membership counts: a tool named here must carry a true read-only hint and
  // any other a false one, so "get_cell" expects true and "undo" false.
  const std::set<std::string> read_only = {"list_commands", "inspect_workbook", "read_range", "get_cell",
                                           "evaluate_formula", "screenshot", "list_functions"};
  // An assertion rather than an expectation, because the loop indexes the catalogue by positions
  // of `want`: a shorter catalogue would be read past its end.
  ASSERT_EQ(tools.as_array()->size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Json& t = (*tools.as_array())[i];
    SCOPED_TRACE(want[i]);
    EXPECT_EQ(*t.get("name"), Json(want[i]));
    // The five keys are name, title, description, annotations and inputSchema. Counting them makes
    // an added key fail too, which the checks by name would let through.
    EXPECT_EQ(t.as_object()->size(), 5u);
    const Json* notes = t.get("annotations");
    // The title stands twice in a record, at the top and among the annotations, and the two must
    // be the same text.
    EXPECT_EQ(*notes->get("title"), *t.get("title"));
    EXPECT_EQ(*notes->get("readOnlyHint"), Json(read_only.count(want[i]) == 1));
    // Saving may overwrite a file; no other tool reaches past the workbook.
    EXPECT_EQ(*notes->get("destructiveHint"), Json(want[i] == "save_workbook"));
    EXPECT_EQ(*notes->get("openWorldHint"), Json(false));
    const Json* schema = t.get("inputSchema");
    EXPECT_EQ(*schema->get("type"), Json("object"));
    // Every tool's schema must be closed, so an argument it doesn't declare does not fit it.
    EXPECT_EQ(*schema->get("additionalProperties"), Json(false));
    ASSERT_TRUE(schema->get("properties")->is_object());
    // An all-optional tool carries no "required" key rather than an empty list.
    if (const Json* req = schema->get("required")) {
      EXPECT_FALSE(req->as_array()->empty());
    }
    EXPECT_FALSE(t.get("description")->as_string()->empty());
  }
  // Building twice gives the same catalogue.
  EXPECT_EQ(tool_definitions(), tools);
}

TEST(ToolCatalogue, RecordsInFull) {
  const Json tools = tool_definitions();
  struct Case {
    const char* name;
    const char* json;
  };
  // Whole records are compared as text, so a changed word, key order or space fails. The keys
  // stand alphabetically at each level. In the "undo" record the raw string is closed and reopened
  // after "(default 1)", because a parenthesis followed by a quote would otherwise end the literal
  // there; the other delimiter, with a tilde, avoids the same clash.
  const Case cases[] = {
      {"undo",
       R"({"annotations":{"destructiveHint":false,"openWorldHint":false,"readOnlyHint":false,"title":"Undo"},)"
       R"("description":"Undo the last change(s) to the active workbook.",)"
       R"("inputSchema":{"additionalProperties":false,"properties":{"steps":{"description":"Number of steps (default 1))" R"(","minimum":0,"type":"integer"}},"type":"object"},)"
       R"("name":"undo","title":"Undo"})"},
      {"inspect_workbook",
       R"({"annotations":{"destructiveHint":false,"openWorldHint":false,"readOnlyHint":true,"title":"Inspect workbook"},)"
       R"("description":"Summary of the active workbook: title, path, dirty flag, sheets (name, used range, cell count, tables, charts, merges, filters, freeze panes), defined names, current selection and active cell, calculation mode and undo/redo history.",)"
       R"("inputSchema":{"additionalProperties":false,"properties":{},"type":"object"},)"
       R"("name":"inspect_workbook","title":"Inspect workbook"})"},
      {"set_cell",
       R"~({"annotations":{"destructiveHint":false,"openWorldHint":false,"readOnlyHint":false,"title":"Set cell"},)~"
       R"~("description":"Enter one cell exactly as if typed: a number, text, or a formula starting with = (\"=AVERAGE(B2:B9)\"). Dependent cells recalculate. Returns the command result; use get_cell to read the computed value.",)~"
       R"~("inputSchema":{"additionalProperties":false,"properties":{"cell":{"description":"Cell, e.g. \"B7\" or \"Sheet2!C3\"","type":"string"},"input":{"description":"Typed input: number, text or =formula","type":"string"}},"required":["cell","input"],"type":"object"},)~"
       R"~("name":"set_cell","title":"Set cell"})~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json* t = tool_named(tools, c.name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->dump(), c.json);
  }
}

TEST(ToolCatalogue, NestedSchemas) {
  const Json tools = tool_definitions();
  const Json* fmt = tool_named(tools, "format_range")->get("inputSchema")->get("properties");
  EXPECT_EQ(fmt->as_object()->size(), 12u);
  EXPECT_EQ(fmt->get("fontSize")->dump(),
            R"({"description":"Font size in points","maximum":409,"minimum":1,"type":"number"})");
  EXPECT_EQ(fmt->get("horizontalAlign")->dump(),
            R"({"description":"Horizontal alignment","enum":["left","center","right","justify"],"type":"string"})");
  // The list is spliced twice into the expected text below, for the plain name and for the
  // object's "preset", so both forms must offer the same words in the same order.
  const std::string presets =
      R"(["bottom","top","left","right","none","all","outside","thickOutside","thickBottom","doubleBottom",)"
      R"("topBottom","topThickBottom","topDoubleBottom","insideHorizontal","insideVertical","inside",)"
      R"("diagonalDown","diagonalUp"])";
  EXPECT_EQ(fmt->get("borders")->dump(),
            R"({"description":"A border preset name, or {preset, style?, color?}","oneOf":[)"
            R"({"description":"Border preset","enum":)" + presets + R"(,"type":"string"},)"
            R"({"additionalProperties":false,"properties":{)"
            R"("color":{"description":"Border color \"#RRGGBB\"","type":"string"},)"
            R"("preset":{"description":"Border preset","enum":)" + presets + R"(,"type":"string"},)"
            R"("style":{"description":"thin|medium|thick|dashed|dotted|double|hair…","type":"string"}},)"
            R"("required":["preset"],"type":"object"}]})");

  const Json* keys = tool_named(tools, "sort_range")->get("inputSchema")->get("properties")->get("keys");
  EXPECT_EQ(keys->dump(),
            R"~({"description":"Sort levels, most significant first","items":{"oneOf":[)~"
            R"~({"description":"Column letter, e.g. \"B\" (ascending)","type":"string"},)~"
            R"~({"additionalProperties":false,"properties":{)~"
            R"~("column":{"description":"Column letter, e.g. \"B\"","type":"string"},)~"
            R"~("order":{"description":"Sort order","enum":["asc","desc"],"type":"string"}},)~"
            R"~("required":["column"],"type":"object"}]},"minItems":1,"type":"array"})~");

  const Json* values = tool_named(tools, "write_range")->get("inputSchema")->get("properties")->get("values");
  // Each row is an array of its own, and each cell is one of four plain types, null among them;
  // neither level sets a minimum length, so empty rows fit the schema.
  EXPECT_EQ(values->dump(),
            R"({"description":"Rows of cell values","items":{"items":{"type":["string","number","boolean","null"]},)"
            R"("type":"array"},"type":"array"})");

  const Json* eval = tool_named(tools, "evaluate_formula");
  // This compares the value itself, not its dumped text. The backslashes around x in the raw
  // string are therefore characters of the description, unlike those in the dumped texts above,
  // which are JSON escapes.
  EXPECT_EQ(*eval->get("description"),
            Json(R"~(Evaluate a formula against the active sheet WITHOUT changing any cell, e.g. "=SUM(B2:B10)/COUNT(B2:B10)" or "=VLOOKUP(\"x\",A:B,2,FALSE)". `cell` sets the formula's position for relative references and ROW()/COLUMN().)~"));
  const Json* chart = tool_named(tools, "insert_chart")->get("inputSchema");
  // Only the number of chart types is held here, not their names: swapping one word for another
  // passes, adding or removing one fails.
  EXPECT_EQ(chart->get("properties")->get("type")->get("enum")->as_array()->size(), 17u);
  EXPECT_EQ(chart->get("required")->dump(), R"(["range","type"])");
}

// A property that a tool passes on to a typed command has the schema its parameter row makes,
// narrowed at most by words, a type or items the row leaves open.
TEST(ToolCatalogue, PassedOnPropertiesAgreeWithTheirCommandRows) {
  const Json tools = tool_definitions();
  // Counts the rows that got through every assertion, for the floor checked after the loop.
  std::size_t typed = 0;
  for (const ToolParam& f : tool_params()) {
    SCOPED_TRACE(std::string(f.tool) + "." + std::string(f.property));
    const Json* t = tool_named(tools, f.tool);
    ASSERT_NE(t, nullptr);
    const Json* prop = t->get("inputSchema")->get("properties")->get(f.property);
    ASSERT_NE(prop, nullptr);
    const CommandSpec* spec = find_command(f.command);
    ASSERT_NE(spec, nullptr) << f.command;
    const Param* param = param_for_key(spec->args, f.param);
    ASSERT_NE(param, nullptr) << f.command << " has no parameter " << f.param;
    // The row's schema, which a tool may narrow with what the row leaves open (the words it
    // offers, a type, the shape of an array's items) but never contradict.
    const Json row = param_schema(*param, *prop->get("description")->as_string());
    // First pass, from the row to the tool: each key of the row must be in the tool's property
    // with an equal value, "enum" excepted. The description can't differ, as the row's schema was
    // built with the tool's own text.
    for (const auto& [key, value] : *row.as_object()) {
      ASSERT_NE(prop->get(key), nullptr) << key;
      if (key == "enum") {
        // The tool may offer fewer of the row's words, never another.
        for (const Json& word : *prop->get(key)->as_array())
          EXPECT_NE(std::find(value.as_array()->begin(), value.as_array()->end(), word), value.as_array()->end())
              << word.dump();
        continue;
      }
      EXPECT_EQ(*prop->get(key), value) << key;
    }
    // Second pass, from the tool to the row: a key the row lacks must be one of the three allowed.
    // Over a row with only "description" and "type", an added "enum" passes but an added "minimum"
    // fails.
    for (const auto& [key, value] : *prop->as_object())
      if (!row.get(key)) EXPECT_TRUE(key == "enum" || key == "items" || key == "type") << key;
    ++typed;
  }
  // Without this floor an empty parameter list would pass, as the loop would check nothing. More
  // than 13 rows are fine.
  EXPECT_GE(typed, 13u);
}

// The property schemas the rows make are the ones the catalogue has always shown.
TEST(ToolCatalogue, SchemasMadeFromRowsKeepTheirShape) {
  const Json tools = tool_definitions();
  const Json& format = *tool_named(tools, "format_range")->get("inputSchema")->get("properties");
  EXPECT_EQ(format.get("fontSize")->dump(),
            R"({"description":"Font size in points","maximum":409,"minimum":1,"type":"number"})");
  EXPECT_EQ(format.get("bold")->dump(), R"({"description":"Bold on/off","type":"boolean"})");
  EXPECT_EQ(format.get("fontColor")->dump(), R"({"description":"Text color \"#RRGGBB\" or \"auto\"","type":"string"})");
  // Element 0 of "oneOf" is the form that takes a bare preset name; the object form comes second.
  const Json& presets = *(*format.get("borders")->get("oneOf")->as_array())[0].get("enum");
  // The size must hold before the fixed positions below are read: with 18 words, index 17 is the
  // last.
  ASSERT_EQ(presets.as_array()->size(), 18u);
  EXPECT_EQ((*presets.as_array())[4], Json("none"));
  EXPECT_EQ((*presets.as_array())[17], Json("diagonalUp"));
  EXPECT_EQ(tool_named(tools, "new_workbook")->get("inputSchema")->get("properties")->get("sample")->dump(),
            R"({"description":"Sample workbook","enum":["budget","sales","grades"],"type":"string"})");
}

}  // namespace
}  // namespace quorvane
