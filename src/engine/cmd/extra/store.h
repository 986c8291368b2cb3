// Reading a hidden-name store for a change: the object the extra family's keyed stores hold.
#pragma once

#include <optional>
#include <string_view>

#include "engine/engine_error.h"
#include "json/json.h"
#include "model/workbook.h"

namespace quorvane::cmd::extra {

// The object held under `key`, to be changed and written back: an empty object for no store or a
// stored null; none when the store holds JSON of another kind, which only a hand-made name can.
std::optional<JsonObject> store_for_change(const Workbook& wb, std::string_view key);

// The refusal to change such a store, naming it: "The workbook's {what} can't be changed: …".
EngineError damaged_store(std::string_view what, std::string_view key);

}  // namespace quorvane::cmd::extra
