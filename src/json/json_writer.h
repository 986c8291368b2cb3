// JsonWriter: compact and two-space pretty JSON text, keys in the order the caller writes them.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/json_value.h"

namespace quorvane {

// An enum without data opts into JSON by declaring, in its own namespace,
//   std::span<const std::string_view> json_variant_names(MyEnum);
// returning its names in declaration order (index = enumerator value). It then reads and writes
// as its name, and also reads from {"Name": null}.
template <class E>
concept JsonUnitEnum = std::is_enum_v<E> && requires(E e) {
  { json_variant_names(e) } -> std::convertible_to<std::span<const std::string_view>>;
};

// Float text: the shortest digits that read back to the same value, positional with at least
// one fractional digit for magnitudes in [1e-5, 1e16) (64-bit) or [1e-6, 1e13) (32-bit), else
// "d.ddde+N"/"de-N". Zero is "0.0". Not finite gives "null".
void append_f64(std::string& out, double x);
void append_f32(std::string& out, float x);
std::string format_f64(double x);
std::string format_f32(float x);
// A JSON string literal with quotes: only '"', '\\' and U+0000..U+001F are escaped.
void append_json_string(std::string& out, std::string_view s);

class JsonWriter {
 public:
  enum class Layout : std::uint8_t { Compact, Pretty };

  explicit JsonWriter(Layout layout = Layout::Compact) : layout_(layout) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Inside an object: the next member's key; the value follows with any value call.
  void key(std::string_view k);

  void null();
  void boolean(bool b);
  void integer(std::int64_t i);
  void unsigned_integer(std::uint64_t u);
  void number(double x);      // 64-bit float text; null when not finite
  void number_f32(float x);   // 32-bit float text; null when not finite
  void string(std::string_view s);
  void json(const Json& v);
  // Text that is already valid JSON for one value.
  void raw(std::string_view json_text);

  // Typed writing: bool, integers, double, float (32-bit text), texts, std::optional (null when
  // empty), pairs (two-element arrays), maps keyed by text (objects, in map order), other
  // ranges (arrays), Json, unit enums, and any type with an overload
  //   void write_json(JsonWriter&, const T&);
  // in its namespace.
  template <class T>
  void write(const T& v);
  template <class T>
  void field(std::string_view k, const T& v) {
    key(k);
    write(v);
  }

  // Room for about this many bytes of output, so that a large file grows its buffer once.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }
  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void newline_indent(std::size_t level);

  std::string out_;
  Layout layout_;
  std::vector<bool> has_members_;  // one entry per open container
  bool after_key_ = false;
};

template <class T>
void JsonWriter::write(const T& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    boolean(v);
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    integer(static_cast<std::int64_t>(v));
  } else if constexpr (std::is_integral_v<U>) {
    unsigned_integer(static_cast<std::uint64_t>(v));
  } else if constexpr (std::is_same_v<U, double>) {
    number(v);
  } else if constexpr (std::is_same_v<U, float>) {
    number_f32(v);
  } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
    string(std::string_view(v));
  } else if constexpr (std::is_same_v<U, Json>) {
    json(v);
  } else if constexpr (JsonUnitEnum<U>) {
    string(json_variant_names(v)[static_cast<std::size_t>(v)]);
  } else if constexpr (requires { v.has_value(); *v; U(std::nullopt); }) {
    if (v.has_value()) {
      write(*v);
    } else {
      null();
    }
  } else if constexpr (requires { v.first; v.second; }) {
    begin_array();
    write(v.first);
    write(v.second);
    end_array();
  } else if constexpr (requires { typename U::mapped_type; }) {
    begin_object();
    for (const auto& [k, e] : v) {
      key(k);
      write(e);
    }
    end_object();
  } else if constexpr (requires { v.begin(); v.end(); v.size(); }) {
    begin_array();
    for (const auto& e : v) write(e);
    end_array();
  } else {
    write_json(*this, v);
  }
}

}  // namespace quorvane
