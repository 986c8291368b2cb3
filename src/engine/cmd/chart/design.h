// The Chart Design and Format tab commands that change a chart already on the active sheet, and
// the shape styles of the Format tab.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/result.h"
#include "engine/cmd/arrange/arrange.h"
#include "engine/cmd/chart/charts.h"
#include "engine/bus/command.h"

namespace quorvane::cmd::chart {

// Parameter rows. `chart`, `id` and `series` are ids and indexes written as whole numbers; the
// handlers read the rest in the order the commands report faults, and a value of another JSON
// type reads as absent.
enum class ChartElement : std::uint8_t { Title, Legend, DataLabels, Gridlines, AxisTitles, Smooth, Trendline };
inline constexpr auto chart_elements = choices<ChartElement>({
    {ChartElement::Title, "title"},
    {ChartElement::Legend, "legend"},
    {ChartElement::DataLabels, "dataLabels"},
    {ChartElement::Gridlines, "gridlines"},
    {ChartElement::AxisTitles, "axisTitles"},
    {ChartElement::Smooth, "smooth"},
    {ChartElement::Trendline, "trendline"},
});
inline constexpr auto legend_positions = choices<LegendPos>({
    {LegendPos::Bottom, "bottom"},
    {LegendPos::Top, "top"},
    {LegendPos::Left, "left"},
    {LegendPos::Right, "right"},
});
// A linear forecast is a linear trendline projected forward.
enum class TrendlineType : std::uint8_t { Linear, Exponential, Logarithmic, Power, Polynomial, MovingAverage, LinearForecast };
inline constexpr auto trendline_types = choices<TrendlineType>({
    {TrendlineType::Linear, "linear"},
    {TrendlineType::Exponential, "exponential"},
    {TrendlineType::Logarithmic, "logarithmic"},
    {TrendlineType::Power, "power"},
    {TrendlineType::Polynomial, "polynomial"},
    {TrendlineType::MovingAverage, "movingAverage"},
    {TrendlineType::LinearForecast, "linearForecast"},
});
// The accent palettes are shades of one accent colour; "accent" and "accent0" are the first, a
// number past the sixth accent the sixth. Any other palette gives the series their automatic
// colours.
enum class Palette : std::uint8_t { Colorful, Monochrome, Accent1, Accent2, Accent3, Accent4, Accent5, Accent6 };
inline constexpr auto palettes = choices<Palette>({
    {Palette::Colorful, "colorful"},
    {Palette::Monochrome, "monochrome"},
    {Palette::Accent1, "accent1"},
    {Palette::Accent2, "accent2"},
    {Palette::Accent3, "accent3"},
    {Palette::Accent4, "accent4"},
    {Palette::Accent5, "accent5"},
    {Palette::Accent6, "accent6"},
});
inline constexpr Synonym palette_spellings[] = {{"accent", "accent1"},  {"accent0", "accent1"}, {"accent7", "accent6"},
                                                {"accent8", "accent6"}, {"accent9", "accent6"}};
inline constexpr Param add_element_args[] = {
    param::whole("chart"),
    param::word("element", chart_elements).or_(ChartElement::Title).refusing("unknown element `{}`"),
    param::flag("on"),
    param::word("position", legend_positions).or_(LegendPos::Bottom).unknown_as_default(),
    param::whole("series"),
    param::word("type", trendline_types).or_(TrendlineType::Linear).refusing("unknown trendline type `{}`"),
    param::whole("order").or_(2.0).clamped(2, 6),   param::whole("period").or_(2.0).clamped(2, 255),
    param::number("forward"), param::number("backward"), param::flag("displayEquation"),
    param::flag("displayRSquared")};
inline constexpr Param quick_layout_args[] = {param::whole("chart"), param::whole("layout")};
inline constexpr Param change_colors_args[] = {
    param::whole("chart"),
    param::word("palette", palettes).or_(Palette::Colorful).unknown_as_default().with_synonyms(palette_spellings),
    param::texts("colors")};
inline constexpr Param select_data_args[] = {param::whole("chart"), param::text("range"), param::flag("byRows"),
                                             param::text("categories"), param::numbers("removeSeries")};
inline constexpr Param move_chart_args[] = {param::whole("chart"), param::text("sheet"), param::text("at")};
inline constexpr Param format_selection_args[] = {param::whole("chart"), param::whole("series"), param::text("color")};
// Shape Fill colours a shape only for `kind` "shape"; any other kind colours a chart series.
inline constexpr auto fill_kinds =
    choices<arrange::ObjectKind>({{arrange::ObjectKind::Chart, "chart"}, {arrange::ObjectKind::Shape, "shape"}});
inline constexpr Param shape_fill_args[] = {param::word("kind", fill_kinds).or_(arrange::ObjectKind::Chart).unknown_as_default(),
                                            param::whole("id"), param::whole("chart"), param::whole("series"),
                                            param::text("color")};
inline constexpr Param shape_outline_args[] = {arrange::object_kind_arg, param::whole("id"), param::text("color")};

// The Chart Design commands' refusal when `chart` finds no chart (find_chart, charts.h).
inline constexpr std::string_view no_chart_here = "no chart on this sheet";

// design.cpp
Reply chart_add_element(Session& s, const Params& p);
Reply chart_quick_layout(Session& s, const Params& p);
Reply chart_change_colors(Session& s, const Params& p);
Reply chart_change_type(Session& s, const Params& p);
Reply chart_format_selection(Session& s, const Params& p);
// data.cpp
Reply chart_select_data(Session& s, const Params& p);
Reply chart_move(Session& s, const Params& p);

}  // namespace quorvane::cmd::chart
