// Keyed stores read for a change, and the refusal of a damaged one.
#include "engine/cmd/extra/store.h"

#include <string>
#include <utility>

#include "engine/stash.h"

namespace quorvane::cmd::extra {

std::optional<JsonObject> store_for_change(const Workbook& wb, std::string_view key) {
  Json held = stash_get(wb, key);
  if (held.is_null()) return JsonObject{};
  if (JsonObject* o = held.as_object()) return std::move(*o);
  return std::nullopt;
}

EngineError damaged_store(std::string_view what, std::string_view key) {
  return EngineError::message("The workbook's " + std::string(what) + " can't be changed: its hidden name `" +
                              std::string(key) + "` holds JSON that is not an object.");
}

}  // namespace quorvane::cmd::extra
