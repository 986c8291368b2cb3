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
#include "engine/cmd/insert/cond_format_cmds.h"
#include "engine/cmd/insert/specs.h"
#include "engine/edit/entry.h"
#include "engine/style/patch.h"
#include "engine/typed/readers.h"
#include "engine/typed/words.h"
#include "model/style_json.h"

namespace quorvane::cmd::insert {
namespace {

// Faults of a rule are the rule command's invalid parameters.
std::string_view command() { return id_of(add_cf); }


// The rule types in the order of the rule kinds.
constexpr std::array<std::string_view, 18> type_names{
    "cellIs",    "expression", "containsText", "notContainsText", "beginsWith", "endsWith",
    "blanks",    "noBlanks",   "errors",       "noErrors",        "duplicate",  "unique",
    "top10",     "aboveAverage", "timePeriod", "colorScale",      "dataBar",    "iconSet"};

// The comparison operators by their short names; the longer spellings ("greaterThan") are
// taken too.
constexpr std::string_view operator_words[] = {"between", "notBetween", "equal",          "notEqual",
                                               "greater", "less",       "greaterOrEqual", "lessOrEqual"};

struct Preset {
  std::string_view name;
  std::optional<std::uint32_t> font;  // font colour
  std::optional<std::uint32_t> fill;  // solid fill colour
  std::optional<std::uint32_t> border;
};
// The first row is also the look of a missing or unknown preset.
constexpr std::array<Preset, 9> presets{{
    {"lightRedFillDarkRedText", 0x9C0006, 0xFFC7CE, std::nullopt},
    {"yellowFillDarkYellowText", 0x9C5700, 0xFFEB9C, std::nullopt},
    {"yellowFill", 0x9C5700, 0xFFEB9C, std::nullopt},
    {"greenFillDarkGreenText", 0x006100, 0xC6EFCE, std::nullopt},
    {"greenFill", 0x006100, 0xC6EFCE, std::nullopt},
    {"lightRedFill", std::nullopt, 0xFFC7CE, std::nullopt},
    {"redText", 0x9C0006, std::nullopt, std::nullopt},
    {"redBorder", std::nullopt, std::nullopt, 0xC00000},
    {"", std::nullopt, std::nullopt, std::nullopt},
}};

Style preset_style(std::string_view name) {
  const Preset* chosen = &presets[0];
  for (const Preset& p : presets)
    if (!p.name.empty() && p.name == name) chosen = &p;
  Style st = Style::default_ref();
  if (chosen->font) st.font.color = Color::rgb(*chosen->font);
  if (chosen->fill) st.fill = Fill{PatternType::Solid, Color::rgb(*chosen->fill), Color::auto_()};
  if (chosen->border) {
    const BorderLine line{BorderStyle::Thin, Color::rgb(*chosen->border)};
    st.borders.left = st.borders.right = st.borders.top = st.borders.bottom = line;
  }
  return st;
}

std::string text_or(const Json& rule, std::string_view key, std::string_view fallback) {
  return std::string(str_param(rule, key).value_or(fallback));
}

std::string strip_equals(std::string_view text) {
  while (!text.empty() && text.front() == '=') text.remove_prefix(1);
  return std::string(text);
}

std::vector<CfStop> scale_stops(const Json& rule) {
  std::vector<Color> colors;
  if (const Json* given = rule.get("colors"); given && given->is_array()) {
    for (const Json& element : *given->as_array())
      if (auto c = color_param(&element)) colors.push_back(*c);
  } else {
    colors = {Color::rgb(0xF8696B), Color::rgb(0xFFEB84), Color::rgb(0x63BE7B)};
  }
  if (colors.size() == 2) return {{CfValueKind::Min{}, colors[0]}, {CfValueKind::Max{}, colors[1]}};
  colors.resize(3);  // missing places are automatic; colours after the third are ignored
  return {{CfValueKind::Min{}, colors[0]},
          {CfValueKind::Percentile{50}, colors[1]},
          {CfValueKind::Max{}, colors[2]}};
}

Result<CfRule, EngineError> build_kind(const Json& rule, std::size_t type, Style style) {
  switch (type) {
    case 0: {
      const std::string op_text = text_or(rule, "operator", "greater");
      const auto op = cf_operator_from_param(op_text);
      // Every listed word is an operator, so a text that is none is never among them.
      if (!op)
        return Err{bad(command(), match_word("operator", op_text, operator_words, {"unknown operator `{}`"}).error())};
      CfRule::CellIs k{.op = *op, .a = "", .b = std::nullopt, .style = std::move(style)};
      const Json* value = rule.get("value");
      k.a = operand_text(value ? json_to_input(*value) : std::string());
      if (const Json* value2 = rule.get("value2")) k.b = operand_text(json_to_input(*value2));
      return CfRule(std::move(k));
    }
    case 1: return CfRule(CfRule::Expression{strip_equals(text_or(rule, "formula", "")), std::move(style)});
    case 2: return CfRule(CfRule::ContainsText{text_or(rule, "text", ""), std::move(style)});
    case 3: return CfRule(CfRule::NotContainsText{text_or(rule, "text", ""), std::move(style)});
    case 4: return CfRule(CfRule::BeginsWith{text_or(rule, "text", ""), std::move(style)});
    case 5: return CfRule(CfRule::EndsWith{text_or(rule, "text", ""), std::move(style)});
    case 6: return CfRule(CfRule::Blanks{std::move(style)});
    case 7: return CfRule(CfRule::NoBlanks{std::move(style)});
    case 8: return CfRule(CfRule::Errors{std::move(style)});
    case 9: return CfRule(CfRule::NoErrors{std::move(style)});
    case 10: return CfRule(CfRule::Duplicate{std::move(style)});
    case 11: return CfRule(CfRule::Unique{std::move(style)});
    case 12: {
      std::uint32_t rank = 10;
      // A non-negative integer keeps its low 32 bits, unlike the saturating index readers.
      if (const Json* r = rule.get("rank"); r && r->kind() == Json::Kind::UInt)
        rank = static_cast<std::uint32_t>(*r->as_u64() & 0xFFFF'FFFFu);
      return CfRule(CfRule::Top10{.bottom = bool_param(rule, "bottom").value_or(false),
                                  .percent = bool_param(rule, "percent").value_or(false),
                                  .rank = rank,
                                  .style = std::move(style)});
    }
    case 13:
      return CfRule(CfRule::AboveAverage{
          .below = bool_param(rule, "below").value_or(false), .equal = false, .std_dev = 0, .style = std::move(style)});
    case 14: return CfRule(CfRule::TimePeriod{text_or(rule, "period", "today"), std::move(style)});
    case 15: return CfRule(CfRule::ColorScale{scale_stops(rule)});
    case 16:
      return CfRule(CfRule::DataBar{.min = threshold_param(rule.get("min"), CfValueKind::Min{}),
                                    .max = threshold_param(rule.get("max"), CfValueKind::Max{}),
                                    .color = color_param(rule.get("color")).value_or(Color::rgb(0x638EC6)),
                                    .gradient = bool_param(rule, "gradient").value_or(true),
                                    .show_value = true});
    default:
      return CfRule(CfRule::IconSet{.set = text_or(rule, "set", "3TrafficLights1"),
                                    .thresholds = {},
                                    .reverse = bool_param(rule, "reverse").value_or(false),
                                    .show_value = true});
  }
}

}  // namespace

// A `style` object is read as every partial style of a command is (numFmt, colours as "#RRGGBB"
// or {theme, tint}, unknown keys refused) and laid over the default style.
Result<Style, EngineError> rule_style(const Json& rule) {
  if (const Json* given = rule.is_object() ? rule.get("style") : nullptr; given && given->is_object()) {
    auto read = read_style_patch(*given, "rule.style");
    if (!read) return Err{bad(command(), read.error())};
    Style st = Style::default_ref();
    read->apply(st);
    return st;
  }
  return preset_style(str_param(rule, "preset").value_or("lightRedFillDarkRedText"));
}

std::string operand_text(std::string_view input) {
  if (parse_numeric(trim(input), DateSystem::D1900)) return std::string(input);
  if (!input.empty() && input.front() == '=') return strip_equals(input);
  std::string out = "\"";
  for (char c : input) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

CfValueKind threshold_param(const Json* value, CfValueKind fallback) {
  if (!value || !value->is_object()) return fallback;
  const std::string_view type = str_param(*value, "type").value_or("num");
  const double number = f64_param(*value, "value").value_or(0.0);
  if (type == "min") return CfValueKind::Min{};
  if (type == "max") return CfValueKind::Max{};
  if (type == "percent") return CfValueKind::Percent{number};
  if (type == "percentile") return CfValueKind::Percentile{number};
  if (type == "formula") return CfValueKind::Formula{std::string(str_param(*value, "value").value_or(""))};
  return CfValueKind::Number{number};
}

Result<CfRule, EngineError> rule_from_json(const Json& rule) {
  // Anything but an object reads as an empty one: the default cellIs rule.
  static const Json empty = Json::object();
  const Json& r = rule.is_object() ? rule : empty;
  auto style = rule_style(r);
  if (!style) return Err{std::move(style).error()};
  // A rule's words are refused as a row refuses its words.
  auto kind = match_word("type", text_or(r, "type", "cellIs"), type_names, {"unknown rule type `{}`"});
  if (!kind) return Err{bad(command(), std::move(kind).error())};
  return build_kind(r, *kind, std::move(*style));
}

}  // namespace quorvane::cmd::insert
