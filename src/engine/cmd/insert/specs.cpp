// The insert family's registry rows. The rows still to come take these places, in this order:
// after "home.formatAsTable" the table commands "table.totalRow", "table.bandedRows",
// "table.bandedColumns", "table.headerRow", "table.firstColumn", "table.lastColumn",
// "table.style", "table.rename", "table.convertToRange", "table.totalFunction"; then the chart
// commands "insert.chart", "insert.recommendedCharts", "insert.chartRecommendations",
// "chart.set", "chart.switchRowColumn", "chart.delete"; "insert.sparkline"; the objects
// "insert.picture", "insert.shape", "insert.icons", "insert.textBox", "shape.setText",
// "object.delete", "object.move", "object.setAnchorMode"; "insert.link"; the notes and comments
// "review.newNote", "review.newComment", "review.replyComment", "review.resolveComment",
// "review.deleteComment", "review.showNote"; "insert.symbol"; and last the rule commands
// "home.conditionalFormat", "home.clearRules", "home.manageRules".
#include "engine/cmd/insert/specs.h"

#include "engine/cmd/insert/tables.h"

namespace quorvane::cmd::insert {
namespace {

constexpr CommandSpec rows[] = {
    {.id = "insert.table", .label = "Table", .enabled = has_doc, .run = insert_table, .record = Record::JournalUndo,
     .menu = MenuPath{{"Insert", "Tables"}}, .params = R"({range?, header?: true, style?: "TableStyleMedium2", name?})",
     .shortcut = "Cmd+T"},
    {.id = "home.formatAsTable", .label = "Format as Table", .enabled = has_doc, .run = insert_table,
     .record = Record::JournalUndo, .menu = MenuPath{{"Home", "Styles"}},
     .params = R"({range?, style: "TableStyleMedium2", header?})", .shortcut = ""},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

}  // namespace quorvane::cmd::insert
