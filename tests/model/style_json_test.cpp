// JSON forms of fonts, fills, borders, alignment, protection, styles and style tables.
#include "model/style_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json_test_util.h"
#include "model/border_json.h"
#include "model/font_json.h"

namespace quorvane {
namespace {

using testing_json::file_form;
using testing_json::read_error;
using testing_json::read_text;

// The default font exactly as the writer gives it, key order included. It is part of the expected
// default style and also serves as a valid piece in the refusal cases, so a change to the font's
// keys or defaults shows up in both places.
constexpr std::string_view default_font =
    R"({"name":"Calibri","size":11.0,"bold":false,"italic":false,"underline":"None","strike":false,)"
    R"("color":"Auto","vert":"Baseline"})";
constexpr std::string_view none_line = R"({"style":"None","color":"Auto"})";

// The expected text is put together by hand and not with the writer, so the first test compares
// the writer with something independent. The refusal cases then cut pieces out of the same text.
std::string default_style_file() {
  std::string borders = "{";
  for (auto k : {"left", "right", "top", "bottom", "diag_down", "diag_up"}) {
    // The string starts as "{", so a size above 1 means a line has already been added and a comma
    // is due.
    if (borders.size() > 1) borders += ",";
    borders += "\"" + std::string(k) + "\":" + std::string(none_line);
  }
  borders += "}";
  return R"({"font":)" + std::string(default_font) + R"(,"fill":{"pattern":"None","fg":"Auto","bg":"Auto"},)" +
         R"("borders":)" + borders +
         R"(,"align":{"h":"General","v":"Bottom","wrap":false,"shrink":false,"indent":0,"rotation":0},)"
         R"("num_fmt":"General","protection":{"locked":true,"hidden":false}})";
}

// Every field away from its default.
Style rich_style() {
  Style s;
  // The quotes in the name force escaping, and 10.1 has no exact binary form, so both text and
  // number conversion are put to the test.
  s.font = Font{"Segoe \"UI\"", 10.1f, true, true, Underline::DoubleAccounting, true, Color::theme(4, -250),
                VertAlign::Subscript};
  // 0x01020304 has bits set above the low 24, so a form that kept only six hex digits would fail
  // the round trip.
  s.fill = Fill{PatternType::LightTrellis, Color::rgb(0xFF0000), Color::rgb(0x01020304)};
  s.borders.left = {BorderStyle::Thin, Color::rgb(1)};
  s.borders.right = {BorderStyle::Medium, Color::theme(1)};
  s.borders.top = {BorderStyle::Thick, Color()};
  s.borders.bottom = {BorderStyle::Double, Color::rgb(2)};
  s.borders.diag_down = {BorderStyle::SlantDashDot, Color::rgb(3)};
  // A line of style None still carries a color, and that color must survive although no line is
  // drawn.
  s.borders.diag_up = {BorderStyle::None, Color::rgb(4)};
  // 255 is the top of u8 and -32768 the bottom of i16, the widest values these two fields can
  // hold.
  s.align = Alignment{HAlign::CenterAcross, VAlign::Distributed, true, true, 255, -32768};
  s.num_fmt = NumFmt("#,##0.00;[Red]-#,##0.00");
  s.protection = {false, true};
  return s;
}

TEST(StyleJson, DefaultStyleFileForm) {
  EXPECT_EQ(file_form(Style()), default_style_file());
  const std::string pretty = file_form(Style(), JsonWriter::Layout::Pretty);
  // Only the start and the end of the indented form are compared as text; reading it back covers
  // the middle.
  EXPECT_TRUE(pretty.starts_with("{\n  \"font\": {\n    \"name\": \"Calibri\",\n    \"size\": 11.0,\n")) << pretty;
  EXPECT_TRUE(pretty.ends_with("\n    \"hidden\": false\n  }\n}")) << pretty;
  EXPECT_EQ(read_text<Style>(pretty).value(), Style());
}

TEST(StyleJson, DefaultStyleValueFormSortsKeys) {
  const Json v = to_json(Style());
  std::vector<std::string> keys;
  for (const auto& [k, _] : *v.as_object()) keys.push_back(k);
  // The value form sorts its keys, while the file form keeps the order of the record. Text from
  // one therefore cannot be compared directly with text from the other.
  EXPECT_EQ(keys, (std::vector<std::string>{"align", "borders", "fill", "font", "num_fmt", "protection"}));
  EXPECT_EQ(to_json(Style().font).dump(),
            R"({"bold":false,"color":"Auto","italic":false,"name":"Calibri","size":11.0,"strike":false,)"
            R"("underline":"None","vert":"Baseline"})");
  EXPECT_EQ(to_json(Style().align).dump(),
            R"({"h":"General","indent":0,"rotation":0,"shrink":false,"v":"Bottom","wrap":false})");
}

TEST(StyleJson, FontSizeTextInBothForms) {
  struct Case {
    float size;
    std::string_view file, value;
  };
  // The file form writes a short decimal that reads back to the same float. The value form holds a
  // double, so 10.1f widens and shows as 10.100000381469727, while 11 and 0.5 are exact and look
  // alike in both. NaN and infinity become null in both.
  const Case cases[] = {
      {10.1f, "10.1", "10.100000381469727"},
      {11.0f, "11.0", "11.0"},
      {0.5f, "0.5", "0.5"},
      {std::numeric_limits<float>::quiet_NaN(), "null", "null"},
      {std::numeric_limits<float>::infinity(), "null", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Font f;
    f.size = c.size;
    const std::string file = file_form(f);
    // The comma in the search ends the number, so "10.1," cannot match the start of
    // 10.100000381469727. It works because size is not the last key in either form.
    EXPECT_NE(file.find("\"size\":" + std::string(c.file) + ","), std::string::npos) << file;
    EXPECT_EQ(*to_json(f).get("size"), *parse_json(c.value));
    EXPECT_NE(to_json(f).dump().find("\"size\":" + std::string(c.value) + ","), std::string::npos);
  }
  // Null is written for a size that is not finite, but it is not accepted on reading, so such a
  // font does not read back. Sheet sizes differ here: they fall back to defaults.
  EXPECT_EQ(read_error<Font>(R"({"name":"A","size":null,"bold":false,"italic":false,"underline":"None",)"
                             R"("strike":false,"color":"Auto","vert":"Baseline"})"),
            "invalid type: null, expected f32");
}

TEST(StyleJson, EveryRecordRoundTripsThroughBothForms) {
  const Style rich = rich_style();
  for (const Style& s : {Style(), rich}) {
    // Each record is also read on its own, so a failure points to the part at fault and not just
    // to the whole style.
    for (auto layout : {JsonWriter::Layout::Compact, JsonWriter::Layout::Pretty}) {
      EXPECT_EQ(read_text<Style>(file_form(s, layout)).value(), s);
      EXPECT_EQ(read_text<Font>(file_form(s.font, layout)).value(), s.font);
      EXPECT_EQ(read_text<Fill>(file_form(s.fill, layout)).value(), s.fill);
      EXPECT_EQ(read_text<Borders>(file_form(s.borders, layout)).value(), s.borders);
      EXPECT_EQ(read_text<BorderLine>(file_form(s.borders.left, layout)).value(), s.borders.left);
      EXPECT_EQ(read_text<Alignment>(file_form(s.align, layout)).value(), s.align);
      EXPECT_EQ(read_text<Protection>(file_form(s.protection, layout)).value(), s.protection);
    }
    // The value form is read in two ways: directly as a tree, and through its text, where the
    // sorted keys show that the readers do not depend on key order.
    EXPECT_EQ(style_from_json(to_json(s)).value(), s);
    EXPECT_EQ(read_text<Font>(to_json(s.font).dump()).value(), s.font);
    EXPECT_EQ(read_text<Fill>(to_json(s.fill).dump()).value(), s.fill);
    EXPECT_EQ(read_text<Borders>(to_json(s.borders).dump()).value(), s.borders);
    EXPECT_EQ(read_text<BorderLine>(to_json(s.borders.left).dump()).value(), s.borders.left);
    EXPECT_EQ(read_text<Alignment>(to_json(s.align).dump()).value(), s.align);
    EXPECT_EQ(read_text<Protection>(to_json(s.protection).dump()).value(), s.protection);
  }
  // The widened size reads back to the same 32-bit float.
  EXPECT_EQ(style_from_json(to_json(rich)).value().font.size, 10.1f);
}

TEST(StyleJson, AlternativeFormsRead) {
  // A size written as the integer 11 is taken for the float 11.0.
  EXPECT_EQ(read_text<Font>(R"({"name":"Calibri","size":11,"bold":false,"italic":false,"underline":"None",)"
                            R"("strike":false,"color":"Auto","vert":"Baseline"})")
                .value(),
            Font());
  // A record may also be an array with its fields in order, and a variant without data may be an
  // object with a null value, as in {"None":null}.
  EXPECT_EQ(read_text<Font>(R"(["Calibri",11.0,false,false,{"None":null},false,{"Auto":null},"Baseline"])").value(),
            Font());
  Font sup;
  sup.vert = VertAlign::Superscript;
  // The unknown key "x" is skipped along with its nested value.
  EXPECT_EQ(read_text<Font>(R"({"name":"Calibri","size":11.0,"bold":false,"italic":false,"underline":"None",)"
                            R"("strike":false,"color":"Auto","vert":{"Superscript":null},"x":[{}]})")
                .value(),
            sup);
  // 16711680 is 0xFF0000 written in decimal.
  EXPECT_EQ(read_text<Fill>(R"(["Solid", {"Rgb": 16711680}, "Auto"])").value(),
            (Fill{PatternType::Solid, Color::rgb(0xFF0000), Color()}));
  EXPECT_EQ(read_text<BorderLine>(R"(["Thin", "Auto"])").value(), (BorderLine{BorderStyle::Thin, Color()}));
  EXPECT_EQ(read_text<HAlign>(R"("CenterAcross")").value(), HAlign::CenterAcross);
  // Both alignment types have a variant called Distributed, so each reader is tried on it
  // separately.
  EXPECT_EQ(read_text<HAlign>(R"("Distributed")").value(), HAlign::Distributed);
  EXPECT_EQ(read_text<VAlign>(R"("Distributed")").value(), VAlign::Distributed);
  // Reading checks rotation only against the range of i16, so 255 passes just as 90 does, and
  // writing gives back the same text.
  for (int rotation : {-90, 90, 255}) {
    SCOPED_TRACE(rotation);
    const std::string text = R"({"h":"General","v":"Bottom","wrap":false,"shrink":false,"indent":255,"rotation":)" +
                             std::to_string(rotation) + "}";
    const Alignment a = read_text<Alignment>(text).value();
    EXPECT_EQ(a.rotation, rotation);
    EXPECT_EQ(a.indent, 255);
    EXPECT_EQ(file_form(a), text);
  }
  // An extra key is gone after the next write.
  const std::string extra = R"({"left":)" + std::string(none_line) + R"(,"right":)" + std::string(none_line) +
                            R"(,"top":)" + std::string(none_line) + R"(,"bottom":)" + std::string(none_line) +
                            R"(,"diag_down":)" + std::string(none_line) + R"(,"diag_up":)" + std::string(none_line) +
                            R"(,"center":)" + std::string(none_line) + "}";
  const Borders b = read_text<Borders>(extra).value();
  EXPECT_EQ(b, Borders());
  // The "center" entry is well formed but is not a field of Borders, so it is read past and not
  // stored.
  EXPECT_EQ(file_form(b).find("center"), std::string::npos);
}

TEST(StyleJson, RefusedForms) {
  const std::string style = default_style_file();
  auto without = [&](std::string_view key_and_value) {
    std::string s = style;
    // The fragment must occur in the text. If find returned npos, erase would throw
    // std::out_of_range and end the test there.
    s.erase(s.find(key_and_value), key_and_value.size());
    return s;
  };
  struct Case {
    std::string_view label;
    std::string text;
    // Each case names the read_error instance for its own record type, which lets a single table
    // cover them all.
    std::string (*read)(std::string_view);
    std::string_view message;
  };
  // Which error is found first matters in several cases. The style array of 5 fails on its first
  // element, since 1 is not a font, before its length counts. The second "font" is refused as a
  // duplicate, not for its value 1. Arrays that are too short report their length, while extra
  // elements give "trailing characters". In the borders case the empty array for "left" fails
  // before the missing key can be noticed.
  const Case cases[] = {
      {"style without protection", without(R"(,"protection":{"locked":true,"hidden":false})"),
       read_error<Style>, "missing field `protection`"},
      {"font twice", R"({"font":)" + std::string(default_font) + R"(,"font":1})", read_error<Style>,
       "duplicate field `font`"},
      {"style array of 5", "[1,2,3,4,5]", read_error<Style>, "invalid type: integer `1`, expected struct Font"},
      {"style array too short", R"([)" + std::string(default_font) + "]", read_error<Style>,
       "invalid length 1, expected struct Style with 6 elements"},
      {"style not an object", "true", read_error<Style>, "invalid type: boolean `true`, expected struct Style"},
      {"font without vert", R"({"name":"A","size":1,"bold":false,"italic":false,"underline":"None","strike":false,)"
                            R"("color":"Auto"})",
       read_error<Font>, "missing field `vert`"},
      {"lower-case vert", R"(["A",1,false,false,"None",false,"Auto","superscript"])", read_error<Font>,
       "unknown variant `superscript`, expected one of `Baseline`, `Superscript`, `Subscript`"},
      {"underline kind", R"(["A",1,false,false,"Wavy",false,"Auto","Baseline"])", read_error<Font>,
       "unknown variant `Wavy`, expected one of `None`, `Single`, `Double`, `SingleAccounting`, "
       "`DoubleAccounting`"},
      {"text for bold", R"(["A",1,"yes",false,"None",false,"Auto","Baseline"])", read_error<Font>,
       "invalid type: string \"yes\", expected a boolean"},
      {"number for name", R"([1,1,false,false,"None",false,"Auto","Baseline"])", read_error<Font>,
       "invalid type: integer `1`, expected a string"},
      {"font array of 7", R"(["A",1,false,false,"None",false,"Auto"])", read_error<Font>,
       "invalid length 7, expected struct Font with 8 elements"},
      {"fill without bg", R"({"pattern":"None","fg":"Auto"})", read_error<Fill>, "missing field `bg`"},
      {"fill array of 2", R"(["None","Auto"])", read_error<Fill>,
       "invalid length 2, expected struct Fill with 3 elements"},
      {"line of 3", R"(["Thin","Auto","Auto"])", read_error<BorderLine>, "trailing characters"},
      {"line of 1", R"(["Thin"])", read_error<BorderLine>,
       "invalid length 1, expected struct BorderLine with 2 elements"},
      {"lower-case thin", R"(["thin","Auto"])", read_error<BorderLine>,
       "unknown variant `thin`, expected one of `None`, `Thin`, `Medium`, `Thick`, `Dashed`, `Dotted`, "
       "`Double`, `Hair`, `MediumDashed`, `DashDot`, `MediumDashDot`, `DashDotDot`, `MediumDashDotDot`, "
       "`SlantDashDot`"},
      {"borders without diag_down", R"({"left":[],"right":[],"top":[],"bottom":[],"diag_up":[]})",
       read_error<Borders>, "invalid length 0, expected struct BorderLine with 2 elements"},
      {"borders not an object", R"("x")", read_error<Borders>, "invalid type: string \"x\", expected struct Borders"},
      {"middle", R"(["General","Middle",false,false,0,0])", read_error<Alignment>,
       "unknown variant `Middle`, expected one of `Top`, `Center`, `Bottom`, `Justify`, `Distributed`"},
      {"indent 256", R"(["General","Top",false,false,256,0])", read_error<Alignment>,
       "invalid value: integer `256`, expected u8"},
      {"rotation 40000", R"(["General","Top",false,false,0,40000])", read_error<Alignment>,
       "invalid value: integer `40000`, expected i16"},
      {"indent 1.5", R"(["General","Top",false,false,1.5,0])", read_error<Alignment>,
       "invalid type: floating point `1.5`, expected u8"},
      {"alignment of 5", R"(["General","Top",false,false,0])", read_error<Alignment>,
       "invalid length 5, expected struct Alignment with 6 elements"},
      {"protection of 1", "[true]", read_error<Protection>,
       "invalid length 1, expected struct Protection with 2 elements"},
      {"protection not an object", "null", read_error<Protection>, "invalid type: null, expected struct Protection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.read(c.text), c.message);
  }
  // The "diag_down" case proper, with complete lines.
  std::string no_diag = R"({"left":)" + std::string(none_line) + R"(,"right":)" + std::string(none_line) +
                        R"(,"top":)" + std::string(none_line) + R"(,"bottom":)" + std::string(none_line) +
                        R"(,"diag_up":)" + std::string(none_line) + "}";
  // All the lines present are valid here, so reading gets as far as the check for missing fields.
  EXPECT_EQ(read_error<Borders>(no_diag), "missing field `diag_down`");
}

TEST(StyleJson, MessagesCarryThePosition) {
  EXPECT_EQ(read_text<Fill>("{\n  \"pattern\": \"None\",\n  \"fg\": \"Auto\"\n}").error(),
            "missing field `bg` at line 4 column 1");
}

TEST(StyleTableJson, RoundTripsAndRebuildsItsIndex) {
  // A new table already holds one style, so rich_style gets id 1 and the bold style id 2, the
  // number the checks below look for.
  StyleTable t;
  (void)t.intern(rich_style());
  Style s;
  s.font.bold = true;
  (void)t.intern(s);
  for (auto layout : {JsonWriter::Layout::Compact, JsonWriter::Layout::Pretty}) {
    StyleTable back = read_text<StyleTable>(file_form(t, layout)).value();
    // Before the index is rebuilt only the lists of styles are compared; the whole tables are
    // compared afterwards.
    EXPECT_EQ(back.styles(), t.styles());
    back.rebuild_index();
    EXPECT_EQ(back, t);
    // Interning a style the table already has must return its old id. A new id here would mean
    // that the index had missed it.
    EXPECT_EQ(back.intern(s), 2u);
  }
  StyleTable from_value = read_text<StyleTable>(to_json(t).dump()).value();
  EXPECT_EQ(from_value.intern(s), 2u);  // rebuilds the index by itself
  EXPECT_EQ(from_value, t);
  // The eleven characters compared are just the opening key and bracket, so this holds whatever
  // the default entry contains.
  EXPECT_EQ(file_form(StyleTable()).substr(0, 11), R"({"styles":[)");
}

TEST(StyleTableJson, Forms) {
  const StyleTable empty = read_text<StyleTable>(R"({"styles":[],"other":1})").value();
  // Reading an empty list leaves the table empty; no default entry is added.
  EXPECT_EQ(empty.size(), 0u);
  // An id past the end gives the default style, so a cell whose id is not in the table can still
  // be shown.
  EXPECT_EQ(empty.get(3), Style());
  // The outer array is the table in array form, and the inner one is its list of styles.
  EXPECT_EQ(read_text<StyleTable>("[[]]").value().size(), 0u);
  EXPECT_EQ(read_error<StyleTable>(R"({"other":[]})"), "missing field `styles`");
  EXPECT_EQ(read_error<StyleTable>(R"({"styles":[],"styles":[]})"), "duplicate field `styles`");
  EXPECT_EQ(read_error<StyleTable>("[]"), "invalid length 0, expected struct StyleTable with 1 element");
  EXPECT_EQ(read_error<StyleTable>("[[],[]]"), "trailing characters");
  EXPECT_EQ(read_error<StyleTable>("1"), "invalid type: integer `1`, expected struct StyleTable");
}

TEST(StyleJson, StyleIdsAndNamedStyles) {
  // 4294967295 is 2^32 - 1, the largest id that fits; one more is refused and not wrapped round to
  // 0.
  EXPECT_EQ(read_text<StyleId>("4294967295").value(), 4294967295u);
  EXPECT_EQ(read_error<StyleId>("4294967296"), "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(read_error<StyleId>("-1"), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(read_error<StyleId>("1.5"), "invalid type: floating point `1.5`, expected u32");
  EXPECT_EQ(read_text<std::optional<StyleId>>("null").value(), std::nullopt);

  // A named style is a pair, written as an array of name and style. One element is too short, and
  // a third counts as trailing characters.
  const std::vector<NamedStyle> named = {{"Good", rich_style()}, {"Normal", Style()}};
  EXPECT_EQ(file_form(std::vector<NamedStyle>{}), "[]");
  EXPECT_EQ(read_text<std::vector<NamedStyle>>(file_form(named)).value(), named);
  EXPECT_EQ(read_text<std::vector<NamedStyle>>(to_json(named).dump()).value(), named);
  EXPECT_EQ(read_error<std::vector<NamedStyle>>(R"([["Good"]])"), "invalid length 1, expected a tuple of size 2");
  EXPECT_EQ(read_error<std::vector<NamedStyle>>(R"([["Good",)" + default_style_file() + ",1]]"),
            "trailing characters");
}

TEST(StyleJson, PartialStyleLaidOverTheValueForm) {
  // Starting from the complete value form of the default style, a caller sets only the keys that
  // should differ and reads the result as a full style.
  Json v = to_json(Style());
  // This is a reference into v, so the changes below alter the tree that is read afterwards.
  auto& font = *v.as_object()->find("font")->as_object();
  font.set("bold", true);
  // The size is set as an integer and must still be read as the float 14.
  font.set("size", 14);
  v.as_object()->set("num_fmt", "0.00%");
  const Style s = style_from_json(v).value();
  EXPECT_TRUE(s.font.bold);
  EXPECT_EQ(s.font.size, 14.0f);
  EXPECT_EQ(s.num_fmt.text(), "0.00%");
  v.as_object()->erase("align");
  // The reader fills in no defaults for a style: once a key is removed, reading fails. A partial
  // style therefore has to be laid over a complete one first.
  EXPECT_EQ(style_from_json(v).error().message, "missing field `align`");
}

}  // namespace
}  // namespace quorvane
