// Icon-set sizes and default thresholds, and the JSON form of thresholds and operators.
#include "model/features/cf_values.h"

#include <cmath>

#include "model/features/feature_json.h"

namespace quorvane {
namespace {

// Sizes icon sets, settles their threshold lists and converts thresholds to and from JSON. The
// icon functions build on one another: icon_count gives n, default_icon_thresholds spreads n
// percents, icon_file_thresholds brings a given list to n entries, and icon_lower_bounds drops the
// first of those. The JSON functions share value_kind_names, so a kind has one spelling in both
// directions. This table follows the order of CfOperator's enumerators.
constexpr std::string_view cf_operator_names[] = {"Between", "NotBetween", "Equal", "NotEqual",
                                                  "Greater", "Less", "GreaterOrEqual", "LessOrEqual"};
// Indexed by the variant's index(), so the order must match CfValueKind::Variant; a kind added to
// one needs its place in the other.
constexpr std::string_view value_kind_names[] = {"Min", "Max", "Number", "Percent", "Percentile", "Formula"};

// JSON has no form for NaN or infinity, so both writers pass numbers through here.
template <class Alt>
double number_of(const Alt& a) {
  return feature_json::finite_or_zero(a.value);
}

}  // namespace

std::span<const std::string_view> json_variant_names(CfOperator) { return cf_operator_names; }

// Only the first character counts, and the digit is clamped to 3 to 5: a name starting with "1"
// gives 3, one starting with "9" gives 5.
std::uint32_t icon_count(std::string_view set) {
  if (set.empty()) return 3;
  const char c = set.front();
  if (c < '0' || c > '9') return 3;
  const int d = c - '0';
  if (d <= 3) return 3;
  if (d == 4) return 4;
  return 5;
}

// Three icons give 0, 33, 67; four give 0, 25, 50, 75; five give 0, 20, 40, 60, 80.
std::vector<CfValueKind> default_icon_thresholds(std::string_view set) {
  const std::uint32_t n = icon_count(set);
  std::vector<CfValueKind> out;
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    // std::round takes halves away from zero.
    out.emplace_back(CfValueKind::Percent{std::round(static_cast<double>(i) * 100.0 / static_cast<double>(n))});
  }
  return out;
}

std::vector<CfValueKind> icon_file_thresholds(std::string_view set, std::span<const CfValueKind> thresholds) {
  const std::size_t n = icon_count(set);
  if (thresholds.size() == n) return {thresholds.begin(), thresholds.end()};
  // For three icons, two thresholds gain a leading Percent 0, while an empty list, one or four
  // fall through to the defaults.
  if (thresholds.size() + 1 == n) {
    std::vector<CfValueKind> out;
    out.reserve(n);
    out.emplace_back(CfValueKind::Percent{0});
    out.insert(out.end(), thresholds.begin(), thresholds.end());
    return out;
  }
  return default_icon_thresholds(set);
}

// Normalising first means the result has n - 1 entries for any input; a list of n - 1 comes back
// with its own values.
std::vector<CfValueKind> icon_lower_bounds(std::string_view set, std::span<const CfValueKind> thresholds) {
  auto all = icon_file_thresholds(set, thresholds);
  all.erase(all.begin());  // n is at least 3, so there is a first entry to drop
  return all;
}

// The name's index selects the alternative, which the inner lambda then fills in place. The work
// is done on a local, so out keeps its old value when reading fails.
JsonStatus read_json(JsonReader& r, CfValueKind& out) {
  CfValueKind result;
  auto st = read_variant(r, value_kind_names, [&](std::size_t i, VariantForm form) -> JsonStatus {
    return feature_json::emplace_alternative(result.variant(), i, [&](auto& alt) -> JsonStatus {
      using A = std::remove_cvref_t<decltype(alt)>;
      if constexpr (std::is_same_v<A, CfValueKind::Min> || std::is_same_v<A, CfValueKind::Max>) {
        return read_unit(r, form);
      } else if constexpr (std::is_same_v<A, CfValueKind::Formula>) {
        return read_content(r, form, alt.text);
      } else {
        return read_content(r, form, alt.value);
      }
    });
  });
  if (st) out = std::move(result);
  return st;
}

void write_json(JsonWriter& w, const CfValueKind& v) {
  const std::string_view name = value_kind_names[v.variant().index()];
  std::visit(
      [&](const auto& alt) {
        using A = std::remove_cvref_t<decltype(alt)>;
        if constexpr (std::is_same_v<A, CfValueKind::Min> || std::is_same_v<A, CfValueKind::Max>) {
          w.string(name);
        } else {
          w.begin_object();
          w.key(name);
          if constexpr (std::is_same_v<A, CfValueKind::Formula>) {
            w.string(alt.text);
          } else {
            w.number(number_of(alt));
          }
          w.end_object();
        }
      },
      v.variant());
}

// Builds the same shapes as write_json, Percent 50 being {"Percent": 50}; a change to one must be
// made in the other.
Json to_json(const CfValueKind& v) {
  const std::string_view name = value_kind_names[v.variant().index()];
  return std::visit(
      [&](const auto& alt) -> Json {
        using A = std::remove_cvref_t<decltype(alt)>;
        if constexpr (std::is_same_v<A, CfValueKind::Min> || std::is_same_v<A, CfValueKind::Max>) {
          return Json(name);
        } else if constexpr (std::is_same_v<A, CfValueKind::Formula>) {
          return Json(JsonObject{{std::string(name), Json(alt.text)}});
        } else {
          return Json(JsonObject{{std::string(name), Json(number_of(alt))}});
        }
      },
      v.variant());
}

}  // namespace quorvane
