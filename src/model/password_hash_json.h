// JSON form of password hashes: {"Legacy": verifier} or {"Iterated": {"algorithm", "hash",
// "salt", "spin_count"}}; an absent hash in an optional place is null.
#pragma once

#include "json/json.h"
#include "model/password_hash.h"

namespace quorvane {

JsonStatus read_json(JsonReader& r, PasswordHash& out);
void write_json(JsonWriter& w, const PasswordHash& h);
Json to_json(const PasswordHash& h);
Json to_json(const std::optional<PasswordHash>& h);

}  // namespace quorvane
