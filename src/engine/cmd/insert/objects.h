// Floating objects on the active sheet: pictures, and moving, deleting and re-anchoring any
// chart, picture, shape or slicer addressed by kind and id.
#pragma once

#include <optional>
#include <string_view>

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::insert {

// A JSON number under `key` as the 32-bit float an anchor stores; none when missing or not a
// number. A number that no 32-bit float holds (1e300) is refused as invalid parameters of
// `command`, naming the key.
Result<std::optional<float>, EngineError> anchor_number(const Json& p, std::string_view key, std::string_view command);

// picture.cpp: "insert.picture".
Result<Json, EngineError> insert_picture(Session& s, const Json& p);

// shapes.cpp: "insert.shape", "insert.textBox", "insert.icons" and "shape.setText".
Result<Json, EngineError> insert_shape(Session& s, const Json& p);
Result<Json, EngineError> insert_text_box(Session& s, const Json& p);
Result<Json, EngineError> insert_icon(Session& s, const Json& p);
Result<Json, EngineError> shape_set_text(Session& s, const Json& p);

// objects.cpp: "object.delete", "object.move" and "object.setAnchorMode".
Result<Json, EngineError> object_delete(Session& s, const Json& p);
Result<Json, EngineError> object_move(Session& s, const Json& p);
Result<Json, EngineError> object_set_anchor_mode(Session& s, const Json& p);

}  // namespace quorvane::cmd::insert
