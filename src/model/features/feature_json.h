// Shared machinery of the feature records' JSON forms: field tables used by the reader, the file
// writer and the value writer alike, a range-checked 32-bit float reader, and variant helpers.
//
// A record lists its fields once, in declaration order, as a tuple of json::Field:
//
//   auto fields(Anchor& a) {
//     return std::tuple{json::required("cell", a.cell), json::required("dx", a.dx, ReadF32{}), ...};
//   }
//
// read_fields reads it (object or array form), write_fields writes the file form in that order
// and value_fields builds the in-memory value, whose object sorts its keys. A field whose reader
// is wrapped in OmitEmpty is left out of both written forms when it holds nothing.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/value_json.h"
#include "json/json.h"
#include "model/color_json.h"

namespace quorvane::feature_json {

// A JSON number narrowed to 32 bits. A number beyond the 32-bit range would become an infinity,
// which has no JSON form, so it is refused with "number out of range".
JsonStatus read_f32(JsonReader& r, float& out);

struct ReadF32 {
  JsonStatus operator()(JsonReader& r, float& v) const { return read_f32(r, v); }
};

// A colour with a 32-bit width, [colour, width], with the width range-checked.
JsonStatus read_color_width(JsonReader& r, std::pair<Color, float>& out);

struct ReadColorWidth {
  JsonStatus operator()(JsonReader& r, std::pair<Color, float>& v) const { return read_color_width(r, v); }
};

// "invalid type: unit variant, expected struct variant" for a struct variant given by name only.
JsonError bare_struct_variant(const JsonReader& r);

// Marks a field that both writers leave out when it is none, an empty list or text, false or 0.
template <class Read = json::ReadDefault>
struct OmitEmpty {
  Read inner;
  template <class T>
  JsonStatus operator()(JsonReader& r, T& v) const {
    return inner(r, v);
  }
};

template <class R>
inline constexpr bool is_omit_empty = false;
template <class R>
inline constexpr bool is_omit_empty<OmitEmpty<R>> = true;

template <class T>
bool holds_nothing(const T& v) {
  if constexpr (requires { v.has_value(); }) {
    return !v.has_value();
  } else if constexpr (std::is_same_v<T, bool>) {
    return !v;
  } else if constexpr (std::is_integral_v<T>) {
    return v == 0;
  } else {
    return v.empty();
  }
}

// Non-finite numbers have no JSON form. Records are built without them; should one slip through,
// a required number is written as 0 so that the file still reads back.
inline float finite_or_zero(float x) { return std::isfinite(x) ? x : 0.0f; }
inline double finite_or_zero(double x) { return std::isfinite(x) ? x : 0.0; }

template <class T>
T sanitized(const T& v) {
  if constexpr (std::is_floating_point_v<T>) {
    return finite_or_zero(v);
  } else if constexpr (std::is_same_v<T, std::pair<Color, float>>) {
    return {v.first, finite_or_zero(v.second)};
  } else if constexpr (std::is_same_v<T, std::optional<std::pair<Color, float>>>) {
    if (!v) return v;
    return std::pair<Color, float>{v->first, finite_or_zero(v->second)};
  } else if constexpr (requires { std::tuple_size<T>::value; v[0] + 0.0f; }) {
    T out = v;
    for (auto& x : out) x = finite_or_zero(x);
    return out;
  } else {
    return v;
  }
}

// The in-memory value of a field: 32-bit floats widen to the 64-bit number of the same value.
template <class T>
Json value_of(const T& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return Json(v);
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    return Json(static_cast<long long>(v));
  } else if constexpr (std::is_integral_v<U>) {
    return Json(static_cast<unsigned long long>(v));
  } else if constexpr (std::is_floating_point_v<U>) {
    if (!std::isfinite(v)) return Json();
    return Json(static_cast<double>(v));
  } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
    return Json(std::string_view(v));
  } else if constexpr (JsonUnitEnum<U>) {
    return Json(json_variant_names(v)[static_cast<std::size_t>(v)]);
  } else if constexpr (requires { v.has_value(); *v; U(std::nullopt); }) {
    if (!v) return Json();
    return value_of(*v);
  } else if constexpr (requires { v.first; v.second; }) {
    return Json(JsonArray{value_of(v.first), value_of(v.second)});
  } else if constexpr (requires { v.begin(); v.end(); v.size(); }) {
    JsonArray a;
    a.reserve(v.size());
    for (const auto& e : v) a.push_back(value_of(e));
    return Json(std::move(a));
  } else {
    return to_json(v);
  }
}

template <class Tuple>
JsonStatus read_fields(JsonReader& r, std::string_view name, Tuple t) {
  return std::apply([&](auto&... f) { return read_record(r, name, f...); }, t);
}

// Reads a whole record into a fresh value and keeps it only on success.
template <class T, class FieldsOf>
JsonStatus read_whole(JsonReader& r, std::string_view name, T& out, FieldsOf fields_of, T fresh = T{}) {
  auto st = read_fields(r, name, fields_of(fresh));
  if (st) out = std::move(fresh);
  return st;
}

template <class Tuple>
void write_members(JsonWriter& w, const Tuple& t) {
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& field) {
          using Read = decltype(field.read);
          if constexpr (is_omit_empty<Read>) {
            if (holds_nothing(*field.dest)) return;
          }
          w.field(field.key, sanitized(*field.dest));
        };
        (one(f), ...);
      },
      t);
}

template <class Tuple>
void write_fields(JsonWriter& w, const Tuple& t) {
  w.begin_object();
  write_members(w, t);
  w.end_object();
}

template <class Tuple>
void add_values(JsonObject& o, const Tuple& t) {
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& field) {
          using Read = decltype(field.read);
          if constexpr (is_omit_empty<Read>) {
            if (holds_nothing(*field.dest)) return;
          }
          o.set(std::string(field.key), value_of(sanitized(*field.dest)));
        };
        (one(f), ...);
      },
      t);
}

template <class Tuple>
Json value_fields(const Tuple& t) {
  JsonObject o;
  add_values(o, t);
  return Json(std::move(o));
}

// The field tables bind mutable references for the reader; the writers only look through them.
template <class T>
T& table_of(const T& v) {
  return const_cast<T&>(v);
}

// Calls f with the alternative of index i, freshly emplaced in v.
template <class Variant, class F>
JsonStatus emplace_alternative(Variant& v, std::size_t i, F&& f) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    JsonStatus st;
    ((I == i ? (void)(st = f(v.template emplace<I>())) : (void)0), ...);
    return st;
  }(std::make_index_sequence<std::variant_size_v<Variant>>{});
}

// "struct variant Type::Name", as the messages name a struct variant's fields.
std::string struct_variant_name(std::string_view type, std::string_view variant);

}  // namespace quorvane::feature_json
