// JSON form of sparklines.
#include "model/features/sparkline.h"

#include <tuple>

#include "core/value_json.h"
#include "model/features/feature_json.h"

namespace quorvane {
namespace {

// Gives sparklines their JSON form, with one field list behind the reader, the writer and the
// in-memory builder. The kind names follow the order of SparklineKind.
constexpr std::string_view sparkline_kind_names[] = {"Line", "Column", "WinLoss"};

// The kept member is not listed, so the group a sparkline was read in does not travel through
// JSON.
auto fields(Sparkline& s) {
  return std::tuple{json::required("cell", s.cell), json::required("source", s.source), json::required("kind", s.kind),
                    json::required("color", s.color), json::required("markers", s.markers)};
}

}  // namespace

std::span<const std::string_view> json_variant_names(SparklineKind) { return sparkline_kind_names; }

JsonStatus read_json(JsonReader& r, Sparkline& out) {
  return feature_json::read_whole(r, "Sparkline", out, [](Sparkline& s) { return fields(s); });
}

void write_json(JsonWriter& w, const Sparkline& s) {
  feature_json::write_fields(w, fields(feature_json::table_of(s)));
}

Json to_json(const Sparkline& s) { return feature_json::value_fields(fields(feature_json::table_of(s))); }

}  // namespace quorvane
