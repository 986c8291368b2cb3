// The pivot family's command table, in the family's fixed order. Every parameter is read by the
// handlers from the JSON the caller sent, since one command hands another parameters it made;
// the rows still name every key, so that unknown keys are refused, and say what each holds. The handlers name their own
// subjects in parameter faults (`pivot`, or "pivot.layout" for the commands that run its handler).
#include "engine/cmd/pivot/pivot.h"

#include "engine/cmd/pivot/handlers.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::pivot {
namespace {

template <Reply (*F)(Session&, const Json&)>
Reply typed(Session& s, const Params& p) {
  return F(s, p.raw());
}

constexpr MenuPath tables_group{{"Insert", "Tables"}};
constexpr MenuPath charts_group{{"Insert", "Charts"}};
constexpr MenuPath table_tools{{"Table Design", "Tools"}};
constexpr MenuPath calculations{{"PivotTable Analyze", "Calculations"}};
constexpr MenuPath show_group{{"PivotTable Analyze", "Show"}};
constexpr MenuPath active_field{{"PivotTable Analyze", "Active Field"}};
constexpr MenuPath group_group{{"PivotTable Analyze", "Group"}};
constexpr MenuPath data_group{{"PivotTable Analyze", "Data"}};
constexpr MenuPath actions_group{{"PivotTable Analyze", "Actions"}};
constexpr MenuPath design_layout{{"PivotTable Design", "Layout"}};
constexpr MenuPath design_styles{{"PivotTable Design", "PivotTable Styles"}};
constexpr MenuPath connections{{"Data", "Queries & Connections"}};
constexpr MenuPath none{};
constexpr auto undoable = Record::JournalUndo;
constexpr auto query = Record::Neither;

// `pivot` is a name, an id or a cell of the report; `rows`, `columns`, `values` and `filters` a
// field name or a list of names and {field, ...} objects; `selected` one label or a list; and
// `subtotals` a flag or a position word: those take the JSON they are given.
constexpr Param pivot_arg = param::any("pivot");
constexpr Param replace_arg = param::flag("replace");
constexpr Param insert_args[] = {param::text("source"),   param::text("range"),   param::text("destination"),
                                 param::text("location"), param::text("name"),    param::any("rows"),
                                 param::any("columns"),   param::any("values"),   param::any("filters"),
                                 replace_arg};
constexpr Param recommend_args[] = {param::text("source"), param::text("range"), param::whole("apply"),
                                    param::text("destination"), replace_arg};
constexpr Param summarize_args[] = {param::text("table"), param::text("destination"), param::text("location"),
                                    param::text("name"),  param::any("rows"),         param::any("columns"),
                                    param::any("values"), param::any("filters"),      replace_arg};
constexpr Param calc_args[] = {pivot_arg,           param::text("name"), param::text("formula"),
                               param::flag("delete"), param::flag("values"), replace_arg};
constexpr Param chart_args[] = {pivot_arg,             param::text("type"),   param::text("subtype"),
                                param::text("title"),  param::text("at"),     param::number("width"),
                                param::number("height"), param::text("anchorMode"), param::text("mode")};
constexpr Param pivot_args[] = {pivot_arg};
constexpr Param add_args[] = {pivot_arg,          param::text("field"),     param::text("area"), param::text("func"),
                              param::text("name"), param::whole("position"), replace_arg};
constexpr Param remove_args[] = {pivot_arg, param::text("field"), param::text("area"), replace_arg};
constexpr Param move_args[] = {pivot_arg, param::text("field"), param::text("from"), param::text("to"),
                               param::whole("position"), replace_arg};
constexpr Param value_args[] = {pivot_arg,           param::text("field"),  param::whole("index"),
                                param::text("func"), param::text("name"),   param::text("showAs"),
                                param::text("numberFormat"), replace_arg};
constexpr Param filter_args[] = {pivot_arg, param::text("field"), param::any("selected"), replace_arg};
constexpr Param sort_args[] = {pivot_arg, param::text("field"), param::text("order"), replace_arg};
constexpr Param group_args[] = {pivot_arg, param::text("field"), param::text("by"), replace_arg};
constexpr Param collapse_args[] = {pivot_arg, param::text("field"), param::texts("items"), param::flag("collapse"),
                                   replace_arg};
// The layout commands run one handler, so each takes all of its parameters.
constexpr Param layout_args[] = {pivot_arg,           param::text("layout"),    param::flag("grandTotalsRows"),
                                 param::flag("grandTotalsCols"), param::any("subtotals"), param::text("style"),
                                 param::flag("showHeaders"), replace_arg};
constexpr Param totals_args[] = {pivot_arg,           param::text("mode"),  param::flag("rows"), param::flag("cols"),
                                 param::text("layout"), param::flag("grandTotalsRows"), param::flag("grandTotalsCols"),
                                 param::any("subtotals"), param::text("style"), param::flag("showHeaders"),
                                 replace_arg};
constexpr Param subtotals_args[] = {pivot_arg,             param::text("mode"),            param::text("layout"),
                                    param::flag("grandTotalsRows"), param::flag("grandTotalsCols"),
                                    param::text("style"),  param::flag("showHeaders"),     replace_arg};
constexpr Param refresh_args[] = {pivot_arg, replace_arg};
constexpr Param refresh_all_args[] = {replace_arg};
constexpr Param source_args[] = {pivot_arg, param::text("source"), param::text("range"), replace_arg};

constexpr CommandSpec table[] = {
    //  id                                label                        available needs     args            run                          record    menu           params shortcut
    row("insert.pivotTable",              "PivotTable",                has_doc,  no_needs, insert_args,    typed<insert_pivot>,         undoable, tables_group,  R"({source?: "Sheet1!$A$1:$E$200" | table name (default: the table or current region of the selection), destination?: "new" (default: new sheet before the current one, report at A3) | "Sheet1!H3", name?, rows?: [field | {field, group?: years|quarters|months|days}], columns?: [..], values?: [field | {field, func?, name?}], filters?: [field], replace?: bool} → {id, name, sheet, anchor, fields})", "").naming_own_subjects(),
    row("insert.recommendedPivotTables",  "Recommended PivotTables",   has_doc,  no_needs, recommend_args, typed<recommended>,          undoable, tables_group,  "{source?, apply?: index, destination?} → suggestions [{index, title, rows, columns, values}]; with apply, creates that one", "").naming_own_subjects(),
    row("table.summarizePivot",           "Summarize with PivotTable", has_doc,  no_needs, summarize_args, typed<summarize_table>,      undoable, table_tools,   "{table?, destination?} creates a PivotTable from the table", "").naming_own_subjects(),
    row("pivot.calculatedField",          "Calculated Field",          has_doc,  no_needs, calc_args,      typed<calculated_field>,     undoable, calculations,  R"({pivot?, name, formula?: "=Sales*0.1" (fields bare or 'quoted'; evaluated on each cell's sums), delete?: bool, values?: bool (add a new field to Values, default true)} adds, changes or deletes a calculated field; without `name` opens the dialog → {name, formula, calculatedFields})", "").naming_own_subjects(),
    row("insert.pivotChart",              "PivotChart",                has_doc,  no_needs, chart_args,     typed<insert_pivot_chart>,   undoable, charts_group,  R"({pivot?: name | id | a cell of the report ("Sheet2!B5"; default: the PivotTable at the active cell), type?: column|bar|line|pie|area|… (default column), subtype?, title?, at?: "H2", width?, height?} adds a chart bound to the PivotTable's report: categories are the innermost row items, series the column items × value fields; it follows refreshes and layout changes → {chart, pivot, series})", "").naming_own_subjects(),
    row("pivot.fields",                   "PivotTable Fields",         has_doc,  no_needs, pivot_args,     typed<fields>,               query,    none,          "{pivot?} → source fields (name, numeric, date, samples, areas) and the current layout", "").naming_own_subjects(),
    row("pivot.fieldList",                "Field List",                has_doc,  no_needs, pivot_args,     typed<fields>,               query,    show_group,    "{pivot?} (same as pivot.fields)", "").naming_own_subjects(),
    row("pivot.list",                     "PivotTables",               has_doc,  no_needs, {},             typed<list>,                 query,    none,          "{} → every PivotTable in the workbook", "").naming_own_subjects(),
    row("pivot.addField",                 "Add Field",                 has_doc,  no_needs, add_args,       typed<add_field>,            undoable, none,          "{pivot?, field, area: rows|columns|values|filters, func?: sum|count|average|max|min|product|countNumbers|stdDev|stdDevP|var|varP, name?, position?: index, replace?}", "").naming_own_subjects(),
    row("pivot.removeField",              "Remove Field",              has_doc,  no_needs, remove_args,    typed<remove_field>,         undoable, none,          "{pivot?, field (or value caption), area?: rows|columns|values|filters, replace?}", "").naming_own_subjects(),
    row("pivot.moveField",                "Move Field",                has_doc,  no_needs, move_args,      typed<move_field>,           undoable, none,          "{pivot?, field, from: rows|columns|values|filters, to: rows|columns|values|filters, position?: index, replace?}", "").naming_own_subjects(),
    row("pivot.valueSettings",            "Value Field Settings",      has_doc,  no_needs, value_args,     typed<value_settings>,       undoable, active_field,  R"({pivot?, field: caption or source field | index: n, func?, name?, showAs?: normal|percentOfGrandTotal|percentOfColumnTotal|percentOfRowTotal|runningTotal|rank, numberFormat?: "#,##0" | null, replace?})", "").naming_own_subjects(),
    row("pivot.filter",                   "Filter Items",              has_doc,  no_needs, filter_args,    typed<filter>,               undoable, none,          R"({pivot?, field, selected: ["East", ..] | null (all), replace?})", "").naming_own_subjects(),
    row("pivot.sort",                     "Sort Field",                has_doc,  no_needs, sort_args,      typed<sort>,                 undoable, none,          "{pivot?, field, order: asc|desc|none, replace?}", "").naming_own_subjects(),
    row("pivot.group",                    "Group Field",               has_doc,  no_needs, group_args,     typed<group>,                undoable, group_group,   "{pivot?, field, by: years|quarters|months|days|none, replace?}", "").naming_own_subjects(),
    row("pivot.collapse",                 "Expand/Collapse Field",     has_doc,  no_needs, collapse_args,  typed<collapse>,             undoable, active_field,  "{pivot?, field, items?: [labels] (default: all), collapse?: true, replace?}", "").naming_own_subjects(),
    row("pivot.layout",                   "PivotTable Layout",         has_doc,  no_needs, layout_args,    typed<layout>,               undoable, design_layout, R"({pivot?, layout?: compact|outline|tabular, grandTotalsRows?: bool, grandTotalsCols?: bool, subtotals?: bool|top|bottom|none, style?: "PivotStyleLight16", showHeaders?: bool, replace?})", "").naming_own_subjects(),
    row("pivot.grandTotals",              "Grand Totals",              has_doc,  no_needs, totals_args,    typed<grand_totals>,         undoable, design_layout, "{pivot?, mode?: off|on|rows|columns, rows?: bool, cols?: bool}", "").naming_own_subjects(),
    row("pivot.subtotals",                "Subtotals",                 has_doc,  no_needs, subtotals_args, typed<subtotals_adapter>,    undoable, design_layout, "{pivot?, mode: none|top|bottom}", "").naming_own_subjects(),
    row("pivot.reportLayout",             "Report Layout",             has_doc,  no_needs, layout_args,    typed<layout>,               undoable, design_layout, "{pivot?, layout: compact|outline|tabular}", "").naming_own_subjects(),
    row("pivot.style",                    "PivotTable Styles",         has_doc,  no_needs, layout_args,    typed<layout>,               undoable, design_styles, R"({pivot?, style: "PivotStyleMedium9"})", "").naming_own_subjects(),
    row("pivot.refresh",                  "Refresh",                   has_doc,  no_needs, refresh_args,   typed<refresh>,              undoable, data_group,    "{pivot?, replace?}", "Alt+F5").naming_own_subjects(),
    row("data.refreshAll",                "Refresh All",               has_doc,  no_needs, refresh_all_args, typed<refresh_all>,        undoable, connections,   "{replace?} refreshes every PivotTable → {refreshed, errors}", "Cmd+Alt+F5").naming_own_subjects(),
    row("pivot.changeSource",             "Change Data Source",        has_doc,  no_needs, source_args,    typed<change_source>,        undoable, data_group,    R"({pivot?, source: "Sheet1!$A$1:$E$300" | table name, replace?} (fields missing from the new source are removed))", "").naming_own_subjects(),
    row("pivot.delete",                   "Delete PivotTable",         has_doc,  no_needs, pivot_args,     typed<delete_pivot>,         undoable, actions_group, "{pivot?} clears the report and removes the PivotTable", "").naming_own_subjects(),
};

// The handler of each row, in the table's order.
constexpr JsonHandler handlers[] = {
    insert_pivot, recommended,  summarize_table, calculated_field, insert_pivot_chart, fields,
    fields,       list,         add_field,       remove_field,     move_field,         value_settings,
    filter,       sort,         group,           collapse,         layout,             grand_totals,
    subtotals_adapter, layout,  layout,          refresh,          refresh_all,        change_source,
    delete_pivot,
};
static_assert(std::size(handlers) == std::size(table));

}  // namespace

std::span<const CommandSpec> specs() { return table; }

std::string_view own_id(JsonHandler h) {
  for (std::size_t i = 0; i < std::size(handlers); ++i)
    if (handlers[i] == h) return table[i].id;
  return {};
}

}  // namespace quorvane::cmd::pivot
