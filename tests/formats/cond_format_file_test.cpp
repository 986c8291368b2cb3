// Conditional formats in files: every kind read, formula templates, priorities, round trips.
#include "formats/xlsx/rules/cond_format_file.h"

#include <gtest/gtest.h>

#include "rules_fixture.h"

namespace quorvane {
namespace {

using test::parse_el;
using test::ReadEnv;

// Gives the tests one recognisable look, a solid red fill. Expected and actual rules are compared
// with their whole Style, so a rule that picked up the wrong look fails the comparison even when
// its other fields match.
Style red_fill() {
  Style s;
  s.fill.set_pattern(PatternType::Solid);
  s.fill.set_fg(Color::rgb(0xFF0000));
  return s;
}

// Wraps the rule XML in a conditionalFormatting element, parses it and lets read_cf append to a
// fresh vector, so the result holds just what this call produced. Warnings behave differently:
// they go to the caller's env and pile up over several calls. Both strings are spliced in
// unescaped and must already be valid XML.
std::vector<CondFormat> read_one(ReadEnv& env, const std::string& inner, const std::string& sqref = "A1:A5") {
  std::vector<CondFormat> out;
  cf_file::read_cf(env.imp, parse_el("<conditionalFormatting sqref=\"" + sqref + "\">" + inner + "</conditionalFormatting>"),
                   out);
  return out;
}

// Reads one rule per case and compares it with the expected CfRule, covering normal input as well
// as the fallback for absent or odd attributes.
TEST(CondFormatFile, ReadsEveryRuleKind) {
  ReadEnv env;
  // dxfId counts from 0 in this table: entry 0 is a plain Style and entry 1 the red one. A reader
  // that was off by one would give the plain look where the cases with dxfId 1 expect red.
  env.imp.dxfs = {Style{}, red_fill()};
  const Style dxf = red_fill();
  // Formulas are trimmed and lose the _xlfn. prefix. A dxfId of 9 lies outside the two entries and
  // gives a plain Style, as does no dxfId. Operator names are case-sensitive, so "Equal" falls
  // back to Between. A rank of "x" becomes 10 and a stdDev of 7 is cut to 3. A colour scale pairs
  // thresholds with colours in order: three cfvo and two color elements give two stops, and the
  // max threshold is left out. A num threshold that isn't a number, such as "$A$1" or an empty
  // text, becomes a Formula.
  const std::vector<std::pair<std::string, CfRule>> cases = {
      {"<cfRule type=\"cellIs\" dxfId=\"1\" operator=\"notBetween\"><formula> 1 </formula><formula>_xlfn.XOR(A1,B1)</formula></cfRule>",
       CfRule::CellIs{CfOperator::NotBetween, "1", "XOR(A1,B1)", dxf}},
      {"<cfRule type=\"cellIs\" dxfId=\"1\" operator=\"greaterThanOrEqual\"><formula>5</formula></cfRule>",
       CfRule::CellIs{CfOperator::GreaterOrEqual, "5", std::nullopt, dxf}},
      {"<cfRule type=\"cellIs\" dxfId=\"9\" operator=\"Equal\"><formula>5</formula></cfRule>",
       CfRule::CellIs{CfOperator::Between, "5", std::nullopt, Style{}}},
      {"<cfRule type=\"expression\" dxfId=\"1\"/>", CfRule::Expression{"", dxf}},
      {"<cfRule type=\"containsText\" dxfId=\"1\" operator=\"containsText\" text=\"ab\"><formula>x</formula></cfRule>",
       CfRule::ContainsText{"ab", dxf}},
      {"<cfRule type=\"notContainsText\" dxfId=\"1\" text=\"q\"/>", CfRule::NotContainsText{"q", dxf}},
      {"<cfRule type=\"beginsWith\" dxfId=\"1\" text=\"b\"/>", CfRule::BeginsWith{"b", dxf}},
      {"<cfRule type=\"endsWith\" dxfId=\"1\"/>", CfRule::EndsWith{"", dxf}},
      {"<cfRule type=\"containsBlanks\" dxfId=\"1\"/>", CfRule::Blanks{dxf}},
      {"<cfRule type=\"notContainsBlanks\" dxfId=\"1\"/>", CfRule::NoBlanks{dxf}},
      {"<cfRule type=\"containsErrors\" dxfId=\"1\"/>", CfRule::Errors{dxf}},
      {"<cfRule type=\"notContainsErrors\" dxfId=\"1\"/>", CfRule::NoErrors{dxf}},
      {"<cfRule type=\"duplicateValues\" dxfId=\"1\"/>", CfRule::Duplicate{dxf}},
      {"<cfRule type=\"uniqueValues\"/>", CfRule::Unique{Style{}}},
      {"<cfRule type=\"top10\" dxfId=\"1\" bottom=\"1\" percent=\"1\" rank=\"5\"/>", CfRule::Top10{true, true, 5, dxf}},
      {"<cfRule type=\"top10\" dxfId=\"1\" rank=\"x\"/>", CfRule::Top10{false, false, 10, dxf}},
      {"<cfRule type=\"aboveAverage\" dxfId=\"1\" aboveAverage=\"0\" equalAverage=\"1\" stdDev=\"7\"/>",
       CfRule::AboveAverage{true, true, 3, dxf}},
      {"<cfRule type=\"aboveAverage\" dxfId=\"1\" aboveAverage=\"1\"/>", CfRule::AboveAverage{false, false, 0, dxf}},
      {"<cfRule type=\"timePeriod\" dxfId=\"1\"/>", CfRule::TimePeriod{"today", dxf}},
      {"<cfRule type=\"timePeriod\" dxfId=\"1\" timePeriod=\"lastWeek\"/>", CfRule::TimePeriod{"lastWeek", dxf}},
      {"<cfRule type=\"colorScale\"><colorScale><cfvo type=\"min\"/><cfvo type=\"percentile\" val=\"50\"/>"
       "<cfvo type=\"max\"/><color rgb=\"FFF8696B\"/><color rgb=\"FF63BE7B\"/></colorScale></cfRule>",
       CfRule::ColorScale{{{CfValueKind::Min{}, Color::rgb(0xF8696B)},
                           {CfValueKind::Percentile{50}, Color::rgb(0x63BE7B)}}}},
      {"<cfRule type=\"dataBar\"><dataBar showValue=\"0\"/></cfRule>",
       CfRule::DataBar{CfValueKind::Min{}, CfValueKind::Max{}, Color(), true, false}},
      {"<cfRule type=\"dataBar\"><dataBar><cfvo type=\"num\" val=\"$A$1\"/><cfvo type=\"autoMax\"/>"
       "<color rgb=\"FF638EC6\"/></dataBar></cfRule>",
       CfRule::DataBar{CfValueKind::Formula{"$A$1"}, CfValueKind::Max{}, Color::rgb(0x638EC6), true, true}},
      {"<cfRule type=\"iconSet\"><iconSet><cfvo type=\"percent\" val=\"0\"/><cfvo type=\"percent\"><f>33</f></cfvo>"
       "<cfvo type=\"formula\" val=\"10\"/><cfvo type=\"num\" val=\"\"/></iconSet></cfRule>",
       CfRule::IconSet{"3TrafficLights1",
                       {CfValueKind::Percent{0}, CfValueKind::Percent{33}, CfValueKind::Formula{"10"},
                        CfValueKind::Formula{""}},
                       false,
                       true}},
      {"<cfRule type=\"iconSet\"><iconSet iconSet=\"5Arrows\" reverse=\"1\" showValue=\"false\"/></cfRule>",
       CfRule::IconSet{"5Arrows", {}, true, false}},
  };
  // The cases share one env, so the check after the loop covers the warnings of them together.
  for (const auto& [xml, rule] : cases) {
    SCOPED_TRACE(xml);
    const auto got = read_one(env, xml);
    // Stops the test here on a wrong count, because the next line indexes the first element.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rule, rule);
  }
  // The fallbacks are silent: neither the dxfId out of range, nor the unknown operator, nor the
  // unreadable rank leaves a warning.
  EXPECT_TRUE(env.warnings().empty());
}

// Covers what surrounds a rule: the range list, priority and stop flag, and which rules are
// dropped silently and which with a warning. The steps share one env, so each exact comparison of
// warnings depends on what ran before it.
TEST(CondFormatFile, ReadsRangesPrioritiesAndDrops) {
  ReadEnv env;
  // The sqref has a leading space, a double space and the unreadable piece "zz"; A1:B2 and C3 must
  // survive in that order. The x element between the rules is passed over without ending the list.
  const auto three = read_one(env,
                              "<cfRule type=\"containsBlanks\" priority=\"4\" stopIfTrue=\"1\"/><x/>"
                              "<cfRule type=\"uniqueValues\"/><cfRule type=\"duplicateValues\" priority=\"z\"/>",
                              " A1:B2  zz C3 ");
  ASSERT_EQ(three.size(), 3u);
  const std::vector<RangeRef> ranges = {*RangeRef::parse("A1:B2"), *RangeRef::parse("C3")};
  // The ranges belong to the enclosing element, yet each rule read from it comes out as a
  // CondFormat of its own with the full list.
  for (const CondFormat& c : three) EXPECT_EQ(c.ranges, ranges);
  EXPECT_EQ(three[0].priority, 4u);
  EXPECT_TRUE(three[0].stop_if_true);
  // Priority 0 stands for both an absent attribute (the second rule) and one that isn't a number
  // (the third, "z").
  EXPECT_EQ(three[1].priority, 0u);
  EXPECT_EQ(three[2].priority, 0u);
  EXPECT_FALSE(three[2].stop_if_true);

  // No ranges: dropped without a word (the rule covers nothing).
  EXPECT_TRUE(read_one(env, "<cfRule type=\"containsBlanks\"/>", "zz").empty());
  // read_one puts a sqref attribute on the element whatever it is given, so the case without the
  // attribute has to call read_cf directly.
  std::vector<CondFormat> none;
  cf_file::read_cf(env.imp, parse_el("<conditionalFormatting><cfRule type=\"containsBlanks\"/></conditionalFormatting>"),
                   none);
  EXPECT_TRUE(none.empty());
  // Nothing has warned up to here, which also covers the skipped "zz", the x element and the
  // priority "z" of the first read.
  EXPECT_TRUE(env.warnings().empty());
  // A scale, bar or icon rule without the element that draws it: dropped, once said per kind.
  EXPECT_TRUE(read_one(env, "<cfRule type=\"colorScale\"/><cfRule type=\"dataBar\"/><cfRule type=\"iconSet\"/>"
                            "<cfRule type=\"iconSet\"/>")
                  .empty());
  // Four rules were dropped but three messages are expected, since the second iconSet repeats a
  // text already reported. The comparison is exact, so the order of first appearance counts too.
  EXPECT_EQ(env.warnings(),
            (std::vector<std::string>{
                "conditional format rules of type \"colorScale\" without their color scale were dropped",
                "conditional format rules of type \"dataBar\" without their data bar were dropped",
                "conditional format rules of type \"iconSet\" without their icon set were dropped"}));
  // Empties the report, so that the exact comparison below sees the messages about unknown kinds
  // and not the three above.
  env.ctx.report.truncate(0);

  // Unknown kinds warn once per distinct text.
  EXPECT_TRUE(read_one(env, "<cfRule type=\"foo\"/><cfRule type=\"bar\"/><cfRule type=\"foo\"/><cfRule/>").empty());
  // "foo" appears twice and is reported once. The cfRule without a type attribute is handled as
  // the type "", which gets a message of its own.
  EXPECT_EQ(env.warnings(), (std::vector<std::string>{"conditional format type \"foo\" is not supported",
                                                      "conditional format type \"bar\" is not supported",
                                                      "conditional format type \"\" is not supported"}));
}

// Checks the operator table in both directions: cf_op turns file text into an operator, and
// op_name must give the same text back.
TEST(CondFormatFile, OperatorNames) {
  // nullopt stands for an absent operator attribute. That and the miscapitalised "LessThan" both
  // give Between, the fallback for text that isn't matched exactly.
  const std::vector<std::pair<std::optional<std::string_view>, CfOperator>> cases = {
      {std::nullopt, CfOperator::Between},        {"between", CfOperator::Between},
      {"notBetween", CfOperator::NotBetween},     {"equal", CfOperator::Equal},
      {"notEqual", CfOperator::NotEqual},         {"greaterThan", CfOperator::Greater},
      {"lessThan", CfOperator::Less},             {"greaterThanOrEqual", CfOperator::GreaterOrEqual},
      {"lessThanOrEqual", CfOperator::LessOrEqual}, {"LessThan", CfOperator::Between}};
  for (const auto& [text, op] : cases) {
    SCOPED_TRACE(std::string(text.value_or("(none)")));
    EXPECT_EQ(cf_file::cf_op(text), op);
    // The way back is checked for recognised spellings. "LessThan" was read as Between, whose name
    // is "between", so it can't return to its own text, and nullopt has no text to compare with.
    if (text && *text != "LessThan") {
      EXPECT_EQ(cf_file::op_name(op), *text);
    }
  }
}

// Builds a condition over one range, or over none when sqref is empty. The text is dereferenced
// straight after parsing, so it must be a valid range. The priority keeps its default; tests that
// depend on it set it afterwards.
CondFormat at(std::string_view sqref, CfRule rule, bool stop = false) {
  CondFormat c;
  if (!sqref.empty()) c.ranges = {*RangeRef::parse(sqref)};
  c.rule = std::move(rule);
  c.stop_if_true = stop;
  return c;
}

// Compares the XML of single rules character by character, so the order of attributes and child
// elements is fixed here along with the formulas.
TEST(CondFormatFile, WritesFormulaTemplates) {
  const Style st = red_fill();
  const std::string open = "<cfRule type=\"";
  // Pairs a condition with the exact XML expected for it. The xml text also names the case in
  // failure messages.
  struct Case {
    CondFormat cond;
    std::string xml;
  };
  const std::string tail = "</cfRule>";
  // Formulas point at the top left cell of the range: C3:D9 gives C3, and a rule without ranges
  // gives A1. Quotes in a search text are doubled inside the formula but become &quot; in the
  // attribute, so a"b is written in two ways. XOR gains the _xlfn. prefix, while a formula that
  // already has it isn't prefixed again. Attributes at their default, such as percent, bottom or
  // stdDev 0, are left out, but rank is written even at 10. A data bar with an unset colour gets
  // FF638EC6. Scales, bars and icon sets carry no dxfId.
  const std::vector<Case> cases = {
      {at("C3:D9", CfRule::ContainsText{"a\"b", st}),
       open + "containsText\" dxfId=\"0\" priority=\"7\" operator=\"containsText\" text=\"a&quot;b\">"
              "<formula>NOT(ISERROR(SEARCH(\"a\"\"b\",C3)))</formula>" + tail},
      {at("B2", CfRule::NotContainsText{"x", st}, true),
       open + "notContainsText\" dxfId=\"0\" priority=\"7\" stopIfTrue=\"1\" operator=\"notContains\" text=\"x\">"
              "<formula>ISERROR(SEARCH(\"x\",B2))</formula>" + tail},
      {at("B2", CfRule::BeginsWith{"", st}),
       open + "beginsWith\" dxfId=\"0\" priority=\"7\" operator=\"beginsWith\" text=\"\">"
              "<formula>LEFT(B2,LEN(\"\"))=\"\"</formula>" + tail},
      {at("B2", CfRule::EndsWith{"z<", st}),
       open + "endsWith\" dxfId=\"0\" priority=\"7\" operator=\"endsWith\" text=\"z&lt;\">"
              "<formula>RIGHT(B2,LEN(\"z&lt;\"))=\"z&lt;\"</formula>" + tail},
      {at("", CfRule::Blanks{st}), open + "containsBlanks\" dxfId=\"0\" priority=\"7\"><formula>LEN(TRIM(A1))=0</formula>" + tail},
      {at("E5", CfRule::NoBlanks{st}), open + "notContainsBlanks\" dxfId=\"0\" priority=\"7\"><formula>LEN(TRIM(E5))&gt;0</formula>" + tail},
      {at("E5", CfRule::Errors{st}), open + "containsErrors\" dxfId=\"0\" priority=\"7\"><formula>ISERROR(E5)</formula>" + tail},
      {at("E5", CfRule::NoErrors{st}), open + "notContainsErrors\" dxfId=\"0\" priority=\"7\"><formula>NOT(ISERROR(E5))</formula>" + tail},
      {at("E5", CfRule::Duplicate{st}), open + "duplicateValues\" dxfId=\"0\" priority=\"7\">" + tail},
      {at("E5", CfRule::Unique{Style{}}), open + "uniqueValues\" dxfId=\"0\" priority=\"7\">" + tail},
      {at("E5", CfRule::Top10{true, true, 3, st}),
       open + "top10\" dxfId=\"0\" priority=\"7\" percent=\"1\" bottom=\"1\" rank=\"3\">" + tail},
      {at("E5", CfRule::Top10{false, false, 10, st}), open + "top10\" dxfId=\"0\" priority=\"7\" rank=\"10\">" + tail},
      {at("E5", CfRule::AboveAverage{true, true, 2, st}),
       open + "aboveAverage\" dxfId=\"0\" priority=\"7\" aboveAverage=\"0\" equalAverage=\"1\" stdDev=\"2\">" + tail},
      {at("E5", CfRule::AboveAverage{false, false, 0, st}), open + "aboveAverage\" dxfId=\"0\" priority=\"7\">" + tail},
      {at("E5", CfRule::CellIs{CfOperator::Between, "1", "_xlfn.XOR(1)", st}),
       open + "cellIs\" dxfId=\"0\" priority=\"7\" operator=\"between\"><formula>1</formula><formula>_xlfn.XOR(1)</formula>" + tail},
      {at("E5", CfRule::CellIs{CfOperator::Less, "XOR(A1,1)", std::nullopt, st}),
       open + "cellIs\" dxfId=\"0\" priority=\"7\" operator=\"lessThan\"><formula>_xlfn.XOR(A1,1)</formula>" + tail},
      {at("E5", CfRule::Expression{"", st}), open + "expression\" dxfId=\"0\" priority=\"7\"><formula></formula>" + tail},
      {at("E5", CfRule::Expression{"$A1>\"<\"", st}),
       open + "expression\" dxfId=\"0\" priority=\"7\"><formula>$A1&gt;\"&lt;\"</formula>" + tail},
      {at("E5", CfRule::ColorScale{{{CfValueKind::Min{}, Color::rgb(0xF8696B)}, {CfValueKind::Number{2.5}, Color::theme(4)}}}),
       open + "colorScale\" priority=\"7\"><colorScale><cfvo type=\"min\"/><cfvo type=\"num\" val=\"2.5\"/><color rgb=\"FFF8696B\"/>"
              "<color theme=\"4\"/></colorScale>" + tail},
      {at("E5", CfRule::DataBar{CfValueKind::Percent{10}, CfValueKind::Formula{"$B$1"}, Color(), true, false}),
       open + "dataBar\" priority=\"7\"><dataBar showValue=\"0\"><cfvo type=\"percent\" val=\"10\"/>"
              "<cfvo type=\"formula\" val=\"$B$1\"/><color rgb=\"FF638EC6\"/></dataBar>" + tail},
      {at("E5", CfRule::IconSet{"3Arrows", {CfValueKind::Percent{0}, CfValueKind::Percentile{40}, CfValueKind::Max{}}, true, false}),
       open + "iconSet\" priority=\"7\"><iconSet iconSet=\"3Arrows\" reverse=\"1\" showValue=\"0\"><cfvo type=\"percent\" val=\"0\"/>"
              "<cfvo type=\"percentile\" val=\"40\"/><cfvo type=\"max\"/></iconSet>" + tail},
      // Short threshold lists: one missing takes the first default, fewer take all defaults.
      {at("E5", CfRule::IconSet{"4Arrows", {CfValueKind::Number{1}, CfValueKind::Number{2}, CfValueKind::Number{3}}, false, true}),
       open + "iconSet\" priority=\"7\"><iconSet iconSet=\"4Arrows\"><cfvo type=\"percent\" val=\"0\"/><cfvo type=\"num\" val=\"1\"/>"
              "<cfvo type=\"num\" val=\"2\"/><cfvo type=\"num\" val=\"3\"/></iconSet>" + tail},
      {at("E5", CfRule::IconSet{"4Arrows", {CfValueKind::Number{1}, CfValueKind::Number{2}}, false, true}),
       open + "iconSet\" priority=\"7\"><iconSet iconSet=\"4Arrows\"><cfvo type=\"percent\" val=\"0\"/><cfvo type=\"percent\" val=\"25\"/>"
              "<cfvo type=\"percent\" val=\"50\"/><cfvo type=\"percent\" val=\"75\"/></iconSet>" + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    // A new list per case makes the rule's look the first entry, which is why the expected texts
    // say dxfId="0".
    std::vector<Style> dxfs;
    // The priority written is the 7 passed in here, not the one stored in the condition;
    // cond_formats_xml relies on the same split when it renumbers.
    EXPECT_EQ(cf_file::cf_rule_xml(c.cond, 7, dxfs), c.xml);
    // Rules with a look register it once; scales, bars and icon sets register nothing.
    dxfs.clear();
    // The second run starts with st already in the list, so the bound of 2 below lets a rule add
    // at most one entry. The uniqueValues case has a plain Style, which differs from st.
    dxfs.push_back(st);
    (void)cf_file::cf_rule_xml(c.cond, 7, dxfs);
    EXPECT_LE(dxfs.size(), 2u);
  }
}

// Checks the formula written beside each timePeriod name. They are compared after XML escaping,
// hence &lt; and &gt; in the expected texts.
TEST(CondFormatFile, WritesDatePeriods) {
  // WEEKDAY counts from Sunday = 1. On a Wednesday (4), thisWeek allows up to 3 days back and 3
  // ahead, which is Sunday to Saturday. lastWeek takes 4 to 10 days back and nextWeek 4 to 10 days
  // ahead, the full weeks on either side. last7Days is today and the 6 days before it. The month
  // forms compare the year of the shifted date as well, so in January lastMonth means December of
  // the year before. The unknown "someday" gets the formula of today.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"today", "FLOOR(B4,1)=TODAY()"},
      {"someday", "FLOOR(B4,1)=TODAY()"},
      {"yesterday", "FLOOR(B4,1)=TODAY()-1"},
      {"tomorrow", "FLOOR(B4,1)=TODAY()+1"},
      {"last7Days", "AND(TODAY()-FLOOR(B4,1)&lt;=6,FLOOR(B4,1)&lt;=TODAY())"},
      {"thisWeek",
       "AND(TODAY()-ROUNDDOWN(B4,0)&lt;=WEEKDAY(TODAY())-1,ROUNDDOWN(B4,0)-TODAY()&lt;=7-WEEKDAY(TODAY()))"},
      {"lastWeek",
       "AND(TODAY()-ROUNDDOWN(B4,0)&gt;=(WEEKDAY(TODAY())),TODAY()-ROUNDDOWN(B4,0)&lt;(WEEKDAY(TODAY())+7))"},
      {"nextWeek",
       "AND(ROUNDDOWN(B4,0)-TODAY()&gt;(7-WEEKDAY(TODAY())),ROUNDDOWN(B4,0)-TODAY()&lt;(15-WEEKDAY(TODAY())))"},
      {"thisMonth", "AND(MONTH(B4)=MONTH(TODAY()),YEAR(B4)=YEAR(TODAY()))"},
      {"lastMonth", "AND(MONTH(B4)=MONTH(EDATE(TODAY(),0-1)),YEAR(B4)=YEAR(EDATE(TODAY(),0-1)))"},
      {"nextMonth", "AND(MONTH(B4)=MONTH(EDATE(TODAY(),0+1)),YEAR(B4)=YEAR(EDATE(TODAY(),0+1)))"},
  };
  for (const auto& [period, formula] : cases) {
    SCOPED_TRACE(period);
    std::vector<Style> dxfs;
    // The formulas use B4, the top left cell of B4:C9. The timePeriod attribute repeats the period
    // as given, so "someday" stays in the file even though its formula is that of today. The plain
    // Style is registered like any other look and gets dxfId 0.
    EXPECT_EQ(cf_file::cf_rule_xml(at("B4:C9", CfRule::TimePeriod{period, Style{}}), 1, dxfs),
              "<cfRule type=\"timePeriod\" dxfId=\"0\" priority=\"1\" timePeriod=\"" + period + "\"><formula>" + formula +
                  "</formula></cfRule>");
  }
}

// Checks that cond_formats_xml replaces the stored priorities by consecutive numbers while the
// elements stay in list order.
TEST(CondFormatFile, PrioritiesRenumberedAndEmptyRangesSkipped) {
  // The last condition has no ranges. It gets the lowest priority number below, to show what a
  // skipped rule does to the numbering of the others.
  std::vector<CondFormat> conds = {at("A1", CfRule::Unique{}), at("B1", CfRule::Unique{}), at("C1", CfRule::Unique{}),
                                   at("", CfRule::Unique{})};
  // Sorted by priority the order is: the rule without ranges (1), C1 (2), then A1 and B1, which
  // tie at 5 and keep their list order. They are numbered 1 to 4, so C1 is written with 2, A1 with
  // 3 and B1 with 4. Number 1 is used up by the rule that isn't written.
  conds[0].priority = 5;
  conds[1].priority = 5;
  conds[2].priority = 2;
  conds[3].priority = 1;
  std::vector<Style> dxfs;
  // The rules share one plain look, so a single dxfs entry serves them and the index stays 0.
  const std::string rule = "<cfRule type=\"uniqueValues\" dxfId=\"0\" priority=\"";
  EXPECT_EQ(cf_file::cond_formats_xml(conds, dxfs),
            "<conditionalFormatting sqref=\"A1\">" + rule + "3\"></cfRule></conditionalFormatting>"
            "<conditionalFormatting sqref=\"B1\">" + rule + "4\"></cfRule></conditionalFormatting>"
            "<conditionalFormatting sqref=\"C1\">" + rule + "2\"></cfRule></conditionalFormatting>");
  // Without the rule that had no ranges, C1 takes number 1 and A1 moves from 3 to 2.
  conds.pop_back();
  conds[0].ranges.push_back(*RangeRef::parse("D4:E5"));
  // rfind with position 0 tests whether the text starts with this prefix, so just the first
  // element is compared. Its two ranges are joined by a space. dxfs still holds the entry from the
  // first call, and index 0 shows that the look is found again instead of being added twice.
  EXPECT_EQ(cf_file::cond_formats_xml(conds, dxfs).rfind("<conditionalFormatting sqref=\"A1 D4:E5\">" + rule + "2\">", 0),
            0u);
}

// Saves a workbook with these rules and opens it again, so writer and reader are tested against
// each other, including the way looks travel through the style table.
TEST(CondFormatFile, EveryKindRoundTripsThroughAWorkbook) {
  Style bold;
  bold.font.bold = true;
  const Style fill = red_fill();
  // The values avoid the reader's and writer's fallbacks, which would change them on the way. For
  // example, "5Quarters" has its full five thresholds, so no defaults replace them, and the
  // deviation of 1 is within the limit of 3. Two different looks are mixed, so a wrong dxfId would
  // show.
  const std::vector<CfRule> rules = {
      CfRule::CellIs{CfOperator::Between, "1", "10", fill},
      CfRule::CellIs{CfOperator::NotEqual, "$B$1", std::nullopt, bold},
      CfRule::Expression{"MOD(ROW(),2)=0", fill},
      CfRule::ContainsText{"a\"b", bold},
      CfRule::NotContainsText{"x", fill},
      CfRule::BeginsWith{"pre", fill},
      CfRule::EndsWith{"post", fill},
      CfRule::Blanks{fill},
      CfRule::NoBlanks{bold},
      CfRule::Errors{fill},
      CfRule::NoErrors{fill},
      CfRule::Duplicate{bold},
      CfRule::Unique{fill},
      CfRule::Top10{true, true, 15, fill},
      CfRule::AboveAverage{true, false, 1, fill},
      CfRule::TimePeriod{"nextMonth", bold},
      CfRule::ColorScale{{{CfValueKind::Min{}, Color::rgb(0xF8696B)},
                          {CfValueKind::Percentile{50}, Color::rgb(0xFFEB84)},
                          {CfValueKind::Max{}, Color::theme(5, 400)}}},
      CfRule::DataBar{CfValueKind::Number{-3.5}, CfValueKind::Formula{"MAX($A:$A)"}, Color::rgb(0x5A8AC6), true, false},
      CfRule::IconSet{"5Quarters", {CfValueKind::Percent{0}, CfValueKind::Percent{20}, CfValueKind::Number{40},
                                    CfValueKind::Percentile{60}, CfValueKind::Formula{"$C$1"}}, true, true},
  };
  Workbook wb = test::book_with([&](Sheet& s) {
    for (std::size_t i = 0; i < rules.size(); ++i) {
      // Every third rule has the stop flag set, starting with the first, so both values of the
      // flag are carried through the file.
      CondFormat c = at("B2:D20", rules[i], i % 3 == 0);
      c.ranges.push_back(*RangeRef::parse("F1"));
      // The priorities run from 1 without gaps in list order. Saving renumbers them, and with this
      // start the numbers come out unchanged, which the comparison of whole conditions below
      // needs.
      c.priority = static_cast<std::uint32_t>(i + 1);
      s.cond_formats.push_back(std::move(c));
    }
  });
  std::vector<std::string> warnings;
  const Workbook back = test::open_book(test::save_book(wb), &warnings);
  EXPECT_TRUE(warnings.empty());
  const auto& got = back.sheet(0).cond_formats;
  // The loop below indexes both lists up to the number of rules, so a different count must end the
  // test first.
  ASSERT_EQ(got.size(), rules.size());
  for (std::size_t i = 0; i < rules.size(); ++i) {
    SCOPED_TRACE(i);
    // Compares the whole condition, so ranges, priority and stop flag have to survive along with
    // the rule.
    EXPECT_EQ(got[i], wb.sheet(0).cond_formats[i]);
  }
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// A sheet holds one ordinary data bar rule and two copies of the same extension block. The
// ordinary rule is read, the x14 rules are not added to it, and the two blocks together cause a
// single warning.
TEST(CondFormatFile, ExtensionFormIsSkippedWithOneWarning) {
  const std::string ext =
      "<ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" xmlns:x14=\"http://schemas.microsoft.com/office/"
      "spreadsheetml/2009/9/main\"><x14:conditionalFormattings><x14:conditionalFormatting><x14:cfRule type=\"dataBar\">"
      "<x14:dataBar/></x14:cfRule><xm:sqref xmlns:xm=\"u\">A1:A9</xm:sqref></x14:conditionalFormatting>"
      "</x14:conditionalFormattings></ext>";
  std::vector<std::string> warnings;
  const Workbook wb = test::open_book(
      test::zip_parts(test::sheet_package("<conditionalFormatting sqref=\"A1:A9\"><cfRule type=\"dataBar\" priority=\"1\">"
                                          "<dataBar><cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"FF638EC6\"/></dataBar>"
                                          "</cfRule></conditionalFormatting><extLst>" + ext + ext + "</extLst>")),
      &warnings);
  ASSERT_EQ(wb.sheet(0).cond_formats.size(), 1u);
  // The dataBar element has no showValue attribute, so the last field reads as true.
  EXPECT_EQ(wb.sheet(0).cond_formats[0].rule,
            CfRule(CfRule::DataBar{CfValueKind::Min{}, CfValueKind::Max{}, Color::rgb(0x638EC6), true, true}));
  // The rules only the extension holds are kept for saving, and the warning says so.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "sheet \"S\": some Rediz 2010 conditional format extensions are not shown; they are kept for saving"}));
}

// Every rule keeps its own copy of its element's ranges, so a small file could grow large in
// memory: rules times ranges. These copies count towards ReadLimits::cells.
TEST(CondFormatFile, CopiedRangesCountAgainstTheCellBound) {
  // Three rules over two ranges copy six ranges; with room for five the third rule goes.
  const std::string bytes = test::zip_parts(test::sheet_package(
      "<conditionalFormatting sqref=\"A1 B2\"><cfRule type=\"containsBlanks\"/><cfRule type=\"containsErrors\"/>"
      "<cfRule type=\"uniqueValues\"/></conditionalFormatting>"
      "<conditionalFormatting sqref=\"C3\"><cfRule type=\"containsBlanks\"/></conditionalFormatting>"));
  // With a bound of 5, the first two rules take 2 ranges each, 4 in total. The third would make 6
  // and is dropped. The dropped rule uses nothing up, so the C3 rule of the next element still
  // fits as number 5.
  auto r = read_xlsx(bytes, ReadLimits{.cells = 5});
  ASSERT_TRUE(r);
  // Refers into r, which is assigned again further down, so conds must not be used after that
  // point.
  const auto& conds = r->first.sheet(0).cond_formats;
  ASSERT_EQ(conds.size(), 3u);
  // The second slot holds the containsErrors rule, which shows that the dropped one is
  // uniqueValues. The file gives no dxfId, so the look is a plain Style.
  EXPECT_EQ(conds[1].rule, CfRule(CfRule::Errors{}));
  EXPECT_EQ(conds[2].ranges, (std::vector<RangeRef>{*RangeRef::parse("C3")}));
  EXPECT_EQ(r->second.warnings(),
            (std::vector<std::string>{"some conditional formats were dropped to keep the workbook within its size limit"}));
  // The same file needs 3 * 2 + 1 = 7 ranges. A bound of exactly 7 lets them through without a
  // warning, so the limit itself is still allowed.
  r = read_xlsx(bytes, ReadLimits{.cells = 7});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first.sheet(0).cond_formats.size(), 4u);
  EXPECT_TRUE(r->second.warnings().empty());
}

}  // namespace
}  // namespace quorvane
