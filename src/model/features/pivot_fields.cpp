// JSON form of pivot field records.
#include "model/features/pivot_fields.h"

#include <tuple>

#include "model/features/feature_json.h"

namespace quorvane {
namespace {

using feature_json::table_of;
using ReadOpt = json::ReadOptional<json::ReadDefault>;

// One name per PivotSort enumerator, in declaration order. json_variant_names hands out bare
// strings without values, so position is the only link to the enumerator: index 1 is Desc in both
// places. A reordering here must be matched in the enum.
constexpr std::string_view sort_names[] = {"Asc", "Desc", "None"};
// "None" comes first here (0) but last among the sorts (2), as in each enum.
constexpr std::string_view date_group_names[] = {"None", "Years", "Quarters", "Months", "Days"};
constexpr std::string_view func_names[] = {"Sum",          "Count",  "Average", "Max", "Min", "Product",
                                           "CountNumbers", "StdDev", "StdDevP", "Var", "VarP"};
constexpr std::string_view show_as_names[] = {"Normal",           "PercentOfGrandTotal", "PercentOfColumnTotal",
                                              "PercentOfRowTotal", "RunningTotal",       "Rank"};

// Ties each key to its member once for reading and writing alike, so a key added here joins
// read_json, write_json and to_json together.
auto fields(PivotField& f) {
  return std::tuple{json::defaulted("source_col", f.source_col), json::defaulted("sort", f.sort),
                    json::defaulted("date_group", f.date_group), json::defaulted("collapsed_items", f.collapsed_items)};
}

// number_format is the one std::optional member here, hence the reader for optionals; the others
// take the plain default reader.
auto fields(PivotValue& v) {
  return std::tuple{json::defaulted("source_col", v.source_col), json::defaulted("func", v.func),
                    json::defaulted("name", v.name), json::defaulted("show_as", v.show_as),
                    json::defaulted("number_format", v.number_format, ReadOpt{})};
}

// selected has to stay optional: folding "no list" into "empty list" would turn a filter that
// keeps every item into one that keeps none.
auto fields(PivotFilter& f) {
  return std::tuple{json::defaulted("source_col", f.source_col), json::defaulted("selected", f.selected, ReadOpt{})};
}

auto fields(PivotCalcField& f) {
  return std::tuple{json::defaulted("name", f.name), json::defaulted("formula", f.formula)};
}

}  // namespace

// The argument is unnamed and its value is ignored; its type alone picks the overload.
std::span<const std::string_view> json_variant_names(PivotSort) { return sort_names; }
std::span<const std::string_view> json_variant_names(PivotDateGroup) { return date_group_names; }
std::span<const std::string_view> json_variant_names(PivotFunc) { return func_names; }
std::span<const std::string_view> json_variant_names(PivotShowAs) { return show_as_names; }

// The lambda's parameter type picks the fields overload. The bare name fields stands for four
// functions here, so a template parameter could not be deduced from it.
JsonStatus read_json(JsonReader& r, PivotField& out) {
  return feature_json::read_whole(r, "PivotField", out, [](PivotField& f) { return fields(f); });
}
// fields takes a mutable reference because reading fills the members through it, so a const record
// goes through table_of first.
void write_json(JsonWriter& w, const PivotField& f) { feature_json::write_fields(w, fields(table_of(f))); }
Json to_json(const PivotField& f) { return feature_json::value_fields(fields(table_of(f))); }

JsonStatus read_json(JsonReader& r, PivotValue& out) {
  return feature_json::read_whole(r, "PivotValue", out, [](PivotValue& v) { return fields(v); });
}
void write_json(JsonWriter& w, const PivotValue& v) { feature_json::write_fields(w, fields(table_of(v))); }
Json to_json(const PivotValue& v) { return feature_json::value_fields(fields(table_of(v))); }

JsonStatus read_json(JsonReader& r, PivotFilter& out) {
  return feature_json::read_whole(r, "PivotFilter", out, [](PivotFilter& f) { return fields(f); });
}
void write_json(JsonWriter& w, const PivotFilter& f) { feature_json::write_fields(w, fields(table_of(f))); }
Json to_json(const PivotFilter& f) { return feature_json::value_fields(fields(table_of(f))); }

JsonStatus read_json(JsonReader& r, PivotCalcField& out) {
  return feature_json::read_whole(r, "PivotCalcField", out, [](PivotCalcField& f) { return fields(f); });
}
void write_json(JsonWriter& w, const PivotCalcField& f) { feature_json::write_fields(w, fields(table_of(f))); }
Json to_json(const PivotCalcField& f) { return feature_json::value_fields(fields(table_of(f))); }

}  // namespace quorvane
