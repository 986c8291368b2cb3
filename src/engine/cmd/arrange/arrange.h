// The arrange command family: the stacking order, alignment, grouping and turning of the floating
// objects of the active sheet, the selection pane, and a shape's fill and outline colours.
#pragma once

#include <span>
#include <string_view>

#include "engine/bus/command.h"

namespace quorvane::cmd::arrange {

// The family's rows in registry order.
std::span<const CommandSpec> specs();

// Parameter rows. `id` is an id written as a whole number; a value of another JSON type reads as
// absent.
// Which floating objects a `kind` addresses: any other kind, or none, the shapes.
inline constexpr std::string_view object_kinds[] = {"chart", "image", "shape"};
inline constexpr Param object_kind_arg = param::word("kind", object_kinds).or_("shape").unknown_as_default();
// An unknown alignment aligns the middles.
inline constexpr std::string_view alignments[] = {"left", "center", "right", "top", "middle", "bottom"};
inline constexpr std::string_view flips[] = {"horizontal", "vertical"};
inline constexpr Param arrange_args[] = {object_kind_arg, param::whole("id"), param::flag("toFront"),
                                         param::flag("toBack")};
inline constexpr Param align_args[] = {object_kind_arg, param::numbers("ids"),
                                       param::word("align", alignments).or_("left").unknown_as("middle")};
inline constexpr Param group_args[] = {object_kind_arg, param::numbers("ids"),
                                       param::word("align", alignments).or_("left").unknown_as("middle")};
// The turn swaps the box's sides whatever the flip, which is kept for callers that name one.
inline constexpr Param rotate_args[] = {param::whole("id"), object_kind_arg,
                                        param::word("flip", flips).unknown_as_default()};

// arrange.cpp
Reply arrange_bring_forward(Session& s, const Params& p);
Reply arrange_send_backward(Session& s, const Params& p);
Reply arrange_selection_pane(Session& s, const Params& p);
Reply arrange_align(Session& s, const Params& p);
Reply arrange_group(Session& s, const Params& p);
Reply arrange_rotate(Session& s, const Params& p);
// The Format tab's Shape Styles, whose rows stand with the chart commands: a shape is found and
// changed as the turn finds it; a fill of another kind colours a chart series.
Reply shape_fill(Session& s, const Params& p);
Reply shape_outline(Session& s, const Params& p);

}  // namespace quorvane::cmd::arrange
