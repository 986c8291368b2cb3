// The MCP tool catalogue, built from a handful of small schema constructors.
#include "mcp/catalogue.h"

#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

#include "mcp/command_names.h"
#include "core/assert.h"
#include "engine/bus/command.h"
#include "engine/typed/describe.h"

namespace quorvane {
namespace {

using Props = std::initializer_list<JsonObject::Member>;
using Names = std::initializer_list<std::string_view>;

// Used for properties whose schema is written by hand because the value does not go unchanged to
// one command parameter, such as the `range` of filter or the column of a sort level. It accepts
// any string; the description alone tells the client what to put in it.
Json string(std::string_view description) {
  return JsonObject{{"type", "string"}, {"description", description}};
}

// The values go into `enum` in the order given, so clients see them in that order. An empty span
// would give an empty `enum`, which no value satisfies.
Json enumeration(std::string_view description, std::span<const std::string_view> values) {
  JsonArray list;
  for (auto v : values) list.emplace_back(v);
  return JsonObject{{"type", "string"}, {"enum", std::move(list)}, {"description", description}};
}

// The schema of a property that a tool passes on to a typed command, made from the command's
// parameter row so that the two cannot drift apart.
Json from_row(std::string_view id, std::string_view name, std::string_view description) {
  // Both lookups run when the catalogue is built, not at compile time: a misspelt id or parameter
  // name still compiles and shows up only when the tool's function is called. The name is the
  // command's key, which may differ from the tool's own, as with `bold`, which is made from the
  // parameter `on`.
  const CommandSpec* spec = find_command(id);
  QV_ASSERT(spec != nullptr, "a tool property made from a command that has no row");
  const Param* p = param_for_key(spec->args, name);
  QV_ASSERT(p != nullptr, "a tool property made from a parameter its command does not have");
  return param_schema(*p, description);
}

// A row's schema that the tool narrows further (a type, the shape of an array's items) where the
// row takes any JSON value or any array.
Json narrowed(Json schema, Props more) {
  // The schema comes in by value, so the additions touch this copy alone. It has to be a JSON
  // object, since the result of as_object() is used without a check.
  for (const auto& [key, value] : more) schema.as_object()->set(key, value);
  return schema;
}

// Builds a closed object: with `additionalProperties` false, a misspelt property breaks the schema
// instead of passing unnoticed. Each name in `required` must therefore also be a key of
// `properties`, or no call could satisfy the schema; nothing in this function checks that.
Json obj(Props properties, Names required) {
  JsonObject schema{{"type", "object"}, {"properties", JsonObject(properties)}, {"additionalProperties", false}};
  // The key is left out when nothing is required, because JSON Schema draft 4 does not allow an
  // empty `required` array. A tool with only optional properties thus accepts {}.
  if (required.size() > 0) {
    JsonArray names;
    for (auto n : required) names.emplace_back(n);
    schema.set("required", std::move(names));
  }
  return schema;
}

// Lets a caller write the values as a braced list, as in {"asc", "desc"}. The explicit span
// selects the other overload, and it points into the caller's list, which lives until the full
// expression of the call ends.
Json enumeration(std::string_view description, Names values) {
  return enumeration(description, std::span<const std::string_view>(values.begin(), values.size()));
}

// Scoped enums instead of two bare bools keep the call sites readable and stop the two flags from
// being swapped, since neither converts to the other or from a plain bool.
enum class ReadOnly : bool { No = false, Yes = true };

// Destructive: the tool may overwrite what exists outside the workbook (a file).
enum class Destructive : bool { No = false, Yes = true };

// Puts together one record of the catalogue. The title goes in twice, at the top level and among
// the annotations, so that clients reading either place find it. `destructive` defaults to No, and
// a tool that may overwrite a file has to say so; save_workbook is the one that does.
Json tool(std::string_view name, std::string_view title, std::string_view description, Json input_schema,
          ReadOnly read_only, Destructive destructive = Destructive::No) {
  // Every hint is written out even when false, because MCP clients take a missing
  // `destructiveHint` or `openWorldHint` as true. The hints only inform the client: nothing in
  // this function restricts what a call may do.
  JsonObject annotations{{"title", title},
                         {"readOnlyHint", read_only == ReadOnly::Yes},
                         {"destructiveHint", destructive == Destructive::Yes},
                         {"openWorldHint", false}};
  return JsonObject{{"name", name},
                    {"title", title},
                    {"description", description},
                    {"inputSchema", std::move(input_schema)},
                    {"annotations", std::move(annotations)}};
}

// The `~` in the raw string delimiter is needed wherever a text contains a parenthesis followed by
// a quote, as "=AVERAGE(B2:B9)" does in set_cell: a plain raw string would end there. This text is
// shared by the tools that take a whole range, so they describe it alike.
constexpr std::string_view range_text = R"~(A1-style range, e.g. "A1:D10", "B:B", "Sheet2!A1:C3")~";
// Shared by set_cell and get_cell, so that the address one of them accepts is described the same
// way for the other.
constexpr std::string_view cell_text = R"~(Cell, e.g. "B7" or "Sheet2!C3")~";

// The general way in to the commands, so there is no single parameter row to take its schema from
// and both properties are written by hand. Only `command` is required;
// {"command":"home.insertSheet"} is a complete call.
Json execute_command() {
  // Built as a plain object and not with obj(), which would set `additionalProperties` to false.
  // The keys depend on the command being run, so this schema has to stay open.
  Json params = JsonObject{
      {"type", "object"},
      {"description", "Command parameters (see the `params` field of list_commands); omit or {} for defaults"}};
  return tool("execute_command", "Execute command",
              R"~(Run ANY Quorvane command by id with JSON params — every ribbon/menu action is a command. Find ids and parameter docs with list_commands. Examples: {"command":"cell.set","params":{"cell":"B2","input":"=SUM(A1:A9)"}}; {"command":"home.bold","params":{"range":"A1:C1"}}; {"command":"home.insertSheet"}; {"command":"data.removeDuplicates","params":{"range":"A1:C20"}}. Most commands act on the current selection when `range` is omitted. Programmatic calls never open dialogs: missing required params give an error.)~",
              obj({{"command", string(R"~(Command id, e.g. "cell.set", "home.fillColor", "insert.chart")~")},
                   {"params", std::move(params)}},
                  {"command"}),
              ReadOnly::No);
}

// `search` is optional, so obj() leaves out `required` and an empty call fits the schema. The
// description steers clients to this tool for the ids that execute_command takes.
Json list_commands() {
  return tool("list_commands", "List commands",
              R"~(List Quorvane commands: id, label, ribbon path, shortcut, a parameter description (`params`) and whether it can run right now. Use it to discover what execute_command can do (e.g. search "sort", "border", "chart", "sheet").)~",
              obj({{"search", string("Case-insensitive substring matched against id, label and ribbon path")}}, {}),
              ReadOnly::Yes);
}

// Both lists are empty, which gives an object schema without properties that is still closed: {}
// is the one input that fits it.
Json inspect_workbook() {
  return tool("inspect_workbook", "Inspect workbook",
              "Summary of the active workbook: title, path, dirty flag, sheets (name, used range, cell count, "
              "tables, charts, merges, filters, freeze panes), defined names, current selection and active cell, "
              "calculation mode and undo/redo history.",
              obj({}, {}), ReadOnly::Yes);
}

// The cell limit and the `next` field are told in the description only, since an input schema
// cannot express them; if the command's limit changes, the text must be changed by hand. By that
// limit A1:J2000, with 10 x 2000 = 20,000 cells, takes at least two calls, the second passing
// `next` as `range`.
Json read_range() {
  return tool("read_range", "Read range",
              R"~(Read cell values from a range as rows (2-D array). Numbers/booleans/strings are returned as JSON values, empty cells as null, errors as {"error":"#DIV/0!"}. Without `range`, reads the sheet's used range. formulas:true returns formula text ("=SUM(B2:B4)") for formula cells; formatted:true returns the displayed text ("$1,234.00", "12%"). One answer holds at most 10,000 cells (and about 1 MB): a larger range comes back in parts, and `next` holds the rest of the range to pass as `range` for the following part.)~",
              obj({{"range", from_row(commands::read_range, "range", range_text)},
                   {"sheet", from_row(commands::read_range, "sheet", "Sheet name (default: the active sheet)")},
                   {"formulas", from_row(commands::read_range, "formulas", "Return formulas instead of computed values for formula cells")},
                   {"formatted", from_row(commands::read_range, "formatted", "Return display text with number formats applied")}},
                  {}),
              ReadOnly::Yes);
}

Json write_range() {
  // Narrows the row's schema to an array of rows whose cells are scalars or null.
  // [["Item","Cost"],["Rent",1200]] fits, while ["Item","Cost"] does not, because each row must
  // itself be an array. Rows of unequal length also fit, as the schema sets no lengths.
  Json values = narrowed(
      from_row(commands::set_values, "values", "Rows of cell values"),
      {{"type", "array"},
       {"items", JsonObject{{"type", "array"}, {"items", JsonObject{{"type", JsonArray{"string", "number", "boolean", "null"}}}}}}});
  // `range` has its own description instead of range_text because only its top-left cell decides
  // where the values go. `values` is moved into the property list, so it must not be used after
  // this call.
  return tool("write_range", "Write range",
              R"~(Write a 2-D array of values starting at the top-left cell of `range` (rows of cells). Numbers, booleans, null (clears) and strings are accepted; strings starting with = are formulas ("=SUM(B2:B4)"), other strings are parsed like typed input ("12%", "1/2/2024", "$5"). One undo step. Example: {"range":"A1","values":[["Item","Cost"],["Rent",1200]]}.)~",
              obj({{"range", from_row(commands::set_values, "range", R"~(Top-left cell or range, e.g. "A1" or "Sheet2!B3")~")},
                   {"values", std::move(values)}},
                  {"range", "values"}),
              ReadOnly::No);
}

// Both properties are required, so a call must always say what to enter. The description sends
// clients to get_cell for the computed value because the result of this call is that of the
// command, not of the formula.
Json set_cell() {
  return tool("set_cell", "Set cell",
              R"~(Enter one cell exactly as if typed: a number, text, or a formula starting with = ("=AVERAGE(B2:B9)"). Dependent cells recalculate. Returns the command result; use get_cell to read the computed value.)~",
              obj({{"cell", from_row(commands::set_cell, "cell", cell_text)},
                   {"input", from_row(commands::set_cell, "input", "Typed input: number, text or =formula")}},
                  {"cell", "input"}),
              ReadOnly::No);
}

// The sheet needs no property of its own, because it can be part of the cell address, as in
// "Sheet2!C3".
Json get_cell() {
  return tool("get_cell", "Get cell",
              "Details of one cell: computed value and type, formula, display text, raw input, spill range, style, "
              "merge, comment and hyperlink.",
              obj({{"cell", from_row(commands::get_cell, "cell", cell_text)}}, {"cell"}), ReadOnly::Yes);
}

// Marked read-only because the formula is worked out without being stored in a cell. `cell`
// matters only to formulas that depend on their position: with "B7", =ROW() gives 7.
Json evaluate_formula() {
  return tool("evaluate_formula", "Evaluate formula",
              R"~(Evaluate a formula against the active sheet WITHOUT changing any cell, e.g. "=SUM(B2:B10)/COUNT(B2:B10)" or "=VLOOKUP(\"x\",A:B,2,FALSE)". `cell` sets the formula's position for relative references and ROW()/COLUMN().)~",
              obj({{"formula", from_row(commands::evaluate, "formula", "Formula text, with or without the leading =")},
                   {"cell", from_row(commands::evaluate, "cell", "Evaluate as if in this cell (default: active cell)")}},
                  {"formula"}),
              ReadOnly::Yes);
}

// Not read-only although no cell changes: the selection is state that later commands without a
// `range` act on. Inside this namespace the bare name `select` means this function, so the command
// id has to be written commands::select; the same holds for undo, redo and others.
Json select() {
  return tool("select", "Select",
              R"~(Set the selection (what commands without a `range` param act on). Multiple areas with commas: "A1:B2,D4". A "Sheet2!A1" prefix switches sheets.)~",
              obj({{"range", from_row(commands::select, "range", range_text)},
                   {"active", from_row(commands::select, "active", "Active cell inside the selection (default: top-left of the last area)")}},
                  {"range"}),
              ReadOnly::No);
}

// One tool in front of many commands, so its properties come from the rows of different commands.
// format_range in composite.cpp turns each property given into a command call; a property added in
// one of the two places must be added in the other as well.
Json format_range() {
  // `borders` takes either a bare preset name or an object that adds style and color. `oneOf`
  // demands that exactly one alternative matches, so the two must stay disjoint; a value that fits
  // both would be refused.
  JsonArray one_of;
  one_of.push_back(from_row(commands::borders, "preset", "Border preset"));
  // The line style stays a plain string on the wire: the command names its words.
  one_of.push_back(obj({{"preset", from_row(commands::borders, "preset", "Border preset")},
                        {"style", string("thin|medium|thick|dashed|dotted|double|hair…")},
                        {"color", from_row(commands::borders, "color", R"~(Border color "#RRGGBB")~")}},
                       {"preset"}));
  // Written by hand because the value is either a parameter or a whole set of them, which no
  // single parameter row describes. For the same reason `borders` has no entry in `forwarded`.
  Json borders = JsonObject{{"description", "A border preset name, or {preset, style?, color?}"},
                            {"oneOf", std::move(one_of)}};
  // `range` takes its schema from the row of home.bold but goes to every command the call runs.
  // `horizontalAlign` is an enumeration made by hand because each of its four values stands for a
  // separate command and not for a parameter value, which also keeps it out of `forwarded`.
  return tool("format_range", "Format range",
              R"~(Apply several formats to a range in one call: bold, italic, underline, font name/size, font color, fill color, number format, horizontal alignment, wrap, borders. Colors are "#RRGGBB" (fontColor also "auto", fillColor also "none"). numberFormat is a name (General, Number, Currency, Accounting, Comma, Percentage, Short Date, Long Date, Time, Fraction, Scientific, Text) or a format code ("#,##0.00", "0%", "yyyy-mm-dd"). Each property runs one command; the result lists them.)~",
              obj({{"range", from_row(commands::bold, "range", range_text)},
                   {"bold", from_row(commands::bold, "on", "Bold on/off")},
                   {"italic", from_row(commands::italic, "on", "Italic on/off")},
                   {"underline", from_row(commands::underline, "on", "Single underline on/off")},
                   {"fontName", from_row(commands::font_name, "name", R"~(Font family, e.g. "Calibri")~")},
                   {"fontSize", from_row(commands::font_size, "size", "Font size in points")},
                   {"fontColor", from_row(commands::font_color, "color", R"~(Text color "#RRGGBB" or "auto")~")},
                   {"fillColor", from_row(commands::fill_color, "color", R"~(Background color "#RRGGBB" or "none")~")},
                   {"numberFormat", from_row(commands::number_format, "format", "Number format name or code")},
                   {"horizontalAlign", enumeration("Horizontal alignment", {"left", "center", "right", "justify"})},
                   {"wrapText", from_row(commands::wrap_text, "on", "Wrap text on/off")},
                   {"borders", std::move(borders)}},
                  {"range"}),
              ReadOnly::No);
}

// The `enum` lists are kept by hand on top of the row's schema. A chart type or subtype added to
// the engine is not offered to clients until it is added to the list as well. `type` is required,
// while `subtype`, `title` and `at` may be left out.
Json insert_chart() {
  return tool("insert_chart", "Insert chart",
              "Insert a chart built from a data range: the first row gives the series names and the first column "
              "the categories. Returns the chart id.",
              // The command reads any type and subtype (an unknown one is a column chart); the tool
              // offers the ones that name a chart.
              obj({{"range", from_row(commands::insert_chart, "range", R"~(Source data range including headers, e.g. "A1:C6")~")},
                   {"type", narrowed(from_row(commands::insert_chart, "type", "Chart type"),
                                     {{"enum", JsonArray{"column", "bar", "line", "pie", "doughnut", "area", "scatter",
                                                         "bubble", "radar", "combo", "histogram", "waterfall", "funnel",
                                                         "treemap", "sunburst", "boxWhisker", "stock"}}})},
                   {"subtype", narrowed(from_row(commands::insert_chart, "subtype", "Variant (optional)"),
                                        {{"enum", JsonArray{"clustered", "stacked", "stacked100", "markers"}}})},
                   {"title", from_row(commands::insert_chart, "title", "Chart title")},
                   {"at", from_row(commands::insert_chart, "at", "Top-left anchor cell (default: right of the data)")}},
                  {"range", "type"}),
              ReadOnly::No);
}

// The tool's name differs from that of its command, insert.table; the two are tied together only
// by the id passed to from_row and by the entries in `forwarded`. The defaults named in the
// descriptions are plain text and do not follow the command if it changes.
Json create_table() {
  return tool("create_table", "Create table",
              "Format a range as a spreadsheet table with structured references, banded rows and filter buttons. "
              "The first row is the header row unless `header` is false.",
              obj({{"range", from_row(commands::insert_table, "range", R"~(Range including the header row, e.g. "A1:D20")~")},
                   {"style", from_row(commands::insert_table, "style", R"~(Table style, e.g. "TableStyleMedium2" (default), "TableStyleLight9")~")},
                   {"header", from_row(commands::insert_table, "header", "First row holds headers (default true)")},
                   {"name", from_row(commands::insert_table, "name", "Table name (default Table1, Table2…)")}},
                  {"range"}),
              ReadOnly::No);
}

// Only `range` and `header` go to the command as they come. `keys` has a wire form of its own,
// which sort_range in composite.cpp rewrites into {column, order} objects, so its schema is made
// by hand and it has no entry in `forwarded`.
Json sort_range() {
  // A sort level is a string or an object. The string is left free of a pattern, so a form such as
  // "B desc" also fits; the handler splits it into column and order.
  JsonArray one_of;
  one_of.push_back(string(R"~(Column letter, e.g. "B" (ascending))~"));
  one_of.push_back(obj({{"column", string(R"~(Column letter, e.g. "B")~")},
                        {"order", enumeration("Sort order", {"asc", "desc"})}},
                       {"column"}));
  // `minItems` states the same rule that the handler checks, that an empty list of keys is an
  // error. The order of the items carries meaning: with ["B","A"], column A only settles ties
  // within B.
  Json keys = JsonObject{{"type", "array"},
                         {"minItems", 1},
                         {"description", "Sort levels, most significant first"},
                         {"items", JsonObject{{"oneOf", std::move(one_of)}}}};
  return tool("sort_range", "Sort range",
              R"~(Sort a range by one or more columns. Keys are [{"column":"B","order":"desc"}, …] or simply ["B"]. Without `range` the current region around the selection is sorted; the header row is detected automatically unless `header` is given.)~",
              obj({{"range", from_row(commands::sort, "range", range_text)},
                   {"keys", std::move(keys)},
                   {"header", from_row(commands::sort, "header", "The first row is a header (kept in place)")}},
                  {"keys"}),
              ReadOnly::No);
}

// Only `column` is required: the schema does not demand that one of `values`, `custom`, `top` or
// `clear` is present.
Json filter() {
  // The row's array is narrowed to scalar items. Null is not among them, since blank cells are
  // kept through the separate `blanks` property.
  Json values = narrowed(from_row(commands::filter_by, "values", "Values to keep"),
                         {{"items", JsonObject{{"type", JsonArray{"string", "number", "boolean"}}}}});
  // The shape of the object is given in the description and not as a nested schema, so a change to
  // the operators or keys that the command reads has to be made in this text by hand. The same
  // goes for `top`.
  Json custom = from_row(
      commands::filter_by, "custom",
      R"~(Custom criteria: {op: "="|"<>"|">"|">="|"<"|"<="|"beginsWith"|"contains"…, value, op2?, value2?, and?: bool})~");
  Json top = from_row(commands::filter_by, "top", "Top/bottom N: {count, bottom?: bool, percent?: bool}");
  // `range` is made with string() and not from a row of filter_by because the handler gives it to
  // the select command before it filters. That is why `forwarded` lists the other properties of
  // this tool but not this one.
  return tool("filter", "Filter",
              R"~(Filter rows by a column (turns on AutoFilter on the current region, or `range`, when needed). Give `values` (keep rows whose cell text is one of them), `custom` ({op:">", value:"10", op2?, value2?, and?}), `top` ({count, bottom?, percent?}), or clear:true to remove this column's filter.)~",
              obj({{"column", narrowed(from_row(commands::filter_by, "column", R"~(Column letter, e.g. "C")~"), {{"type", "string"}})},
                   {"range", string("Data range to filter (default: the current region of the selection)")},
                   {"values", std::move(values)},
                   {"custom", std::move(custom)},
                   {"top", std::move(top)},
                   {"blanks", from_row(commands::filter_by, "blanks", "Also keep blank cells")},
                   {"clear", from_row(commands::filter_by, "clear", "Clear this column's filter")}},
                  {"column"}),
              ReadOnly::No);
}

// Not read-only, as it changes which workbook is active and so what later calls act on. `password`
// is optional, since it concerns encrypted files only.
Json open_workbook() {
  return tool("open_workbook", "Open workbook",
              "Open a workbook file (.xlsx, .xlsm, .xls, .xlsb, .ods, .csv, .tsv, .txt, .json) and make it the active "
              "workbook. Legacy .xls workbooks import values, formulas and number formats; XLSB and ODS files import "
              "worksheet data and cached formula values only. Check the returned warnings.",
              obj({{"path", from_row(commands::file_open, "path", "File path")},
                   {"password", from_row(commands::file_open, "password", "Password of an encrypted workbook")}},
                  {"path"}),
              ReadOnly::No);
}

// Marked destructive because it may replace a file that exists. `path` is not required: without it
// the handler saves to the workbook's own file, or gives an error if the workbook has none.
Json save_workbook() {
  return tool("save_workbook", "Save workbook",
              "Save the active workbook. The format follows the extension (.xlsx default; .csv/.tsv save the active "
              "sheet; .json; .html). Without `path` saves to the workbook's current file. Overwrites an existing "
              "file; paths must lie inside the server's folder (`--root`).",
              obj({{"path", from_row(commands::file_save, "path", "Destination path")}}, {}), ReadOnly::No, Destructive::Yes);
}

// `sample` is optional, and leaving it out asks for a blank workbook.
Json new_workbook() {
  return tool("new_workbook", "New workbook",
              R"~(Create a new workbook and make it active: blank, or a built-in sample ("budget", "sales", "grades").)~",
              obj({{"sample", from_row(commands::file_new, "sample", "Sample workbook")}}, {}), ReadOnly::No);
}

// `steps` may be left out, so {} undoes one change. The default is described in the text, not set
// in this schema.
Json undo() {
  return tool("undo", "Undo", "Undo the last change(s) to the active workbook.",
              obj({{"steps", from_row(commands::undo, "steps", "Number of steps (default 1)")}}, {}), ReadOnly::No);
}

// Mirrors undo, with the schema of `steps` taken from the row of edit.redo, so the two tools can
// differ if their commands do.
Json redo() {
  return tool("redo", "Redo", "Redo the last undone change(s).",
              obj({{"steps", from_row(commands::redo, "steps", "Number of steps (default 1)")}}, {}), ReadOnly::No);
}

// `path` is written by hand because the handler calls "ui.screenshot" directly instead of through
// a constant of command_names.h. The tool is listed whether or not there is a window; without one
// the handler answers with an error that explains how to connect to the app.
Json screenshot() {
  return tool("screenshot", "Screenshot",
              "Save a PNG screenshot of the Quorvane window to `path`. Desktop app only (`quorvane-cli mcp --connect "
              "7979`).",
              obj({{"path", string("Output PNG path")}}, {"path"}), ReadOnly::Yes);
}

// Both filters are optional, so an empty call fits the schema. Their descriptions are separate
// from the row, which supplies only the rest of the schema.
Json list_functions() {
  return tool("list_functions", "List functions",
              "List worksheet functions: name, category, signature and description. Filter with `search` (name or "
              "description) or `category`.",
              obj({{"search", from_row(commands::functions, "search", "Substring of the name or description")},
                   {"category", from_row(commands::functions, "category", R"~(Category, e.g. "Math & Trig", "Lookup & Reference")~")}},
                  {}),
              ReadOnly::Yes);
}

// Every tool property that a tool passes on to a command parameter, in catalogue order.
constexpr ToolParam forwarded[] = {
    {"write_range", "range", commands::set_values, "range"},   {"write_range", "values", commands::set_values, "values"},
    {"set_cell", "cell", commands::set_cell, "cell"},               {"set_cell", "input", commands::set_cell, "input"},
    {"read_range", "range", commands::read_range, "range"},         {"read_range", "sheet", commands::read_range, "sheet"},
    {"read_range", "formulas", commands::read_range, "formulas"},   {"read_range", "formatted", commands::read_range, "formatted"},
    {"get_cell", "cell", commands::get_cell, "cell"},               {"evaluate_formula", "formula", commands::evaluate, "formula"},
    {"evaluate_formula", "cell", commands::evaluate, "cell"},
    {"select", "range", commands::select, "range"},          {"select", "active", commands::select, "active"},
    {"format_range", "range", commands::bold, "range"},        {"format_range", "bold", commands::bold, "on"},
    {"format_range", "italic", commands::italic, "on"},        {"format_range", "underline", commands::underline, "on"},
    {"format_range", "fontName", commands::font_name, "name"},  {"format_range", "fontSize", commands::font_size, "size"},
    {"format_range", "fontColor", commands::font_color, "color"}, {"format_range", "fillColor", commands::fill_color, "color"},
    {"format_range", "numberFormat", commands::number_format, "format"}, {"format_range", "wrapText", commands::wrap_text, "on"},
    {"insert_chart", "range", commands::insert_chart, "range"},     {"insert_chart", "type", commands::insert_chart, "type"},
    {"insert_chart", "subtype", commands::insert_chart, "subtype"}, {"insert_chart", "title", commands::insert_chart, "title"},
    {"insert_chart", "at", commands::insert_chart, "at"},           {"create_table", "range", commands::insert_table, "range"},
    {"create_table", "style", commands::insert_table, "style"},     {"create_table", "header", commands::insert_table, "header"},
    {"create_table", "name", commands::insert_table, "name"},       {"sort_range", "range", commands::sort, "range"},
    {"sort_range", "header", commands::sort, "header"},        {"filter", "column", commands::filter_by, "column"},
    {"filter", "values", commands::filter_by, "values"},        {"filter", "custom", commands::filter_by, "custom"},
    {"filter", "top", commands::filter_by, "top"},              {"filter", "blanks", commands::filter_by, "blanks"},
    {"filter", "clear", commands::filter_by, "clear"},          {"open_workbook", "path", commands::file_open, "path"},
    {"open_workbook", "password", commands::file_open, "password"},
    {"save_workbook", "path", commands::file_save, "path"},         {"new_workbook", "sample", commands::file_new, "sample"},
    {"undo", "steps", commands::undo, "steps"},                {"redo", "steps", commands::redo, "steps"},
    {"list_functions", "search", commands::functions, "search"},
    {"list_functions", "category", commands::functions, "category"},
};

}  // namespace

// Returns a view of the constant table, not a copy, and it stays valid for the whole run. The
// table is not derived from the functions above: a property added with from_row needs its own
// entry. An entry reads tool, property, command, parameter, so `bold` of format_range maps to `on`
// of home.bold.
std::span<const ToolParam> tool_params() { return forwarded; }

// Calls every tool function once, from left to right, and that order is the order of the
// catalogue. A new tool function is offered only after it is added to this list. Since from_row
// runs inside these calls, a property that no longer matches its command trips its assertion on
// the first call of this function.
Json tool_definitions() {
  return JsonArray{execute_command(), list_commands(), inspect_workbook(), read_range(),   write_range(),
                   set_cell(),        get_cell(),      evaluate_formula(), select(),       format_range(),
                   insert_chart(),    create_table(),  sort_range(),       filter(),       open_workbook(),
                   save_workbook(),   new_workbook(),  undo(),             redo(),         screenshot(),
                   list_functions()};
}

}  // namespace quorvane
