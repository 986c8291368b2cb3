// JSON forms of values, error kinds, arrays, cell and range references and date systems.
#include "core/value_json.h"

#include <string>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// The text counts as read only once finish() has accepted what follows the value, so extra input
// after a complete value is a failure too. An error from either step comes back as its message
// text, which lets the tests compare whole messages with their line and column. T has to be
// default-constructible, because it is built first and then filled in.
template <class T>
Result<T, std::string> read_as(std::string_view text) {
  JsonReader r(text);
  T out{};
  auto st = read_json(r, out);
  // finish() runs only after a successful read, so the first error is the one reported.
  if (st) st = r.finish();
  if (!st) return Err{st.error().text()};
  return out;
}

// Success gives the word "ok", so a text that is wrongly accepted shows up as a mismatch against
// the expected message, and the truncation loop can test for failure without naming each error.
template <class T>
std::string error_of(std::string_view text) {
  auto v = read_as<T>(text);
  return v ? "ok" : v.error();
}

// A value may be an object with `t` and `v` in either order, or a two-element sequence of tag and
// content, and the same choice applies again inside an array's `data`. The unknown key `x` is
// skipped, Empty takes a missing or a null `v`, an error name may be a string or an object such as
// `{"Spill": null}`, and an array body may be keyed or positional as rows, cols, data.
TEST(ValueJson, ReadsEveryKindAndForm) {
  struct Case {
    std::string_view text;
    Value want;
  };
  const Case cases[] = {
      {R"({"t": "Empty"})", Value()},
      {R"({"v": null, "t": "Empty"})", Value()},
      {R"({"t": "Number", "v": 3})", Value::number(3)},
      {R"({"v": 2.5, "t": "Number"})", Value::number(2.5)},
      {R"({"t": "Text", "v": "hi"})", Value::text("hi")},
      {R"({"v": "hi", "t": "Text", "x": [1, 2]})", Value::text("hi")},
      {R"({"t": "Error", "v": "NA"})", Value::error(CellError::NA)},
      {R"({"t": "Error", "v": {"Spill": null}})", Value::error(CellError::Spill)},
      {R"(["Bool", true])", Value::boolean(true)},
      {R"(["Empty", null])", Value()},
      {R"({"t": "Array", "v": {"rows": 1, "cols": 2, "data": [{"t": "Number", "v": 1.0}, {"t": "Empty"}]}})",
       Value::array(*Array::create(1, 2, {Value::number(1), Value()}))},
      {R"({"t": "Array", "v": [1, 1, [{"t": "Bool", "v": false}]]})",
       Value::array(*Array::create(1, 1, {Value::boolean(false)}))},
      {R"({"v": {"data": [["Text", "a"]], "cols": 1, "rows": 1}, "t": "Array"})",
       Value::array(*Array::create(1, 1, {Value::text("a")}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = read_as<Value>(c.text);
    // This has to be an ASSERT, since the next line dereferences the result.
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(*v, c.want);
  }
}

// Columns count from 1. `{"t": "Number"}` is 15 characters long, and the missing `v` is noticed at
// its closing brace, column 15. When the content comes before the tag, the error still points at
// the content: in `{"v": "x", "t": "Bool"}` that is column 9, the end of "x", although the kind is
// known only later. The 2 by 1 array without values is refused at column 54, the closing brace of
// its body, once its fields have been read.
TEST(ValueJson, ValueMessages) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  const Case cases[] = {
      {R"({"t": "Number"})", "missing field `v` at line 1 column 15"},
      {R"({"v": 1})", "missing field `t` at line 1 column 8"},
      {R"({"t": "Number", "v": "3"})", "invalid type: string \"3\", expected f64 at line 1 column 24"},
      {R"({"t": "Number", "v": null})", "invalid type: null, expected f64 at line 1 column 25"},
      {R"({"t": "Error", "v": "#N/A"})",
       "unknown variant `#N/A`, expected one of `Null`, `Div0`, `Value`, `Ref`, `Name`, `Num`, `NA`, "
       "`GettingData`, `Spill`, `Calc`, `Circ` at line 1 column 26"},
      {R"({"t": "Error", "v": 7})", "expected value at line 1 column 21"},
      {R"({"t": "Nothing"})",
       "unknown variant `Nothing`, expected one of `Empty`, `Number`, `Text`, `Bool`, `Error`, `Array` at line 1 "
       "column 15"},
      {R"({"t": 1})", "invalid type: integer `1`, expected variant identifier at line 1 column 7"},
      {R"(["Empty"])", "invalid length 1, expected adjacently tagged enum Value at line 1 column 9"},
      {R"([])", "invalid length 0, expected adjacently tagged enum Value at line 1 column 2"},
      {R"(["Bool", true, 1])", "trailing characters at line 1 column 16"},
      {R"({"t": "Bool", "v": true, "t": "Bool"})", "duplicate field `t` at line 1 column 28"},
      {R"({"v": true, "v": true})", "duplicate field `v` at line 1 column 15"},
      {R"({"v": "x", "t": "Bool"})", "invalid type: string \"x\", expected a boolean at line 1 column 9"},
      {R"(5)", "invalid type: integer `5`, expected adjacently tagged enum Value at line 1 column 1"},
      {R"({"t": "Array", "v": {"rows": 2, "cols": 1, "data": []}})",
       "invalid value: an array of 2 rows and 1 columns holding 0 values at line 1 column 54"},
      {R"({"t": "Array", "v": {"rows": -1, "cols": 1, "data": []}})",
       "invalid value: integer `-1`, expected u64 at line 1 column 31"},
      {R"({"t": "Array", "v": {"rows": 1, "cols": 1, "data": 5}})",
       "invalid type: integer `5`, expected a sequence at line 1 column 52"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_of<Value>(c.text), c.want);
  }
}

TEST(ValueJson, ReferencesAndDateSystems) {
  // The positional form is row, then column, both counted from zero: row 3 is the fourth row and
  // column 7 is H, hence H4.
  auto h4 = read_as<CellRef>("[3, 7]");
  ASSERT_TRUE(h4);
  EXPECT_EQ(h4->a1(), "H4");
  // The largest 32-bit value is accepted, so reading sets no limit from the size of a sheet; only
  // the range of u32 counts, which is why -1 is refused below.
  auto max = read_as<CellRef>(R"({"col": 4294967295, "row": 0})");
  ASSERT_TRUE(max);
  EXPECT_EQ(max->col, 4294967295u);
  EXPECT_EQ(error_of<CellRef>(R"({"row": -1, "col": 0})"),
            "invalid value: integer `-1`, expected u32 at line 1 column 10");
  EXPECT_EQ(error_of<CellRef>(R"({"row": 0, "row": 0})"), "duplicate field `row` at line 1 column 16");
  EXPECT_EQ(error_of<CellRef>("[1]"), "invalid length 1, expected struct CellRef with 2 elements at line 1 column 3");
  EXPECT_EQ(error_of<CellRef>("null"), "invalid type: null, expected struct CellRef at line 1 column 4");
  // Column 31 is the outer closing brace, the first point at which `end` is known to be absent.
  EXPECT_EQ(error_of<RangeRef>(R"({"start": {"row": 0, "col": 0}})"), "missing field `end` at line 1 column 31");

  // Corners are kept as written, not reordered.
  auto backwards = read_as<RangeRef>(R"({"start": [5, 5], "end": {"row": 1, "col": 1}})");
  ASSERT_TRUE(backwards);
  EXPECT_EQ(backwards->start.row, 5u);
  EXPECT_EQ(backwards->end.col, 1u);

  // A name without content can be written as a plain string or as an object with a null value.
  // Names match by exact case, so `d1904` is refused.
  for (std::string_view text : {"\"D1904\"", "{\"D1904\": null}"}) {
    SCOPED_TRACE(text);
    auto d = read_as<DateSystem>(text);
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(*d, DateSystem::D1904);
  }
  EXPECT_EQ(error_of<DateSystem>("\"d1904\""),
            "unknown variant `d1904`, expected `D1900` or `D1904` at line 1 column 7");
  EXPECT_EQ(error_of<DateSystem>("1904"), "expected value at line 1 column 1");
  // The name is valid here; the content is what fails, because only null may stand behind it.
  EXPECT_EQ(error_of<CellError>("{\"Div0\": 1}"), "invalid type: integer `1`, expected unit variant at line 1 column 10");
}

// The two forms order their keys differently. The writer puts the tag before the content and `row`
// before `col`, while the text dumped from to_json has its keys in alphabetical order, so `col`
// comes before `row` and `data` before `rows`.
TEST(ValueJson, FileAndMemoryForms) {
  JsonWriter w(JsonWriter::Layout::Pretty);
  w.begin_array();
  w.write(Value::number(42));
  w.write(Value());
  // JSON has no infinity, so the writer puts null. Reading that back as a Number fails with
  // "expected f64", so such a value does not survive a round trip.
  w.write(Value::number(std::numeric_limits<double>::infinity()));
  w.write(Value::array(*Array::create(1, 1, {Value::error(CellError::Div0)})));
  w.write(CellRef{2, 1});
  w.write(RangeRef(CellRef{0, 0}, CellRef{4, 2}));
  w.write(DateSystem::D1904);
  w.end_array();
  EXPECT_EQ(w.text(), R"([
  {
    "t": "Number",
    "v": 42.0
  },
  {
    "t": "Empty"
  },
  {
    "t": "Number",
    "v": null
  },
  {
    "t": "Array",
    "v": {
      "rows": 1,
      "cols": 1,
      "data": [
        {
          "t": "Error",
          "v": "Div0"
        }
      ]
    }
  },
  {
    "row": 2,
    "col": 1
  },
  {
    "start": {
      "row": 0,
      "col": 0
    },
    "end": {
      "row": 4,
      "col": 2
    }
  },
  "D1904"
])");

  EXPECT_EQ(to_json(CellRef{2, 1}).dump(), R"({"col":1,"row":2})");
  EXPECT_EQ(to_json(RangeRef(CellRef{0, 0}, CellRef{1, 1})).dump(),
            R"({"end":{"col":1,"row":1},"start":{"col":0,"row":0}})");
  EXPECT_EQ(to_json(Value::text("a")).dump(), R"({"t":"Text","v":"a"})");
  EXPECT_EQ(to_json(Value()).dump(), R"({"t":"Empty"})");
  EXPECT_EQ(to_json(Value::array(*Array::create(1, 1, {Value::boolean(true)}))).dump(),
            R"({"t":"Array","v":{"cols":1,"data":[{"t":"Bool","v":true}],"rows":1}})");
  EXPECT_EQ(to_json(DateSystem::D1900).dump(), R"("D1900")");
}

TEST(ValueJson, RoundTripsThroughTheFileForm) {
  // These are values that a careless writer would alter: 0.1 has no exact binary form, 5e-324 is
  // the smallest positive double, the text holds a tab, quotes, a non-ASCII letter and a control
  // character, and the last array has another array as an element.
  const Value values[] = {
      Value(),
      Value::number(0.1),
      Value::number(-1e300),
      Value::number(5e-324),
      Value::text("tab\there \"q\" é \x01"),
      Value::boolean(false),
      Value::error(CellError::Circ),
      Value::array(*Array::create(2, 1, {Value::number(1), Value::array(Array::scalar(Value::text("x")))})),
  };
  for (const Value& v : values) {
    JsonWriter w(JsonWriter::Layout::Pretty);
    w.write(v);
    SCOPED_TRACE(w.text());
    auto back = read_as<Value>(w.text());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, v);
  }
}

TEST(ValueJson, TruncatedValuesFailCleanly) {
  // Content before the tag is read twice (skipped, then read once the kind is known).
  const std::string text =
      R"({"v": {"data": [{"v": [1, 2], "t": "Text"}, ["Error", {"NA": null}]], "cols": 2, "rows": 1}, "t": "Array"})";
  // `[1, 2]` is well-formed JSON, so the skipping pass gets over it. The error appears only on the
  // second read, when the inner tag has asked for a string, and it still carries the position of
  // the content.
  ASSERT_EQ(error_of<Value>(text), "invalid type: sequence, expected a string at line 1 column 22");
  const std::string good =
      R"({"v": {"data": [{"v": "a", "t": "Text"}, ["Error", {"NA": null}]], "cols": 2, "rows": 1}, "t": "Array"})";
  auto v = read_as<Value>(good);
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(*v, Value::array(*Array::create(1, 2, {Value::text("a"), Value::error(CellError::NA)})));
  // The last character is the outer closing brace, so no shorter prefix, the empty one included,
  // is a complete value.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_NE(error_of<Value>(good.substr(0, cut)), "ok");
  }
}

}  // namespace
}  // namespace quorvane
