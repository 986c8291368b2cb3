// The draw command family: the session's ink tools, freehand strokes kept as ink shapes, and
// turning a stroke into the plain shape it resembles.
#pragma once

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::draw {

// The family's rows in registry order.
std::span<const CommandSpec> specs();

// tools.cpp: the session's ink tools.
Reply pen(Session& s, const Params& p);
Reply eraser(Session& s, const Params& p);
Reply lasso(Session& s, const Params& p);

// ink.cpp: strokes and their conversion into shapes.
Reply stroke(Session& s, const Params& p);
Reply ink_to_shape(Session& s, const Params& p);

// The points of an ink path text "x,y;x,y;…"; pieces that do not read as two numbers are skipped.
std::vector<std::pair<float, float>> parse_points(std::string_view path);

}  // namespace quorvane::cmd::draw
