// CondFormat and CfRule: a conditional format's ranges, its one rule of eighteen kinds, its
// priority and stop flag.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/cell_ref.h"
#include "json/json.h"
#include "model/color.h"
#include "model/features/cf_values.h"
#include "model/kept/kept.h"
#include "model/style.h"

namespace quorvane {

// The alternatives of CfRule, spelled CfRule::Name through the aliases in the class.
namespace cf_rule {

// Formula texts are written for the anchor cell (the start of the first range), without "=".
struct CellIs {
  CfOperator op = CfOperator::Between;
  std::string a;
  std::optional<std::string> b;  // second bound of Between and NotBetween
  Style style;
  bool operator==(const CellIs&) const = default;
};
struct Expression {
  std::string formula;
  Style style;
  bool operator==(const Expression&) const = default;
};
struct ContainsText {
  std::string text;
  Style style;
  bool operator==(const ContainsText&) const = default;
};
struct NotContainsText {
  std::string text;
  Style style;
  bool operator==(const NotContainsText&) const = default;
};
struct BeginsWith {
  std::string text;
  Style style;
  bool operator==(const BeginsWith&) const = default;
};
struct EndsWith {
  std::string text;
  Style style;
  bool operator==(const EndsWith&) const = default;
};
struct Blanks {
  Style style;
  bool operator==(const Blanks&) const = default;
};
struct NoBlanks {
  Style style;
  bool operator==(const NoBlanks&) const = default;
};
struct Errors {
  Style style;
  bool operator==(const Errors&) const = default;
};
struct NoErrors {
  Style style;
  bool operator==(const NoErrors&) const = default;
};
struct Duplicate {
  Style style;
  bool operator==(const Duplicate&) const = default;
};
struct Unique {
  Style style;
  bool operator==(const Unique&) const = default;
};
struct Top10 {
  bool bottom = false;
  bool percent = false;
  std::uint32_t rank = 10;
  Style style;
  bool operator==(const Top10&) const = default;
};
struct AboveAverage {
  bool below = false;
  bool equal = false;
  std::uint8_t std_dev = 0;
  Style style;
  bool operator==(const AboveAverage&) const = default;
};
struct TimePeriod {
  std::string period;  // "today", "last7Days", ... as files name them
  Style style;
  bool operator==(const TimePeriod&) const = default;
};
struct ColorScale {
  std::vector<CfStop> stops;
  bool operator==(const ColorScale&) const = default;
};
struct DataBar {
  CfValueKind min = CfValueKind::Min{};
  CfValueKind max = CfValueKind::Max{};
  Color color;
  bool gradient = true;
  bool show_value = true;
  bool operator==(const DataBar&) const = default;
};
struct IconSet {
  std::string set;
  std::vector<CfValueKind> thresholds;  // any count but n or n - 1 stands for the defaults
  bool reverse = false;
  bool show_value = true;
  bool operator==(const IconSet&) const = default;
};

}  // namespace cf_rule

class CfRule {
 public:
  using CellIs = cf_rule::CellIs;
  using Expression = cf_rule::Expression;
  using ContainsText = cf_rule::ContainsText;
  using NotContainsText = cf_rule::NotContainsText;
  using BeginsWith = cf_rule::BeginsWith;
  using EndsWith = cf_rule::EndsWith;
  using Blanks = cf_rule::Blanks;
  using NoBlanks = cf_rule::NoBlanks;
  using Errors = cf_rule::Errors;
  using NoErrors = cf_rule::NoErrors;
  using Duplicate = cf_rule::Duplicate;
  using Unique = cf_rule::Unique;
  using Top10 = cf_rule::Top10;
  using AboveAverage = cf_rule::AboveAverage;
  using TimePeriod = cf_rule::TimePeriod;
  using ColorScale = cf_rule::ColorScale;
  using DataBar = cf_rule::DataBar;
  using IconSet = cf_rule::IconSet;
  using Variant = std::variant<CellIs, Expression, ContainsText, NotContainsText, BeginsWith, EndsWith, Blanks,
                               NoBlanks, Errors, NoErrors, Duplicate, Unique, Top10, AboveAverage, TimePeriod,
                               ColorScale, DataBar, IconSet>;

  CfRule() = default;
  template <class T>
    requires std::is_constructible_v<Variant, T&&>
  CfRule(T&& v) : v_(std::forward<T>(v)) {}

  const Variant& variant() const { return v_; }
  Variant& variant() { return v_; }
  // The kind's name, as the JSON form writes it.
  std::string_view kind_name() const;
  // The look laid over passing cells; none for the colour scale, data bar and icon set.
  const Style* style() const;

  bool operator==(const CfRule&) const = default;

 private:
  Variant v_;
};

// What a rule's markup as read stands for: the rule, and for a rule whose file form holds formulas
// (written for the first cell of its ranges), that cell.
struct CfSnapshot {
  CfRule rule;
  std::optional<CellRef> anchor;
  bool operator==(const CfSnapshot&) const = default;
};

// A rule as a file wrote it: while the rule stays as read, a save writes the file's text, with what
// the model does not hold (a threshold's "greater than" instead of "at least", the extension a data
// bar or icon set carries beside the rule).
struct CfMarkup {
  std::string xml;        // the rule element as written, made self-contained
  std::string extension;  // the extension's rule element as written, linked to `xml` by its id; or ""
};

struct CondFormat {
  std::vector<RangeRef> ranges;
  CfRule rule;
  std::uint32_t priority = 0;  // ascending; equal priorities in list order
  bool stop_if_true = false;
  Kept<CfSnapshot, CfMarkup> kept;  // the rule as its file wrote it (model/kept/kept.h)

  // What the rule's kept markup is compared with.
  CfSnapshot snapshot() const;

  bool operator==(const CondFormat&) const = default;
};

// {"Kind": {fields...}}; the fields may also come as an array in declaration order.
JsonStatus read_json(JsonReader& r, CfRule& out);
void write_json(JsonWriter& w, const CfRule& rule);
Json to_json(const CfRule& rule);

// {"ranges", "rule", "priority", "stop_if_true"}.
JsonStatus read_json(JsonReader& r, CondFormat& out);
void write_json(JsonWriter& w, const CondFormat& cf);
Json to_json(const CondFormat& cf);

}  // namespace quorvane
