// Conditional-format rules as their file wrote them: an untouched rule goes back with what the
// model does not hold (a data bar's extension, a threshold's "greater than"), a changed one as the
// model holds it, and extension rules no rule element links to are kept in their priority place.
#include <gtest/gtest.h>

#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

const std::string x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
const std::string xm = "http://schemas.microsoft.com/office/excel/2006/main";

// A solid data bar with negative colours and an axis, as the application writes one: the rule
// element links its extension rule by id.
const std::string bar_rule =
    "<cfRule type=\"dataBar\" priority=\"2\"><dataBar><cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"FF638EC6\"/>"
    "</dataBar><extLst><ext uri=\"{B025F937-C7B1-47D3-B67F-A62EFF666E3E}\" xmlns:x14=\"" + x14 +
    "\"><x14:id>{11111111-2222-4333-8444-555555555555}</x14:id></ext></extLst></cfRule>";
const std::string bar_extension =
    "<x14:conditionalFormatting xmlns:xm=\"" + xm + "\"><x14:cfRule type=\"dataBar\" "
    "id=\"{11111111-2222-4333-8444-555555555555}\"><x14:dataBar minLength=\"0\" maxLength=\"100\" gradient=\"0\" "
    "axisPosition=\"middle\"><x14:cfvo type=\"autoMin\"/><x14:cfvo type=\"autoMax\"/><x14:negativeFillColor "
    "rgb=\"FFFF0000\"/><x14:axisColor rgb=\"FF000000\"/></x14:dataBar></x14:cfRule><xm:sqref>B2:B9</xm:sqref>"
    "</x14:conditionalFormatting>";
// An icon set of a kind only the extension names, linked to nothing.
const std::string stars_extension =
    "<x14:conditionalFormatting xmlns:xm=\"" + xm + "\"><x14:cfRule type=\"iconSet\" priority=\"1\" "
    "id=\"{99999999-2222-4333-8444-555555555555}\"><x14:iconSet iconSet=\"3Stars\"><x14:cfvo type=\"percent\"><xm:f>0"
    "</xm:f></x14:cfvo><x14:cfvo type=\"percent\"><xm:f>33</xm:f></x14:cfvo><x14:cfvo type=\"percent\"><xm:f>67</xm:f>"
    "</x14:cfvo></x14:iconSet></x14:cfRule><xm:sqref>D2:D9</xm:sqref></x14:conditionalFormatting>";
// Arrows whose middle threshold is "greater than" 33 percent rather than "at least".
const std::string arrows_rule =
    "<cfRule type=\"iconSet\" priority=\"3\"><iconSet iconSet=\"3Arrows\"><cfvo type=\"percent\" val=\"0\"/>"
    "<cfvo type=\"percent\" val=\"33\" gte=\"0\"/><cfvo type=\"percent\" val=\"67\"/></iconSet></cfRule>";

std::string package() {
  return test::zip_parts(test::sheet_package(
      "<conditionalFormatting sqref=\"B2:B9\">" + bar_rule + "</conditionalFormatting>"
      "<conditionalFormatting sqref=\"C2:C9\">" + arrows_rule + "</conditionalFormatting>"
      "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" xmlns:x14=\"" + x14 +
      "\"><x14:conditionalFormattings>" + bar_extension + stars_extension + "</x14:conditionalFormattings></ext></extLst>"));
}

std::string sheet_of(const std::string& bytes) { return test::part_of(bytes, "xl/worksheets/sheet1.xml"); }

// The text from the first `from` on, up to and including the next `to`; "" when absent.
std::string cut(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t a = text.find(from);
  if (a == std::string::npos) return {};
  const std::size_t b = text.find(to, a);
  return b == std::string::npos ? std::string() : text.substr(a, b + to.size() - a);
}

TEST(CfKept, UntouchedRulesKeepWhatTheModelDoesNotHold) {
  const Workbook wb = test::open_book(package());
  ASSERT_EQ(wb.sheet(0).cond_formats.size(), 2u);
  const std::string saved = test::save_book(wb);
  const std::string sheet = sheet_of(saved);
  // The bar's rule element with its link, and the linked extension rule with the bar's range.
  EXPECT_NE(sheet.find("<x14:id>{11111111-2222-4333-8444-555555555555}</x14:id>"), std::string::npos) << sheet;
  const std::string linked = cut(sheet, "<x14:cfRule", "</x14:conditionalFormatting>");
  EXPECT_NE(linked.find("id=\"{11111111-2222-4333-8444-555555555555}\""), std::string::npos) << linked;
  EXPECT_NE(linked.find("gradient=\"0\""), std::string::npos) << linked;
  EXPECT_NE(linked.find("<x14:negativeFillColor rgb=\"FFFF0000\"/><x14:axisColor rgb=\"FF000000\"/>"), std::string::npos);
  EXPECT_NE(linked.find("<xm:sqref>B2:B9</xm:sqref>"), std::string::npos) << linked;
  // "Greater than" survives.
  EXPECT_NE(sheet.find("<cfvo type=\"percent\" val=\"33\" gte=\"0\"/>"), std::string::npos) << sheet;
  // The lone extension rule keeps its first place; the rules behind it follow.
  EXPECT_NE(cut(sheet, "<x14:cfRule type=\"iconSet\"", ">").find("priority=\"1\""), std::string::npos) << sheet;
  EXPECT_NE(cut(sheet, "<cfRule type=\"dataBar\"", ">").find("priority=\"2\""), std::string::npos) << sheet;
  EXPECT_NE(cut(sheet, "<cfRule type=\"iconSet\"", ">").find("priority=\"3\""), std::string::npos) << sheet;

  // A second round trip gives the same rules, the same text and one extension list.
  const std::string again = sheet_of(test::save_book(test::open_book(saved)));
  EXPECT_EQ(again, sheet);
  EXPECT_EQ(test::open_book(saved).sheet(0).cond_formats, wb.sheet(0).cond_formats);
}

TEST(CfKept, AChangedRuleIsWrittenAsTheModelHoldsIt) {
  Workbook wb = test::open_book(package());
  Sheet* s = wb.sheet_mut(0);
  std::get<CfRule::DataBar>(s->cond_formats[0].rule.variant()).color = Color::rgb(0x00FF00);
  std::get<CfRule::IconSet>(s->cond_formats[1].rule.variant()).reverse = true;
  const std::string sheet = sheet_of(test::save_book(wb));
  EXPECT_EQ(sheet.find("{11111111-2222-4333-8444-555555555555}"), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("gte="), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<color rgb=\"FF00FF00\"/>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("reverse=\"1\""), std::string::npos) << sheet;
  // The lone rule stays, still first.
  EXPECT_NE(cut(sheet, "<x14:cfRule type=\"iconSet\"", ">").find("priority=\"1\""), std::string::npos) << sheet;
}

TEST(CfKept, RangesAndAnchorsDecideWhetherTheFileTextStillHolds) {
  // A rule whose formulas the file wrote for its first cell keeps its text only there; a data
  // bar has none, so it keeps its extension wherever its ranges go.
  const std::string text_rule =
      "<cfRule type=\"containsText\" dxfId=\"0\" priority=\"1\" operator=\"containsText\" text=\"x\">"
      "<formula>NOT(ISERROR(SEARCH(\"x\",A2)))</formula></cfRule>";
  const std::string bytes = test::zip_parts(test::sheet_package(
      "<conditionalFormatting sqref=\"A2:A9\">" + text_rule + "</conditionalFormatting>"
      "<conditionalFormatting sqref=\"B2:B9\">" + bar_rule + "</conditionalFormatting>"
      "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" xmlns:x14=\"" + x14 +
      "\"><x14:conditionalFormattings>" + bar_extension + "</x14:conditionalFormattings></ext></extLst>",
      "<dxfs count=\"1\"><dxf><font><b/></font></dxf></dxfs>"));
  struct Case {
    const char* what;
    const char* text_ranges;
    const char* bar_ranges;
    const char* text_formula;  // what the text rule's formula reads after the save
    bool bar_extension;
  };
  const Case cases[] = {
      {"as read", "A2:A9", "B2:B9", "NOT(ISERROR(SEARCH(\"x\",A2)))", true},
      {"grown at the end", "A2:A20", "B2:B20", "NOT(ISERROR(SEARCH(\"x\",A2)))", true},
      {"moved down", "A3:A10", "B3:B10", "NOT(ISERROR(SEARCH(\"x\",A3)))", true},
  };
  for (const Case& c : cases) {
    Workbook wb = test::open_book(bytes);
    Sheet* s = wb.sheet_mut(0);
    s->cond_formats[0].ranges = {*RangeRef::parse(c.text_ranges)};
    s->cond_formats[1].ranges = {*RangeRef::parse(c.bar_ranges)};
    const std::string sheet = sheet_of(test::save_book(wb));
    EXPECT_NE(sheet.find(std::string("<formula>") + xml::esc(c.text_formula) + "</formula>"), std::string::npos)
        << c.what << ": " << sheet;
    EXPECT_EQ(sheet.find("gradient=\"0\"") != std::string::npos, c.bar_extension) << c.what << ": " << sheet;
    EXPECT_NE(sheet.find(std::string("<xm:sqref>") + c.bar_ranges + "</xm:sqref>"), std::string::npos) << c.what;
  }
}

TEST(CfKept, ACopiedRuleLinksAnExtensionOfItsOwn) {
  Workbook wb = test::open_book(package());
  Sheet* s = wb.sheet_mut(0);
  CondFormat copy = s->cond_formats[0];
  copy.ranges = {*RangeRef::parse("F2:F9")};
  s->cond_formats.push_back(copy);
  const std::string saved = test::save_book(wb);
  const std::string sheet = sheet_of(saved);
  const std::size_t first = sheet.find("<x14:id>");
  const std::size_t second = sheet.find("<x14:id>", first + 1);
  ASSERT_NE(second, std::string::npos) << sheet;
  const std::string id1 = sheet.substr(first + 8, 38);
  const std::string id2 = sheet.substr(second + 8, 38);
  EXPECT_NE(id1, id2);
  for (const std::string& id : {id1, id2})
    EXPECT_NE(sheet.find("<x14:cfRule xmlns:x14=\"" + x14 + "\" type=\"dataBar\" id=\"" + id + "\""), std::string::npos)
        << id << ": " << sheet;
  EXPECT_EQ(test::open_book(saved).sheet(0).cond_formats.size(), 3u);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
