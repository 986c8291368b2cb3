// JSON form of floating-object anchors.
#include "model/features/anchor.h"

#include <tuple>

#include "model/features/feature_json.h"

namespace quorvane {
namespace {

using feature_json::ReadF32;

// Kept in the order of AnchorMode's enumerators: MoveOnly has the value 1 and its name is element
// 1. A new mode needs its name at the matching place.
constexpr std::string_view anchor_mode_names[] = {"MoveAndSize", "MoveOnly", "Absolute"};

// Reading, writing and to_json share this one table, so a field added here reaches all three.
auto fields(Anchor& a) {
  return std::tuple{json::required("cell", a.cell),      json::required("dx", a.dx, ReadF32{}),
                    json::required("dy", a.dy, ReadF32{}), json::required("width", a.width, ReadF32{}),
                    json::required("height", a.height, ReadF32{}), json::defaulted("mode", a.mode)};
}

}  // namespace

std::span<const std::string_view> json_variant_names(AnchorMode) { return anchor_mode_names; }

JsonStatus read_json(JsonReader& r, Anchor& out) {
  return feature_json::read_whole(r, "Anchor", out, [](Anchor& a) { return fields(a); });
}

// The table takes a non-const reference because reading fills the anchor through it; table_of lets
// a const anchor use the same table.
void write_json(JsonWriter& w, const Anchor& a) { feature_json::write_fields(w, fields(feature_json::table_of(a))); }

Json to_json(const Anchor& a) { return feature_json::value_fields(fields(feature_json::table_of(a))); }

}  // namespace quorvane
