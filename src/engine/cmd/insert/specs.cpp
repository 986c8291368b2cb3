// The insert family's registry rows, in their fixed order: tables, charts and sparklines,
// pictures, shapes and objects, links, notes and comments, symbols, then the rule commands.
#include "engine/cmd/insert/specs.h"

#include "core/assert.h"
#include "engine/cmd/insert/annotations.h"
#include "engine/cmd/insert/checkbox.h"
#include "engine/cmd/insert/cond_format_cmds.h"
#include "engine/cmd/insert/objects.h"
#include "engine/cmd/insert/table_tools.h"
#include "engine/cmd/insert/tables.h"

namespace quorvane::cmd::insert {
namespace {

// A path names the levels from the outermost inwards, here a tab and a group. Rows that have no
// place in a menu pass {} instead, as table.totalFunction and object.move do.
constexpr MenuPath tables_menu{{"Insert", "Tables"}};
constexpr MenuPath styles_menu{{"Home", "Styles"}};
constexpr MenuPath options_menu{{"Table", "Table Style Options"}};
constexpr MenuPath table_styles_menu{{"Table", "Table Styles"}};
constexpr MenuPath properties_menu{{"Table", "Properties"}};
constexpr MenuPath tools_menu{{"Table", "Tools"}};
constexpr MenuPath sparklines_menu{{"Insert", "Sparklines"}};
constexpr MenuPath illustrations{{"Insert", "Illustrations"}};
constexpr MenuPath text_menu{{"Insert", "Text"}};
constexpr MenuPath links_menu{{"Insert", "Links"}};
constexpr MenuPath notes_menu{{"Review", "Notes"}};
constexpr MenuPath comments_menu{{"Review", "Comments"}};
constexpr MenuPath symbols_menu{{"Insert", "Symbols"}};
// One level deeper than the other paths: Clear Rules and Manage Rules sit inside the Conditional
// Formatting entry, while the command that adds a rule uses styles_menu.
constexpr MenuPath rules_menu{{"Home", "Styles", "Conditional Formatting"}};
// Every row in the tables below records its change this way, including those that also list or
// look things up.
constexpr auto undoable = Record::JournalUndo;
constexpr auto neither = Record::Neither;
// Used by the rows that add or clear conditional formats, insert checkboxes and resize a table.
// Manage Rules leaves it out of its needs column and attaches manage_cf_needs, which can depend on
// what is asked.
constexpr Needs cells = Need::FormatCells;
// Named in the needs column by shape.setText alone. The picture row adds its needs through
// picture_needs instead.
constexpr Needs objects = Need::EditObjects;

// Words that these commands absorb mean their defaults: an unknown totals function a sum, an unknown shape kind a rectangle, an unknown anchor mode the
// object's own.
constexpr auto totals_functions = choices<TotalsFn>({
    {TotalsFn::None, "none"},
    {TotalsFn::Average, "average"},
    {TotalsFn::Count, "count"},
    {TotalsFn::CountNums, "countNums"},
    {TotalsFn::Max, "max"},
    {TotalsFn::Min, "min"},
    {TotalsFn::Sum, "sum"},
    {TotalsFn::StdDev, "stdDev"},
    {TotalsFn::Var, "var"},
});
// sparkline_kind dereferences the parsed word without a test, so the `type` parameter that uses
// this list must keep a default for both a missing and an unknown word.
constexpr auto sparkline_types = choices<SparklineKind>(
    {{SparklineKind::Line, "line"}, {SparklineKind::Column, "column"}, {SparklineKind::WinLoss, "winLoss"}});
// ShapeKind::Icon has no word here, as icons come from insert.icons. Asking insert.shape for the
// kind "icon" is therefore an unknown word and gives a rectangle. Text boxes are listed, so
// insert.shape can make one with the same look as insert.textBox.
constexpr auto shape_kinds = choices<ShapeKind>({
    {ShapeKind::Rectangle, "rectangle"},
    {ShapeKind::RoundedRectangle, "roundedRectangle"},
    {ShapeKind::Ellipse, "ellipse"},
    {ShapeKind::Triangle, "triangle"},
    {ShapeKind::Line, "line"},
    {ShapeKind::Arrow, "arrow"},
    {ShapeKind::TextBox, "textBox"},
});
// Without this entry "oval" would count as an unknown word and silently become a rectangle instead
// of an ellipse.
constexpr Synonym shape_spellings[] = {{"oval", "ellipse"}};
// Shared by insert.table and home.formatAsTable, which run the same handler; a parameter added
// here is accepted by both.
constexpr Param table_args[] = {param::flag("header"), param::text("style"), param::text("name"), param::targets()};
// Shared by the six switches for the total row, header row, banded rows, banded columns, first
// column and last column. Both parameters are optional at this level, since nothing here marks
// them as needed.
constexpr Param table_flag_args[] = {param::text("table"), param::flag("on")};
constexpr Param table_style_args[] = {param::text("table"), param::text("style")};
constexpr Param table_name_args[] = {param::text("table"), param::text("name")};
constexpr Param table_only_args[] = {param::text("table")};
// Only an unknown word is mapped to Sum: "median" is not in the list and becomes a sum. No default
// is set for a missing `function`, so that case reaches the handler as missing.
constexpr Param total_fn_args[] = {param::text("table"), param::text("column"),
                                   param::word("function", totals_functions).unknown_as(TotalsFn::Sum)};
constexpr Param block_args[] = {param::targets()};
// insert_sparkline dereferences `range`, `location` and `type` without tests. It depends on the
// row's two requiring calls for the first two and on the Line default here for the third; dropping
// any of them would let an empty value through. `range` stays text because the handler stores it
// as written.
constexpr Param sparkline_args[] = {param::text("range"), param::cell("location"),
                                    param::word("type", sparkline_types).or_(SparklineKind::Line).unknown_as_default(),
                                    param::flag("markers")};
// `at` is text here, whereas the shape and icon rows parse it as a cell. A missing placement means
// OverCells, but an unknown one is refused with the message below rather than replaced by that
// default.
constexpr Param picture_args[] = {param::text("path"),  param::text("base64"),     param::text("mime"),
                                  param::text("at"),    param::number("width"),    param::number("height"),
                                  param::text("alt"),   anchor_mode_arg,
                                  param::word("placement", placements)
                                      .or_(Placement::OverCells)
                                      .refusing("placement must be cell or overCells")};
// The names must match those that add_shape and anchor_number look up. The kind has a default for
// a missing word and takes the same one for an unknown word, after the synonyms have had their
// turn.
constexpr Param shape_args[] = {param::word("kind", shape_kinds).or_(ShapeKind::Rectangle).unknown_as_default().with_synonyms(shape_spellings),
                                param::cell("at"),   param::number("width"),
                                param::number("height"), param::text("text"), param::colour("fill"),
                                param::colour("line"), anchor_mode_arg};
// The parameters of shape_args without `kind`: insert_text_box passes the kind itself and then
// shares add_shape, so a parameter that add_shape starts to read belongs in both lists.
constexpr Param text_box_args[] = {param::cell("at"),    param::number("width"), param::number("height"),
                                   param::text("text"),  param::colour("fill"),  param::colour("line"),
                                   anchor_mode_arg};
// There is a single `size` instead of a width and a height, and `color` instead of `fill` and
// `line`, because insert_icon draws a square icon and sets its line to automatic. The size limits
// are applied in the handler, not here.
constexpr Param icon_args[] = {param::text("name"), param::cell("at"), param::number("size"), param::colour("color"),
                               anchor_mode_arg};
// `id` is checked by the handler: only a whole number that fits an id names a text box.
constexpr Param set_text_args[] = {param::integer("id"), param::text("text")};
// `id` comes first: a missing id is reported before a bad kind. Without a kind, a shape is meant;
// a kind of another spelling is refused rather than taken for a shape that shares the id.
constexpr Param delete_args[] = {param::whole("id").needed(), param::word("kind", object_kinds).or_(ObjectList::Shapes)};
// Moving looks the object up by its kind as written: a kind that names no list finds no object.
constexpr Param move_args[] = {param::whole("id").needed(), param::text("kind"), param::cell("at"),    param::number("dx"),
                               param::number("dy"),     param::number("width"), param::number("height")};
// Any other mode text is refused here: re-anchoring is all the command does. The handler refuses
// a missing kind or mode in the same words.
constexpr Param mode_args[] = {
    param::whole("id").needed(), param::word("kind", anchored_kinds).refusing("kind must be chart, image or shape"),
    param::word("mode", anchor_modes)
        .alias("anchorMode")
        .loosely()
        .with_synonyms(anchor_spellings)
        .refusing("mode must be moveAndSize, moveOnly or absolute")};
// The cell of a link or comment may name its sheet ("Data!B3").
constexpr Param link_args[] = {param::text("target"), param::text("text"),   param::text("tooltip"),
                               param::flag("remove"), param::cell("cell").picks_sheet(), param::sheet()};
// Serves new notes, new comments and replies alike, so a change here reaches all three commands.
constexpr Param note_args[] = {param::text("text"), param::text("author"), param::cell("cell").picks_sheet(),
                               param::sheet()};
constexpr Param resolve_args[] = {param::flag("resolved"), param::cell("cell").picks_sheet(), param::sheet()};
// Used by review.showNote. The neighbouring review.deleteComment takes block_args and so works on
// targets rather than on one cell.
constexpr Param cell_args[] = {param::cell("cell").picks_sheet(), param::sheet()};
constexpr Param symbol_args[] = {param::text("char")};
// Anything but an object is the default rule, null too; a missing rule opens the dialog.
constexpr Param rule_args[] = {param::any("rule"), param::targets()};
// Each action is a parameter of its own that carries a rule's index, not a word naming the action
// plus a shared index.
constexpr Param manage_args[] = {param::whole("delete"), param::whole("moveUp"), param::whole("moveDown"), param::targets()};

// Text for the params column, describing the parameters to a reader. Nothing here ties it to
// picture_args, so a parameter added to one has to be added to the other by hand. The raw literal
// lets the quotes stand unescaped.
constexpr std::string_view picture_text =
    R"({path? | base64?: "...", mime?, at?: "B2", width?, height?, alt?, mode?: moveOnly|moveAndSize|absolute, placement?: cell|overCells})";
constexpr std::string_view shape_text =
    "{kind: rectangle|roundedRectangle|ellipse|triangle|line|arrow|textBox, at?, width?, height?, text?, fill?, line?}";
// The list of names is partial, as its ellipsis says, and insert_icon stores whatever name it
// gets. The 48 repeats the fallback for `size` in that handler; the two numbers have to change
// together.
constexpr std::string_view icon_text =
    "{name: chart|table|sum|filter|lock|comment|picture|book|folder|search|calc|check|… , at?, size?: 48, color?: hex}";
// Three forms of target are shown: a web address, a place in the workbook written as sheet and
// cell, and a mail address.
constexpr std::string_view link_text =
    R"({cell?, target: "https://…" | "Sheet2!A1" | "mailto:…", text?, tooltip?, remove?: bool})";
// Adjacent literals join into one string, so each piece must carry its own trailing separator,
// such as the "|" after noErrors. The words are matched in rule_from_json; editing this text
// changes only the description, not what is accepted.
constexpr std::string_view rule_text =
    "{range?, rule: {type: cellIs|expression|containsText|beginsWith|endsWith|blanks|noBlanks|errors|noErrors|"
    "duplicate|unique|top10|aboveAverage|timePeriod|colorScale|dataBar|iconSet, operator?, value?, value2?, "
    "formula?, text?, rank?, bottom?, percent?, below?, period?, colors?: [..], color?, set?, style?: "
    "{font..fill..}|preset: lightRedFill|redText|yellowFill|greenFill|redBorder|lightRedFillDarkRedText…}}";

// Kept apart from `table` because the chart rows come between the two in the registry's order. Two
// rows run insert_table, and the second is tied to the first through naming("insert.table"). id_of
// does not search this array, so a handler listed only here has no id to be found there.
constexpr CommandSpec tables_table[] = {
    //  id                            label                   available needs     args              run                    record    menu               params                                                              shortcut
    row("insert.table",               "Table",                has_doc,  no_needs, table_args,       insert_table,          undoable, tables_menu,       R"({range?, header?: true, style?: "TableStyleMedium2", name?})",   "Cmd+T"),
    row("home.formatAsTable",         "Format as Table",      has_doc,  no_needs, table_args,       insert_table,          undoable, styles_menu,       R"({range?, style: "TableStyleMedium2", header?})",                 "").naming("insert.table"),
    row("table.totalRow",             "Total Row",            has_doc,  no_needs, table_flag_args,  table_total_row,       undoable, options_menu,      "{table?, on?: bool}",                                              ""),
    row("table.bandedRows",           "Banded Rows",          has_doc,  no_needs, table_flag_args,  table_banded_rows,     undoable, options_menu,      "{table?, on?}",                                                    ""),
    row("table.bandedColumns",        "Banded Columns",       has_doc,  no_needs, table_flag_args,  table_banded_columns,  undoable, options_menu,      "{table?, on?}",                                                    ""),
    row("table.headerRow",            "Header Row",           has_doc,  no_needs, table_flag_args,  table_header_row,      undoable, options_menu,      "{table?, on?}",                                                    ""),
    row("table.firstColumn",          "First Column",         has_doc,  no_needs, table_flag_args,  table_first_column,    undoable, options_menu,      "{table?, on?}",                                                    ""),
    row("table.lastColumn",           "Last Column",          has_doc,  no_needs, table_flag_args,  table_last_column,     undoable, options_menu,      "{table?, on?}",                                                    ""),
    row("table.style",                "Table Styles",         has_doc,  no_needs, table_style_args, table_style,           undoable, table_styles_menu, "{table?, style}",                                                  ""),
    row("table.rename",               "Table Name",           has_doc,  no_needs, table_name_args,  table_rename,          undoable, properties_menu,   "{table?, name}",                                                   ""),
    row("table.convertToRange",       "Convert to Range",     has_doc,  no_needs, table_only_args,  table_convert,         undoable, tools_menu,        "{table?}",                                                         ""),
    row("table.totalFunction",        "Totals Function",      has_doc,  no_needs, total_fn_args,    table_total_fn,        undoable, {},                R"({table?, column: "Sales", function: sum|average|count|countNums|max|min|stdDev|var|none})", ""),
};

// The rows after the chart rows, which the chart family holds.
constexpr CommandSpec table[] = {
    //  id                            label                   available needs     args              run                    record    menu               params                                                              shortcut
    row("insert.sparkline",           "Sparklines",           has_doc,  no_needs, sparkline_args,   insert_sparkline,      undoable, sparklines_menu,   R"({range: "B2:M2", location: "N2", type?: line|column|winLoss, markers?})", "").requiring({"range"}).requiring({"location"}),
    row("insert.picture",             "Picture",              has_doc,  no_needs, picture_args,     insert_picture,        undoable, illustrations,     picture_text,                                                       "").needing(picture_needs),
    row("insert.shape",               "Shapes",               has_doc,  no_needs, shape_args,       insert_shape,          undoable, illustrations,     shape_text,                                                         ""),
    row("insert.icons",               "Icons",                has_doc,  no_needs, icon_args,        insert_icon,           undoable, illustrations,     icon_text,                                                          ""),
    row("insert.textBox",             "Text Box",             has_doc,  no_needs, text_box_args,    insert_text_box,       undoable, text_menu,         "{at?, width?, height?, text?}",                                    ""),
    row("shape.setText",              "Edit Text Box",        has_doc,  objects,  set_text_args,    shape_set_text,        undoable, {},                "{id: textBox id, text: string}",                                   ""),
    row("object.delete",              "Delete Object",        has_doc,  no_needs, delete_args,      object_delete,         undoable, {},                "{kind: chart|image|shape, id}",                                    ""),
    row("object.move",                "Move Object",          has_doc,  no_needs, move_args,        object_move,           undoable, {},                R"({kind: chart|image|shape, id, at?: "C3", dx?, dy?, width?, height?})", ""),
    row("object.setAnchorMode",       "Object Properties",    has_doc,  no_needs, mode_args,        object_set_anchor_mode, undoable, {},               "{kind: chart|image|shape, id, mode: moveAndSize|moveOnly|absolute}", ""),
    // Links, notes and comments, and symbols.
    row("insert.link",                "Link",                 has_doc,  no_needs, link_args,        insert_link,           undoable, links_menu,        link_text,                                                          "Cmd+K").needing(link_needs),
    row("review.newNote",             "New Note",             has_doc,  no_needs, note_args,        new_note,              undoable, notes_menu,        "{cell?, text, author?}",                                           "Shift+F2"),
    row("review.newComment",          "New Comment",          has_doc,  no_needs, note_args,        new_comment,           undoable, comments_menu,     "{cell?, text, author?}",                                           "Cmd+Shift+F2"),
    row("review.replyComment",        "Reply",                has_doc,  no_needs, note_args,        reply_comment,         undoable, {},                "{cell?, text, author?}",                                           ""),
    row("review.resolveComment",      "Resolve Thread",       has_doc,  no_needs, resolve_args,     resolve_comment,       undoable, {},                "{cell?, resolved?: true}",                                         ""),
    row("review.deleteComment",       "Delete Comment",       has_doc,  no_needs, block_args,       delete_comment,        undoable, comments_menu,     "{cell?}",                                                          ""),
    row("review.showNote",            "Show/Hide Note",       has_doc,  no_needs, cell_args,        show_note,             undoable, notes_menu,        "{cell?}",                                                          ""),
    row("insert.symbol",              "Symbol",               has_doc,  no_needs, symbol_args,      insert_symbol,         undoable, symbols_menu,      R"({char: "€"} (inserted at the end of the active cell's text))",   ""),
    // Rules restyle the cells they cover: a sheet whose protection keeps formats fixed refuses
    // changes to them (listing the rules stays open, so Manage Rules needs it only to change them).
    row("home.conditionalFormat",     "Conditional Formatting", has_doc, cells,   rule_args,        add_cf,                undoable, styles_menu,       rule_text,                                                          ""),
    row("home.clearRules",            "Clear Rules",          has_doc,  cells,    block_args,       clear_cf,              undoable, rules_menu,        "{range?|sheet: true}",                                             ""),
    row("home.manageRules",           "Manage Rules…",        has_doc,  no_needs, manage_args,      manage_cf,             undoable, rules_menu,        "{delete?: index, moveUp?: index, moveDown?: index}",               "").needing(manage_cf_needs),
};

}  // namespace

// The span views a constexpr array at namespace scope, so it stays valid for the whole run and
// callers need not copy the rows.
std::span<const CommandSpec> specs() { return table; }

// These rows belong before the chart rows and those of specs() after them; a caller that joins the
// lists has to keep that sequence to preserve the fixed order.
std::span<const CommandSpec> table_specs() { return tables_table; }

// Finds a command's id from its handler by comparing function pointers, so other code need not
// repeat the id as text. For example, add_cf gives "home.conditionalFormat", which rule_from_json
// uses when it reports a bad rule. The first match wins, so a handler used by two rows of `table`
// would always report the earlier id.
std::string_view id_of(Call handler) {
  for (const CommandSpec& spec : table)
    if (spec.call == handler) return spec.id;
  // Reached when the handler has no row in `table`, which includes the handlers of the table,
  // checkbox and table tool arrays. The empty id after it is what a caller gets if the assertion
  // does not stop the program.
  QV_ASSERT(false, "a handler that no row of the insert family runs");
  return {};
}

namespace {

// Declared in a second unnamed namespace of the same file, which is the same namespace as the
// first one, so `undoable`, `cells` and the other short names above remain usable here.
constexpr MenuPath cell_controls{{"Insert", "Cell Controls"}};

// Accepts the same parameters as block_args; the separate array lets the checkbox command gain a
// parameter without changing clear rules or delete comment.
constexpr Param target_args[] = {param::targets()};
// Unlike cell_args, `cell` is declared without picks_sheet here, so the sheet is given through the
// separate sheet parameter.
constexpr Param toggle_args[] = {param::cell("cell"), param::sheet()};

// Besides the parameters, this text tells the user how the cells behave afterwards: which values
// draw as checkboxes, what happens to empty cells, and what clicking, Delete and Clear Formats do.
constexpr std::string_view checkbox_params =
    "{range?} (TRUE/FALSE and empty cells draw as checkboxes, empty ones become FALSE, other values show as they "
    "are; click or Space toggles; Delete unchecks, then removes; Clear Formats removes and keeps the values)";

// The two rows differ in their needs: inserting checkboxes requires the right to format cells,
// while toggling one asks for nothing at this level. Only the toggle has a shortcut, and it has no
// menu place.
constexpr CommandSpec checkbox_table[] = {
    //  id                          label                 available needs     args               run               record     menu            params                                                                                   shortcut
    row("insert.checkbox",          "Checkbox",           has_doc,  cells,    target_args,       insert_checkbox,  undoable,  cell_controls,  checkbox_params,                                                                          ""),
    row("cell.toggleCheckbox",      "Toggle Checkbox",    has_doc,  no_needs, toggle_args,       toggle_checkbox,  undoable,  {},             "{cell?}",                                                                               "Space"),
};

}  // namespace

// A list of its own, not part of specs(): a caller that wants the checkbox commands has to ask for
// it as well.
std::span<const CommandSpec> checkbox_specs() { return checkbox_table; }

namespace {

// The menu paths are written in place because each serves one row. The args arrays are declared
// outside this file, so a change to these commands' parameters is made there and the text in the
// params column is then adjusted here.
constexpr CommandSpec table_tool_table[] = {
    //  id                          label                 available needs     args               run               record     menu            params                                                                                   shortcut
    row("table.resize",             "Resize Table",       has_doc,  cells,    resize_args,       table_resize,     undoable,  MenuPath{{"Table Design", "Properties"}}, R"({table?, range: "A1:F20"})",                                ""),
    // The Data tab's command checks the sheet's protection itself.
    row("table.removeDuplicates",   "Remove Duplicates",  has_doc,  no_needs, table_duplicates_args, table_remove_duplicates, undoable, MenuPath{{"Table Design", "Tools"}}, "{table?, columns?}",                                     ""),
};

}  // namespace

// As with the checkbox rows, these commands are offered only through this function and are not
// found by id_of.
std::span<const CommandSpec> table_tool_specs() { return table_tool_table; }

}  // namespace quorvane::cmd::insert
