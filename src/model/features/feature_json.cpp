// Range-checked number reading and message helpers shared by the feature records' JSON forms.
#include "model/features/feature_json.h"

#include <cfloat>

namespace quorvane::feature_json {

JsonStatus read_f32(JsonReader& r, float& out) {
  auto v = r.read_number("f32");
  if (!v) return Err{std::move(v).error()};
  const double d = v->to_f64();
  // The reader never yields an infinite double; only the narrowing can overflow.
  if (std::fabs(d) > static_cast<double>(FLT_MAX)) return Err{r.error("number out of range")};
  out = static_cast<float>(d);
  return {};
}

JsonStatus read_color_width(JsonReader& r, std::pair<Color, float>& out) {
  constexpr std::string_view expected = "a tuple of size 2";
  if (auto st = r.begin_array(expected); !st) return st;
  for (int i = 0; i < 2; ++i) {
    auto more = r.next_element();
    if (!more) return Err{std::move(more).error()};
    if (!*more) return Err{r.invalid_length(static_cast<std::size_t>(i), expected)};
    auto st = i == 0 ? read_json(r, out.first) : read_f32(r, out.second);
    if (!st) return st;
  }
  return r.end_array();
}

JsonError bare_struct_variant(const JsonReader& r) {
  return r.error("invalid type: unit variant, expected struct variant");
}

std::string struct_variant_name(std::string_view type, std::string_view variant) {
  std::string s = "struct variant ";
  s += type;
  s += "::";
  s += variant;
  return s;
}

}  // namespace quorvane::feature_json
