// The arrange family's command table, in the family's fixed order; the handlers live in
// arrange.cpp.
#include "engine/cmd/arrange/arrange.h"

namespace quorvane::cmd::arrange {
namespace {

// Ties six command ids to their handlers, parameter rows, needs and recording mode in one
// compile-time table, which is handed out as a read-only span. Five rows change objects and share
// the same need and undo mode; the selection pane only reads, so it has neither.
constexpr MenuPath arrange_menu{{"Page Layout", "Arrange"}};

constexpr auto undoable = Record::JournalUndo;
constexpr auto neither = Record::Neither;
constexpr Needs objects = Need::EditObjects;

// Fields are positional, so a new row must follow the column order of the heading. Both stacking
// rows add a required id because their handler dereferences it unchecked; rotate leaves it
// optional, since without one the handler turns the sheet's last shape.
constexpr CommandSpec table[] = {
    //  id                          label                 available needs     args               run               record     menu            params                                                                                   shortcut
    row("arrange.bringForward",     "Bring Forward",      has_doc,  objects,  arrange_args,      arrange_bring_forward, undoable, arrange_menu, "{kind: chart|image|shape, id, toFront?: bool}",                                       "").naming("arrange").requiring({"id"}),
    row("arrange.sendBackward",     "Send Backward",      has_doc,  objects,  arrange_args,      arrange_send_backward, undoable, arrange_menu, "{kind: chart|image|shape, id, toBack?: bool}",                                        "").naming("arrange").requiring({"id"}),
    row("arrange.selectionPane",    "Selection Pane",     has_doc,  no_needs, {},                arrange_selection_pane, neither, arrange_menu, "{} → objects on the sheet in stacking order",                                         ""),
    row("arrange.align",            "Align",              has_doc,  objects,  align_args,        arrange_align,    undoable,  arrange_menu,   "{kind: chart|image|shape, ids: [..], align: left|center|right|top|middle|bottom}",      ""),
    row("arrange.group",            "Group",              has_doc,  objects,  group_args,        arrange_group,    undoable,  arrange_menu,   "{kind, ids} (moves objects together: aligns their anchors to the first)",               ""),
    row("arrange.rotate",           "Rotate",             has_doc,  objects,  rotate_args,       arrange_rotate,   undoable,  arrange_menu,   "{kind: shape, id, flip?: horizontal|vertical} (swaps width/height for 90° turns)",      ""),
};

}  // namespace

// The table has static storage, so the span stays valid after the return.
std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::arrange
