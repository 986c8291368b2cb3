// The chart family's command tables, each in its fixed order; the handlers live beside them, one
// topic per file.
#include "engine/cmd/chart/chart.h"

#include "engine/cmd/arrange/arrange.h"
#include "engine/cmd/chart/charts.h"
#include "engine/cmd/chart/design.h"
#include "engine/cmd/insert/objects.h"

namespace quorvane::cmd::chart {
namespace {

// The menu column of the tables takes its paths from these constants, written from the ribbon tab
// down to the group. Rows that share a constant stay in the same group when it changes, while a
// path spelled out inside a row has to be changed there.
constexpr MenuPath charts_menu{{"Insert", "Charts"}};
constexpr MenuPath chart_design{{"Chart Design"}};
// The chart.selectData row spells out this same path inline, so renaming the group here alone
// would part it from chart.switchRowColumn.
constexpr MenuPath chart_data{{"Chart Design", "Data"}};
constexpr MenuPath chart_layouts{{"Chart Design", "Chart Layouts"}};
// Shared by the fill and outline rows, whose handlers come from arrange and not from this family.
constexpr MenuPath shape_styles{{"Format", "Shape Styles"}};

// The record column: each command that changes the workbook takes undoable, and only
// chart.chartRecommendations' counterpart under insert, which answers with a list of suggestions,
// takes neither.
constexpr auto undoable = Record::JournalUndo;
constexpr auto neither = Record::Neither;
// The needs column of every row in design_table; the rows of the other two tables pass no_needs.
constexpr Needs objects = Need::EditObjects;

// An unknown chart type is a clustered column chart; an unknown anchor mode leaves the chart's own.
constexpr Param chart_args[] = {param::word("type", chart_types).or_(ChartType::Column).unknown_ignored(ChartType::Unlisted).telling(unlisted_type),
                                param::word("subtype", chart_subtypes).unknown_as_default().telling(plain_subtype),
                                param::text("title"),   param::cell("at"),         param::number("width"),
                                param::number("height"), insert::anchor_mode_arg,          param::targets()};
constexpr Param block_args[] = {param::targets()};
// With `chart` left out, find_chart picks the last chart of the active sheet. For charts with ids
// 3, 8 and 5, chart.delete without `chart` removes 5, `chart` 3 removes the first, and `chart` 4
// is refused.
constexpr Param chart_args_only[] = {param::whole("chart")};
// The pivot table is named by name, id or a cell of its report.
constexpr Param pivot_chart_args[] = {param::any("pivot"),
                                      param::word("type", chart_types).or_(ChartType::Column).unknown_ignored(ChartType::Unlisted).telling(unlisted_type),
                                      param::word("subtype", chart_subtypes).unknown_as_default().telling(plain_subtype),
                                      param::text("title"),
                                      param::text("at"),
                                      param::number("width"),
                                      param::number("height"),
                                      insert::anchor_mode_arg};

// Help text typed by hand, so a word added to chart_types or chart_subtypes shows up here only
// when it is added to this string as well.
constexpr std::string_view chart_text =
    R"({range?, type?: column|bar|line|pie|doughnut|area|scatter|bubble|radar|combo|histogram|waterfall|funnel|treemap|sunburst|boxWhisker|stock, subtype?: clustered|stacked|stacked100|markers, title?, at?: "H2", width?, height?})";
// The two pieces are joined with no separator; the space that ends the first one keeps the words
// apart.
constexpr std::string_view recommended_text =
    "{range?, type?, subtype?} (no type: the first of insert.chartRecommendations; the ribbon button opens the "
    "dialog)";
// The limits are not spelled out in this text: chart_set clamps style to 1 to 16 and both sizes to
// 20 to 10,000, so style 40 is stored as 16 and width 5 as 20. Writing a title key with null
// removes that title, while leaving the key out keeps it.
constexpr std::string_view chart_set_text =
    "{chart?: id, type?, title?, legend?: none|bottom|top|left|right, dataLabels?, gridlines?, style?, xTitle?, "
    "yTitle?, at?, width?, height?, dx?, dy?}";

using arrange::shape_fill;
using arrange::shape_outline;

// The ranges repeat the clamps in add_element_args and have to change with them: order 9 is
// applied as 6, not refused. An unknown element or trendline type is refused, but an unknown
// position falls back to bottom. A negative forward counts as 0, and linearForecast turns 0 into
// 2, so a forecast given -3 still projects two periods.
constexpr std::string_view add_element_params =
    "{chart?, element: title|legend|dataLabels|gridlines|axisTitles|smooth|trendline, on?: bool, position?: "
    "bottom|top|left|right; trendline: series?: index (default all), type?: "
    "linear|exponential|linearForecast|movingAverage|logarithmic|power|polynomial, order?: 2..6, period?: 2..255, "
    "forward?, backward?, displayEquation?, displayRSquared?}";
// A raw string, since the text holds quotes of its own. A closing parenthesis directly followed by
// a quote would end the literal early, so the wording must avoid that pair.
constexpr std::string_view select_data_params =
    R"({chart?, range?: "Sheet1!A1:D7", byRows?: bool, categories?: "Sheet1!A2:A7" (Horizontal (Category) Axis Labels for every series; "" clears), removeSeries?: [index…]})";

// Rows pair an id with its argument rows and its handler, and the handler can only rely on
// defaults and clamps that the paired arguments declare. Both insert.chart and
// insert.recommendedCharts use chart_args, so a change to those rows reaches both commands. The
// handlers of chart.set and chart.delete answer with an empty value, not with the chart's id.
constexpr CommandSpec insert_table[] = {
    //  id                            label                   available needs     args              run                    record    menu               params            shortcut
    row("insert.chart",               "Insert Chart",         has_doc,  no_needs, chart_args,       insert_chart,          undoable, charts_menu,       chart_text,                                                         ""),
    row("insert.recommendedCharts",   "Recommended Charts",   has_doc,  no_needs, chart_args,       recommended_charts,    undoable, charts_menu,       recommended_text,                                                   "").naming("insert.chart"),
    row("insert.chartRecommendations", "Chart Recommendations", has_doc, no_needs, block_args,       chart_recommendations, neither,  {},                "{range?} → [{type, subtype, label}] chart types that suit the data's shape, best first", ""),
    row("chart.set",                  "Chart Properties",     has_doc,  no_needs, chart_set_args,   chart_set,             undoable, chart_design,      chart_set_text,                                                     ""),
    row("chart.switchRowColumn",      "Switch Row/Column",    has_doc,  no_needs, chart_args_only,  chart_switch,          undoable, chart_data,        "{chart?}",                                                         ""),
    row("chart.delete",               "Delete Chart",         has_doc,  no_needs, chart_args_only,  chart_delete,          undoable, {},                "{chart?}",                                                         ""),
};

// The result keys named in the help text, chart, pivot and series, are the ones insert_pivot_chart
// puts in its answer, so the two have to change together.
constexpr CommandSpec pivot_chart_table[] = {
    row("insert.pivotChart",              "PivotChart",                has_doc,  no_needs, pivot_chart_args,     insert_pivot_chart,   undoable, charts_menu,   R"({pivot?: name | id | a cell of the report ("Sheet2!B5"; default: the PivotTable at the active cell), type?: column|bar|line|pie|area|… (default column), subtype?, title?, at?: "H2", width?, height?} adds a chart bound to the PivotTable's report: categories are the innermost row items, series the column items × value fields; it follows refreshes and layout changes → {chart, pivot, series})", ""),
};

// The row for chart.changeType takes chart_set_args because its handler passes straight on to
// chart_set. It therefore applies any other chart property sent along with the type, and answers
// with an empty value where the other handlers in design.cpp answer with the chart's id. For
// chart.formatSelection, a missing series means series 0 and a missing color restores the
// automatic one.
constexpr CommandSpec design_table[] = {
    //  id                          label                 available needs     args               run               record     menu            params                                                                                   shortcut
    row("chart.addElement",         "Add Chart Element",  has_doc,  objects,  add_element_args,  chart_add_element, undoable, chart_layouts,  add_element_params,                                                                      ""),
    row("chart.quickLayout",        "Quick Layout",       has_doc,  objects,  quick_layout_args, chart_quick_layout, undoable, chart_layouts, "{chart?, layout: 1..6}",                                                                ""),
    row("chart.changeColors",       "Change Colors",      has_doc,  objects,  change_colors_args, chart_change_colors, undoable, MenuPath{{"Chart Design", "Chart Styles"}}, "{chart?, palette: colorful|monochrome|accent1..accent6 | colors: [hex…]}", ""),
    row("chart.selectData",         "Select Data…",       has_doc,  objects,  select_data_args,  chart_select_data, undoable, MenuPath{{"Chart Design", "Data"}}, select_data_params,                                                  ""),
    row("chart.changeType",         "Change Chart Type…", has_doc,  objects,  chart_set_args, chart_change_type, undoable, MenuPath{{"Chart Design", "Type"}}, "{chart?, type, subtype?}",                                          ""),
    row("chart.move",               "Move Chart…",        has_doc,  objects,  move_chart_args,   chart_move,       undoable,  MenuPath{{"Chart Design", "Location"}}, R"({chart?, sheet?: name (moves to that sheet), at?: "B2"})",    ""),
    row("chart.formatSelection",    "Format Selection",   has_doc,  objects,  format_selection_args, chart_format_selection, undoable, MenuPath{{"Format", "Current Selection"}}, "{chart?, series?: index, color?: hex}",             ""),
    row("chart.shapeFill",          "Shape Fill",         has_doc,  objects,  shape_fill_args,   shape_fill,       undoable,  shape_styles,   "{chart? | kind: shape, id?, series?, color: hex}",                                      ""),
    row("chart.shapeOutline",       "Shape Outline",      has_doc,  objects,  shape_outline_args, shape_outline,   undoable,  shape_styles,   "{kind: shape, id?, color: hex}",                                                        ""),
};

}  // namespace

// The tables are private to this file and leave it only through these three functions. They have
// static storage, so the spans stay valid for the whole run, and each span takes its length from
// its array, so a new row needs no count changed.
std::span<const CommandSpec> specs() { return insert_table; }
std::span<const CommandSpec> pivot_specs() { return pivot_chart_table; }
std::span<const CommandSpec> design_specs() { return design_table; }

}  // namespace quorvane::cmd::chart
