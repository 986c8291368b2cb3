// Floating objects on the active sheet: pictures, and moving, deleting and re-anchoring any
// chart, picture, shape or slicer addressed by kind and id.
#pragma once

#include <optional>
#include <string_view>

#include "core/result.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/features/picture.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::insert {

// A number parameter as the 32-bit float an anchor stores; none when missing. A number that no
// 32-bit float holds (1e300) is refused as invalid parameters, naming the key.
Result<std::optional<float>, EngineError> anchor_number(const Params& p, std::string_view key);

// picture.cpp: "insert.picture".
Reply insert_picture(Session& s, const Params& p);

// shapes.cpp: "insert.shape", "insert.textBox", "insert.icons" and "shape.setText".
Reply insert_shape(Session& s, const Params& p);
// A shape of the given kind from the parameters of a shape row.
Reply add_shape(Session& s, const Params& p, ShapeKind kind);
Reply insert_text_box(Session& s, const Params& p);
Reply insert_icon(Session& s, const Params& p);
Reply shape_set_text(Session& s, const Params& p);

// objects.cpp: "object.delete", "object.move" and "object.setAnchorMode".
Reply object_delete(Session& s, const Params& p);
Reply object_move(Session& s, const Params& p);
Reply object_set_anchor_mode(Session& s, const Params& p);

}  // namespace quorvane::cmd::insert
