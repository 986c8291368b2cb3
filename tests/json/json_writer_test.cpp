// Float text, string escapes, the pretty layout and the sorted keys of values built in memory.
#include "json/json.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Checks the text written for numbers, strings and containers, mostly by exact comparison and in
// places by parsing it back. Numbers are tested through format_f64 and format_f32, strings and
// layout through JsonWriter, and values in memory through dump. JsonWriter keeps the order of the
// calls, whereas a JsonObject sorts its keys. The last test shows which number texts become
// integers and which become floats.
TEST(JsonFloatText, SixtyFourBitLayout) {
  struct Case {
    double x;
    std::string_view want;
  };
  // Whole values keep a `.0` so that they read back as floats. Plain digits hold up to
  // 9999999999999998.0 and down to 0.00001, while 1e16 and 2.5e-6 take an exponent, signed with a
  // plus when positive. NaN and infinities have no JSON form and become null.
  const Case cases[] = {
      {64, "64.0"},
      {0.001, "0.001"},
      {1e16, "1e+16"},
      {9999999999999998.0, "9999999999999998.0"},
      {2.5e-6, "2.5e-6"},
      {1e-5, "0.00001"},
      {0.1, "0.1"},
      {0, "0.0"},
      {-0.0, "-0.0"},
      {-1.5, "-1.5"},
      {123456.789, "123456.789"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {-3.25e20, "-3.25e+20"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(format_f64(c.x), c.want);
  }
}

TEST(JsonFloatText, ThirtyTwoBitLayout) {
  struct Case {
    float x;
    std::string_view want;
  };
  // The switch to an exponent falls elsewhere than for 64 bits: 1e12 is still plain and 1e13 is
  // not, and 0.000001 is plain where 9e-7 is not.
  const Case cases[] = {
      {0.1f, "0.1"},        {10.1f, "10.1"},         {64.0f, "64.0"},     {1e-6f, "0.000001"},
      {9e-7f, "9e-7"},      {1e13f, "1e+13"},        {1e12f, "1000000000000.0"},
      {0.0f, "0.0"},        {16777216.0f, "16777216.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(format_f32(c.x), c.want);
  }
  // Built in memory, a 32-bit float is widened and prints with its 64-bit digits.
  EXPECT_EQ(Json(10.1f).dump(), "10.100000381469727");
}

TEST(JsonFloatText, RandomDoublesReadBackExactly) {
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    double x;
    // Random bits reach all magnitudes, subnormals included, which random values from a range
    // would hardly do.
    const std::uint64_t bits = rng();
    std::memcpy(&x, &bits, sizeof x);
    // NaN and infinity print as null and cannot come back.
    if (!std::isfinite(x)) continue;
    const std::string text = format_f64(x);
    auto back = parse_json(text);
    ASSERT_TRUE(back) << text;
    ASSERT_TRUE(back->is_float()) << text;
    const double y = *back->as_f64();
    // Compares bits because == would treat 0.0 and -0.0 as equal.
    ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << text;
  }
}

TEST(JsonWriter, StringEscapes) {
  struct Case {
    std::string_view in;
    std::string_view want;
  };
  // The row with control characters gives its length, 4, because a plain literal would end at its
  // leading zero byte. The slash, 0x7f and UTF-8 text are written unescaped.
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"tab\tquote\"", R"("tab\tquote\"")"},
      {"back\\slash/", R"("back\\slash/")"},
      {"\b\f\n\r", R"("\b\f\n\r")"},
      {std::string_view("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"é€😀", "\"é€😀\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    JsonWriter w;
    w.string(c.in);
    EXPECT_EQ(w.text(), c.want);
    auto back = parse_json(w.text());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back->as_string(), c.in);
  }
  // Escapes that the reader must accept though the writer leaves such characters plain. The pair
  // d83d, de00 combines to U+1F600.
  auto escaped = parse_json(R"("\u00e9\ud83d\ude00\/")");
  ASSERT_TRUE(escaped);
  EXPECT_EQ(*escaped->as_string(), "é😀/");
}

TEST(JsonWriter, PrettyLayoutKeepsWritingOrder) {
  JsonWriter w(JsonWriter::Layout::Pretty);
  w.begin_object();
  w.field("name", "Sheet1");
  w.key("cells");
  // Empty containers close on the same line, even in the pretty layout.
  w.begin_object();
  w.end_object();
  w.key("merges");
  w.begin_array();
  w.end_array();
  w.key("freeze");
  w.begin_array();
  w.write(3u);
  w.write(std::int64_t{-1});
  w.end_array();
  // An empty optional is still written, as null, and its key is not dropped.
  w.field("zoom", std::optional<int>());
  w.field("size", 11.0f);
  w.field("a", true);
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\n"
            "  \"name\": \"Sheet1\",\n"
            "  \"cells\": {},\n"
            "  \"merges\": [],\n"
            "  \"freeze\": [\n"
            "    3,\n"
            "    -1\n"
            "  ],\n"
            "  \"zoom\": null,\n"
            "  \"size\": 11.0,\n"
            "  \"a\": true\n"
            "}");

  JsonWriter compact;
  compact.begin_object();
  compact.field("b", std::vector<int>{1, 2});
  // The map is given y first but iterates in key order, so x is written first; the pairs become
  // arrays.
  compact.field("m", std::map<std::string, std::pair<int, bool>>{{"y", {1, true}}, {"x", {2, false}}});
  compact.key("a");
  compact.begin_object();
  compact.end_object();
  compact.end_object();
  EXPECT_EQ(compact.text(), R"({"b":[1,2],"m":{"x":[2,false],"y":[1,true]},"a":{}})");
}

TEST(Json, ObjectsKeepKeysSorted) {
  JsonObject o;
  o.set("zeta", Json(1));
  o.set("alpha", Json("x"));
  o.set("Beta", Json());
  // Setting a key again replaces its value, so the dump shows 2 and not "x". Keys sort by byte,
  // which puts `Beta` before `alpha`.
  o.set("alpha", Json(2));
  EXPECT_EQ(Json(o).dump(), R"({"Beta":null,"alpha":2,"zeta":1})");
  EXPECT_EQ(Json(o).dump_pretty(), "{\n  \"Beta\": null,\n  \"alpha\": 2,\n  \"zeta\": 1\n}");
  EXPECT_EQ(Json(JsonObject{{"b", Json(JsonArray{})}, {"a", Json::object()}}).dump_pretty(),
            "{\n  \"a\": {},\n  \"b\": []\n}");

  // Parsed objects are sorted too; of repeated keys the last wins.
  auto v = parse_json(R"({"b": 1, "a": [true, null], "b": 3, "c": {"y": 1, "x": 2}})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->dump(), R"({"a":[true,null],"b":3,"c":{"x":2,"y":1}})");
  EXPECT_EQ(*v->get("b"), Json(3));
  // A missing key gives a null pointer, so the result of get needs a check unless the key is known
  // to exist.
  EXPECT_EQ(v->get("nope"), nullptr);
}

TEST(Json, IntegersAreToldFromFloats) {
  struct Case {
    std::string_view text;
    Json::Kind kind;
    std::string_view dump;
  };
  // A fraction or exponent makes a float even for a whole value such as 5e0. Integers beyond 2^64
  // - 1 or below -2^63 become floats and lose digits. `-0` turns into the unsigned 0, while
  // -1E-400 underflows and keeps its sign.
  const Case cases[] = {
      {"0", Json::Kind::UInt, "0"},
      {"-0", Json::Kind::UInt, "0"},
      {"18446744073709551615", Json::Kind::UInt, "18446744073709551615"},
      {"18446744073709551616", Json::Kind::Float, "1.8446744073709552e+19"},
      {"-9223372036854775808", Json::Kind::Int, "-9223372036854775808"},
      {"-9223372036854775809", Json::Kind::Float, "-9.223372036854776e+18"},
      {"5", Json::Kind::UInt, "5"},
      {"5.0", Json::Kind::Float, "5.0"},
      {"5e0", Json::Kind::Float, "5.0"},
      {"-2", Json::Kind::Int, "-2"},
      {"1e-400", Json::Kind::Float, "0.0"},
      {"-1E-400", Json::Kind::Float, "-0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse_json(c.text);
    ASSERT_TRUE(v) << v.error().text();
    EXPECT_EQ(v->kind(), c.kind);
    EXPECT_EQ(v->dump(), c.dump);
  }
  EXPECT_EQ(Json(std::uint64_t{18446744073709551615u}).as_u64(), 18446744073709551615u);
  // Integer accessors return nothing when the value does not fit, rather than wrapping; as_f64
  // also accepts integers.
  EXPECT_EQ(Json(std::uint64_t{18446744073709551615u}).as_i64(), std::nullopt);
  EXPECT_EQ(Json(-3).as_u64(), std::nullopt);
  EXPECT_EQ(Json(-3).as_f64(), -3.0);
}

}  // namespace
}  // namespace quorvane
