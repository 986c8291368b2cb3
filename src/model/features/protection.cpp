// The older password check, editable-range hit test and JSON form of sheet protection.
#include "model/features/protection.h"

#include <tuple>

#include "core/value_json.h"
#include "model/features/feature_json.h"
#include "model/password_hash_json.h"

namespace quorvane {
namespace {

using feature_json::OmitEmpty;
using feature_json::table_of;
using ReadOpt = json::ReadOptional<json::ReadDefault>;

// The 64-bit FNV-1a offset basis and prime: the fixed starting value of the older hash.
constexpr std::uint64_t fnv_offset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t fnv_prime = 0x100000001b3ULL;

// The order of the two steps matters: exclusive-or first, then multiply. Swapping them gives
// another hash, and stored values would no longer match. Empty input returns fnv_offset unchanged.
std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = fnv_offset;
  for (const char c : bytes) {
    // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed, which
    // would flip the upper 56 bits of h too. For "a" (0x61) the low byte 0x25 becomes 0x44 before
    // the multiply.
    h ^= static_cast<std::uint8_t>(c);
    h *= fnv_prime;  // unsigned: wraps modulo 2^64
  }
  return h;
}

// The member kept is not listed, so the attributes of the file's element do not appear in the JSON
// form.
auto fields(SheetProtection& p) {
  // Both hashes read as none when an array ends before them (and so must the array then end
  // before the required flags, which fails).
  return std::tuple{json::defaulted("password", p.password, OmitEmpty<ReadOpt>{}),
                    json::defaulted("password_hash", p.password_hash, OmitEmpty<ReadOpt>{}),
                    json::required("select_locked", p.select_locked),
                    json::required("select_unlocked", p.select_unlocked),
                    json::required("format_cells", p.format_cells),
                    json::required("format_columns", p.format_columns),
                    json::required("format_rows", p.format_rows),
                    json::required("insert_columns", p.insert_columns),
                    json::required("insert_rows", p.insert_rows),
                    json::required("delete_columns", p.delete_columns),
                    json::required("delete_rows", p.delete_rows),
                    json::required("sort", p.sort),
                    json::required("autofilter", p.autofilter)};
}

// title and ranges have no default to fall back on, unlike the descriptor.
auto fields(EditRange& e) {
  return std::tuple{json::required("title", e.title), json::required("ranges", e.ranges),
                    json::optional("password", e.password),
                    json::defaulted("security_descriptor", e.security_descriptor, OmitEmpty<ReadOpt>{})};
}

}  // namespace

// The has_value test must come first, as it guards the dereference. The member password is not
// consulted, so false here says nothing about a record that carries the newer form.
bool SheetProtection::older_password_matches(std::string_view pw) const {
  return password_hash.has_value() && fnv1a(pw) == *password_hash;
}

// The rectangles act as a union, so overlaps do no harm and an empty list holds no cell. With rows
// 2 to 4 and columns 1 to 3, cell (4, 3) is inside and (5, 3) is not. A rectangle whose start lies
// past its end matches nothing.
bool EditRange::contains(std::uint32_t row, std::uint32_t col) const {
  for (const RangeRef& r : ranges) {
    if (r.start.row <= row && row <= r.end.row && r.start.col <= col && col <= r.end.col) return true;
  }
  return false;
}

// The lambda names the record type to choose between the two fields overloads.
JsonStatus read_json(JsonReader& r, SheetProtection& out) {
  return feature_json::read_whole(r, "SheetProtection", out, [](SheetProtection& p) { return fields(p); });
}

void write_json(JsonWriter& w, const SheetProtection& p) { feature_json::write_fields(w, fields(table_of(p))); }

Json to_json(const SheetProtection& p) { return feature_json::value_fields(fields(table_of(p))); }

JsonStatus read_json(JsonReader& r, EditRange& out) {
  return feature_json::read_whole(r, "EditRange", out, [](EditRange& e) { return fields(e); });
}

void write_json(JsonWriter& w, const EditRange& e) { feature_json::write_fields(w, fields(table_of(e))); }

Json to_json(const EditRange& e) { return feature_json::value_fields(fields(table_of(e))); }

}  // namespace quorvane
