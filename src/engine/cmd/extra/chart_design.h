// The Chart Design and Format tab commands of the extra family, which change a chart already on
// the active sheet, and the arrangement of floating objects with the shape format commands.
#pragma once

#include <cstddef>

#include "core/result.h"
#include "engine/command.h"

namespace quorvane::cmd::extra {

// Parameter rows. `chart`, `id` and `series` are ids and indexes written as whole numbers; the
// handlers read the rest in the order the commands report faults, and a value of another JSON
// type reads as absent.
inline constexpr Param add_element_args[] = {
    param::whole("chart"),  param::text("element"), param::flag("on"),
    param::text("position"), param::whole("series"), param::text("type"),
    param::whole("order").or_(2.0).clamped(2, 6),   param::whole("period").or_(2.0).clamped(2, 255),
    param::number("forward"), param::number("backward"), param::flag("displayEquation"),
    param::flag("displayRSquared")};
inline constexpr Param quick_layout_args[] = {param::whole("chart"), param::whole("layout")};
inline constexpr Param change_colors_args[] = {param::whole("chart"), param::text("palette"), param::texts("colors")};
inline constexpr Param select_data_args[] = {param::whole("chart"), param::text("range"), param::flag("byRows"),
                                             param::text("categories"), param::numbers("removeSeries")};
inline constexpr Param move_chart_args[] = {param::whole("chart"), param::text("sheet"), param::text("at")};
inline constexpr Param format_selection_args[] = {param::whole("chart"), param::whole("series"), param::text("color")};
inline constexpr Param shape_fill_args[] = {param::text("kind"), param::whole("id"), param::whole("chart"),
                                            param::whole("series"), param::text("color")};
inline constexpr Param shape_outline_args[] = {param::text("kind"), param::whole("id"), param::text("color")};
inline constexpr Param arrange_args[] = {param::text("kind"), param::whole("id"), param::flag("toFront"),
                                         param::flag("toBack")};
inline constexpr Param align_args[] = {param::text("kind"), param::numbers("ids"), param::text("align")};
inline constexpr Param group_args[] = {param::text("kind"), param::numbers("ids"), param::text("align")};
inline constexpr Param rotate_args[] = {param::whole("id"), param::text("kind"), param::text("flip")};

// A chart of the active sheet: its sheet and its place in that sheet's chart list.
struct ChartAt {
  std::size_t sheet = 0;
  std::size_t index = 0;
};
// The chart `chart` names by id on the active sheet, else the sheet's last chart; "no chart on
// this sheet" when there is none.
Result<ChartAt, EngineError> find_chart(const Session& s, const Params& p);

// chart_design.cpp
Reply chart_add_element(Session& s, const Params& p);
Reply chart_quick_layout(Session& s, const Params& p);
Reply chart_change_colors(Session& s, const Params& p);
Reply chart_change_type(Session& s, const Params& p);
Reply chart_format_selection(Session& s, const Params& p);
// chart_data.cpp
Reply chart_select_data(Session& s, const Params& p);
Reply chart_move(Session& s, const Params& p);
// arrange.cpp
Reply arrange_bring_forward(Session& s, const Params& p);
Reply arrange_send_backward(Session& s, const Params& p);
Reply arrange_selection_pane(Session& s, const Params& p);
Reply arrange_align(Session& s, const Params& p);
Reply arrange_group(Session& s, const Params& p);
Reply arrange_rotate(Session& s, const Params& p);
Reply shape_fill(Session& s, const Params& p);
Reply shape_outline(Session& s, const Params& p);

}  // namespace quorvane::cmd::extra
