// The shared parameter and target readers.
#include "engine/typed/readers.h"

#include <gtest/gtest.h>

#include "engine/bus/session.h"
#include "session_fixture.h"

namespace quorvane::typed {
namespace {

// Checks the readers that commands share for turning JSON parameters into numbers, cells, sheets,
// ranges, modes and colors. The scalar readers give an empty result for a missing key and for a
// wrong type alike, so a caller cannot tell the two apart. The cell, sheet and range readers
// return an error with a fixed text, which the tests compare word for word. This helper reports
// bad JSON as a test failure and then goes on with a default value.
Json parse(std::string_view text) {
  auto j = parse_json(text);
  EXPECT_TRUE(j) << text;
  return j ? *j : Json();
}

TEST(ScalarParams, WrongTypesReadAsMissing) {
  // 4294967296 is one more than 32 bits can hold and is cut to the largest value, but a negative
  // number is not cut to 0: it reads as missing, as do 2.5, 1.0 and the text `3`.
  const Json p = parse(R"({"big":4294967296,"neg":-1,"frac":2.5,"str":"3","one":1.0,"n":7,"t":"true","b":true})");
  EXPECT_EQ(u32_param(p, "big"), 4294967295u);
  EXPECT_EQ(u32_param(p, "n"), 7u);
  for (std::string_view key : {"neg", "frac", "str", "one", "missing"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(u32_param(p, key), std::nullopt);
  }
  EXPECT_EQ(bool_param(p, "t"), std::nullopt);
  EXPECT_EQ(bool_param(p, "b"), true);
  EXPECT_EQ(f64_param(p, "frac"), 2.5);
  EXPECT_EQ(str_param(p, "str"), "3");
  // Parameters that are an array and not an object also read as having no such key.
  EXPECT_EQ(u32_param(Json(JsonArray{}), "n"), std::nullopt);
}

TEST(SplitSheet, QuotedNamesAndTheLastBang) {
  // The text is split at the last `!`, so `a!b!C3` gives the sheet `a!b`. Quotes around a name are
  // removed, and a doubled quote inside them becomes one.
  struct Case { std::string_view text; std::optional<std::string> sheet; std::string_view rest; };
  const Case cases[] = {
      {"'Bob''s data'!A1", "Bob's data", "A1"},
      {"A1", std::nullopt, "A1"},
      {"a!b!C3", "a!b", "C3"},
      {"Sheet1!A1:B2", "Sheet1", "A1:B2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SheetSplit s = split_sheet(c.text);
    EXPECT_EQ(s.sheet, c.sheet);
    EXPECT_EQ(s.rest, c.rest);
  }
}

class Targets : public engine_testing::SessionFixture {
 protected:
  void SetUp() override {
    // The count has to be set before the base SetUp opens the workbook, because the tests below
    // need Sheet2 and Sheet3 to exist.
    s.prefs.new_sheets = 3;
    SessionFixture::SetUp();
  }
};

TEST_F(Targets, CellParamErrors) {
  // The last argument is the index, from zero, of the sheet the command works on. A range is not
  // accepted where one cell is wanted.
  auto r = cell_param_on(s, parse(R"({"cell":"B2:C3"})"), "cell", 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "invalid parameters for `cell`: invalid cell reference `B2:C3` for `cell`");
  // The key `at` appears inside the message, but the error is still headed `cell`.
  r = cell_param_on(s, parse(R"({"at":"Sheet2!B2"})"), "at", 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "invalid parameters for `cell`: `Sheet2!B2` for `at` names a sheet other than the one this command works on");
  // A value that is not text is shown in the message as JSON.
  r = cell_param_on(s, parse(R"({"cell":[1]})"), "cell", 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "invalid parameters for `cell`: invalid cell reference `[1]` for `cell`");
  // The sheet name matches without regard to letter case and the dollar signs are dropped. It
  // passes here because index 1 is Sheet2.
  r = cell_param_on(s, parse(R"({"cell":"sheet2!$B$2"})"), "cell", 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(**r, (CellRef{1, 1}));
  // Null counts as not given: the call succeeds with an empty optional. Callers have to check both
  // layers, the result and then the cell in it.
  r = cell_param_on(s, parse(R"({"cell":null})"), "cell", 0);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->has_value());
}

TEST_F(Targets, TargetSheet) {
  struct Case { std::string_view params; std::optional<std::size_t> sheet; std::string_view error; };
  // Sheet numbers count from zero and names ignore letter case. An unknown sheet inside a `cell`
  // text is reported under `range`, and a cell without a sheet name gives the first sheet, which
  // is active here.
  const Case cases[] = {
      {R"({"sheet":"SHEET3"})", 2, ""},
      {R"({"sheet":1})", 1, ""},
      {R"({"sheet":1.0,"range":"Sheet2!A1"})", 1, ""},
      {R"({"sheet":7})", std::nullopt, "invalid parameters for `sheet`: no such sheet"},
      {R"({"sheet":"Nope"})", std::nullopt, "invalid parameters for `sheet`: no sheet named `Nope`"},
      {R"({"cell":"Nope!A1"})", std::nullopt, "invalid parameters for `range`: no sheet named `Nope`"},
      {R"({"cell":"A1"})", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    auto r = target_sheet(s, parse(c.params));
    if (c.sheet) {
      ASSERT_TRUE(r);
      EXPECT_EQ(*r, *c.sheet);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), c.error);
    }
  }
}

TEST_F(Targets, TargetRanges) {
  auto r = target_ranges(s, parse(R"({"range":"Sheet1!A1:B2,D4"})"));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[1], RangeRef::cell(CellRef{3, 3}));
  // The empty piece between the two commas is refused and not skipped, so the message quotes an
  // empty range.
  r = target_ranges(s, parse(R"({"range":"A1:B2,,D4"})"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "invalid parameters for `range`: not a range: ``");
  // Without a range the selection of the open document is used; a session with no document has
  // none to offer and returns an error.
  r = target_ranges(s, Json::object());
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, s.documents[0].selection.ranges);
  Session empty;
  auto none = target_ranges(empty, Json::object());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "no workbook open");
}

TEST(AnchorMode, SpellingsAndFallback) {
  // Spaces, underscores and hyphens can be mixed and the apostrophe left out, but a tab does not
  // count as a separator. A `mode` that is not text lets `anchorMode` decide.
  struct Case { std::string_view params; std::optional<AnchorMode> mode; };
  const Case cases[] = {
      {R"({"mode":"Move and size and cells"})", AnchorMode::MoveAndSize},
      {R"({"mode":"Move and size with cells"})", std::nullopt},
      {R"({"mode":"Don't move or size with cells"})", AnchorMode::Absolute},
      {R"({"mode":"move_but-dont size"})", AnchorMode::MoveOnly},
      {R"({"mode":3,"anchorMode":"One Cell"})", AnchorMode::MoveOnly},
      {R"({"mode":"two\tcell"})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(anchor_mode_param(parse(c.params)), c.mode);
  }
}

TEST(ColorParam, TextsAndThemeObjects) {
  // Tints are stored in thousandths and held within -1000 and 1000, so 0.4 becomes 400 and -7
  // becomes -1000. Theme numbers keep their low eight bits and are then cut to 11: 260 gives 4,
  // while 20 gives 11. Of eight hex digits the first two are dropped.
  struct Case { std::string_view value; std::optional<Color> color; };
  const Case cases[] = {
      {R"({"theme":4,"tint":0.4})", Color::theme(4, 400)},
      {R"({"theme":20})", Color::theme(11, 0)},
      {R"({"theme":260,"tint":-7})", Color::theme(4, -1000)},
      {R"({"theme":4.0})", std::nullopt},
      {R"({"theme":-1})", std::nullopt},
      {R"({"theme":2,"tint":"x"})", Color::theme(2, 0)},
      {R"("NONE")", Color::auto_()},
      {R"("Automatic")", Color::auto_()},
      {R"("#ff0000")", Color::rgb(0xFF0000)},
      {R"("80FF0000")", Color::rgb(0xFF0000)},
      {R"("red")", std::nullopt},
      {R"(12)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const Json v = parse(c.value);
    EXPECT_EQ(color_param(&v), c.color);
  }
  // A null pointer is allowed and gives no color.
  EXPECT_EQ(color_param(nullptr), std::nullopt);
}

TEST(MergeJson, ObjectsMergeOtherValuesReplace) {
  // Merging goes key by key through nested objects, so `bold` survives a patch that sets `size`. A
  // null in the patch is stored as null and does not remove the key. If either side is not an
  // object, the patch replaces the base.
  struct Case { std::string_view base, patch, want; };
  const Case cases[] = {
      {R"({"font":{"bold":true,"size":11}})", R"({"font":{"size":14}})", R"({"font":{"bold":true,"size":14}})"},
      {R"({"a":1})", R"([1,2])", R"([1,2])"},
      {R"({"a":1,"b":2})", R"({"a":null,"c":{"d":1}})", R"({"a":null,"b":2,"c":{"d":1}})"},
      {R"([1])", R"({"x":1})", R"({"x":1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patch);
    EXPECT_EQ(merge_json(parse(c.base), parse(c.patch)).dump(), c.want);
  }
}

}  // namespace
}  // namespace quorvane::typed
