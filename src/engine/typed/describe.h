// Descriptions made from a command's parameter rows: the one-line parameter text, the typed
// list that `commands --json` shows, and JSON Schema records for the MCP tool catalogue.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/typed/param.h"
#include "json/json.h"

namespace quorvane {

// "{range?, name: text, size?: number 1..409, style?: single|double}": required parameters bare,
// optional ones with "?", each with its kind.
std::string params_text(std::span<const Param> args);

// [{"name", "kind", "required", "default"?, "values"?, "minimum"?, "maximum"?}, ...]; a Targets
// row is listed as its three keys "range", "cell" and "sheet".
Json params_json(std::span<const Param> args);

// The parameter row that reads a key: the row of that name, or the targets row for "range",
// "cell" and "sheet"; none when no row reads it.
const Param* param_for_key(std::span<const Param> args, std::string_view key);

// How a Word treats what it reads: {"unknown": "refused" | "default" | "ignored", "unknownMeans"?,
// "letterCase": "counts" | "ignored", "separators"?, "lettersAndDigitsOnly"?}.
Json word_policy(const Param& p);

// The kind's name as callers see it ("range", "whole", "word", ...).
std::string_view kind_name(ParamKind k);

// The JSON Schema record of a parameter: its "type" ("string", "number", "integer", "boolean",
// "object", "array"; none for Json), "enum" for a Word, "minimum" and "maximum" for bounds, and
// the description.
Json param_schema(const Param& p, std::string_view description);

}  // namespace quorvane
