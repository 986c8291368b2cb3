// Pieces of a JSON text as written: the text of one member of an object, the texts of the elements
// of an array, the id of a refused request. The server echoes a request's id exactly as the
// client wrote it (a number such as 18446744073709551616 or 1e2 would otherwise come back in
// another spelling).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_value.h"

namespace quorvane::mcp {

// The text of the value of the top-level member `key` of an object text that the JSON reader
// accepted; none when the text is not an object or has no such member (the last one when
// repeated, as the reader keeps it).
std::optional<std::string_view> member_text(std::string_view object_text, std::string_view key);

// The element texts of an array text that the JSON reader accepted; empty when it is not an array.
std::vector<std::string_view> element_texts(std::string_view array_text);

// The id of a request text the JSON reader refused (a lone surrogate escape in a parameter, say),
// so that the client waiting on it hears of the refusal: the value of the top-level member "id"
// of an object, a text or a number that reads on its own, found by walking the members as
// written until they stop making sense (the last "id" met when repeated), with its text. None for
// an array, a refused id, or no id met.
std::optional<std::pair<Json, std::string_view>> readable_id(std::string_view text);

// A compact reply text whose "id" is `id` written by the writer, with that id written as `raw`
// instead. Unchanged when the two spellings agree or `id` is not a number.
std::string with_raw_id(std::string reply, const Json& id, std::string_view raw);

}  // namespace quorvane::mcp
