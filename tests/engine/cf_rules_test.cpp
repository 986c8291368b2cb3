// Reading a conditional-format rule from its JSON parameter: kinds, operands, presets, styles,
// scales, data-bar ends, ranks and the order of refusals.
#include <gtest/gtest.h>

#include <string>

#include "engine/cmd/insert/rule_from_json.h"
#include "json/json.h"
#include "model/style_json.h"

namespace quorvane {
namespace {

using cmd::insert::operand_text;
using cmd::insert::rule_from_json;

// Parses the JSON and hands it to `rule_from_json`, and the tests below read the result with
// `std::get` or `style_of`. The parse result is dereferenced unchecked, so the literal must be
// valid JSON. A refused rule is reported with its JSON and error text, but the test goes on with a
// default `CfRule`, so a later `std::get` for a kind the default does not hold throws.
CfRule rule(std::string_view json) {
  auto r = rule_from_json(*parse_json(json));
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error().text());
  return r ? *r : CfRule();
}
// The reverse of `rule`: gives the error text, or the word `accepted` when the rule was read. One
// string comparison thus covers both outcomes, and a rule accepted by mistake shows up in the
// failure message.
std::string refusal(std::string_view json) {
  auto r = rule_from_json(*parse_json(json));
  return r ? "accepted" : r.error().text();
}
// Dereferences `style()` unchecked, so the rule must be of a kind that has a style. With a
// temporary rule as argument, use the result within the same expression or copy it, as `border`
// does further down.
const Style& style_of(const CfRule& r) { return *r.style(); }

TEST(CfRuleParam, AnythingButAnObjectAndABareCellIsGiveTheDefaultRule) {
  // Five shapes of parameter: null, an object with just its type, a number, a text and an array.
  // They must agree on the same rule, so a parameter that is no object is not refused.
  for (std::string_view json : {"null", R"({"type":"cellIs"})", "5", R"("text")", "[]"}) {
    SCOPED_TRACE(json);
    const CfRule r = rule(json);
    const auto* k = std::get_if<CfRule::CellIs>(&r.variant());
    // Fatal on purpose: the lines after it read through `k`.
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->op, CfOperator::Greater);
    // The default operand is the empty text in formula form, two quote characters, not an empty
    // string.
    EXPECT_EQ(k->a, "\"\"");
    EXPECT_FALSE(k->b);
    EXPECT_EQ(k->style.fill, (Fill{PatternType::Solid, Color::rgb(0xFFC7CE), Color::auto_()}));
    EXPECT_EQ(k->style.font.color, Color::rgb(0x9C0006));
  }
}

TEST(CfRuleParam, OperandsKeepNumbersStripFormulasAndQuoteTheRest) {
  struct Case {
    std::string_view input, stored;
  };
  // Text that reads as a number, percentage, date or currency amount stays as typed, spaces
  // included. Other text becomes a quoted formula literal with inner quotes doubled, and `TRUE`
  // counts as such text. Leading equals signs mark a formula and are dropped, both of them in
  // `==A1*2`; a lone `=` leaves an empty operand without quotes.
  constexpr Case cases[] = {
      {"abc", "\"abc\""},     {R"(say "hi")", R"("say ""hi""")"}, {"==A1*2", "A1*2"}, {" 5 ", " 5 "},
      {"10%", "10%"},         {"TRUE", "\"TRUE\""},               {"", "\"\""},        {"1/2/2024", "1/2/2024"},
      {"$1,000", "$1,000"},   {"=", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(operand_text(c.input), c.stored) << c.input;

  // `value` is a JSON number and `value2` a JSON text, yet both end up as the same kind of bare
  // text, `10` and `20`.
  const CfRule between = rule(R"({"type":"cellIs","operator":"between","value":10,"value2":"20"})");
  const auto& k = std::get<CfRule::CellIs>(between.variant());
  EXPECT_EQ(k.op, CfOperator::Between);
  EXPECT_EQ(k.a, "10");
  EXPECT_EQ(k.b, std::optional<std::string>("20"));
  // The JSON boolean ends as the quoted text `TRUE`, like the text `TRUE` in the table above.
  EXPECT_EQ(std::get<CfRule::CellIs>(rule(R"({"value":true})").variant()).a, "\"TRUE\"");
  // A `value2` that is present but null is the empty text and so a real second operand. The next
  // line leaves the key out, and then there is no second operand at all.
  EXPECT_EQ(std::get<CfRule::CellIs>(rule(R"({"value2":null})").variant()).b, std::optional<std::string>("\"\""));
  EXPECT_EQ(std::get<CfRule::CellIs>(rule(R"({"value":1})").variant()).b, std::nullopt);
}

TEST(CfRuleParam, OperatorNamesAndTheirLongForms) {
  struct Case {
    std::string_view name;
    CfOperator op;
  };
  // The inclusive comparisons and `less` come in a long and a short spelling that must give the
  // same operator.
  constexpr Case cases[] = {
      {"between", CfOperator::Between},     {"notBetween", CfOperator::NotBetween},
      {"equal", CfOperator::Equal},         {"notEqual", CfOperator::NotEqual},
      {"greaterThan", CfOperator::Greater}, {"lessThan", CfOperator::Less},
      {"less", CfOperator::Less},           {"greaterThanOrEqual", CfOperator::GreaterOrEqual},
      {"greaterOrEqual", CfOperator::GreaterOrEqual}, {"lessThanOrEqual", CfOperator::LessOrEqual},
      {"lessOrEqual", CfOperator::LessOrEqual},
  };
  // The raw string opens the quote of the JSON value and `"\"}"` closes it, so `less` becomes
  // `{"operator":"less"}`. Without a type the rule is a cellIs rule, which is why `std::get` finds
  // one.
  for (const Case& c : cases)
    EXPECT_EQ(std::get<CfRule::CellIs>(rule(R"({"operator":")" + std::string(c.name) + "\"}").variant()).op, c.op)
        << c.name;
}

TEST(CfRuleParam, RefusalsComeInTheirOrder) {
  // No type is given, so this is a cellIs rule and its operator is looked at.
  EXPECT_EQ(refusal(R"({"operator":"Greater"})"),
            "invalid parameters for `home.conditionalFormat`: unknown operator `Greater`");
  // Type names are matched by case: `cellIs` is read, `CellIs` is refused.
  EXPECT_EQ(refusal(R"({"type":"CellIs"})"), "invalid parameters for `home.conditionalFormat`: unknown rule type `CellIs`");
  // The style is read first, so its fault is the one reported.
  const std::string both = refusal(R"({"type":"nope","style":{"font":{"bold":"yes"}}})");
  // `rfind` with position 0 can match at the start alone, so this checks a prefix. The rest of the
  // style error is left open; the next line rules out just the type error.
  EXPECT_EQ(both.rfind("invalid parameters for `home.conditionalFormat`: ", 0), 0u) << both;
  EXPECT_EQ(both.find("unknown rule type"), std::string::npos) << both;
  // An operator is only looked at for cellIs.
  EXPECT_EQ(refusal(R"({"type":"blanks","operator":"Greater"})"), "accepted");
}

TEST(CfRuleParam, PresetsAndStyles) {
  const Style& base = Style::default_ref();
  // Builds an expected style from the default by changing the parts given; nullopt leaves a part
  // at its default. Comparing whole styles then also catches a preset that sets too much, such as
  // `lightRedFill` touching the font colour.
  auto with = [&](std::optional<std::uint32_t> font, std::optional<std::uint32_t> fill) {
    Style st = base;
    if (font) st.font.color = Color::rgb(*font);
    if (fill) st.fill = Fill{PatternType::Solid, Color::rgb(*fill), Color::auto_()};
    return st;
  };
  struct Case {
    std::string_view preset;
    Style style;
  };
  // An unknown preset is not refused but gets the colours of the default rule. The green and
  // yellow presets have a short and a long name for the same style.
  const Case cases[] = {
      {"unknown", with(0x9C0006, 0xFFC7CE)},
      {"greenFill", with(0x006100, 0xC6EFCE)},
      {"greenFillDarkGreenText", with(0x006100, 0xC6EFCE)},
      {"yellowFill", with(0x9C5700, 0xFFEB9C)},
      {"yellowFillDarkYellowText", with(0x9C5700, 0xFFEB9C)},
      {"lightRedFill", with(std::nullopt, 0xFFC7CE)},
      {"redText", with(0x9C0006, std::nullopt)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(style_of(rule(R"({"preset":")" + std::string(c.preset) + "\"}")), c.style) << c.preset;

  // Compared field by field because `with` cannot build borders. The four sides are red, while the
  // diagonal, the fill and the font keep their defaults.
  const Style border = style_of(rule(R"({"preset":"redBorder"})"));
  const BorderLine red{BorderStyle::Thin, Color::rgb(0xC00000)};
  EXPECT_EQ(border.borders.left, red);
  EXPECT_EQ(border.borders.right, red);
  EXPECT_EQ(border.borders.top, red);
  EXPECT_EQ(border.borders.bottom, red);
  EXPECT_EQ(border.borders.diag_up, BorderLine{});
  EXPECT_EQ(border.fill, base.fill);
  EXPECT_EQ(border.font, base.font);

  // A style object replaces the preset instead of being merged with it: with `greenFill` beside it
  // the result is still just bold. A style that is a plain text is passed over, and the preset
  // counts again.
  Style bold = base;
  bold.font.bold = true;
  EXPECT_EQ(style_of(rule(R"({"style":{"font":{"bold":true}}})")), bold);
  EXPECT_EQ(style_of(rule(R"({"style":{"font":{"bold":true}},"preset":"greenFill"})")), bold);
  EXPECT_EQ(style_of(rule(R"({"style":"bold","preset":"redText"})")), with(0x9C0006, std::nullopt));
}

TEST(CfRuleParam, ColourScaleStops) {
  // The colours go in as raw JSON, without added quotes, so a case can also pass `null`.
  auto stops = [&](std::string_view colors) {
    return std::get<CfRule::ColorScale>(rule(R"({"type":"colorScale","colors":)" + std::string(colors) + "}").variant())
        .stops;
  };
  // Two colours sit at the lowest and highest value. The second call adds a 5 between them: an
  // entry that is no text is dropped before the stops are placed, so there is no middle stop.
  const std::vector<CfStop> two{{CfValueKind::Min{}, Color::rgb(0xFFFFFF)}, {CfValueKind::Max{}, Color::rgb(0x00FF00)}};
  EXPECT_EQ(stops(R"(["#FFFFFF","00FF00"])"), two);
  EXPECT_EQ(stops(R"(["#FFFFFF",5,"00FF00"])"), two);
  // A single colour still gives three stops: it takes the lowest value, and the middle and top
  // become automatic.
  const std::vector<CfStop> one{{CfValueKind::Min{}, Color::rgb(0x123456)},
                                {CfValueKind::Percentile{50}, Color::auto_()},
                                {CfValueKind::Max{}, Color::auto_()}};
  EXPECT_EQ(stops(R"(["123456"])"), one);
  const std::vector<CfStop> fallback{{CfValueKind::Min{}, Color::rgb(0xF8696B)},
                                     {CfValueKind::Percentile{50}, Color::rgb(0xFFEB84)},
                                     {CfValueKind::Max{}, Color::rgb(0x63BE7B)}};
  EXPECT_EQ(stops("null"), fallback);
  // With more than three entries the scale is cut to three stops.
  EXPECT_EQ(stops(R"(["1","2","3","4"])").size(), 3u);
}

TEST(CfRuleParam, DataBarEndsAndColour) {
  // Returns a copy, since the rule it is read from is a temporary that ends with the call.
  auto bar = [&](std::string_view json) { return std::get<CfRule::DataBar>(rule(json).variant()); };
  // An end must be an object to count. The bare 90 is passed over, and the bar ends at the highest
  // value as if `max` were absent.
  const auto a = bar(R"({"type":"dataBar","min":{"type":"percent","value":10},"max":90})");
  EXPECT_EQ(a.min, CfValueKind(CfValueKind::Percent{10}));
  EXPECT_EQ(a.max, CfValueKind(CfValueKind::Max{}));
  EXPECT_EQ(a.color, Color::rgb(0x638EC6));
  EXPECT_TRUE(a.gradient);
  EXPECT_TRUE(a.show_value);
  // An empty object is an end too, read as the number 0. A formula end keeps its `=`, unlike
  // cellIs operands and expression formulas, which lose it.
  const auto b = bar(R"({"type":"dataBar","min":{},"max":{"type":"formula","value":"=A1"},"color":"auto","gradient":false})");
  EXPECT_EQ(b.min, CfValueKind(CfValueKind::Number{0}));
  EXPECT_EQ(b.max, CfValueKind(CfValueKind::Formula{"=A1"}));
  EXPECT_EQ(b.color, Color::auto_());
  EXPECT_FALSE(b.gradient);
  // The value is stored as given, even below 0; `cf::threshold` brings percentiles into range
  // later.
  EXPECT_EQ(bar(R"({"type":"dataBar","max":{"type":"percentile","value":-2.5}})").max,
            CfValueKind(CfValueKind::Percentile{-2.5}));
}

TEST(CfRuleParam, OtherKindsAndTheirOptions) {
  struct Case {
    std::string_view json;
    std::uint32_t rank;
  };
  // A whole number keeps its low 32 bits: 4294967301 is 2^32 + 5 and gives 5. Negative numbers,
  // fractions and texts fall back to 10, while 0 is kept.
  constexpr Case ranks[] = {{"4294967301", 5}, {"-3", 10}, {"2.5", 10}, {"0", 0}, {"\"3\"", 10}};
  for (const Case& c : ranks)
    EXPECT_EQ(std::get<CfRule::Top10>(rule(R"({"type":"top10","rank":)" + std::string(c.json) + "}").variant()).rank,
              c.rank)
        << c.json;
  // The period is not checked against a list: an unknown word is stored as it is, and a missing
  // one becomes `today`.
  EXPECT_EQ(std::get<CfRule::TimePeriod>(rule(R"({"type":"timePeriod","period":"someday"})").variant()).period,
            "someday");
  EXPECT_EQ(std::get<CfRule::TimePeriod>(rule(R"({"type":"timePeriod"})").variant()).period, "today");
  EXPECT_EQ(std::get<CfRule::Expression>(rule(R"({"type":"expression","formula":"=$A1>0"})").variant()).formula,
            "$A1>0");
  // The `=` is dropped only as the first character. Here a space comes first, so the text stays
  // whole.
  EXPECT_EQ(std::get<CfRule::Expression>(rule(R"({"type":"expression","formula":" =A1"})").variant()).formula, " =A1");
  EXPECT_EQ(std::get<CfRule::ContainsText>(rule(R"({"type":"containsText","text":" AbC "})").variant()).text, " AbC ");
  const auto avg = std::get<CfRule::AboveAverage>(rule(R"({"type":"aboveAverage","below":true})").variant());
  EXPECT_TRUE(avg.below);
  EXPECT_FALSE(avg.equal);
  EXPECT_EQ(avg.std_dev, 0);
  const auto icons = std::get<CfRule::IconSet>(rule(R"({"type":"iconSet","reverse":true})").variant());
  EXPECT_EQ(icons.set, "3TrafficLights1");
  EXPECT_TRUE(icons.reverse);
  EXPECT_TRUE(icons.thresholds.empty());
  // None of these is given a style, yet each must carry one, or `style_of` would dereference null.
  const std::string_view kinds[] = {"blanks", "noBlanks", "errors", "noErrors", "duplicate", "unique"};
  for (std::string_view k : kinds) EXPECT_NE(rule(R"({"type":")" + std::string(k) + "\"}").style(), nullptr) << k;
}

}  // namespace
}  // namespace quorvane
