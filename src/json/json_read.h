// Typed reading on top of JsonReader: scalars, containers, unit enums, records and variants.
//
// A record reader lists its fields in writing order and binds each to where it is stored:
//
//   JsonStatus read_json(JsonReader& r, LineInfo& li) {
//     return read_record(r, "LineInfo",
//                        json::optional("size", li.size),         // missing or null: none
//                        json::required("hidden", li.hidden),     // missing: "missing field `hidden`"
//                        json::required("outline", li.outline),   // u8: 0..255, else a message
//                        json::defaulted("custom", li.custom));   // missing: keeps what li holds
//   }
//
// read_record accepts the object form (keys in any order, unknown keys skipped at any depth,
// "duplicate field" before the value is read, the first missing required key in the order
// listed) and the array form (values in the order listed; defaulted fields may be left off the
// end; an extra value is "trailing characters"). Fields the format leaves out (run-time state)
// are simply not listed. Values are read with read_json overloads, found by argument-dependent
// lookup, so a record type only needs its own `JsonStatus read_json(JsonReader&, T&)`; a field
// may also name its reader: json::required("rows", s.rows, read_line_map).
//
// A whole file or message is read with read_json_text(text, out), which also refuses anything
// but whitespace after the value. Writing mirrors this: `void write_json(JsonWriter&, const T&)`
// writes the keys in declaration order with w.field("name", s.name), and JsonWriter::write
// finds it the same way.
//
// Enums without data declare json_variant_names (see json_writer.h); enums with data use
// read_variant with read_unit / read_content in the body:
//
//   return read_variant(r, color_names, [&](std::size_t i, VariantForm form) -> JsonStatus {
//     if (i == 0) { c = Color::automatic(); return read_unit(r, form); }
//     std::uint32_t rgb = 0;
//     auto st = read_content(r, form, rgb);
//     c = Color::rgb(rgb);
//     return st;
//   });
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "json/json_reader.h"
#include "json/json_value.h"
#include "json/json_writer.h"

namespace quorvane {

// Scalars; the "expected" words are "a boolean", "a string", "f64", "f32", "u8" … "i64". A
// number too large for a 32-bit float fails with "number out of range".
JsonStatus read_json(JsonReader& r, bool& out);
JsonStatus read_json(JsonReader& r, std::string& out);
JsonStatus read_json(JsonReader& r, double& out);
JsonStatus read_json(JsonReader& r, float& out);
JsonStatus read_json(JsonReader& r, unsigned char& out);
JsonStatus read_json(JsonReader& r, unsigned short& out);
JsonStatus read_json(JsonReader& r, unsigned int& out);
JsonStatus read_json(JsonReader& r, unsigned long& out);
JsonStatus read_json(JsonReader& r, unsigned long long& out);
JsonStatus read_json(JsonReader& r, signed char& out);
JsonStatus read_json(JsonReader& r, short& out);
JsonStatus read_json(JsonReader& r, int& out);
JsonStatus read_json(JsonReader& r, long& out);
JsonStatus read_json(JsonReader& r, long long& out);
// Any value, nesting counted against json_max_depth.
JsonStatus read_json(JsonReader& r, Json& out);

template <class T>
JsonStatus read_json(JsonReader& r, std::optional<T>& out);  // null: none
template <class T>
JsonStatus read_json(JsonReader& r, std::vector<T>& out);  // "a sequence"
template <class A, class B>
JsonStatus read_json(JsonReader& r, std::pair<A, B>& out);  // "a tuple of size 2"
template <class V>
JsonStatus read_json(JsonReader& r, std::map<std::string, V, std::less<>>& out);  // "a map"; later key wins
template <JsonUnitEnum E>
JsonStatus read_json(JsonReader& r, E& out);

// Variants of enums with data, written "Name" (Bare) or {"Name": content} (Keyed).
enum class VariantForm : std::uint8_t { Bare, Keyed };
// Reads the name, then calls body(index, form) -> JsonStatus; in Keyed form the reader stands at
// the content, which body must read.
template <class F>
JsonStatus read_variant(JsonReader& r, std::span<const std::string_view> names, F&& body);
// Content of a variant without data: nothing (Bare) or null (Keyed).
JsonStatus read_unit(JsonReader& r, VariantForm form);
// Content of a variant with data; the Bare form has none and fails.
template <class T>
JsonStatus read_content(JsonReader& r, VariantForm form, T& out);
// For variants whose content is read by hand (a tuple or struct variant): fails in the Bare
// form with "invalid type: unit variant, expected <kind>" ("tuple variant", "struct variant").
JsonStatus require_content(const JsonReader& r, VariantForm form, std::string_view kind);

namespace json {

enum class Need : std::uint8_t { Required, Optional, Defaulted };

struct ReadDefault {
  template <class T>
  JsonStatus operator()(JsonReader& r, T& v) const {
    return read_json(r, v);
  }
};

// Reads null as none, anything else with the inner reader.
template <class Read>
struct ReadOptional {
  Read inner;
  template <class T>
  JsonStatus operator()(JsonReader& r, std::optional<T>& v) const {
    auto null = r.read_null();
    if (!null) return Err{std::move(null).error()};
    if (*null) {
      v.reset();
      return {};
    }
    return inner(r, v.emplace());
  }
};

template <class T, class Read>
struct Field {
  std::string_view key;
  T* dest;
  Need need;
  Read read;
};

template <class T, class Read = ReadDefault>
Field<T, Read> required(std::string_view key, T& dest, Read read = {}) {
  return {key, &dest, Need::Required, read};
}
template <class T, class Read = ReadDefault>
Field<std::optional<T>, ReadOptional<Read>> optional(std::string_view key, std::optional<T>& dest, Read read = {}) {
  return {key, &dest, Need::Optional, ReadOptional<Read>{read}};
}
// Missing keeps the value the destination already holds.
template <class T, class Read = ReadDefault>
Field<T, Read> defaulted(std::string_view key, T& dest, Read read = {}) {
  return {key, &dest, Need::Defaulted, read};
}

}  // namespace json

namespace detail {

// Peeks at a record: true for the object form, false for the array form, else invalid type.
Result<bool, JsonError> begin_record(JsonReader& r, std::string_view name);
JsonError record_length_error(const JsonReader& r, std::size_t found, std::string_view name, std::size_t fields);
JsonError bare_variant(const JsonReader& r);
Result<std::size_t, JsonError> begin_keyed_variant(JsonReader& r, std::span<const std::string_view> names);
JsonStatus end_keyed_variant(JsonReader& r);
Result<std::size_t, JsonError> find_variant(const JsonReader& r, std::string_view name,
                                            std::span<const std::string_view> names);

template <class Tuple, std::size_t... I>
JsonStatus read_field_at(JsonReader& r, Tuple& t, std::size_t index, std::index_sequence<I...>) {
  JsonStatus st;
  ((I == index ? (void)(st = std::get<I>(t).read(r, *std::get<I>(t).dest)) : (void)0), ...);
  return st;
}

template <class Tuple, std::size_t... I>
std::size_t find_field(const Tuple& t, std::string_view key, std::index_sequence<I...>) {
  std::size_t found = sizeof...(I);
  ((found == sizeof...(I) && std::get<I>(t).key == key ? (void)(found = I) : (void)0), ...);
  return found;
}

template <class Tuple, std::size_t... I>
json::Need need_at(const Tuple& t, std::size_t index, std::index_sequence<I...>) {
  json::Need n = json::Need::Required;
  ((I == index ? (void)(n = std::get<I>(t).need) : (void)0), ...);
  return n;
}

template <class Tuple, std::size_t... I>
std::string_view key_at(const Tuple& t, std::size_t index, std::index_sequence<I...>) {
  std::string_view k;
  ((I == index ? (void)(k = std::get<I>(t).key) : (void)0), ...);
  return k;
}

template <class Tuple, std::size_t... I>
void reset_optional_at(Tuple& t, std::size_t index, std::index_sequence<I...>) {
  ((I == index ? (void)(*std::get<I>(t).dest = {}) : (void)0), ...);
}

}  // namespace detail

// Reads one record; see the top of this file. `name` is the bare type name ("LineInfo"); the
// messages say "struct LineInfo" and "struct LineInfo with 6 elements". A name that already
// starts with "struct " is taken as it is.
template <class... Fields>
JsonStatus read_record(JsonReader& r, std::string_view name, Fields... fields) {
  static_assert(sizeof...(Fields) <= 64, "a record reader tracks at most 64 fields");
  constexpr std::size_t n = sizeof...(Fields);
  using Seq = std::index_sequence_for<Fields...>;
  std::tuple<Fields...> t(fields...);
  auto form = detail::begin_record(r, name);
  if (!form) return Err{std::move(form).error()};
  if (*form) {
    std::uint64_t seen = 0;
    std::string_view key;
    for (;;) {
      auto more = r.next_key(key);
      if (!more) return Err{std::move(more).error()};
      if (!*more) break;
      const std::size_t i = detail::find_field(t, key, Seq{});
      if (i == n) {
        if (auto st = r.skip(); !st) return st;
        continue;
      }
      if (seen & (std::uint64_t{1} << i)) return Err{r.duplicate_field(key)};
      seen |= std::uint64_t{1} << i;
      if (auto st = detail::read_field_at(r, t, i, Seq{}); !st) return st;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (seen & (std::uint64_t{1} << i)) continue;
      switch (detail::need_at(t, i, Seq{})) {
        case json::Need::Required: return Err{r.missing_field(detail::key_at(t, i, Seq{}))};
        case json::Need::Optional: detail::reset_optional_at(t, i, Seq{}); break;
        case json::Need::Defaulted: break;
      }
    }
    return {};
  }
  bool ended = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!ended) {
      auto more = r.next_element();
      if (!more) return Err{std::move(more).error()};
      ended = !*more;
    }
    if (ended) {
      if (detail::need_at(t, i, Seq{}) != json::Need::Defaulted) {
        return Err{detail::record_length_error(r, i, name, n)};
      }
      continue;
    }
    if (auto st = detail::read_field_at(r, t, i, Seq{}); !st) return st;
  }
  if (!ended) return r.end_array();
  return {};
}

// Reads `text` as one T and nothing after it but whitespace.
template <class T>
JsonStatus read_json_text(std::string_view text, T& out) {
  JsonReader r(text);
  if (auto st = read_json(r, out); !st) return st;
  return r.finish();
}

// Reads a value already held as a Json (command parameters, say) with the same typed readers;
// positions in messages then refer to its compact text, so callers usually show only `message`.
template <class T>
JsonStatus read_from_json(const Json& value, T& out) {
  const std::string text = value.dump();
  return read_json_text(std::string_view(text), out);
}

template <class T>
JsonStatus read_json(JsonReader& r, std::optional<T>& out) {
  return json::ReadOptional<json::ReadDefault>{}(r, out);
}

template <class T>
JsonStatus read_json(JsonReader& r, std::vector<T>& out) {
  out.clear();
  if (auto st = r.begin_array("a sequence"); !st) return st;
  for (;;) {
    auto more = r.next_element();
    if (!more) return Err{std::move(more).error()};
    if (!*more) return {};
    if (auto st = read_json(r, out.emplace_back()); !st) return st;
  }
}

template <class A, class B>
JsonStatus read_json(JsonReader& r, std::pair<A, B>& out) {
  if (auto st = r.begin_array("a tuple of size 2"); !st) return st;
  for (int i = 0; i < 2; ++i) {
    auto more = r.next_element();
    if (!more) return Err{std::move(more).error()};
    if (!*more) return Err{r.invalid_length(static_cast<std::size_t>(i), "a tuple of size 2")};
    auto st = i == 0 ? read_json(r, out.first) : read_json(r, out.second);
    if (!st) return st;
  }
  return r.end_array();
}

template <class V>
JsonStatus read_json(JsonReader& r, std::map<std::string, V, std::less<>>& out) {
  out.clear();
  if (auto st = r.begin_object("a map"); !st) return st;
  std::string_view key;
  for (;;) {
    auto more = r.next_key(key);
    if (!more) return Err{std::move(more).error()};
    if (!*more) return {};
    V value{};
    std::string k(key);
    if (auto st = read_json(r, value); !st) return st;
    out.insert_or_assign(std::move(k), std::move(value));
  }
}

template <JsonUnitEnum E>
JsonStatus read_json(JsonReader& r, E& out) {
  auto index = r.read_unit_variant(json_variant_names(E{}));
  if (!index) return Err{std::move(index).error()};
  out = static_cast<E>(*index);
  return {};
}

template <class F>
JsonStatus read_variant(JsonReader& r, std::span<const std::string_view> names, F&& body) {
  auto next = r.peek();
  if (!next) return Err{std::move(next).error()};
  if (*next == JsonReader::Next::String) {
    auto s = r.read_string("variant identifier");
    if (!s) return Err{std::move(s).error()};
    auto index = detail::find_variant(r, *s, names);
    if (!index) return Err{std::move(index).error()};
    return body(*index, VariantForm::Bare);
  }
  if (*next != JsonReader::Next::Object) {
    return Err{*next == JsonReader::Next::End ? r.error_at_next("EOF while parsing a value")
                                              : r.error_at_next("expected value")};
  }
  auto index = detail::begin_keyed_variant(r, names);
  if (!index) return Err{std::move(index).error()};
  if (auto st = body(*index, VariantForm::Keyed); !st) return st;
  return detail::end_keyed_variant(r);
}

template <class T>
JsonStatus read_content(JsonReader& r, VariantForm form, T& out) {
  if (form == VariantForm::Bare) return Err{detail::bare_variant(r)};
  return read_json(r, out);
}

}  // namespace quorvane
