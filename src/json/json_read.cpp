// Typed reading of scalars and the non-template parts of records and variants.
#include "json/json_read.h"

#include <cmath>
#include <limits>

namespace quorvane {
namespace {

// The cast below relies on the reader refusing anything above the bound, which is T's own maximum
// (255 for unsigned char). On failure out keeps its old value.
template <class T>
JsonStatus read_unsigned_into(JsonReader& r, T& out, std::string_view expected) {
  auto v = r.read_unsigned(std::numeric_limits<T>::max(), expected);
  if (!v) return Err{std::move(v).error()};
  out = static_cast<T>(*v);
  return {};
}

// Both ends of T's range go to the reader, -128 and 127 for signed char, so the cast keeps the
// value.
template <class T>
JsonStatus read_signed_into(JsonReader& r, T& out, std::string_view expected) {
  auto v = r.read_signed(std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), expected);
  if (!v) return Err{std::move(v).error()};
  out = static_cast<T>(*v);
  return {};
}

}  // namespace

JsonStatus read_json(JsonReader& r, bool& out) {
  auto v = r.read_bool("a boolean");
  if (!v) return Err{std::move(v).error()};
  out = *v;
  return {};
}

JsonStatus read_json(JsonReader& r, std::string& out) {
  auto v = r.read_string("a string");
  if (!v) return Err{std::move(v).error()};
  // Copying by pointer and length gives out its own bytes and keeps any embedded NUL.
  out.assign(v->data(), v->size());
  return {};
}

JsonStatus read_json(JsonReader& r, double& out) {
  auto v = r.read_number("f64");
  if (!v) return Err{std::move(v).error()};
  out = v->to_f64();
  return {};
}

JsonStatus read_json(JsonReader& r, float& out) {
  auto v = r.read_number("f32");
  if (!v) return Err{std::move(v).error()};
  const double wide = v->to_f64();
  // A number beyond the 32-bit range would become an infinity, which could not be written back.
  if (std::fabs(wide) > static_cast<double>(std::numeric_limits<float>::max())) {
    // Exceeding the largest float does not yet mean overflow, since rounding may bring the number
    // back: 3.4028235e38 lies slightly above that limit and narrows to it, while 3.5e38 becomes
    // infinity and is refused.
    const float narrow = static_cast<float>(wide);
    if (std::isinf(narrow)) return Err{r.error("number out of range")};
    out = narrow;
    return {};
  }
  // Numbers too small for a float are not refused: 1e-50 simply becomes 0.
  out = static_cast<float>(wide);
  return {};
}

// One overload per built-in type rather than per fixed-width alias: long and long long stay
// distinct types even where their widths match, and an alias such as std::uint64_t names a
// different one of them depending on the platform.
JsonStatus read_json(JsonReader& r, unsigned char& out) { return read_unsigned_into(r, out, "u8"); }
JsonStatus read_json(JsonReader& r, unsigned short& out) { return read_unsigned_into(r, out, "u16"); }
JsonStatus read_json(JsonReader& r, unsigned int& out) { return read_unsigned_into(r, out, "u32"); }
JsonStatus read_json(JsonReader& r, unsigned long& out) { return read_unsigned_into(r, out, "u64"); }
JsonStatus read_json(JsonReader& r, unsigned long long& out) { return read_unsigned_into(r, out, "u64"); }
JsonStatus read_json(JsonReader& r, signed char& out) { return read_signed_into(r, out, "i8"); }
JsonStatus read_json(JsonReader& r, short& out) { return read_signed_into(r, out, "i16"); }
JsonStatus read_json(JsonReader& r, int& out) { return read_signed_into(r, out, "i32"); }
JsonStatus read_json(JsonReader& r, long& out) { return read_signed_into(r, out, "i64"); }
JsonStatus read_json(JsonReader& r, long long& out) { return read_signed_into(r, out, "i64"); }

JsonStatus read_json(JsonReader& r, Json& out) {
  auto v = r.read_value();
  if (!v) return Err{std::move(v).error()};
  out = std::move(*v);
  return {};
}

// In the Bare form the name was the whole value, so nothing is left to read. A Keyed form must
// hold null: content 3 fails with "invalid type: integer `3`, expected unit".
JsonStatus read_unit(JsonReader& r, VariantForm form) {
  if (form == VariantForm::Bare) return {};
  auto null = r.read_null();
  if (!null) return Err{std::move(null).error()};
  if (!*null) return Err{r.invalid_type("unit")};
  return {};
}

// Only checks the form and consumes nothing, so in the Keyed form the caller goes on to read the
// content itself.
JsonStatus require_content(const JsonReader& r, VariantForm form, std::string_view kind) {
  if (form == VariantForm::Keyed) return {};
  return Err{r.error("invalid type: unit variant, expected " + std::string(kind))};
}

namespace detail {

std::string struct_name(std::string_view name) {
  constexpr std::string_view prefix = "struct ";
  // substr stops at the end of a short name, so a name shorter than the prefix just compares
  // unequal.
  if (name.substr(0, prefix.size()) == prefix) return std::string(name);
  return std::string(prefix) + std::string(name);
}

// peek decides the form, then the matching begin call enters the container; read_record uses the
// returned flag to choose between its key loop and its element loop.
Result<bool, JsonError> begin_record(JsonReader& r, std::string_view name) {
  auto next = r.peek();
  if (!next) return Err{std::move(next).error()};
  if (*next == JsonReader::Next::Object) {
    if (auto st = r.begin_object({}); !st) return Err{std::move(st).error()};
    return true;
  }
  if (*next == JsonReader::Next::Array) {
    if (auto st = r.begin_array({}); !st) return Err{std::move(st).error()};
    return false;
  }
  return Err{r.invalid_type(struct_name(name))};
}

// found is the number of elements read before the array ended: 1 of 6 gives "invalid length 1,
// expected struct LineInfo with 6 elements".
JsonError record_length_error(const JsonReader& r, std::size_t found, std::string_view name, std::size_t fields) {
  return r.invalid_length(found, struct_name(name) + " with " + std::to_string(fields) +
                                     (fields == 1 ? " element" : " elements"));
}

JsonError bare_variant(const JsonReader& r) { return r.error("invalid type: unit variant, expected newtype variant"); }

// The index returned is the position in names, and variant bodies branch on it, so the order of
// names must match them. Comparison is exact, including case.
Result<std::size_t, JsonError> find_variant(const JsonReader& r, std::string_view name,
                                            std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return Err{r.unknown_variant(name, names)};
}

// Leaves the reader at the content of the first key, which the variant's body must read before
// end_keyed_variant closes the object.
Result<std::size_t, JsonError> begin_keyed_variant(JsonReader& r, std::span<const std::string_view> names) {
  if (auto st = r.begin_object({}); !st) return Err{std::move(st).error()};
  std::string_view key;
  auto more = r.next_key(key);
  if (!more) return Err{std::move(more).error()};
  // An empty object names no variant.
  if (!*more) return Err{r.error("expected value")};
  return find_variant(r, key, names);
}

JsonStatus end_keyed_variant(JsonReader& r) { return r.end_object(); }

}  // namespace detail
}  // namespace quorvane
