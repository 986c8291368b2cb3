// The draw family's command table, in its fixed order.
#include "engine/cmd/draw/draw.h"

namespace quorvane::cmd::draw {
namespace {

constexpr MenuPath tools{{"Draw", "Tools"}};
constexpr MenuPath convert{{"Draw", "Convert"}};
constexpr auto journaled = Record::JournalOnly;
constexpr auto undoable = Record::JournalUndo;

// Colours and widths never fail: an unreadable colour or a width of another type falls back.
constexpr Param pen_args[] = {param::flag("on"), param::text("color"), param::number("width").clamped(0.5, 40)};
constexpr Param eraser_args[] = {param::flag("on")};
// `points` is a list of [x, y] pairs; fewer than two usable points is the handler's refusal.
constexpr Param stroke_args[] = {param::array("points"), param::text("color"), param::number("width")};
constexpr Param convert_args[] = {param::whole("id")};

constexpr CommandSpec table[] = {
    //  id                 label           available needs     args          run           record     menu     params                                                        shortcut
    row("draw.pen",        "Pen",          has_doc,  no_needs, pen_args,     pen,          journaled, tools,   "{on?: bool, color?: hex, width?: 2}",                         ""),
    row("draw.eraser",     "Eraser",       has_doc,  no_needs, eraser_args,  eraser,       journaled, tools,   "{on?: bool}",                                                 ""),
    row("draw.lasso",      "Lasso Select", has_doc,  no_needs, {},           lasso,        journaled, tools,   "{} (selects ink by dragging; same as Select Objects)",        ""),
    row("draw.stroke",     "Ink Stroke",   has_doc,  no_needs, stroke_args,  stroke,       undoable,  {},      "{points: [[x,y],…] in sheet points, color?: hex, width?: 2}", ""),
    row("draw.inkToShape", "Ink to Shape", has_doc,  no_needs, convert_args, ink_to_shape, undoable,  convert, "{id?} converts an ink stroke (default: the last) into a rectangle, ellipse, triangle or line", ""),
};

}  // namespace

std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::draw
