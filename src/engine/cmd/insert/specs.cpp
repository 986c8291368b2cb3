// The insert family's registry rows, in their fixed order: tables, charts and sparklines,
// pictures, shapes and objects, links, notes and comments, symbols, then the rule commands.
#include "engine/cmd/insert/specs.h"

#include "engine/cmd/insert/annotations.h"
#include "engine/cmd/insert/charts.h"
#include "engine/cmd/insert/cond_format_cmds.h"
#include "engine/cmd/insert/objects.h"
#include "engine/cmd/insert/tables.h"

namespace quorvane::cmd::insert {
namespace {

constexpr MenuPath options_menu{{"Table", "Table Style Options"}};
constexpr MenuPath charts_menu{{"Insert", "Charts"}};
constexpr MenuPath rules_menu{{"Home", "Styles", "Conditional Formatting"}};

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
    {.id = "insert.chart", .label = "Insert Chart", .enabled = has_doc, .run = insert_chart,
     .record = Record::JournalUndo, .menu = charts_menu,
     .params = R"({range?, type?: column|bar|line|pie|doughnut|area|scatter|bubble|radar|combo|histogram|waterfall|funnel|treemap|sunburst|boxWhisker|stock, subtype?: clustered|stacked|stacked100|markers, title?, at?: "H2", width?, height?})",
     .shortcut = ""},
    {.id = "insert.recommendedCharts", .label = "Recommended Charts", .enabled = has_doc, .run = recommended_charts,
     .record = Record::JournalUndo, .menu = charts_menu,
     .params = "{range?, type?, subtype?} (no type: the first of insert.chartRecommendations; the ribbon button "
               "opens the dialog)",
     .shortcut = ""},
    {.id = "insert.chartRecommendations", .label = "Chart Recommendations", .enabled = has_doc,
     .run = chart_recommendations, .record = Record::Neither, .menu = {},
     .params = "{range?} → [{type, subtype, label}] chart types that suit the data's shape, best first",
     .shortcut = ""},
    {.id = "chart.set", .label = "Chart Properties", .enabled = has_doc, .run = chart_set,
     .record = Record::JournalUndo, .menu = MenuPath{{"Chart Design"}},
     .params = "{chart?: id, type?, title?, legend?: none|bottom|top|left|right, dataLabels?, gridlines?, style?, "
               "xTitle?, yTitle?, at?, width?, height?, dx?, dy?}",
     .shortcut = ""},
    {.id = "chart.switchRowColumn", .label = "Switch Row/Column", .enabled = has_doc, .run = chart_switch,
     .record = Record::JournalUndo, .menu = MenuPath{{"Chart Design", "Data"}}, .params = "{chart?}", .shortcut = ""},
    {.id = "chart.delete", .label = "Delete Chart", .enabled = has_doc, .run = chart_delete,
     .record = Record::JournalUndo, .menu = {}, .params = "{chart?}", .shortcut = ""},
    {.id = "insert.sparkline", .label = "Sparklines", .enabled = has_doc, .run = insert_sparkline,
     .record = Record::JournalUndo, .menu = MenuPath{{"Insert", "Sparklines"}},
     .params = R"({range: "B2:M2", location: "N2", type?: line|column|winLoss, markers?})", .shortcut = ""},
    {.id = "insert.picture", .label = "Picture", .enabled = has_doc, .run = insert_picture,
     .record = Record::JournalUndo, .menu = MenuPath{{"Insert", "Illustrations"}},
     .params = R"({path? | base64?: "...", mime?, at?: "B2", width?, height?, alt?, mode?: moveOnly|moveAndSize|absolute, placement?: cell|overCells})",
     .shortcut = ""},
    {.id = "insert.shape", .label = "Shapes", .enabled = has_doc, .run = insert_shape, .record = Record::JournalUndo,
     .menu = MenuPath{{"Insert", "Illustrations"}},
     .params = "{kind: rectangle|roundedRectangle|ellipse|triangle|line|arrow|textBox, at?, width?, height?, text?, "
               "fill?, line?}",
     .shortcut = ""},
    {.id = "insert.icons", .label = "Icons", .enabled = has_doc, .run = insert_icon, .record = Record::JournalUndo,
     .menu = MenuPath{{"Insert", "Illustrations"}},
     .params = "{name: chart|table|sum|filter|lock|comment|picture|book|folder|search|calc|check|… , at?, "
               "size?: 48, color?: hex}",
     .shortcut = ""},
    {.id = "insert.textBox", .label = "Text Box", .enabled = has_doc, .run = insert_text_box,
     .record = Record::JournalUndo, .menu = MenuPath{{"Insert", "Text"}}, .params = "{at?, width?, height?, text?}",
     .shortcut = ""},
    {.id = "shape.setText", .label = "Edit Text Box", .enabled = has_doc, .run = shape_set_text,
     .record = Record::JournalUndo, .menu = {}, .params = "{id: textBox id, text: string}", .shortcut = ""},
    {.id = "object.delete", .label = "Delete Object", .enabled = has_doc, .run = object_delete,
     .record = Record::JournalUndo, .menu = {}, .params = "{kind: chart|image|shape, id}", .shortcut = ""},
    {.id = "object.move", .label = "Move Object", .enabled = has_doc, .run = object_move,
     .record = Record::JournalUndo, .menu = {},
     .params = R"({kind: chart|image|shape, id, at?: "C3", dx?, dy?, width?, height?})", .shortcut = ""},
    {.id = "object.setAnchorMode", .label = "Object Properties", .enabled = has_doc, .run = object_set_anchor_mode,
     .record = Record::JournalUndo, .menu = {},
     .params = "{kind: chart|image|shape, id, mode: moveAndSize|moveOnly|absolute}", .shortcut = ""},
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
    {.id = "home.conditionalFormat", .label = "Conditional Formatting", .enabled = has_doc, .run = add_cf,
     .record = Record::JournalUndo, .menu = MenuPath{{"Home", "Styles"}},
     .params = "{range?, rule: {type: cellIs|expression|containsText|beginsWith|endsWith|blanks|noBlanks|errors|"
               "noErrors|duplicate|unique|top10|aboveAverage|timePeriod|colorScale|dataBar|iconSet, operator?, value?, "
               "value2?, formula?, text?, rank?, bottom?, percent?, below?, period?, colors?: [..], color?, set?, "
               "style?: {font..fill..}|preset: lightRedFill|redText|yellowFill|greenFill|redBorder|"
               "lightRedFillDarkRedText…}}",
     .shortcut = ""},
    {.id = "home.clearRules", .label = "Clear Rules", .enabled = has_doc, .run = clear_cf,
     .record = Record::JournalUndo, .menu = rules_menu, .params = "{range?|sheet: true}", .shortcut = ""},
    {.id = "home.manageRules", .label = "Manage Rules…", .enabled = has_doc, .run = manage_cf,
     .record = Record::JournalUndo, .menu = rules_menu,
     .params = "{delete?: index, moveUp?: index, moveDown?: index}", .shortcut = ""},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

}  // namespace quorvane::cmd::insert
