// Byte fields as base64 strings in JSON.
#include "model/base64_json.h"

#include "model/base64.h"

namespace quorvane::b64 {

// Carries byte vectors through JSON as base64 strings, with opt variants that settle null first
// and pass the rest to the plain functions.
void serialize(JsonWriter& w, std::span<const std::uint8_t> bytes) { w.string(encode(bytes)); }

JsonStatus deserialize(JsonReader& r, std::vector<std::uint8_t>& out) {
  auto text = r.read_string("a string");
  if (!text) return Err{std::move(text).error()};
  // `out` is assigned only after decoding succeeds, so a failure leaves it unchanged.
  auto bytes = decode(*text);
  if (!bytes) return Err{r.error("invalid base64")};
  out = std::move(*bytes);
  return {};
}

Json to_json(std::span<const std::uint8_t> bytes) { return Json(encode(bytes)); }

namespace opt {

void serialize(JsonWriter& w, const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (bytes) {
    // The qualifier is needed: a bare serialize would convert the vector back to an optional and
    // call itself.
    b64::serialize(w, *bytes);
  } else {
    w.null();
  }
}

JsonStatus deserialize(JsonReader& r, std::optional<std::vector<std::uint8_t>>& out) {
  auto null = r.read_null();
  if (!null) return Err{std::move(null).error()};
  if (*null) {
    out.reset();
    return {};
  }
  // emplace runs first, so a failed read leaves an empty vector, not none.
  return b64::deserialize(r, out.emplace());
}

Json to_json(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? b64::to_json(*bytes) : Json();
}

}  // namespace opt
}  // namespace quorvane::b64
