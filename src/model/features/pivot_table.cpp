// JSON form of pivot table definitions.
#include "model/features/pivot_table.h"

#include <tuple>

#include "core/text.h"
#include "core/value_json.h"
#include "model/features/feature_json.h"

namespace quorvane {
namespace {

// Same order as PivotLayout, which gives these strings their meaning by position: 0 Compact, 1
// Outline, 2 Tabular.
constexpr std::string_view layout_names[] = {"Compact", "Outline", "Tabular"};

// The member kept is not listed, so the parts a table was read from do not travel in its JSON
// form.
auto fields(PivotTable& p) {
  return std::tuple{json::defaulted("id", p.id),
                    json::defaulted("name", p.name),
                    json::defaulted("source", p.source),
                    json::defaulted("anchor", p.anchor),
                    json::defaulted("rows", p.rows),
                    json::defaulted("columns", p.columns),
                    json::defaulted("values", p.values),
                    json::defaulted("filters", p.filters),
                    json::defaulted("layout", p.layout),
                    json::defaulted("grand_totals_rows", p.grand_totals_rows),
                    json::defaulted("grand_totals_cols", p.grand_totals_cols),
                    json::defaulted("subtotals", p.subtotals),
                    json::defaulted("subtotals_top", p.subtotals_top),
                    json::defaulted("style", p.style),
                    json::defaulted("show_headers", p.show_headers),
                    json::defaulted("last_range", p.last_range, json::ReadOptional<json::ReadDefault>{}),
                    json::defaulted("calculated_fields", p.calculated_fields)};
}

}  // namespace

std::span<const std::string_view> json_variant_names(PivotLayout) { return layout_names; }

// Passes a default record as well, since several members start from values other than empty or
// zero: an object without "name" or "subtotals" stands for "PivotTable1" and true.
JsonStatus read_json(JsonReader& r, PivotTable& out) {
  return feature_json::read_whole(r, "PivotTable", out, [](PivotTable& p) { return fields(p); },
                                  PivotTable::defaults());
}

void write_json(JsonWriter& w, const PivotTable& p) {
  feature_json::write_fields(w, fields(feature_json::table_of(p)));
}

// Both sides are lowered before comparing, so "REGION" finds an entry stored as "Region". The
// result points into item_order and is good only while that vector lives unchanged.
const std::vector<std::string>* PivotAsRead::order_of(std::string_view field) const {
  const std::string key = to_lower_full(field);
  // A linear scan in which the first match wins, should two names differ only in case.
  for (const auto& [name, labels] : item_order)
    if (to_lower_full(name) == key) return &labels;
  // Null means the field has no recorded order, which differs from a pointer to an empty list.
  return nullptr;
}

Json to_json(const PivotTable& p) { return feature_json::value_fields(fields(feature_json::table_of(p))); }

}  // namespace quorvane
