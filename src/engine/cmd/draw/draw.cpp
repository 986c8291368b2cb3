// The draw family's command table, in its fixed order.
#include "engine/cmd/draw/draw.h"

#include "engine/session.h"

namespace quorvane::cmd::draw {
namespace {

constexpr MenuPath tools{{"Draw", "Tools"}};

Result<Json, EngineError> lasso(Session& s, const Json&) {
  s.ink_tool.clear();
  return Json();
}

constexpr CommandSpec rows[] = {
    {.id = "draw.pen", .label = "Pen", .enabled = has_doc, .run = pen, .record = Record::JournalOnly, .menu = tools,
     .params = "{on?: bool, color?: hex, width?: 2}", .shortcut = ""},
    {.id = "draw.eraser", .label = "Eraser", .enabled = has_doc, .run = eraser, .record = Record::JournalOnly,
     .menu = tools, .params = "{on?: bool}", .shortcut = ""},
    {.id = "draw.lasso", .label = "Lasso Select", .enabled = has_doc, .run = lasso, .record = Record::JournalOnly,
     .menu = tools, .params = "{} (selects ink by dragging; same as Select Objects)", .shortcut = ""},
    {.id = "draw.stroke", .label = "Ink Stroke", .enabled = has_doc, .run = stroke, .record = Record::JournalUndo,
     .menu = {}, .params = "{points: [[x,y],…] in sheet points, color?: hex, width?: 2}", .shortcut = ""},
    {.id = "draw.inkToShape", .label = "Ink to Shape", .enabled = has_doc, .run = ink_to_shape,
     .record = Record::JournalUndo, .menu = MenuPath{{"Draw", "Convert"}},
     .params = "{id?} converts an ink stroke (default: the last) into a rectangle, ellipse, triangle or line",
     .shortcut = ""},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

}  // namespace quorvane::cmd::draw
