// The arrange command family: the stacking order, alignment, grouping and turning of the floating
// objects of the active sheet, the selection pane, and a shape's fill and outline colours.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/bus/command.h"

namespace quorvane::cmd::arrange {

// The family's rows in registry order.
std::span<const CommandSpec> specs();

// Parameter rows. `id` is an id written as a whole number; a value of another JSON type reads as
// absent.
// Which floating objects a `kind` addresses: any other kind, or none, the shapes.
enum class ObjectKind : std::uint8_t { Chart, Image, Shape };
inline constexpr auto object_kinds =
    choices<ObjectKind>({{ObjectKind::Chart, "chart"}, {ObjectKind::Image, "image"}, {ObjectKind::Shape, "shape"}});
inline constexpr Param object_kind_arg = param::word("kind", object_kinds).or_(ObjectKind::Shape).unknown_as_default();
// The edge or middle the objects line up on; an unknown alignment aligns the middles.
enum class Align : std::uint8_t { Left, Center, Right, Top, Middle, Bottom };
inline constexpr auto alignments = choices<Align>({
    {Align::Left, "left"},
    {Align::Center, "center"},
    {Align::Right, "right"},
    {Align::Top, "top"},
    {Align::Middle, "middle"},
    {Align::Bottom, "bottom"},
});
enum class Flip : std::uint8_t { Horizontal, Vertical };
inline constexpr auto flips = choices<Flip>({{Flip::Horizontal, "horizontal"}, {Flip::Vertical, "vertical"}});
inline constexpr Param arrange_args[] = {object_kind_arg, param::whole("id"), param::flag("toFront"),
                                         param::flag("toBack")};
inline constexpr Param align_args[] = {object_kind_arg, param::numbers("ids"),
                                       param::word("align", alignments).or_(Align::Left).unknown_as(Align::Middle)};
inline constexpr Param group_args[] = {object_kind_arg, param::numbers("ids"),
                                       param::word("align", alignments).or_(Align::Left).unknown_as(Align::Middle)};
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
