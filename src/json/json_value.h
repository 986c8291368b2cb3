// Json: an in-memory JSON value whose objects keep their keys in ascending byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorvane {

class Json;

using JsonArray = std::vector<Json>;

// Members sorted by key in ascending byte order, each key at most once. Lookups are binary
// searches; values built in memory therefore always print with sorted keys.
class JsonObject {
 public:
  using Member = std::pair<std::string, Json>;

  JsonObject() = default;
  JsonObject(std::initializer_list<Member> members);

  // Inserts or replaces; returns the stored value.
  Json& set(std::string key, Json value);
  // The value under `key`, or null when absent.
  const Json* find(std::string_view key) const;
  Json* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Inserts null when absent.
  Json& operator[](std::string_view key);
  bool erase(std::string_view key);

  // Defined after Json: a member's pair needs Json complete (clang checks this eagerly).
  using iterator = std::vector<Member>::iterator;
  using const_iterator = std::vector<Member>::const_iterator;
  std::size_t size() const;
  bool empty() const;
  const_iterator begin() const;
  const_iterator end() const;
  iterator begin();
  iterator end();
  const std::vector<Member>& members() const { return members_; }

  // Takes members in any order; for equal keys the later one wins.
  static JsonObject from_unsorted(std::vector<Member> members);

  bool operator==(const JsonObject& other) const;

 private:
  std::vector<Member> members_;
};

class Json {
 public:
  // Integers keep their exact value: non-negative ones as UInt (the full u64 range), negative
  // ones as Int. Float is any number written with a fraction or an exponent, or too large.
  enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };

  Json() = default;
  Json(std::nullptr_t) {}
  Json(bool b) : v_(b) {}
  Json(int i) : v_(from_signed(i)) {}
  Json(long i) : v_(from_signed(i)) {}
  Json(long long i) : v_(from_signed(i)) {}
  Json(unsigned u) : v_(static_cast<std::uint64_t>(u)) {}
  Json(unsigned long u) : v_(static_cast<std::uint64_t>(u)) {}
  Json(unsigned long long u) : v_(static_cast<std::uint64_t>(u)) {}
  Json(double d) : v_(d) {}
  Json(const char* s) : v_(std::string(s)) {}
  Json(std::string_view s) : v_(std::string(s)) {}
  Json(std::string s) : v_(std::move(s)) {}
  Json(JsonArray a) : v_(std::move(a)) {}
  Json(JsonObject o) : v_(std::move(o)) {}

  static Json array() { return Json(JsonArray{}); }
  static Json object() { return Json(JsonObject{}); }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_integer() const { return kind() == Kind::Int || kind() == Kind::UInt; }
  bool is_float() const { return kind() == Kind::Float; }
  bool is_number() const { return is_integer() || is_float(); }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // Checked accessors: none when the kind does not match or the integer does not fit.
  std::optional<bool> as_bool() const;
  std::optional<std::int64_t> as_i64() const;
  std::optional<std::uint64_t> as_u64() const;
  // Any number, integers converted to the nearest double.
  std::optional<double> as_f64() const;
  const std::string* as_string() const;
  const JsonArray* as_array() const;
  JsonArray* as_array();
  const JsonObject* as_object() const;
  JsonObject* as_object();

  // Object member lookup; null when this is not an object or the key is absent.
  const Json* get(std::string_view key) const;

  bool operator==(const Json& other) const;

  // Compact text: no whitespace at all.
  std::string dump() const;
  // Two-space indented text; "[]" and "{}" for empty containers.
  std::string dump_pretty() const;

 private:
  using Payload =
      std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, JsonArray, JsonObject>;
  static Payload from_signed(long long i) {
    if (i >= 0) return Payload(std::in_place_index<3>, static_cast<std::uint64_t>(i));
    return Payload(std::in_place_index<2>, static_cast<std::int64_t>(i));
  }
  Payload v_;

  friend class JsonWriter;
};

inline std::size_t JsonObject::size() const { return members_.size(); }
inline bool JsonObject::empty() const { return members_.empty(); }
inline JsonObject::const_iterator JsonObject::begin() const { return members_.begin(); }
inline JsonObject::const_iterator JsonObject::end() const { return members_.end(); }
inline JsonObject::iterator JsonObject::begin() { return members_.begin(); }
inline JsonObject::iterator JsonObject::end() { return members_.end(); }

}  // namespace quorvane
