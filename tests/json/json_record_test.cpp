// Record and variant reading: field kinds, both record forms, unit enums and enums with data.
#include "json/json.h"

#include <string>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Reads records, enums and variants with data from JSON text and checks both the results and the
// messages. Each type supplies a small overload, json_variant_names or read_json, which the
// library finds by argument type; read_as picks the overload for its result type and then requires
// the text to end. Later tests call the reader directly, for a custom field reader, for numeric
// keys and for values already in memory. The last one checks how nesting is counted.
enum class Mode : std::uint8_t { Automatic, AutomaticExceptTables, Manual };
// The argument only selects the overload. The names must stay in enumerator order, since a name's
// position is all that ties `Manual` to Mode::Manual, and the array is static because the span
// returned points into it.
std::span<const std::string_view> json_variant_names(Mode) {
  static constexpr std::string_view names[] = {"Automatic", "AutomaticExceptTables", "Manual"};
  return names;
}

struct Entry {
  std::optional<float> size;
  bool hidden = false;
  std::uint8_t outline = 0;
  std::optional<std::uint32_t> style;
  Mode mode = Mode::Automatic;
  bool custom = false;
};

// The order listed here is also the order of the array form: `[null, true, 2, 4]` fills size,
// hidden, outline and style. Moving a field changes what such arrays mean.
JsonStatus read_json(JsonReader& r, Entry& e) {
  return read_record(r, "Entry", json::optional("size", e.size), json::required("hidden", e.hidden),
                     json::required("outline", e.outline), json::optional("style", e.style),
                     json::defaulted("mode", e.mode), json::defaulted("custom", e.custom));
}

// Colours: "Auto", {"Rgb": n} or {"Theme": [index, tint]}.
struct Color {
  // Position in the names list of read_json: 0 for Auto, 1 for Rgb, 2 for Theme. The data of the
  // other variants stays at zero.
  int which = 0;
  std::uint32_t rgb = 0;
  std::pair<std::uint8_t, std::int16_t> theme;
  // Compares all three fields, so a read that touched another variant's data would show up.
  bool operator==(const Color&) const = default;
};

JsonStatus read_json(JsonReader& r, Color& c) {
  static constexpr std::string_view names[] = {"Auto", "Rgb", "Theme"};
  // The callback gets the index of the matched name and a form telling whether the name stood
  // alone or came as an object key with content.
  return read_variant(r, names, [&](std::size_t i, VariantForm form) -> JsonStatus {
    c.which = static_cast<int>(i);
    // Takes both `"Auto"` and `{"Auto": null}`, but no other content.
    if (i == 0) return read_unit(r, form);
    if (i == 1) return read_content(r, form, c.rgb);
    // Stops a bare `"Theme"` before the pair is read; the label ends up in the message as the
    // expected form.
    if (auto st = require_content(r, form, "tuple variant"); !st) return st;
    return read_json(r, c.theme);
  });
}

template <class T>
Result<T, std::string> read_as(std::string_view text) {
  JsonReader r(text);
  // Value-initialised, so fields absent from the text keep their defaults.
  T out{};
  auto st = read_json(r, out);
  if (st) st = r.finish();
  // A partly filled value is dropped here; the caller gets either a whole value or the message.
  if (!st) return Err{st.error().text()};
  return out;
}

TEST(JsonRecord, FieldKindsInObjectForm) {
  // Covers an optional set to null, an unknown key with nested content, and two defaulted fields
  // left out, with keys in a different order from the record's.
  auto e = read_as<Entry>(R"({"outline": 3, "hidden": true, "size": 12.5, "style": null, "extra": {"a": [[]]}})");
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(e->size, 12.5f);
  EXPECT_TRUE(e->hidden);
  EXPECT_EQ(e->outline, 3);
  EXPECT_EQ(e->style, std::nullopt);
  EXPECT_EQ(e->mode, Mode::Automatic);

  // A unit enum may also be written as an object with a null value. 255 is the largest outline
  // that fits.
  e = read_as<Entry>(R"({"hidden": false, "outline": 255, "style": 7, "mode": {"Manual": null}, "custom": true})");
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(e->size, std::nullopt);
  EXPECT_EQ(e->style, 7u);
  EXPECT_EQ(e->mode, Mode::Manual);
  EXPECT_TRUE(e->custom);
}

TEST(JsonRecord, ArrayFormLeavesDefaultsOffTheEnd) {
  // Four of six elements are enough because the two left out, mode and custom, are defaulted.
  auto e = read_as<Entry>("[null, true, 2, 4]");
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(e->style, 4u);
  EXPECT_FALSE(e->custom);
  e = read_as<Entry>(R"([1, false, 0, null, "Manual", true])");
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(e->mode, Mode::Manual);
  EXPECT_TRUE(e->custom);
}

TEST(JsonRecord, Messages) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // The first fault ends the read, so a wrong type in `hidden` hides its later duplicate. Of
  // several missing fields, the first in record order is named. A null counts as a seen field, so
  // a second `size` is still a duplicate. Defaults stand in for absent keys only: null for
  // `custom` or `mode` is refused. 1e39 is beyond a 32-bit float, while -3.4028235e38 still fits.
  const Case cases[] = {
      {R"({"outline": 1})", "missing field `hidden` at line 1 column 14"},
      {R"({"size": 1})", "missing field `hidden` at line 1 column 11"},
      {R"({"hidden": true})", "missing field `outline` at line 1 column 16"},
      {R"({"hidden": true, "outline": 256})", "invalid value: integer `256`, expected u8 at line 1 column 31"},
      {R"({"hidden": 1, "hidden": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 12"},
      {R"({"size": null, "size": 1})", "duplicate field `size` at line 1 column 21"},
      {R"({"hidden": true, "outline": 0, "mode": "manual"})",
       "unknown variant `manual`, expected one of `Automatic`, `AutomaticExceptTables`, `Manual` at line 1 column "
       "47"},
      {R"({"hidden": true, "outline": 0, "mode": 2})", "expected value at line 1 column 40"},
      {R"({"hidden": true, "outline": 0, "mode": null})", "expected value at line 1 column 40"},
      {R"({"hidden": true, "outline": 0, "custom": null})",
       "invalid type: null, expected a boolean at line 1 column 45"},
      {"[null, true]", "invalid length 2, expected struct Entry with 6 elements at line 1 column 12"},
      {"[true, 2]", "invalid type: boolean `true`, expected f32 at line 1 column 5"},
      {"[1e39, true, 1]", "number out of range at line 1 column 5"},
      {"[-3.4028235e38, true, 1, null]", "ok"},
      {"[null, true, 2, 4, \"Manual\", false, 1]", "trailing characters at line 1 column 37"},
      {"[null, true, 2, 4, \"Manual\", false,]", "trailing comma at line 1 column 36"},
      {"{\"hidden\": true,\n  \"outline\": 1,\n  \"size\": \"big\"\n}",
       "invalid type: string \"big\", expected f32 at line 3 column 15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto e = read_as<Entry>(c.text);
    EXPECT_EQ(e ? "ok" : e.error(), c.want);
  }
}

TEST(JsonRecord, VariantsWithData) {
  struct Case {
    std::string_view text;
    Color want;
  };
  const Case cases[] = {
      {R"("Auto")", {0, 0, {}}},
      {R"({"Auto": null})", {0, 0, {}}},
      {R"({"Rgb": 16711680})", {1, 16711680, {}}},
      {R"({"Theme": [4, -250]})", {2, 0, {4, -250}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = read_as<Color>(c.text);
    // Stops the test here, since the next line dereferences the result.
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(*v, c.want);
  }
  struct Bad {
    std::string_view text;
    std::string_view want;
  };
  // An object form holds exactly one key, so after `{"Rgb": 1` the comma at column 10 is already a
  // fault. A variant that carries data cannot be written as a bare name, and names match by case.
  const Bad bad[] = {
      {R"("auto")", "unknown variant `auto`, expected one of `Auto`, `Rgb`, `Theme` at line 1 column 6"},
      {R"("Rgb")", "invalid type: unit variant, expected newtype variant at line 1 column 5"},
      {R"("Theme")", "invalid type: unit variant, expected tuple variant at line 1 column 7"},
      {R"({"Rgb": 1, "Auto": null})", "expected value at line 1 column 10"},
      {R"({"Theme": [1]})", "invalid length 1, expected a tuple of size 2 at line 1 column 13"},
      {R"({"Auto": 0})", "invalid type: integer `0`, expected unit at line 1 column 10"},
      {"7", "expected value at line 1 column 1"},
      {"[]", "expected value at line 1 column 1"},
      {R"({"Rgb": 1)", "EOF while parsing an object at line 1 column 9"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    auto v = read_as<Color>(c.text);
    EXPECT_EQ(v ? "ok" : v.error(), c.want);
  }
}

TEST(JsonRecord, FieldWithItsOwnReader) {
  struct Sheet {
    std::string name;
    std::vector<std::uint32_t> rows;
  };
  // Rows keyed by number text; the values are ignored here.
  auto read_rows = [](JsonReader& r, std::vector<std::uint32_t>& out) -> JsonStatus {
    if (auto st = r.begin_object("a map"); !st) return st;
    std::string_view key;
    for (;;) {
      // Three outcomes: an error, false at the end of the object, or true with the key filled in.
      auto more = r.next_key(key);
      if (!more) return Err{std::move(more).error()};
      if (!*more) return {};
      // Converted at once, so the view is not needed after the reader moves on. The keys in this
      // test are plain digits; stoul throws on text that does not start with a number.
      out.push_back(static_cast<std::uint32_t>(std::stoul(std::string(key))));
      // The value must be consumed before the next key can be read.
      if (auto st = r.skip(); !st) return st;
    }
  };
  Sheet s;
  JsonReader r(R"({"rows": {"10": {}, "2": []}, "name": "S"})");
  // The third argument replaces the usual reading of a vector, which lets an object fill one.
  auto st = read_record(r, "Sheet", json::required("name", s.name), json::required("rows", s.rows, read_rows));
  ASSERT_TRUE(st) << st.error().text();
  EXPECT_EQ(s.name, "S");
  // Keys arrive in text order, 10 before 2, not sorted.
  EXPECT_EQ(s.rows, (std::vector<std::uint32_t>{10, 2}));
}

TEST(JsonRecord, ReadsFromValuesHeldInMemory) {
  Json held(JsonObject{{"hidden", Json(true)}, {"outline", Json(2)}, {"mode", Json("Manual")}});
  Entry e;
  // Uses the same read_json overload as text input does.
  auto st = read_from_json(held, e);
  ASSERT_TRUE(st) << st.error().text();
  EXPECT_EQ(e.outline, 2);
  EXPECT_EQ(e.mode, Mode::Manual);
  Json bad(JsonObject{{"hidden", Json(true)}});
  st = read_from_json(bad, e);
  ASSERT_FALSE(st);
  // Checks the message alone, without a position, as there is no text to point into.
  EXPECT_EQ(st.error().message, "missing field `outline`");
}

TEST(JsonRecord, NameMayCarryTheStructWord) {
  // Both spellings must give the same message, with the word struct appearing once.
  for (std::string_view name : {"Entry", "struct Entry"}) {
    SCOPED_TRACE(name);
    bool b = false;
    JsonReader a("5");
    auto st = read_record(a, name, json::required("b", b));
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().text(), "invalid type: integer `5`, expected struct Entry at line 1 column 1");
    // An empty array lacks the one required field; the message then says `1 element`, in the
    // singular.
    JsonReader e("[]");
    st = read_record(e, name, json::required("b", b));
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().text(), "invalid length 0, expected struct Entry with 1 element at line 1 column 2");
  }
}

TEST(JsonRecord, NumericKeys) {
  // Returns the keys joined with semicolons, or the text of the first fault.
  auto keys = [](std::string_view text) -> std::string {
    JsonReader r(text);
    if (auto st = r.begin_object("a map"); !st) return st.error().text();
    std::string out;
    for (;;) {
      std::uint64_t key = 0;
      // The limit and the type name belong together: a key above the limit is reported as not
      // being a u32.
      auto more = r.next_numeric_key(4294967295u, "u32", key);
      if (!more) return more.error().text();
      if (!*more) return out;
      out += std::to_string(key) + ";";
      if (auto st = r.skip(); !st) return st.error().text();
    }
  };
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // Quoted keys are held to the same rules as numbers: `4294967295` is the last to fit, and 1.5 is
  // a wrong type. In `12a` the digits are read first, so the closing quote is expected where the a
  // stands, column 5.
  const Case cases[] = {
      {R"({"10": {}, "2": [], "0": 1})", "10;2;0;"},
      {R"({"4294967295": null})", "4294967295;"},
      {R"({"B": {}})", "invalid value: expected key to be a number in quotes at line 1 column 2"},
      {R"({"": {}})", "invalid value: expected key to be a number in quotes at line 1 column 2"},
      {R"({"-1": {}})", "invalid value: integer `-1`, expected u32 at line 1 column 4"},
      {R"({"4294967296": {}})", "invalid value: integer `4294967296`, expected u32 at line 1 column 12"},
      {R"({"1.5": {}})", "invalid type: floating point `1.5`, expected u32 at line 1 column 5"},
      {R"({"12a": {}})", "expected `\"` at line 1 column 5"},
      {R"({"1" {}})", "expected `:` at line 1 column 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(keys(c.text), c.want);
  }
}

TEST(JsonRecord, ModelValuesNestAtMost127Deep) {
  // A record counts as one level: 1 + 126 arrays fit, one more does not.
  auto nested = [](int depth) { return R"({"hidden": true, "outline": 0, "x": 1, "size": )" + std::string(depth, '[') +
                                       std::string(depth, ']') + "}"; };
  auto deep_json = [](int depth) { return "{\"v\": " + std::string(depth, '[') + std::string(depth, ']') + "}"; };
  std::map<std::string, Json, std::less<>> m;
  // The outer object takes one level, so 126 arrays make 127 in all.
  const std::string fits = deep_json(126);
  const std::string too_deep = deep_json(127);
  {
    JsonReader r(fits);
    EXPECT_TRUE(read_json(r, m));
  }
  {
    JsonReader r(too_deep);
    auto st = read_json(r, m);
    ASSERT_FALSE(st);
    // Six bytes of `{"v": ` and 127 brackets give 133; that bracket opens level 128.
    EXPECT_EQ(st.error().text(), "recursion limit exceeded at line 1 column 133");
  }
  // Unknown keys are skipped whatever their depth; known ones are read as what they must be.
  auto e = read_as<Entry>(nested(200));
  ASSERT_FALSE(e);
  // Column 47 is just before the first bracket, so the type is refused without entering the 200
  // levels and the nesting limit never comes up.
  EXPECT_EQ(e.error(), "invalid type: sequence, expected f32 at line 1 column 47");
}

}  // namespace
}  // namespace quorvane
