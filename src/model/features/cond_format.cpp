// JSON form of conditional formats and their rules.
#include "model/features/cond_format.h"

#include <tuple>
#include <type_traits>
#include <variant>

#include "core/value_json.h"
#include "model/features/feature_json.h"
#include "model/style_json.h"

namespace quorvane {
namespace {

using feature_json::table_of;

// Converts conditional formats and their rules to and from JSON, and takes the snapshot that a
// rule's kept markup is compared with. A fields overload ties a record's members to their keys in
// one tuple, and the reader, the writer and the value builder all run from it, so a key changed
// there changes in all three. The names here must stand in the order of CfRule::Variant, because
// an alternative's index picks its name and a name read back picks the alternative to emplace:
// index 12 is Top10 in both.
constexpr std::string_view rule_names[] = {
    "CellIs",   "Expression", "ContainsText", "NotContainsText", "BeginsWith", "EndsWith",
    "Blanks",   "NoBlanks",   "Errors",       "NoErrors",        "Duplicate",  "Unique",
    "Top10",    "AboveAverage", "TimePeriod", "ColorScale",      "DataBar",    "IconSet"};

// b is not wrapped in OmitEmpty, so both written forms keep its key even when it is unset.
auto fields(CfRule::CellIs& k) {
  return std::tuple{json::required("op", k.op), json::required("a", k.a), json::optional("b", k.b),
                    json::required("style", k.style)};
}
auto fields(CfRule::Expression& k) {
  return std::tuple{json::required("formula", k.formula), json::required("style", k.style)};
}
// Takes the kinds that have a text member, the four text tests. A new kind with such a member
// would land here too, and its other members would stay out of the JSON until it got an overload
// of its own.
template <class K>
  requires requires(K k) { k.text; }
auto fields(K& k) {
  return std::tuple{json::required("text", k.text), json::required("style", k.style)};
}
// These kinds are named one by one because a test for a style member alone would also match the
// four text kinds and make the call ambiguous.
template <class K>
  requires(std::is_same_v<K, CfRule::Blanks> || std::is_same_v<K, CfRule::NoBlanks> ||
           std::is_same_v<K, CfRule::Errors> || std::is_same_v<K, CfRule::NoErrors> ||
           std::is_same_v<K, CfRule::Duplicate> || std::is_same_v<K, CfRule::Unique>)
auto fields(K& k) {
  return std::tuple{json::required("style", k.style)};
}
auto fields(CfRule::Top10& k) {
  return std::tuple{json::required("bottom", k.bottom), json::required("percent", k.percent),
                    json::required("rank", k.rank), json::required("style", k.style)};
}
auto fields(CfRule::AboveAverage& k) {
  return std::tuple{json::required("below", k.below), json::required("equal", k.equal),
                    json::required("std_dev", k.std_dev), json::required("style", k.style)};
}
auto fields(CfRule::TimePeriod& k) {
  return std::tuple{json::required("period", k.period), json::required("style", k.style)};
}
auto fields(CfRule::ColorScale& k) { return std::tuple{json::required("stops", k.stops)}; }
auto fields(CfRule::DataBar& k) {
  return std::tuple{json::required("min", k.min), json::required("max", k.max), json::required("color", k.color),
                    json::required("gradient", k.gradient), json::required("show_value", k.show_value)};
}
auto fields(CfRule::IconSet& k) {
  return std::tuple{json::required("set", k.set), json::required("thresholds", k.thresholds),
                    json::required("reverse", k.reverse), json::required("show_value", k.show_value)};
}

// kept has no key here, so the file markup does not travel through JSON.
auto fields(CondFormat& c) {
  return std::tuple{json::required("ranges", c.ranges), json::required("rule", c.rule),
                    json::required("priority", c.priority), json::required("stop_if_true", c.stop_if_true)};
}

}  // namespace

std::string_view CfRule::kind_name() const { return rule_names[v_.index()]; }

const Style* CfRule::style() const {
  return std::visit(
      [](const auto& k) -> const Style* {
        // Decided per alternative at compile time, so a new kind with a style member needs no
        // change here. The pointer leads into v_ and dangles once the rule takes another kind or
        // is destroyed.
        if constexpr (requires { k.style; }) {
          return &k.style;
        } else {
          return nullptr;
        }
      },
      v_);
}

JsonStatus read_json(JsonReader& r, CfRule& out) {
  CfRule result;
  auto st = read_variant(r, rule_names, [&](std::size_t i, VariantForm form) -> JsonStatus {
    // Each kind has at least one required field, so a name alone cannot stand for a rule.
    if (form == VariantForm::Bare) return Err{feature_json::bare_struct_variant(r)};
    const std::string name = feature_json::struct_variant_name("CfRule", rule_names[i]);
    // The alternative is emplaced first, then fields binds references to its members and the input
    // fills it in place. Index 8, for instance, makes an Errors and reads its style.
    return feature_json::emplace_alternative(result.variant(), i, [&](auto& kind) {
      return feature_json::read_fields(r, name, fields(kind));
    });
  });
  // Until this point only the local was filled, so a failed read leaves out as it was.
  if (st) out = std::move(result);
  return st;
}

void write_json(JsonWriter& w, const CfRule& rule) {
  w.begin_object();
  w.key(rule.kind_name());
  std::visit([&](const auto& kind) { feature_json::write_fields(w, fields(table_of(kind))); }, rule.variant());
  w.end_object();
}

Json to_json(const CfRule& rule) {
  // The inner object sorts its keys: a CellIs gives a, b, op, style here, while write_json keeps
  // op, a, b, style.
  Json inner = std::visit([](const auto& kind) { return feature_json::value_fields(fields(table_of(kind))); },
                          rule.variant());
  return Json(JsonObject{{std::string(rule.kind_name()), std::move(inner)}});
}

JsonStatus read_json(JsonReader& r, CondFormat& out) {
  return feature_json::read_whole(r, "CondFormat", out, [](CondFormat& c) { return fields(c); });
}

void write_json(JsonWriter& w, const CondFormat& cf) { feature_json::write_fields(w, fields(table_of(cf))); }

Json to_json(const CondFormat& cf) { return feature_json::value_fields(fields(table_of(cf))); }

CfSnapshot CondFormat::snapshot() const {
  // The file form of these kinds holds formulas written for the first cell of the ranges (the
  // kinds of other programs too), so the markup stands for the rule only while that cell is first.
  const bool anchored = std::visit(
      [](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        // The list names the exceptions, so a kind added later counts as anchored until it is
        // listed here.
        return !std::is_same_v<T, CfRule::Duplicate> && !std::is_same_v<T, CfRule::Unique> &&
               !std::is_same_v<T, CfRule::Top10> && !std::is_same_v<T, CfRule::AboveAverage> &&
               !std::is_same_v<T, CfRule::ColorScale> && !std::is_same_v<T, CfRule::DataBar> &&
               !std::is_same_v<T, CfRule::IconSet>;
      },
      rule.variant());
  std::optional<CellRef> anchor;
  // With ranges B2:B9 and D1:D4 the anchor is B2. Appending a range keeps the snapshot equal,
  // while putting one that starts elsewhere in front changes it. With no ranges the anchor stays
  // unset.
  if (anchored && !ranges.empty()) anchor = ranges.front().start;
  return CfSnapshot{rule, anchor};
}

}  // namespace quorvane
