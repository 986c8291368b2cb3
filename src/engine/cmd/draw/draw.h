// The draw command family: the session's ink tools, freehand strokes kept as ink shapes, and
// turning a stroke into the plain shape it resembles.
#pragma once

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::draw {

// The family's rows in registry order.
std::span<const CommandSpec> specs();

// tools.cpp: "draw.pen" and "draw.eraser".
Result<Json, EngineError> pen(Session& s, const Json& p);
Result<Json, EngineError> eraser(Session& s, const Json& p);

// ink.cpp: "draw.stroke" and "draw.inkToShape".
Result<Json, EngineError> stroke(Session& s, const Json& p);
Result<Json, EngineError> ink_to_shape(Session& s, const Json& p);

// The points of an ink path text "x,y;x,y;…"; pieces that do not read as two numbers are skipped.
std::vector<std::pair<float, float>> parse_points(std::string_view path);

}  // namespace quorvane::cmd::draw
