// The insert family's registry rows. The rows still to come take these places after
// "table.totalFunction", in this order: the chart commands "insert.chart",
// "insert.recommendedCharts", "insert.chartRecommendations", "chart.set",
// "chart.switchRowColumn", "chart.delete"; "insert.sparkline"; the objects "insert.picture",
// "insert.shape", "insert.icons", "insert.textBox", "shape.setText", "object.delete",
// "object.move", "object.setAnchorMode"; "insert.link"; the notes and comments
// "review.newNote", "review.newComment", "review.replyComment", "review.resolveComment",
// "review.deleteComment", "review.showNote"; "insert.symbol"; and last the rule commands
// "home.conditionalFormat", "home.clearRules", "home.manageRules".
#include "engine/cmd/insert/specs.h"

#include "engine/cmd/insert/annotations.h"
#include "engine/cmd/insert/tables.h"

namespace quorvane::cmd::insert {
namespace {

constexpr MenuPath options_menu{{"Table", "Table Style Options"}};

constexpr CommandSpec rows[] = {
    {.id = "insert.table", .label = "Table", .enabled = has_doc, .run = insert_table, .record = Record::JournalUndo,
     .menu = MenuPath{{"Insert", "Tables"}}, .params = R"({range?, header?: true, style?: "TableStyleMedium2", name?})",
     .shortcut = "Cmd+T"},
    {.id = "home.formatAsTable", .label = "Format as Table", .enabled = has_doc, .run = insert_table,
     .record = Record::JournalUndo, .menu = MenuPath{{"Home", "Styles"}},
     .params = R"({range?, style: "TableStyleMedium2", header?})", .shortcut = ""},
    {.id = "table.totalRow", .label = "Total Row", .enabled = has_doc, .run = table_total_row,
     .record = Record::JournalUndo, .menu = options_menu, .params = "{table?, on?: bool}", .shortcut = ""},
    {.id = "table.bandedRows", .label = "Banded Rows", .enabled = has_doc, .run = table_banded_rows,
     .record = Record::JournalUndo, .menu = options_menu, .params = "{table?, on?}", .shortcut = ""},
    {.id = "table.bandedColumns", .label = "Banded Columns", .enabled = has_doc, .run = table_banded_columns,
     .record = Record::JournalUndo, .menu = options_menu, .params = "{table?, on?}", .shortcut = ""},
    {.id = "table.headerRow", .label = "Header Row", .enabled = has_doc, .run = table_header_row,
     .record = Record::JournalUndo, .menu = options_menu, .params = "{table?, on?}", .shortcut = ""},
    {.id = "table.firstColumn", .label = "First Column", .enabled = has_doc, .run = table_first_column,
     .record = Record::JournalUndo, .menu = options_menu, .params = "{table?, on?}", .shortcut = ""},
    {.id = "table.lastColumn", .label = "Last Column", .enabled = has_doc, .run = table_last_column,
     .record = Record::JournalUndo, .menu = options_menu, .params = "{table?, on?}", .shortcut = ""},
    {.id = "table.style", .label = "Table Styles", .enabled = has_doc, .run = table_style,
     .record = Record::JournalUndo, .menu = MenuPath{{"Table", "Table Styles"}}, .params = "{table?, style}", .shortcut = ""},
    {.id = "table.rename", .label = "Table Name", .enabled = has_doc, .run = table_rename,
     .record = Record::JournalUndo, .menu = MenuPath{{"Table", "Properties"}}, .params = "{table?, name}",
     .shortcut = ""},
    {.id = "table.convertToRange", .label = "Convert to Range", .enabled = has_doc, .run = table_convert,
     .record = Record::JournalUndo, .menu = MenuPath{{"Table", "Tools"}}, .params = "{table?}", .shortcut = ""},
    {.id = "table.totalFunction", .label = "Totals Function", .enabled = has_doc, .run = table_total_fn,
     .record = Record::JournalUndo, .menu = {},
     .params = R"({table?, column: "Sales", function: sum|average|count|countNums|max|min|stdDev|var|none})",
     .shortcut = ""},
    // Links, notes and comments, and symbols.
    {.id = "insert.link", .label = "Link", .enabled = has_doc, .run = insert_link, .record = Record::JournalUndo,
     .menu = MenuPath{{"Insert", "Links"}},
     .params = R"({cell?, target: "https://…" | "Sheet2!A1" | "mailto:…", text?, tooltip?, remove?: bool})",
     .shortcut = "Cmd+K"},
    {.id = "review.newNote", .label = "New Note", .enabled = has_doc, .run = new_note, .record = Record::JournalUndo,
     .menu = MenuPath{{"Review", "Notes"}}, .params = "{cell?, text, author?}", .shortcut = "Shift+F2"},
    {.id = "review.newComment", .label = "New Comment", .enabled = has_doc, .run = new_comment,
     .record = Record::JournalUndo, .menu = MenuPath{{"Review", "Comments"}}, .params = "{cell?, text, author?}",
     .shortcut = "Cmd+Shift+F2"},
    {.id = "review.replyComment", .label = "Reply", .enabled = has_doc, .run = reply_comment,
     .record = Record::JournalUndo, .menu = {}, .params = "{cell?, text, author?}", .shortcut = ""},
    {.id = "review.resolveComment", .label = "Resolve Thread", .enabled = has_doc, .run = resolve_comment,
     .record = Record::JournalUndo, .menu = {}, .params = "{cell?, resolved?: true}", .shortcut = ""},
    {.id = "review.deleteComment", .label = "Delete Comment", .enabled = has_doc, .run = delete_comment,
     .record = Record::JournalUndo, .menu = MenuPath{{"Review", "Comments"}}, .params = "{cell?}", .shortcut = ""},
    {.id = "review.showNote", .label = "Show/Hide Note", .enabled = has_doc, .run = show_note,
     .record = Record::JournalUndo, .menu = MenuPath{{"Review", "Notes"}}, .params = "{cell?}", .shortcut = ""},
    {.id = "insert.symbol", .label = "Symbol", .enabled = has_doc, .run = insert_symbol, .record = Record::JournalUndo,
     .menu = MenuPath{{"Insert", "Symbols"}}, .params = R"({char: "€"} (inserted at the end of the active cell's text))",
     .shortcut = ""},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

}  // namespace quorvane::cmd::insert
