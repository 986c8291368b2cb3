// The chart family's command tables, each in its fixed order; the handlers live beside them, one
// topic per file.
#include "engine/cmd/chart/chart.h"

#include "engine/cmd/arrange/arrange.h"
#include "engine/cmd/chart/design.h"
#include "engine/cmd/insert/charts.h"

namespace quorvane::cmd::chart {
namespace {

constexpr MenuPath chart_layouts{{"Chart Design", "Chart Layouts"}};
constexpr MenuPath shape_styles{{"Format", "Shape Styles"}};

constexpr auto undoable = Record::JournalUndo;
constexpr Needs objects = Need::EditObjects;

using arrange::shape_fill;
using arrange::shape_outline;

constexpr std::string_view add_element_params =
    "{chart?, element: title|legend|dataLabels|gridlines|axisTitles|smooth|trendline, on?: bool, position?: "
    "bottom|top|left|right; trendline: series?: index (default all), type?: "
    "linear|exponential|linearForecast|movingAverage|logarithmic|power|polynomial, order?: 2..6, period?: 2..255, "
    "forward?, backward?, displayEquation?, displayRSquared?}";
constexpr std::string_view select_data_params =
    R"({chart?, range?: "Sheet1!A1:D7", byRows?: bool, categories?: "Sheet1!A2:A7" (Horizontal (Category) Axis Labels for every series; "" clears), removeSeries?: [index…]})";

constexpr CommandSpec design_table[] = {
    //  id                          label                 available needs     args               run               record     menu            params                                                                                   shortcut
    row("chart.addElement",         "Add Chart Element",  has_doc,  objects,  add_element_args,  chart_add_element, undoable, chart_layouts,  add_element_params,                                                                      ""),
    row("chart.quickLayout",        "Quick Layout",       has_doc,  objects,  quick_layout_args, chart_quick_layout, undoable, chart_layouts, "{chart?, layout: 1..6}",                                                                ""),
    row("chart.changeColors",       "Change Colors",      has_doc,  objects,  change_colors_args, chart_change_colors, undoable, MenuPath{{"Chart Design", "Chart Styles"}}, "{chart?, palette: colorful|monochrome|accent1..accent6 | colors: [hex…]}", ""),
    row("chart.selectData",         "Select Data…",       has_doc,  objects,  select_data_args,  chart_select_data, undoable, MenuPath{{"Chart Design", "Data"}}, select_data_params,                                                  ""),
    row("chart.changeType",         "Change Chart Type…", has_doc,  objects,  insert::chart_set_args, chart_change_type, undoable, MenuPath{{"Chart Design", "Type"}}, "{chart?, type, subtype?}",                                          ""),
    row("chart.move",               "Move Chart…",        has_doc,  objects,  move_chart_args,   chart_move,       undoable,  MenuPath{{"Chart Design", "Location"}}, R"({chart?, sheet?: name (moves to that sheet), at?: "B2"})",    ""),
    row("chart.formatSelection",    "Format Selection",   has_doc,  objects,  format_selection_args, chart_format_selection, undoable, MenuPath{{"Format", "Current Selection"}}, "{chart?, series?: index, color?: hex}",             ""),
    row("chart.shapeFill",          "Shape Fill",         has_doc,  objects,  shape_fill_args,   shape_fill,       undoable,  shape_styles,   "{chart? | kind: shape, id?, series?, color: hex}",                                      ""),
    row("chart.shapeOutline",       "Shape Outline",      has_doc,  objects,  shape_outline_args, shape_outline,   undoable,  shape_styles,   "{kind: shape, id?, color: hex}",                                                        ""),
};

}  // namespace

std::span<const CommandSpec> design_specs() { return design_table; }

}  // namespace quorvane::cmd::chart
