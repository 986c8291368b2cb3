// Reading and writing password hashes as JSON; the texts pass through unchanged.
#include "model/password_hash_json.h"

#include <array>
#include <string_view>

namespace quorvane {
namespace {

// Maps a password hash to and from a JSON object whose single key names the alternative. Reading
// acts on the index of that key in this table, so Legacy must stay first. Writing spells the same
// keys out by hand, once for the streaming writer and once for the Json tree, so a renamed key
// must change in all three places. Nothing here decodes the base64 or checks the algorithm name;
// that waits for PasswordHash::verify().
constexpr std::array<std::string_view, 2> hash_names = {"Legacy", "Iterated"};

JsonStatus read_iterated(JsonReader& r, PasswordHash::Iterated& out) {
  return read_record(r, "Iterated", json::required("algorithm", out.algorithm), json::required("hash", out.hash),
                     json::required("salt", out.salt), json::required("spin_count", out.spin_count));
}

}  // namespace

JsonStatus read_json(JsonReader& r, PasswordHash& out) {
  return read_variant(r, hash_names, [&](std::size_t i, VariantForm form) -> JsonStatus {
    // Both alternatives carry data, so a bare name is refused.
    if (form == VariantForm::Bare) return Err{detail::bare_variant(r)};
    if (i == 0) {
      PasswordHash::Legacy l;
      auto st = read_json(r, l.value);
      // Each alternative is read into a local first, so a failed read leaves out untouched.
      if (st) out = PasswordHash(l);
      return st;
    }
    PasswordHash::Iterated it;
    auto st = read_iterated(r, it);
    if (st) out = PasswordHash(std::move(it));
    return st;
  });
}

void write_json(JsonWriter& w, const PasswordHash& h) {
  w.begin_object();
  if (const auto* l = std::get_if<PasswordHash::Legacy>(&h.variant())) {
    w.field("Legacy", l->value);
  } else {
    // Not being Legacy means Iterated while the variant has two alternatives; with a third,
    // std::get would throw here.
    const auto& it = std::get<PasswordHash::Iterated>(h.variant());
    w.key("Iterated");
    w.begin_object();
    w.field("algorithm", it.algorithm);
    w.field("hash", it.hash);
    w.field("salt", it.salt);
    w.field("spin_count", it.spin_count);
    w.end_object();
  }
  w.end_object();
}

Json to_json(const PasswordHash& h) {
  if (const auto* l = std::get_if<PasswordHash::Legacy>(&h.variant()))
    return JsonObject{{"Legacy", Json(unsigned(l->value))}};
  const auto& it = std::get<PasswordHash::Iterated>(h.variant());
  return JsonObject{{"Iterated", JsonObject{{"algorithm", Json(it.algorithm)},
                                            {"hash", Json(it.hash)},
                                            {"salt", Json(it.salt)},
                                            {"spin_count", Json(it.spin_count)}}}};
}

Json to_json(const std::optional<PasswordHash>& h) { return h ? to_json(*h) : Json(); }

}  // namespace quorvane
