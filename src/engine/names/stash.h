// The hidden-name store: one JSON value kept in a hidden, workbook-scoped defined name, so that
// state without a field of its own in the model (scripts, custom views, the watch list) travels
// with the workbook through files, snapshots, undo and redo.
//
// The name's formula is one string literal: a double quote, the value's compact JSON with every
// double quote doubled, a closing double quote. The text is a persistent format: files written
// by earlier versions hold it.
#pragma once

#include <optional>
#include <string_view>

#include "engine/engine_error.h"
#include "json/json.h"
#include "model/workbook.h"

namespace quorvane {

// The keys of the stores in use and what each holds.
inline constexpr std::string_view stash_scripts = "_zq_scripts";            // name → array of steps
inline constexpr std::string_view stash_custom_views = "_zq_custom_views";  // name → view record
inline constexpr std::string_view stash_watch = "_zq_watch";                // array of reference texts

// The value of the first defined name spelled exactly `key` (letter case counts; scope and hidden
// flag are not looked at). An absent name, a formula that is not one quoted literal, or a text
// that is not JSON reads as an empty object. Never fails.
Json stash_get(const Workbook& wb, std::string_view key);

// Writes `value` under `key`: every name spelled exactly `key` goes, whatever its scope, and a
// hidden workbook-scoped name holding the value is appended last. The caller owns `wb` (an edit
// copy or a snapshot made its own). Never fails.
void stash_set(Workbook& wb, std::string_view key, const Json& value);

// The object a keyed store holds under `key`, to be changed and written back: an empty object for
// no store or a stored null; none when the store holds JSON of another kind, which only a
// hand-made name can.
std::optional<JsonObject> stash_object_for_change(const Workbook& wb, std::string_view key);

// The refusal to change such a store, naming it: "The workbook's {what} can't be changed: …".
EngineError damaged_stash(std::string_view what, std::string_view key);

}  // namespace quorvane
