// Chart kinds, trendline kinds and line dashes, and the JSON form of series and trendlines.
#include "model/features/series.h"

#include <tuple>

#include "model/color_json.h"
#include "model/features/feature_json.h"

namespace quorvane {
namespace {

using feature_json::table_of;

// Converts series, trendlines and trendline kinds to and from JSON, and gives chart and trendline
// kinds their display labels. Series and Trendline each have one field list, built by fields,
// which the reader, the streaming writer and the in-memory builder share, so the three agree on
// keys. TrendlineKind is a variant and is handled by hand: the index of its alternative picks the
// name, and has_payload decides between a bare string and an object with one key.
constexpr std::string_view chart_kind_names[] = {
    "ColumnClustered", "ColumnStacked", "ColumnStacked100", "BarClustered", "BarStacked",
    "BarStacked100",   "Line",          "LineMarkers",      "LineStacked",  "Pie",
    "Doughnut",        "Area",          "AreaStacked",      "Scatter",      "ScatterLines",
    "Bubble",          "Radar",         "Histogram",        "Waterfall",    "Funnel",
    "Treemap",         "Sunburst",      "BoxWhisker",       "Stock",        "Combo"};
constexpr std::string_view legend_names[] = {"None", "Bottom", "Top", "Left", "Right"};
// Looked up by the variant's index, so the order must be that of TrendlineKind::Variant: 3 is
// Polynomial, 5 is MovingAverage. An alternative inserted in the middle without its name here
// would shift the later names.
constexpr std::string_view trendline_names[] = {"Linear", "Exponential", "Logarithmic",
                                                "Polynomial", "Power", "MovingAverage"};
// Same order as the LineDash enumerators, eleven of each; change both together.
constexpr std::string_view dash_names[] = {"Solid",     "Dot",     "Dash",   "LgDash",     "DashDot",      "LgDashDot",
                                           "LgDashDotDot", "SysDash", "SysDot", "SysDashDot", "SysDashDotDot"};

// The payload of Polynomial and MovingAverage; nothing for the others.
template <class Alt>
auto* payload(Alt& alt) {
  if constexpr (std::is_same_v<Alt, TrendlineKind::Polynomial>) {
    return &alt.order;
  } else if constexpr (std::is_same_v<Alt, TrendlineKind::MovingAverage>) {
    return &alt.period;
  } else {
    // The void pointer is a marker for the type system: has_payload tests for it, and callers
    // dereference the result only where that test passed.
    return static_cast<void*>(nullptr);
  }
}

// Asks only for payload's return type, so no object is made. Alt must come without const, as
// payload compares exact types; hence the remove_cvref_t at each use.
template <class Alt>
constexpr bool has_payload = !std::is_same_v<decltype(payload(std::declval<Alt&>())), void*>;

// Takes a mutable reference because reading fills the members through the same list that the
// writers use.
auto fields(Trendline& t) {
  return std::tuple{json::required("kind", t.kind),
                    json::optional("name", t.name),
                    json::required("forward", t.forward),
                    json::required("backward", t.backward),
                    json::optional("intercept", t.intercept),
                    json::required("display_equation", t.display_equation),
                    json::required("display_r_squared", t.display_r_squared),
                    json::optional("color", t.color),
                    json::optional("width", t.width, feature_json::ReadF32{}),
                    json::optional("dash", t.dash)};
}

// A missing "smooth" or "trendlines" is accepted on reading, while "values" and "secondary" must
// be there.
auto fields(Series& s) {
  return std::tuple{json::optional("name", s.name),
                    json::optional("categories", s.categories),
                    json::required("values", s.values),
                    json::optional("bubble_sizes", s.bubble_sizes),
                    json::optional("color", s.color),
                    json::required("secondary", s.secondary),
                    json::optional("kind", s.kind),
                    json::defaulted("smooth", s.smooth),
                    json::defaulted("trendlines", s.trendlines)};
}

}  // namespace

// The argument's value is ignored; its type alone selects the table.
std::span<const std::string_view> json_variant_names(ChartKind) { return chart_kind_names; }
std::span<const std::string_view> json_variant_names(LegendPos) { return legend_names; }
// The enumerator's value is the index, unchecked, so k must fall within the 25 names.
std::string_view label(ChartKind k) { return chart_kind_names[static_cast<std::size_t>(k)]; }
std::span<const std::string_view> json_variant_names(LineDash) { return dash_names; }

// Shows the stored number, not the one in use: an order of 9 gives "Polynomial(9)", though
// order_in_use() returns 6.
std::string TrendlineKind::label() const {
  std::string out(trendline_names[v_.index()]);
  std::visit(
      [&](const auto& alt) {
        using Alt = std::remove_cvref_t<decltype(alt)>;
        if constexpr (has_payload<Alt>) {
          // alt is const here, and payload would take a const Polynomial for a kind without a
          // number; table_of gives it the plain type.
          out += '(' + std::to_string(static_cast<std::uint32_t>(*payload(table_of(alt)))) + ')';
        }
      },
      v_);
  return out;
}

// read_variant matches the name and hands back its index; emplace_alternative turns that into the
// live alternative, whose number, if it has one, is then read in place.
JsonStatus read_json(JsonReader& r, TrendlineKind& out) {
  TrendlineKind result;
  auto st = read_variant(r, trendline_names, [&](std::size_t i, VariantForm form) -> JsonStatus {
    return feature_json::emplace_alternative(result.variant(), i, [&](auto& alt) -> JsonStatus {
      using Alt = std::remove_cvref_t<decltype(alt)>;
      if constexpr (has_payload<Alt>) {
        // Nothing is clamped at this point; order_in_use() and period_in_use() narrow the number
        // when it is used.
        return read_content(r, form, *payload(alt));
      } else {
        return read_unit(r, form);
      }
    });
  });
  // Only a complete read reaches out; after a failure it still holds its former value.
  if (st) out = std::move(result);
  return st;
}

// Polynomial of order 3 becomes {"Polynomial":3}, Linear becomes "Linear". read_json above takes
// both shapes, so a change here needs one there.
void write_json(JsonWriter& w, const TrendlineKind& k) {
  const std::string_view name = trendline_names[k.variant().index()];
  std::visit(
      [&](const auto& alt) {
        using Alt = std::remove_cvref_t<decltype(alt)>;
        if constexpr (has_payload<Alt>) {
          w.begin_object();
          w.key(name);
          w.write(*payload(table_of(alt)));
          w.end_object();
        } else {
          w.string(name);
        }
      },
      k.variant());
}

// Builds the shapes of write_json as a value in memory; the two must stay alike.
Json to_json(const TrendlineKind& k) {
  const std::string_view name = trendline_names[k.variant().index()];
  return std::visit(
      [&](const auto& alt) -> Json {
        using Alt = std::remove_cvref_t<decltype(alt)>;
        if constexpr (has_payload<Alt>) {
          return Json(JsonObject{{std::string(name), feature_json::value_of(*payload(table_of(alt)))}});
        } else {
          return Json(name);
        }
      },
      k.variant());
}

// The field list comes from a callback, so read_whole decides which record the fields are bound
// to.
JsonStatus read_json(JsonReader& r, Trendline& out) {
  return feature_json::read_whole(r, "Trendline", out, [](Trendline& t) { return fields(t); });
}

// fields wants a mutable record, so table_of stands between it and the const argument.
void write_json(JsonWriter& w, const Trendline& t) { feature_json::write_fields(w, fields(table_of(t))); }

Json to_json(const Trendline& t) { return feature_json::value_fields(fields(table_of(t))); }

JsonStatus read_json(JsonReader& r, Series& out) {
  return feature_json::read_whole(r, "Series", out, [](Series& s) { return fields(s); });
}

void write_json(JsonWriter& w, const Series& s) { feature_json::write_fields(w, fields(table_of(s))); }

Json to_json(const Series& s) { return feature_json::value_fields(fields(table_of(s))); }

}  // namespace quorvane
