// JSON form of data validations.
#include "model/features/validation.h"

#include <tuple>

#include "core/value_json.h"
#include "model/features/feature_json.h"

namespace quorvane {
namespace {

// Gives data validations their JSON form and error styles their labels. One field list serves the
// reader, the streaming writer and the in-memory builder, so a key added there reaches all three.
constexpr std::string_view kind_names[] = {"Any", "Whole", "Decimal", "List", "Date", "Time", "TextLength", "Custom"};
constexpr std::string_view error_style_names[] = {"Stop", "Warning", "Information"};

// "f2" is the only optional key. The titles and messages are required, so a record without them is
// refused even when show_input or show_error is false.
auto fields(Validation& v) {
  return std::tuple{json::required("ranges", v.ranges),
                    json::required("kind", v.kind),
                    json::required("op", v.op),
                    json::required("f1", v.f1),
                    json::optional("f2", v.f2),
                    json::required("allow_blank", v.allow_blank),
                    json::required("in_cell_dropdown", v.in_cell_dropdown),
                    json::required("input_title", v.input_title),
                    json::required("input_message", v.input_message),
                    json::required("show_input", v.show_input),
                    json::required("error_title", v.error_title),
                    json::required("error_message", v.error_message),
                    json::required("error_style", v.error_style),
                    json::required("show_error", v.show_error)};
}

}  // namespace

std::span<const std::string_view> json_variant_names(ValidationKind) { return kind_names; }
std::span<const std::string_view> json_variant_names(ErrorStyle) { return error_style_names; }
// Uses the enumerator's value as an unchecked index, so the names must stay in ErrorStyle's order
// and s must be within the three.
std::string_view label(ErrorStyle s) { return error_style_names[static_cast<std::size_t>(s)]; }

// Checks no match between kind, op and the formulas; this only moves fields.
JsonStatus read_json(JsonReader& r, Validation& out) {
  return feature_json::read_whole(r, "Validation", out, [](Validation& v) { return fields(v); });
}

// table_of lets the const record pass to fields, which takes a mutable one for the reader's sake.
void write_json(JsonWriter& w, const Validation& v) {
  feature_json::write_fields(w, fields(feature_json::table_of(v)));
}

Json to_json(const Validation& v) { return feature_json::value_fields(fields(feature_json::table_of(v))); }

}  // namespace quorvane
