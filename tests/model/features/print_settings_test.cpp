// Page-setup defaults, the header and footer test, and the two JSON forms of print settings.
#include "model/features/print_settings.h"

#include <gtest/gtest.h>

#include "feature_test_util.h"

namespace quorvane {
namespace {

using namespace testing_json;

// Fixes how PrintSettings is written and read as JSON, and when has_header_footer is true. The
// constant holds sixteen keys; object_with wraps them in braces, and the reading tests make their
// variants by erasing or replacing pieces of that text. Those edits search for exact substrings
// and some cut fixed lengths, so a change of spacing or values here can break them. The eight
// later members, from different_first on, are not in the constant, so reading it also tests their
// defaults.
constexpr std::string_view required_keys = R"("orientation": "Portrait", "paper": "A4",
  "margins": [1, 1, 1, 1, 0.5, 0.5], "print_area": null, "title_rows": null, "title_cols": null, "scale": 100,
  "fit_to": null, "gridlines": false, "headings": false, "center_h": false, "center_v": false, "header": "",
  "footer": "", "row_breaks": [], "col_breaks": [])";

// The extra text lands after the last key, so it has to start with a comma to keep the object
// valid.
std::string object_with(std::string_view extra = "") {
  return "{" + std::string(required_keys) + std::string(extra) + "}";
}

TEST(PrintSettingsJson, DefaultFileAndValueForms) {
  const PrintSettings d = PrintSettings::defaults();
  EXPECT_EQ(pretty(d), R"({
  "orientation": "Portrait",
  "paper": "Letter",
  "margins": [
    0.7,
    0.7,
    0.75,
    0.75,
    0.3,
    0.3
  ],
  "print_area": null,
  "title_rows": null,
  "title_cols": null,
  "scale": 100,
  "fit_to": null,
  "gridlines": false,
  "headings": false,
  "center_h": false,
  "center_v": false,
  "header": "",
  "footer": "",
  "row_breaks": [],
  "col_breaks": [],
  "different_first": false,
  "different_odd_even": false,
  "first_header": "",
  "first_footer": "",
  "even_header": "",
  "even_footer": "",
  "hf_scale_with_doc": true,
  "hf_align_with_margins": true
})");
  // The value form widens the 32-bit margins to their exact 64-bit values.
  EXPECT_EQ(to_json(d).get("margins")->dump(),
            "[0.699999988079071,0.699999988079071,0.75,0.75,0.30000001192092896,0.30000001192092896]");
  // The value form sorts its keys, so center_h comes first where the file form starts with
  // orientation. The 35 characters are the opening brace and the first two members with their
  // commas.
  const std::string value_text = to_json(d).dump();
  EXPECT_EQ(value_text.substr(0, 35), R"({"center_h":false,"center_v":false,)");
  // Agreement of the two forms is not checked on the defaults, as it would fail: the file says
  // 0.7, which parses to the double 0.7, while the value form holds 0.699999988079071.
  expect_round_trip(d);
}

TEST(PrintSettingsJson, FullRecordRoundTripsAndWritersAgree) {
  // The record holds values that a tidying reader would alter: title rows running from 3 to 0,
  // unsorted row breaks with 20 twice, a negative margin, and the largest 16-bit and 32-bit
  // numbers. The round trip requires them back unchanged.
  PrintSettings p;
  p.orientation = Orientation::Landscape;
  p.paper = "Tabloid";
  p.margins = {1, 1.5f, 0.25f, 0.5f, 0, -2};  // exact in both forms
  // The member is print_areas, but its JSON key is print_area.
  p.print_areas = {RangeRef(0, 0, 99, 9)};
  p.title_rows = std::pair<std::uint32_t, std::uint32_t>{3, 0};
  p.title_cols = std::pair<std::uint32_t, std::uint32_t>{0, 1};
  p.scale = 65535;
  p.fit_to = std::pair<std::uint16_t, std::uint16_t>{1, 0};
  p.gridlines = p.headings = p.center_h = p.center_v = true;
  p.header = "&L&A&RPage &P of &N";
  p.footer = "&C&F";
  p.row_breaks = {40, 20, 20};
  p.col_breaks = {4294967295u};
  p.different_first = p.different_odd_even = true;
  p.first_header = "a";
  p.first_footer = "b";
  p.even_header = "c";
  p.even_footer = "d";
  p.hf_scale_with_doc = p.hf_align_with_margins = false;
  expect_round_trip(p);
  expect_value_form_agrees(p);
  EXPECT_NE(file_form(p).find(R"("margins":[1.0,1.5,0.25,0.5,0.0,-2.0])"), std::string::npos);
}

TEST(PrintSettingsJson, ReadsForms) {
  // The eight later keys are absent from this text, so the checks below see their defaults; the
  // two hf_ flags have to come out true, not as zeroed booleans. The other forms in this test are
  // compared with p.
  auto p = read_text<PrintSettings>(object_with());
  ASSERT_TRUE(p) << p.error();
  EXPECT_FALSE(p->different_first);
  EXPECT_FALSE(p->different_odd_even);
  EXPECT_TRUE(p->first_header.empty() && p->even_footer.empty());
  EXPECT_TRUE(p->hf_scale_with_doc);
  EXPECT_TRUE(p->hf_align_with_margins);
  EXPECT_EQ(p->margins[0], 1.0f);
  EXPECT_EQ(file_form(*p).find(R"("margins":[1.0,1.0,1.0,1.0,0.5,0.5])") != std::string::npos, true);

  std::string no_options(required_keys);
  for (std::string_view key : {R"("print_area": null, )", R"("title_rows": null, )", R"("title_cols": null, )",
                               R"("fit_to": null, )"}) {
    // Each key text includes its trailing comma and space, so erasing it leaves valid JSON. If the
    // spacing of required_keys changed, find would return npos and erase would throw
    // std::out_of_range.
    no_options.erase(no_options.find(key), key.size());
  }
  auto q = read_text<PrintSettings>("{" + no_options + "}");
  ASSERT_TRUE(q) << q.error();
  // Leaving out one of these four keys reads the same as null, and the writer puts all four back
  // as null.
  EXPECT_EQ(*q, *p);
  EXPECT_NE(file_form(*q).find(R"("print_area":null,"title_rows":null,"title_cols":null,"scale":100,"fit_to":null)"),
            std::string::npos);

  // Keys have to match in full: orientation2 is skipped as unknown and not taken for a second
  // orientation.
  auto landscape = read_text<PrintSettings>(object_with(R"(, "orientation2": 1)"));
  ASSERT_TRUE(landscape);
  std::string lower = object_with();
  // Ten is the length of "Portrait" with its quotes.
  lower.replace(lower.find(R"("Portrait")"), 10, R"({"Landscape": null})");
  EXPECT_EQ(read_text<PrintSettings>(lower).value().orientation, Orientation::Landscape);

  // Sixteen elements are the fewest an array may have; fifteen are refused in RefusedForms. The
  // eight after them take their defaults, so the result equals the object form.
  auto sixteen = read_text<PrintSettings>(
      R"(["Portrait", "A4", [1, 1, 1, 1, 0.5, 0.5], null, null, null, 100, null, false, false, false, false, "", "", [], []])");
  ASSERT_TRUE(sixteen) << sixteen.error();
  EXPECT_EQ(*sixteen, *p);
}

TEST(PrintSettingsJson, RefusedForms) {
  std::string no_scale = object_with();
  // The 13 characters are "scale": 100 and its comma, so no stray comma stays behind.
  no_scale.erase(no_scale.find(R"("scale": 100,)"), 13);
  std::string lower = object_with();
  lower.replace(lower.find(R"("Portrait")"), 10, R"("landscape")");
  // Replaces the first match in a fresh copy of the base text. The searched piece has to be
  // present, or replace throws std::out_of_range.
  auto replaced = [](std::string_view from, std::string_view to) {
    std::string s = object_with();
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // Each row is a text and its message. scale is 16-bit, so 70000 is past 65535 and fails by
  // value, while 100.0 fails by type although it is whole. Margins need six numbers: five give a
  // length error, a seventh counts as trailing characters. A null suits fit_to but not scale.
  const std::string cases_text[][2] = {
      {no_scale, "missing field `scale`"},
      {lower, "unknown variant `landscape`, expected `Portrait` or `Landscape`"},
      {replaced(R"("scale": 100)", R"("scale": 100.0)"), "invalid type: floating point `100.0`, expected u16"},
      {replaced(R"("scale": 100)", R"("scale": null)"), "invalid type: null, expected u16"},
      {replaced(R"("scale": 100)", R"("scale": 70000)"), "invalid value: integer `70000`, expected u16"},
      {replaced(R"("gridlines": false)", R"("gridlines": "no")"), "invalid type: string \"no\", expected a boolean"},
      {replaced(R"([1, 1, 1, 1, 0.5, 0.5])", R"([1, 1, 1, 1, 0.5])"), "invalid length 5, expected an array of length 6"},
      {replaced(R"([1, 1, 1, 1, 0.5, 0.5])", R"([1, 1, 1, 1, 0.5, 0.5, 0])"), "trailing characters"},
      {replaced(R"([1, 1, 1, 1, 0.5, 0.5])", R"([1, 1, 1e39, 1, 0.5, 0.5])"), "number out of range"},
      {replaced(R"("row_breaks": [])", R"("row_breaks": [-1])"), "invalid value: integer `-1`, expected u32"},
      {replaced(R"("fit_to": null)", R"("fit_to": [1])"), "invalid length 1, expected a tuple of size 2"},
      {replaced(R"("paper": "A4")", R"("paper": "A4", "paper": "A3")"), "duplicate field `paper`"},
      {R"(["Portrait", "A4", [1, 1, 1, 1, 0.5, 0.5], null, null, null, 100, null, false, false, false, false, "", "", []])",
       "invalid length 15, expected struct PrintSettings with 25 elements"},
      {"[]", "invalid length 0, expected struct PrintSettings with 25 elements"},
      {"\"Letter\"", "invalid type: string \"Letter\", expected struct PrintSettings"},
  };
  for (const auto& c : cases_text) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(read_error<PrintSettings>(c[0]), c[1]);
  }
}

TEST(PrintSettings, HasHeaderFooter) {
  PrintSettings p;
  EXPECT_FALSE(p.has_header_footer());
  // The two flags do not count by themselves: while the texts are empty, the answer stays false.
  p.different_first = true;
  p.different_odd_even = true;
  EXPECT_FALSE(p.has_header_footer());
  // Walks pointers to the six text members and sets one in a fresh record each time, so each has
  // to be enough alone. The first-page and even-page texts count even though this loop does not
  // set different_first or different_odd_even.
  for (std::string PrintSettings::*text : {&PrintSettings::header, &PrintSettings::footer, &PrintSettings::first_header,
                                           &PrintSettings::first_footer, &PrintSettings::even_header,
                                           &PrintSettings::even_footer}) {
    PrintSettings q;
    q.*text = "&P";
    EXPECT_TRUE(q.has_header_footer());
  }
}

// JSON cannot express infinity or NaN, so both margins come back as 0 and the file stays readable.
// The untouched first margin still reads as 0.7.
TEST(PrintSettingsJson, NonFiniteMarginsStillWriteReadableFiles) {
  PrintSettings p;
  p.margins[2] = std::numeric_limits<float>::infinity();
  p.margins[5] = std::numeric_limits<float>::quiet_NaN();
  auto back = read_text<PrintSettings>(file_form(p));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->margins[2], 0.0f);
  EXPECT_EQ(back->margins[5], 0.0f);
  EXPECT_EQ(back->margins[0], 0.7f);
}

}  // namespace
}  // namespace quorvane
