// Reading a conditional-format rule from its JSON parameter.
#include "engine/cmd/insert/rule_from_json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/typed_input.h"
#include "engine/bus/services.h"
#include "engine/cf/operators.h"
#include "engine/cmd/insert/cond_format_cmds.h"
#include "engine/cmd/insert/specs.h"
#include "engine/edit/entry.h"
#include "engine/typed/style_patch.h"
#include "engine/typed/words.h"
#include "model/style_json.h"

namespace quorvane::cmd::insert {
namespace {

// Faults of a rule are the rule command's invalid parameters.
std::string_view command() { return id_of(add_cf); }


// rule_from_json matches the `type` word against rule_types and build_kind switches on the result.
// A new kind needs a spelling there to be reachable from JSON and a case in build_kind, or it ends
// in that function's closing error.
enum class RuleType : std::uint8_t {
  CellIs, Expression, ContainsText, NotContainsText, BeginsWith, EndsWith, Blanks, NoBlanks, Errors, NoErrors,
  Duplicate, Unique, Top10, AboveAverage, TimePeriod, ColorScale, DataBar, IconSet,
};
// Any other type is refused.
constexpr auto rule_types = choices<RuleType>({
    {RuleType::CellIs, "cellIs"},
    {RuleType::Expression, "expression"},
    {RuleType::ContainsText, "containsText"},
    {RuleType::NotContainsText, "notContainsText"},
    {RuleType::BeginsWith, "beginsWith"},
    {RuleType::EndsWith, "endsWith"},
    {RuleType::Blanks, "blanks"},
    {RuleType::NoBlanks, "noBlanks"},
    {RuleType::Errors, "errors"},
    {RuleType::NoErrors, "noErrors"},
    {RuleType::Duplicate, "duplicate"},
    {RuleType::Unique, "unique"},
    {RuleType::Top10, "top10"},
    {RuleType::AboveAverage, "aboveAverage"},
    {RuleType::TimePeriod, "timePeriod"},
    {RuleType::ColorScale, "colorScale"},
    {RuleType::DataBar, "dataBar"},
    {RuleType::IconSet, "iconSet"},
});

// The preset looks; the short names of the yellow and green looks are the same looks.
enum class Preset : std::uint8_t { LightRedFillDarkRedText, YellowFillDarkYellowText, GreenFillDarkGreenText, LightRedFill, RedText, RedBorder };
// Any other name, and none, is the first look.
constexpr auto presets = choices<Preset>({
    {Preset::LightRedFillDarkRedText, "lightRedFillDarkRedText"},
    {Preset::YellowFillDarkYellowText, "yellowFillDarkYellowText"},
    {Preset::YellowFillDarkYellowText, "yellowFill"},
    {Preset::GreenFillDarkGreenText, "greenFillDarkGreenText"},
    {Preset::GreenFillDarkGreenText, "greenFill"},
    {Preset::LightRedFill, "lightRedFill"},
    {Preset::RedText, "redText"},
    {Preset::RedBorder, "redBorder"},
});

// The kind of a data bar's end; "num" and any other text is a number.
enum class Threshold : std::uint8_t { Min, Max, Percent, Percentile, Formula, Num };
constexpr auto thresholds = choices<Threshold>({
    {Threshold::Min, "min"},
    {Threshold::Max, "max"},
    {Threshold::Percent, "percent"},
    {Threshold::Percentile, "percentile"},
    {Threshold::Formula, "formula"},
    {Threshold::Num, "num"},
});

// The parts of the default style that a preset replaces. An empty member leaves that part of the
// default as it is, so LightRedFill changes the fill and keeps the default font and borders.
// Colours are written 0xRRGGBB: 0x9C0006 is red 9C, green 00, blue 06.
struct Look {
  std::optional<std::uint32_t> font;  // font colour
  std::optional<std::uint32_t> fill;  // solid fill colour
  // One colour for all four sides; preset_style supplies the thin line.
  std::optional<std::uint32_t> border;
};

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// out a preset added without a look.
Look look_of(Preset preset) {
  switch (preset) {
    case Preset::LightRedFillDarkRedText: return {0x9C0006, 0xFFC7CE, std::nullopt};
    case Preset::YellowFillDarkYellowText: return {0x9C5700, 0xFFEB9C, std::nullopt};
    case Preset::GreenFillDarkGreenText: return {0x006100, 0xC6EFCE, std::nullopt};
    case Preset::LightRedFill: return {std::nullopt, 0xFFC7CE, std::nullopt};
    case Preset::RedText: return {0x9C0006, std::nullopt, std::nullopt};
    case Preset::RedBorder: return {std::nullopt, std::nullopt, 0xC00000};
  }
  return {};
}

// An unknown name does not fail: it resolves to the first look here, so a misspelt preset still
// gives a visible style. The default style is copied first and only the parts the look carries are
// overwritten.
Style preset_style(std::string_view name) {
  const Look chosen = look_of(presets.find(name).value_or(Preset::LightRedFillDarkRedText));
  Style st = Style::default_ref();
  if (chosen.font) st.font.color = Color::rgb(*chosen.font);
  if (chosen.fill) st.fill = Fill{PatternType::Solid, Color::rgb(*chosen.fill), Color::auto_()};
  if (chosen.border) {
    const BorderLine line{BorderStyle::Thin, Color::rgb(*chosen.border)};
    st.borders.left = st.borders.right = st.borders.top = st.borders.bottom = line;
  }
  return st;
}

// The result is an owned string, so a rule built from it does not depend on the JSON staying
// alive.
std::string text_or(const Json& rule, std::string_view key, std::string_view fallback) {
  return std::string(str_param(rule, key).value_or(fallback));
}

// Every leading "=" goes, not just the first: "==A1>5" becomes "A1>5", and "=" alone becomes empty
// text. Only the very front is looked at, so a space before the "=" keeps it.
std::string strip_equals(std::string_view text) {
  while (!text.empty() && text.front() == '=') text.remove_prefix(1);
  return std::string(text);
}

// Elements that do not read as a colour are skipped and later ones move up. Three entries with an
// unreadable middle one therefore leave two colours and make a two-stop scale from minimum to
// maximum. One readable colour makes a three-stop scale whose other two places are automatic.
std::vector<CfStop> scale_stops(const Json& rule) {
  std::vector<Color> colors;
  if (const Json* given = rule.get("colors"); given && given->is_array()) {
    for (const Json& element : *given->as_array())
      if (auto c = color_param(&element)) colors.push_back(*c);
  } else {
    // The built-in red, yellow and green apply only when `colors` is missing or is no array. An
    // empty array does not reach this line and ends up as three automatic colours.
    colors = {Color::rgb(0xF8696B), Color::rgb(0xFFEB84), Color::rgb(0x63BE7B)};
  }
  // This test has to come before the resize below, which would turn two colours into three and
  // lose the two-stop scale.
  if (colors.size() == 2) return {{CfValueKind::Min{}, colors[0]}, {CfValueKind::Max{}, colors[1]}};
  colors.resize(3);  // missing places are automatic; colours after the third are ignored
  return {{CfValueKind::Min{}, colors[0]},
          {CfValueKind::Percentile{50}, colors[1]},
          {CfValueKind::Max{}, colors[2]}};
}

// `style` is taken by value and moved into the one case that runs. Colour scales, data bars and
// icon sets carry no style and drop it, yet rule_from_json has already read it, so a bad `style`
// object is refused for those kinds too.
Result<CfRule, EngineError> build_kind(const Json& rule, RuleType type, Style style) {
  switch (type) {
    case RuleType::CellIs: {
      const std::string op_text = text_or(rule, "operator", "greater");
      // A missing or non-text operator has already become "greater", so what fails here is a word
      // that was given and matches neither the list nor its alternative spellings.
      const auto op = find_choice(cf_operators, cf_operator_spellings, op_text);
      if (!op) return Err{bad(command(), unknown_word("operator", op_text, cf_operators.words, {"unknown operator `{}`"}))};
      CfRule::CellIs k{.op = *op, .a = "", .b = std::nullopt, .style = std::move(style)};
      const Json* value = rule.get("value");
      k.a = operand_text(value ? edit::json_to_input(*value) : std::string());
      // `value2` is read whatever the operator is, not only for those that compare against a
      // range; without it the second operand stays unset.
      if (const Json* value2 = rule.get("value2")) k.b = operand_text(edit::json_to_input(*value2));
      return CfRule(std::move(k));
    }
    case RuleType::Expression: return CfRule(CfRule::Expression{strip_equals(text_or(rule, "formula", "")), std::move(style)});
    case RuleType::ContainsText: return CfRule(CfRule::ContainsText{text_or(rule, "text", ""), std::move(style)});
    case RuleType::NotContainsText: return CfRule(CfRule::NotContainsText{text_or(rule, "text", ""), std::move(style)});
    case RuleType::BeginsWith: return CfRule(CfRule::BeginsWith{text_or(rule, "text", ""), std::move(style)});
    case RuleType::EndsWith: return CfRule(CfRule::EndsWith{text_or(rule, "text", ""), std::move(style)});
    case RuleType::Blanks: return CfRule(CfRule::Blanks{std::move(style)});
    case RuleType::NoBlanks: return CfRule(CfRule::NoBlanks{std::move(style)});
    case RuleType::Errors: return CfRule(CfRule::Errors{std::move(style)});
    case RuleType::NoErrors: return CfRule(CfRule::NoErrors{std::move(style)});
    case RuleType::Duplicate: return CfRule(CfRule::Duplicate{std::move(style)});
    case RuleType::Unique: return CfRule(CfRule::Unique{std::move(style)});
    case RuleType::Top10: {
      // Only a rank of kind UInt replaces 10; text, for instance, keeps the default. With the
      // mask, 4294967301 (2^32 + 5) becomes 5, and 0 stays 0.
      std::uint32_t rank = 10;
      // A non-negative integer keeps its low 32 bits, unlike the saturating index readers.
      if (const Json* r = rule.get("rank"); r && r->kind() == Json::Kind::UInt)
        rank = static_cast<std::uint32_t>(*r->as_u64() & 0xFFFF'FFFFu);
      return CfRule(CfRule::Top10{.bottom = bool_param(rule, "bottom").value_or(false),
                                  .percent = bool_param(rule, "percent").value_or(false),
                                  .rank = rank,
                                  .style = std::move(style)});
    }
    case RuleType::AboveAverage:
      // `equal` and `std_dev` are fixed here; the JSON can choose only between above and below.
      return CfRule(CfRule::AboveAverage{
          .below = bool_param(rule, "below").value_or(false), .equal = false, .std_dev = 0, .style = std::move(style)});
    case RuleType::TimePeriod: return CfRule(CfRule::TimePeriod{text_or(rule, "period", "today"), std::move(style)});
    case RuleType::ColorScale: return CfRule(CfRule::ColorScale{scale_stops(rule)});
    case RuleType::DataBar:
      // The Min and Max given here stand in only for an end that is missing or is no object. An
      // end of {} is an object and reads as the number 0.
      return CfRule(CfRule::DataBar{.min = threshold_param(rule.get("min"), CfValueKind::Min{}),
                                    .max = threshold_param(rule.get("max"), CfValueKind::Max{}),
                                    .color = color_param(rule.get("color")).value_or(Color::rgb(0x638EC6)),
                                    .gradient = bool_param(rule, "gradient").value_or(true),
                                    .show_value = true});
    case RuleType::IconSet:
      return CfRule(CfRule::IconSet{.set = text_or(rule, "set", "3TrafficLights1"),
                                    .thresholds = {},
                                    .reverse = bool_param(rule, "reverse").value_or(false),
                                    .show_value = true});
  }
  return Err{bad(command(), "unknown rule type")};  // every type is a case above
}

}  // namespace

// A `style` object is read as every partial style of a command is (numFmt, colours as "#RRGGBB"
// or {theme, tint}, unknown keys refused) and laid over the default style.
Result<Style, EngineError> rule_style(const Json& rule) {
  // An object `style` wins outright: `preset` is then not looked at, and the two are not merged. A
  // `style` of another type, such as a string, falls through to the preset. The is_object test
  // guards the lookup because this function can also be called directly with a rule that is no
  // object.
  if (const Json* given = rule.is_object() ? rule.get("style") : nullptr; given && given->is_object()) {
    auto read = read_style_patch(*given, "rule.style");
    if (!read) return Err{bad(command(), read.error())};
    Style st = Style::default_ref();
    read->apply(st);
    return st;
  }
  return preset_style(str_param(rule, "preset").value_or("lightRedFillDarkRedText"));
}

// The number test runs first, then the "=" test, and what is left is quoted. So 12 stays 12, =B1*2
// becomes B1*2, and open becomes "open" with its quotes. Trimming serves the number test only: a
// number typed with spaces around it is returned with them.
std::string operand_text(std::string_view input) {
  if (parse_numeric(trim(input), DateSystem::D1900)) return std::string(input);
  if (!input.empty() && input.front() == '=') return strip_equals(input);
  std::string out = "\"";
  for (char c : input) {
    // A quote inside a formula's text literal is written twice. The input say "hi" comes out as
    // "say ""hi""", which reads back as the same text.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

CfValueKind threshold_param(const Json* value, CfValueKind fallback) {
  if (!value || !value->is_object()) return fallback;
  // Two fallbacks are at work: the inner one covers a missing or non-text `type`, the outer one a
  // word that is not in the list. Both lead to a plain number.
  const Threshold type = thresholds.find(str_param(*value, "type").value_or("num")).value_or(Threshold::Num);
  const double number = f64_param(*value, "value").value_or(0.0);
  switch (type) {
    case Threshold::Min: return CfValueKind::Min{};
    case Threshold::Max: return CfValueKind::Max{};
    case Threshold::Percent: return CfValueKind::Percent{number};
    case Threshold::Percentile: return CfValueKind::Percentile{number};
    // `value` is read a second time as text, because a formula is a string and the numeric reading
    // above gives 0 for it.
    case Threshold::Formula: return CfValueKind::Formula{std::string(str_param(*value, "value").value_or(""))};
    case Threshold::Num: break;
  }
  return CfValueKind::Number{number};
}

Result<CfRule, EngineError> rule_from_json(const Json& rule) {
  // Anything but an object reads as an empty one: the default cellIs rule.
  static const Json empty = Json::object();
  // A reference to either the argument or the static empty object, so nothing is copied and the
  // reference stays valid until the rule is built.
  const Json& r = rule.is_object() ? rule : empty;
  auto style = rule_style(r);
  if (!style) return Err{std::move(style).error()};
  // A rule's words are refused as a row refuses its words.
  auto kind = match_choice("type", text_or(r, "type", "cellIs"), rule_types, {"unknown rule type `{}`"});
  if (!kind) return Err{bad(command(), std::move(kind).error())};
  return build_kind(r, *kind, std::move(*style));
}

}  // namespace quorvane::cmd::insert
