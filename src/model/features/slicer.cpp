// JSON form of slicers.
#include "model/features/slicer.h"

#include <tuple>

#include "model/features/feature_json.h"

namespace quorvane {
namespace {

// Gives slicers their JSON form from a single field list, shared by read_json, write_json and
// to_json so that their keys agree. Only "selected" is optional, since none there means no filter.
auto fields(Slicer& s) {
  return std::tuple{json::required("id", s.id),           json::required("table", s.table),
                    json::required("column", s.column),   json::required("caption", s.caption),
                    json::required("anchor", s.anchor),   json::optional("selected", s.selected),
                    json::required("columns", s.columns)};
}

}  // namespace

// The 1 to 10 limit on columns is not applied here; commands keep it when they store.
JsonStatus read_json(JsonReader& r, Slicer& out) {
  return feature_json::read_whole(r, "Slicer", out, [](Slicer& s) { return fields(s); });
}

void write_json(JsonWriter& w, const Slicer& s) { feature_json::write_fields(w, fields(feature_json::table_of(s))); }

Json to_json(const Slicer& s) { return feature_json::value_fields(fields(feature_json::table_of(s))); }

}  // namespace quorvane
