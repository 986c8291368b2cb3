// JSON form of AutoFilters and filter criteria.
#include "model/features/autofilter.h"

#include <tuple>

#include "core/value_json.h"
#include "model/color_json.h"
#include "model/features/feature_json.h"

namespace quorvane {
namespace {

using feature_json::table_of;

// Indexed by the variant's index when writing, and by the same number to choose the alternative
// when reading. The order must therefore be that of FilterCriterion's alternatives; a name out of
// place would label one kind of criterion as another.
constexpr std::string_view criterion_names[] = {"Values",    "Custom",    "Top10", "AboveAverage",
                                                "FillColor", "FontColor", "Icon",  "Dynamic"};

// One overload for each struct alternative, used for reading and writing alike. "dates" may be
// missing from the input, whereas "values" and "blanks" must be there.
auto fields(FilterCriterion::Values& c) {
  return std::tuple{json::required("values", c.values), json::required("blanks", c.blanks),
                    json::defaulted("dates", c.dates, feature_json::OmitEmpty<>{})};
}
auto fields(FilterCriterion::Custom& c) {
  // The member has a trailing underscore because `and` is a reserved token in C++; the JSON key
  // has none.
  return std::tuple{json::required("a", c.a), json::optional("b", c.b), json::required("and", c.and_)};
}
auto fields(FilterCriterion::Top10& c) {
  return std::tuple{json::required("bottom", c.bottom), json::required("percent", c.percent),
                    json::required("count", c.count)};
}
auto fields(FilterCriterion::Icon& c) { return std::tuple{json::required("set", c.set), json::optional("id", c.id)}; }
auto fields(FilterCriterion::Dynamic& c) {
  return std::tuple{json::required("type", c.type), json::optional("value", c.value),
                    json::optional("max_value", c.max_value)};
}

auto fields(FilterButton& b) {
  return std::tuple{json::required("col", b.col), json::defaulted("hidden_button", b.hidden_button),
                    json::defaulted("show_button", b.show_button)};
}

auto fields(AutoFilter& f) {
  return std::tuple{json::required("range", f.range), json::required("criteria", f.criteria),
                    json::defaulted("buttons", f.buttons, feature_json::OmitEmpty<>{})};
}

// The content of a newtype variant, or nothing for a struct variant.
template <class Alt>
auto* newtype_content(Alt& alt) {
  // `if constexpr` discards the branches not taken, so each alternative gets its own return type
  // and only the member it really has is named.
  if constexpr (std::is_same_v<Alt, FilterCriterion::AboveAverage>) {
    return &alt.above;
  } else if constexpr (std::is_same_v<Alt, FilterCriterion::FillColor> ||
                       std::is_same_v<Alt, FilterCriterion::FontColor>) {
    return &alt.color;
  } else {
    // Only the type of this pointer matters: is_newtype tests for void*, and the callers follow
    // the pointer just when that test says there is content.
    return static_cast<void*>(nullptr);
  }
}

// Worked out from the return type alone, without calling the function. A further newtype
// alternative needs a branch in newtype_content and nothing here; a struct alternative needs a
// `fields` overload instead.
template <class Alt>
constexpr bool is_newtype = !std::is_same_v<decltype(newtype_content(std::declval<Alt&>())), void*>;

}  // namespace

JsonStatus read_json(JsonReader& r, FilterCriterion& out) {
  // Reading fills a local criterion that replaces `out` only on success, so a failure halfway
  // through the fields leaves the caller's criterion as it was.
  FilterCriterion result;
  auto st = read_variant(r, criterion_names, [&](std::size_t i, VariantForm form) -> JsonStatus {
    // The alternative numbered i is made active first, and its content is then read in place
    // through `alt`.
    return feature_json::emplace_alternative(result.variant(), i, [&](auto& alt) -> JsonStatus {
      using Alt = std::remove_cvref_t<decltype(alt)>;
      // The choice has to be made at compile time: newtype alternatives have no `fields` overload,
      // and struct alternatives have no content pointer to follow.
      if constexpr (is_newtype<Alt>) {
        return read_content(r, form, *newtype_content(alt));
      } else {
        // A struct variant given as a bare string has no object to read its fields from, so it is
        // refused before read_fields starts.
        if (form == VariantForm::Bare) return Err{feature_json::bare_struct_variant(r)};
        return feature_json::read_fields(r, feature_json::struct_variant_name("FilterCriterion", criterion_names[i]),
                                         fields(alt));
      }
    });
  });
  if (st) out = std::move(result);
  return st;
}

void write_json(JsonWriter& w, const FilterCriterion& c) {
  w.begin_object();
  // The object has a single key, the name of the active alternative. A Top10 criterion has index 2
  // and is written as {"Top10": {"bottom": ..., "percent": ..., "count": ...}}.
  w.key(criterion_names[c.variant().index()]);
  std::visit(
      [&](const auto& alt) {
        using Alt = std::remove_cvref_t<decltype(alt)>;
        if constexpr (is_newtype<Alt>) {
          // A newtype's content stands directly after the key, with no object of its own around
          // it.
          w.write(*newtype_content(table_of(alt)));
        } else {
          feature_json::write_fields(w, fields(table_of(alt)));
        }
      },
      c.variant());
  w.end_object();
}

// Builds the same shape as write_json from the same tables, so a change to the form of one
// alternative shows in both.
Json to_json(const FilterCriterion& c) {
  Json inner = std::visit(
      [&](const auto& alt) -> Json {
        using Alt = std::remove_cvref_t<decltype(alt)>;
        if constexpr (is_newtype<Alt>) {
          return feature_json::value_of(*newtype_content(table_of(alt)));
        } else {
          return feature_json::value_fields(fields(table_of(alt)));
        }
      },
      c.variant());
  return Json(JsonObject{{std::string(criterion_names[c.variant().index()]), std::move(inner)}});
}

JsonStatus read_json(JsonReader& r, FilterButton& out) {
  // The lambda is needed because `fields` is an overload set, which cannot be passed as an
  // argument by name; its parameter type picks the FilterButton table.
  return feature_json::read_whole(r, "FilterButton", out, [](FilterButton& b) { return fields(b); });
}

void write_json(JsonWriter& w, const FilterButton& b) { feature_json::write_fields(w, fields(table_of(b))); }

Json to_json(const FilterButton& b) { return feature_json::value_fields(fields(table_of(b))); }

// "range" and "criteria" must be present, while "buttons" may be missing.
JsonStatus read_json(JsonReader& r, AutoFilter& out) {
  return feature_json::read_whole(r, "AutoFilter", out, [](AutoFilter& f) { return fields(f); });
}

void write_json(JsonWriter& w, const AutoFilter& f) { feature_json::write_fields(w, fields(table_of(f))); }

Json to_json(const AutoFilter& f) { return feature_json::value_fields(fields(table_of(f))); }

}  // namespace quorvane
