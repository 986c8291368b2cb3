// JSON adapters for byte fields: bytes travel as a string of base64 text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "json/json.h"

namespace quorvane::b64 {

void serialize(JsonWriter& w, std::span<const std::uint8_t> bytes);
// A string holding base64 text; "invalid base64" when it does not decode, the reader's type
// error when the value is not a string. Usable as a field reader: json::required("data", d, b64::deserialize).
JsonStatus deserialize(JsonReader& r, std::vector<std::uint8_t>& out);
Json to_json(std::span<const std::uint8_t> bytes);

namespace opt {

// Null for none.
void serialize(JsonWriter& w, const std::optional<std::vector<std::uint8_t>>& bytes);
// Null gives none; anything else reads as b64::deserialize does.
JsonStatus deserialize(JsonReader& r, std::optional<std::vector<std::uint8_t>>& out);
Json to_json(const std::optional<std::vector<std::uint8_t>>& bytes);

}  // namespace opt
}  // namespace quorvane::b64
