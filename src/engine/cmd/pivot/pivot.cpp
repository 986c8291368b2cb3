// The pivot family's command table, in the family's fixed order. A pivot table not found is
// reported for `pivot`; the layout commands share one handler and report for "pivot.layout".
#include "engine/cmd/pivot/pivot.h"

#include "engine/cmd/pivot/common.h"
#include "engine/cmd/pivot/handlers.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::pivot {
namespace {

// Ties each pivot command id to its label, accepted parameters, handler, undo mode, menu place and
// help text, all fixed at compile time. The constants build on each other downwards: word lists
// and synonyms feed single parameters, those fill one argument list per command or group of
// commands, and the rows of the two tables at the end point at the lists. create_specs and specs
// hand the tables out as spans, and own_id goes the other way, from a handler back to an id. Some
// handlers serve several rows, so a change to a shared parameter or list reaches each command that
// uses it.
constexpr MenuPath tables_group{{"Insert", "Tables"}};
// Summarizing starts from a table, so this one creating command sits with the table's tools and
// not in the Insert group.
constexpr MenuPath table_tools{{"Table Design", "Tools"}};
constexpr MenuPath calculations{{"PivotTable Analyze", "Calculations"}};
constexpr MenuPath show_group{{"PivotTable Analyze", "Show"}};
constexpr MenuPath active_field{{"PivotTable Analyze", "Active Field"}};
constexpr MenuPath group_group{{"PivotTable Analyze", "Group"}};
constexpr MenuPath data_group{{"PivotTable Analyze", "Data"}};
constexpr MenuPath actions_group{{"PivotTable Analyze", "Actions"}};
// Shared by the layout, grand totals, subtotals and report layout rows; the style row has its own
// group on the same tab.
constexpr MenuPath design_layout{{"PivotTable Design", "Layout"}};
constexpr MenuPath design_styles{{"PivotTable Design", "PivotTable Styles"}};
constexpr MenuPath connections{{"Data", "Queries & Connections"}};
// The empty path, for rows that give no menu place, such as pivot.list or pivot.addField.
constexpr MenuPath none{};
// Given by row, not by call: insert.recommendedPivotTables is undoable although without `apply` it
// only returns suggestions, and so is pivot.calculatedField although without a name it only asks
// for a dialog.
constexpr auto undoable = Record::JournalUndo;
constexpr auto query = Record::Neither;

// Subtotals are a switch, or where they go.
constexpr auto subtotal_places = choices<SubtotalPlace>({
    {SubtotalPlace::Top, "top"},
    {SubtotalPlace::Bottom, "bottom"},
    {SubtotalPlace::None, "none"},
    {SubtotalPlace::Off, "off"},
});
// Rows and Columns switch on one kind of total by name, while the same command's `rows` and `cols`
// flags address each kind separately.
constexpr auto total_modes = choices<TotalsMode>({
    {TotalsMode::On, "on"},
    {TotalsMode::Off, "off"},
    {TotalsMode::Rows, "rows"},
    {TotalsMode::Columns, "columns"},
});
// Lets `mode` take the short spelling that the neighbouring `cols` flag already uses, so "cols"
// and "columns" choose the same value.
constexpr Synonym total_spellings[] = {{"cols", "columns"}};
// The enum named here is the type a handler must ask for when it reads the word back, as
// value_settings does with p.choice<PivotShowAs>("showAs"). A new mode needs its word here and in
// the help text of pivot.valueSettings.
constexpr auto show_as_words = choices<PivotShowAs>({
    {PivotShowAs::Normal, "normal"},
    {PivotShowAs::PercentOfGrandTotal, "percentOfGrandTotal"},
    {PivotShowAs::PercentOfColumnTotal, "percentOfColumnTotal"},
    {PivotShowAs::PercentOfRowTotal, "percentOfRowTotal"},
    {PivotShowAs::RunningTotal, "runningTotal"},
    {PivotShowAs::Rank, "rank"},
});
// "none" is a real choice that sets the mode back to Normal; leaving `showAs` out keeps whatever
// mode the value field has.
constexpr Synonym show_as_spellings[] = {{"none", "normal"}};
constexpr auto sort_orders =
    choices<PivotSort>({{PivotSort::Asc, "asc"}, {PivotSort::Desc, "desc"}, {PivotSort::None, "none"}});
// The left-hand spellings are in lower case because the parameter is folded before it is compared:
// "Z-A" becomes "z-a" and then "desc". Both "manual" and "source" mean that no sort is applied.
constexpr Synonym sort_spellings[] = {{"ascending", "asc"}, {"a-z", "asc"}, {"descending", "desc"}, {"z-a", "desc"},
                                      {"manual", "none"},   {"source", "none"}};

// `pivot` is a name, an id, or a cell of the report; `selected` one label or a list of them.
constexpr Param pivot_arg = param::any("pivot");
// Stands in every argument list below except pivot_args, so the three describing commands and
// pivot.delete don't take it. Handlers read it through replace_param and pass it on, as
// value_settings does to update.
constexpr Param replace_arg = param::flag("replace");
// The pivot commands refuse a word in their own texts, most showing it lower-cased as it was
// compared.
constexpr Param func_arg =
    param::word("func", func_words).folded().with_synonyms(func_spellings).refusing("unknown function `{}`");
// Builds an area parameter under the key it is given, so that `area`, `from` and `to` accept the
// same words and synonyms and refuse an unknown one with the same text.
constexpr Param area_word(std::string_view key) {
  return param::word(key, area_words)
      .folded()
      .with_synonyms(area_spellings)
      .refusing("unknown area `{}` (rows|columns|values|filters)", Quote::Lowered);
}
constexpr Param area_arg = area_word("area");
// Each of the area parameters is refused alike when it is missing.
constexpr std::string_view missing_area = "missing `area` (rows|columns|values|filters)";
// An entry of an area's list: a field name, or {field, func?, name?, group?}; a function or a
// grouping it does not know leaves the entry's default.
constexpr Param field_members[] = {
    param::text("field"), param::word("func", func_words).folded().with_synonyms(func_spellings).unknown_as_default().telling("kept the field's default"),
    param::text("name"), param::word("group", group_words).folded().with_synonyms(group_spellings).unknown_as_default().telling("kept the field's default")};
// The four area lists share field_members, so an entry is written the same way in each of them. A
// lone entry may stand in place of a list: rows "Region" reads as the list ["Region"].
constexpr Param rows_arg = param::records("rows", field_members).or_one();
constexpr Param columns_arg = param::records("columns", field_members).or_one();
constexpr Param values_arg = param::records("values", field_members).or_one();
constexpr Param filters_arg = param::records("filters", field_members).or_one();
// Also answers to `range`. Creating, recommending and changing the source share it, so the alias
// holds for all three.
constexpr Param source_arg = param::text("source").alias("range");
constexpr Param destination_arg = param::text("destination").alias("location");
// The area lists are optional here, as is everything else: the row adds no requiring, and its help
// gives defaults for the source and the destination.
constexpr Param insert_args[] = {source_arg, destination_arg, param::text("name"), rows_arg, columns_arg,
                                 values_arg, filters_arg,     replace_arg};
// `apply` decides what the command does: absent, the suggestions are listed; present, it is the
// index of the one to create. There are no area lists or name because the chosen suggestion
// supplies the fields.
constexpr Param recommend_args[] = {source_arg, param::whole("apply"), destination_arg, replace_arg};
// The same as insert_args but with `table` in place of `source`, so a parameter added for creation
// usually belongs in both lists.
constexpr Param summarize_args[] = {param::text("table"), destination_arg, param::text("name"), rows_arg,
                                    columns_arg,          values_arg,      filters_arg,         replace_arg};
// `values` is a flag here, saying whether a new field also goes into the values area. In
// insert_args the same key is a list of fields, so the two can't share a constant.
constexpr Param calc_args[] = {pivot_arg,           param::text("name"), param::text("formula"),
                               param::flag("delete"), param::flag("values"), replace_arg};
// For commands that need to know the pivot and nothing more; deleting uses it as well as the
// describing rows.
constexpr Param pivot_args[] = {pivot_arg};
// func_arg refuses a function it doesn't know, unlike `func` inside an entry of an area list,
// which falls back to the field's default. A typing mistake therefore stops pivot.addField but not
// a creation.
constexpr Param add_args[] = {pivot_arg, param::text("field"), area_arg, func_arg, param::text("name"),
                              param::whole("position"), replace_arg};
constexpr Param remove_args[] = {pivot_arg, param::text("field"), area_arg, replace_arg};
// Takes two areas, each made by area_word under its own key. The row requires `from` and `to`
// separately, so the one that is missing is the one reported.
constexpr Param move_args[] = {pivot_arg,
                               param::text("field"),
                               area_word("from"),
                               area_word("to"),
                               param::whole("position"),
                               replace_arg};
// `index` and `field` are two ways to pick the value field, and neither is required by the row
// because a pivot with a single value field needs no choice. value_settings settles which one
// counts. `numberFormat` is plain text here; its null, empty and length cases are handled there
// too.
constexpr Param value_args[] = {pivot_arg,          param::text("field"), param::whole("index"), func_arg,
                                param::text("name"),
                                param::word("showAs", show_as_words)
                                    .folded()
                                    .with_synonyms(show_as_spellings)
                                    .refusing("unknown showAs `{}`"),
                                param::text("numberFormat"), replace_arg};
// `selected` is left untyped because a null carries a meaning besides labels: the help gives it as
// selecting all items.
constexpr Param filter_args[] = {pivot_arg, param::text("field"), param::any("selected"), replace_arg};
// An omitted `order` means ascending, which differs from "none": the first asks for a sort, the
// second for no sort.
constexpr Param sort_args[] = {pivot_arg, param::text("field"),
                               param::word("order", sort_orders)
                                   .or_(PivotSort::Asc)
                                   .folded()
                                   .with_synonyms(sort_spellings)
                                   .refusing("unknown order `{}` (asc|desc|none)", Quote::Lowered),
                               replace_arg};
// An omitted `by` groups by months. The same words serve `group` in the area lists, but there an
// unknown word is passed over, while here it is refused.
constexpr Param group_args[] = {pivot_arg, param::text("field"),
                                param::word("by", group_words)
                                    .or_(PivotDateGroup::Months)
                                    .folded()
                                    .with_synonyms(group_spellings)
                                    .refusing("unknown grouping `{}` (years|quarters|months|days|none)"),
                                replace_arg};
// `items` narrows the command to the labels listed; the help gives all items as the default when
// it is left out.
constexpr Param collapse_args[] = {pivot_arg, param::text("field"), param::texts("items"), param::flag("collapse"),
                                   replace_arg};
// The layout commands run one handler, so each takes all of its parameters.
constexpr Param layout_word =
    param::word("layout", layouts).folded().refusing("unknown layout `{}` (compact|outline|tabular)", Quote::Lowered);
// "pivot.subtotals" hands its `mode` over as the layout's `subtotals`, and is refused as it.
constexpr Param subtotals_as(std::string_view key) {
  return param::word(key, subtotal_places)
      .folded()
      .refusing("unknown subtotals `{}` (top|bottom|none)", Quote::Lowered);
}
// Only this key also takes true or false besides the place words. The `mode` of pivot.subtotals is
// built from the same function without the flag form, so it takes words alone.
constexpr Param subtotals_word = subtotals_as("subtotals").or_flag();
// Serves pivot.layout, pivot.reportLayout and pivot.style, which differ only in id, label, menu
// and help. A call to pivot.style may therefore set `layout` as well, though its help mentions
// only the style.
constexpr Param layout_args[] = {pivot_arg,           layout_word,        param::flag("grandTotalsRows"),
                                 param::flag("grandTotalsCols"), subtotals_word, param::text("style"),
                                 param::flag("showHeaders"), replace_arg};
// Its own `mode`, `rows` and `cols` come first, then the parameters of layout_args over again. A
// parameter added to layout_args has to be repeated here and in subtotals_args before these
// commands accept it.
constexpr Param totals_args[] = {pivot_arg,
                                 param::word("mode", total_modes)
                                     .folded()
                                     .with_synonyms(total_spellings)
                                     .refusing("unknown mode `{}` (off|on|rows|columns)", Quote::Lowered),
                                 param::flag("rows"), param::flag("cols"), layout_word,
                                 param::flag("grandTotalsRows"), param::flag("grandTotalsCols"), subtotals_word,
                                 param::text("style"), param::flag("showHeaders"), replace_arg};
// The layout's parameters without `subtotals`, since `mode` takes its place; a separate adapter
// handler runs for this row.
constexpr Param subtotals_args[] = {pivot_arg,
                                    subtotals_as("mode"),
                                    layout_word,
                                    param::flag("grandTotalsRows"),
                                    param::flag("grandTotalsCols"),
                                    param::text("style"),
                                    param::flag("showHeaders"),
                                    replace_arg};
constexpr Param refresh_args[] = {pivot_arg, replace_arg};
// No `pivot` here: data.refreshAll works on every PivotTable in the workbook, so there is none to
// choose.
constexpr Param refresh_all_args[] = {replace_arg};
constexpr Param source_args[] = {pivot_arg, source_arg, replace_arg};

// Kept apart from the second table so that the chart family's row can stand between the two. Rows
// that build a pivot use create_needs, and the recommending row uses recommend_needs, which asks
// for nothing while it only lists. pivot.calculatedField works on an existing pivot and so uses
// pivot_needs; it doesn't require `name`, because a call without one opens the dialog.
constexpr CommandSpec create_table[] = {
    //  id                                label                        available needs     args            run                          record    menu           params shortcut
    row("insert.pivotTable",              "PivotTable",                has_doc,  no_needs, insert_args,    insert_pivot,         undoable, tables_group,  R"({source?: "Sheet1!$A$1:$E$200" | table name (default: the table or current region of the selection), destination?: "new" (default: new sheet before the current one, report at A3) | "Sheet1!H3", name?, rows?: [field | {field, group?: years|quarters|months|days}], columns?: [..], values?: [field | {field, func?, name?}], filters?: [field], replace?: bool} → {id, name, sheet, anchor, fields})", "").needing(create_needs),
    row("insert.recommendedPivotTables",  "Recommended PivotTables",   has_doc,  no_needs, recommend_args, recommended,          undoable, tables_group,  "{source?, apply?: index, destination?} → suggestions [{index, title, rows, columns, values}]; with apply, creates that one", "").needing(recommend_needs),
    row("table.summarizePivot",           "Summarize with PivotTable", has_doc,  no_needs, summarize_args, summarize_table,      undoable, table_tools,   "{table?, destination?} creates a PivotTable from the table", "").needing(create_needs),
    row("pivot.calculatedField",          "Calculated Field",          has_doc,  no_needs, calc_args,      calculated_field,     undoable, calculations,  R"({pivot?, name, formula?: "=Sales*0.1" (fields bare or 'quoted'; evaluated on each cell's sums), delete?: bool, values?: bool (add a new field to Values, default true)} adds, changes or deletes a calculated field; without `name` opens the dialog → {name, formula, calculatedFields})", "").needing(pivot_needs),
};

// The rows after the pivot chart row, which the chart family holds.
constexpr CommandSpec table[] = {
    //  id                                label                        available needs     args            run                          record    menu           params shortcut
    row("pivot.fields",                   "PivotTable Fields",         has_doc,  no_needs, pivot_args,     fields,               query,    none,          "{pivot?} → source fields (name, numeric, date, samples, areas) and the current layout", ""),
    row("pivot.fieldList",                "Field List",                has_doc,  no_needs, pivot_args,     fields,               query,    show_group,    "{pivot?} (same as pivot.fields)", ""),
    row("pivot.list",                     "PivotTables",               has_doc,  no_needs, {},             list,                 query,    none,          "{} → every PivotTable in the workbook", ""),
    row("pivot.addField",                 "Add Field",                 has_doc,  no_needs, add_args,       add_field,            undoable, none,          "{pivot?, field, area: rows|columns|values|filters, func?: sum|count|average|max|min|product|countNumbers|stdDev|stdDevP|var|varP, name?, position?: index, replace?}", "").needing(pivot_needs).requiring({"field"}).requiring({"area"}, missing_area),
    row("pivot.removeField",              "Remove Field",              has_doc,  no_needs, remove_args,    remove_field,         undoable, none,          "{pivot?, field (or value caption), area?: rows|columns|values|filters, replace?}", "").needing(pivot_needs).requiring({"field"}),
    row("pivot.moveField",                "Move Field",                has_doc,  no_needs, move_args,      move_field,           undoable, none,          "{pivot?, field, from: rows|columns|values|filters, to: rows|columns|values|filters, position?: index, replace?}", "").needing(pivot_needs).requiring({"field"}).requiring({"from"}, missing_area).requiring({"to"}, missing_area),
    row("pivot.valueSettings",            "Value Field Settings",      has_doc,  no_needs, value_args,     value_settings,       undoable, active_field,  R"({pivot?, field: caption or source field | index: n, func?, name?, showAs?: normal|percentOfGrandTotal|percentOfColumnTotal|percentOfRowTotal|runningTotal|rank, numberFormat?: "#,##0" | null, replace?})", "").needing(pivot_needs),
    row("pivot.filter",                   "Filter Items",              has_doc,  no_needs, filter_args,    filter,               undoable, none,          R"({pivot?, field, selected: ["East", ..] | null (all), replace?})", "").needing(pivot_needs).requiring({"field"}),
    row("pivot.sort",                     "Sort Field",                has_doc,  no_needs, sort_args,      sort,                 undoable, none,          "{pivot?, field, order: asc|desc|none, replace?}", "").needing(pivot_needs).requiring({"field"}),
    row("pivot.group",                    "Group Field",               has_doc,  no_needs, group_args,     group,                undoable, group_group,   "{pivot?, field, by: years|quarters|months|days|none, replace?}", "").needing(pivot_needs).requiring({"field"}),
    row("pivot.collapse",                 "Expand/Collapse Field",     has_doc,  no_needs, collapse_args,  collapse,             undoable, active_field,  "{pivot?, field, items?: [labels] (default: all), collapse?: true, replace?}", "").needing(pivot_needs).requiring({"field"}),
    row("pivot.layout",                   "PivotTable Layout",         has_doc,  no_needs, layout_args,    layout,               undoable, design_layout, R"({pivot?, layout?: compact|outline|tabular, grandTotalsRows?: bool, grandTotalsCols?: bool, subtotals?: bool|top|bottom|none, style?: "PivotStyleLight16", showHeaders?: bool, replace?})", "").needing(pivot_needs),
    row("pivot.grandTotals",              "Grand Totals",              has_doc,  no_needs, totals_args,    grand_totals,         undoable, design_layout, "{pivot?, mode?: off|on|rows|columns, rows?: bool, cols?: bool}", "").needing(pivot_needs),
    row("pivot.subtotals",                "Subtotals",                 has_doc,  no_needs, subtotals_args, subtotals_adapter,    undoable, design_layout, "{pivot?, mode: none|top|bottom}", "").needing(pivot_needs).naming("pivot.layout"),
    row("pivot.reportLayout",             "Report Layout",             has_doc,  no_needs, layout_args,    layout,               undoable, design_layout, "{pivot?, layout: compact|outline|tabular}", "").needing(pivot_needs).naming("pivot.layout"),
    row("pivot.style",                    "PivotTable Styles",         has_doc,  no_needs, layout_args,    layout,               undoable, design_styles, R"({pivot?, style: "PivotStyleMedium9"})", "").needing(pivot_needs).naming("pivot.layout"),
    row("pivot.refresh",                  "Refresh",                   has_doc,  no_needs, refresh_args,   refresh,              undoable, data_group,    "{pivot?, replace?}", "Alt+F5").needing(pivot_needs),
    row("data.refreshAll",                "Refresh All",               has_doc,  no_needs, refresh_all_args, refresh_all,        undoable, connections,   "{replace?} refreshes every PivotTable → {refreshed, errors}", "Cmd+Alt+F5"),
    row("pivot.changeSource",             "Change Data Source",        has_doc,  no_needs, source_args,    change_source,        undoable, data_group,    R"({pivot?, source: "Sheet1!$A$1:$E$300" | table name, replace?} (fields missing from the new source are removed))", "").needing(pivot_needs).requiring({"source"}),
    row("pivot.delete",                   "Delete PivotTable",         has_doc,  no_needs, pivot_args,     delete_pivot,         undoable, actions_group, "{pivot?} clears the report and removes the PivotTable", "").needing(pivot_needs),
};

}  // namespace

// The span views a constant array with static storage, so a caller may keep it for the life of the
// program.
std::span<const CommandSpec> create_specs() { return create_table; }
std::span<const CommandSpec> specs() { return table; }

// Finds the id a handler goes by, taking the first row that runs it. The layout handler stands in
// three rows, pivot.layout, pivot.reportLayout and pivot.style, and gives "pivot.layout" because
// that row comes first; moving another of them above it would change the answer.
std::string_view own_id(Call handler) {
  // Only the second table is searched, so the handlers of the creating rows and of the calculated
  // field are not found.
  for (const CommandSpec& spec : table)
    if (spec.call == handler) return spec.id;
  // An empty id means that no row here runs the handler, and callers have to allow for it.
  return {};
}

}  // namespace quorvane::cmd::pivot
