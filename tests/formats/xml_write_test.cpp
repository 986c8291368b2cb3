// Escapes for writers: element text, attributes, the _xHHHH_ string escape, t elements, numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

#include "formats/package/xml.h"

namespace quorvane {
namespace {

using namespace std::string_literals;

TEST(XmlWrite, Esc) {
  EXPECT_EQ(xml::esc("a<b>&\"'"), "a&lt;b&gt;&amp;\"'");
  // A raw carriage return would come back as a line feed, so it is written as a reference.
  EXPECT_EQ(xml::esc("t\tl\nc\r"), "t\tl\nc&#13;");
  EXPECT_EQ(xml::esc("x\x01y\x1F"s + "\xEF\xBF\xBE\xEF\xBF\xBF" + "\0z"s), "xyz");
  EXPECT_EQ(xml::esc_attr("a\"b'<&>\t\n\r\x02"), "a&quot;b'&lt;&amp;&gt;&#9;&#10;&#13;");
}

// Long plain runs are copied eight bytes at a time: every character that needs escaping is
// found wherever it falls in such a run, next to any other, and at either end.
TEST(XmlWrite, EscInLongRuns) {
  struct Case {
    std::string in, text, attr;
  } cases[] = {
      {"&", "&amp;", "&amp;"},
      {"<", "&lt;", "&lt;"},
      {">", "&gt;", "&gt;"},
      {"\"", "\"", "&quot;"},
      {"\r", "&#13;", "&#13;"},
      {"\t", "\t", "&#9;"},
      {"\n", "\n", "&#10;"},
      {"\x01"s, "", ""},
      {"\0"s, "", ""},
      {"\x1F", "", ""},
      {"\xEF\xBF\xBE", "", ""},
      {"\xEF\xBB\xBF", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},  // another character led by 0xEF stays
      {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
      {"~\x7F ", "~\x7F ", "~\x7F "},
      {"<&>", "&lt;&amp;&gt;", "&lt;&amp;&gt;"},
  };
  for (const auto& c : cases) {
    for (std::size_t before = 0; before < 20; ++before) {
      for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{17}}) {
        SCOPED_TRACE(c.text + " after " + std::to_string(before) + ", before " + std::to_string(after));
        const std::string head(before, 'a'), tail(after, 'Z');
        EXPECT_EQ(xml::esc(head + c.in + tail), head + c.text + tail);
        EXPECT_EQ(xml::esc_attr(head + c.in + tail), head + c.attr + tail);
        EXPECT_EQ(xml::esc(head + c.in + tail + c.in), head + c.text + tail + c.text);
      }
    }
  }
}

TEST(XmlWrite, Xstring) {
  struct Case {
    std::string in, enc;
  } cases[] = {
      {"a\x01"s + "b", "a_x0001_b"},
      {"_x0041_", "_x005F_x0041_"},
      {"_x004G_", "_x004G_"},
      {"\xC2\x85", "_x0085_"},
      {"\x7F", "_x007F_"},
      {"\xEF\xBF\xBF", "_xFFFF_"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\0"s, "_x0000_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enc);
    EXPECT_EQ(xml::encode_xstring(c.in), c.enc);
    EXPECT_EQ(xml::decode_xstring(c.enc), c.in);
  }
  EXPECT_EQ(xml::decode_xstring("_x0041_"), "A");
  EXPECT_EQ(xml::decode_xstring("_x005f_"), "_");
  EXPECT_EQ(xml::decode_xstring("_x41_"), "_x41_");
  EXPECT_EQ(xml::decode_xstring("_X0041_"), "_X0041_");
  EXPECT_EQ(xml::decode_xstring("_xD83D__xDE00_"), "_xD83D__xDE00_");
}

TEST(XmlWrite, TEl) {
  EXPECT_EQ(xml::t_el(""), "<t></t>");
  EXPECT_EQ(xml::t_el(" a"), "<t xml:space=\"preserve\"> a</t>");
  EXPECT_EQ(xml::t_el("a\nb"), "<t xml:space=\"preserve\">a\nb</t>");
  EXPECT_EQ(xml::t_el("a\tb"), "<t>a\tb</t>");
  EXPECT_EQ(xml::t_el("<_x0001_>"), "<t>&lt;_x005F_x0001_&gt;</t>");
  EXPECT_EQ(xml::t_el("a\rb"), "<t>a&#13;b</t>");
  EXPECT_EQ(xml::t_el("a\r"), "<t xml:space=\"preserve\">a&#13;</t>");
  // Line ends of every kind come back as written.
  for (const std::string text : {"a\r\nb", "\r", "a\rb\nc", "\n\r"}) {
    SCOPED_TRACE(text);
    auto el = xml::parse(xml::t_el(text));
    ASSERT_TRUE(el);
    EXPECT_EQ(xml::rich_text(El{"si", {}, {std::move(*el)}, {}}), text);
  }
}

TEST(XmlWrite, Num) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {1, "1"},
      {-0.0, "0"},
      {123456789012345, "123456789012345"},
      {1e15, "1000000000000000.0"},
      {1e16, "1E16"},
      {0.0001, "0.0001"},
      {1.5e-5, "1.5E-5"},
      {0.1, "0.1"},
      {-3.25, "-3.25"},
      {123.456, "123.456"},
      {-2.5e300, "-2.5E300"},
      {1234567890123456.0, "1234567890123456.0"},
      {std::nan(""), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
      {-std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xml::num(c.x), c.text);
  }
}

// A text judged plain is one that escaping leaves as it is; every byte that escaping or the
// _xHHHH_ form could change makes a text not plain, wherever it falls in a word.
TEST(XmlWrite, PlainTextsAreWrittenAsTheyAre) {
  const std::string plain_texts[] = {"", "a", "name0791", "cat19-name0791-high", "high", " spaced out ",
                                     "0123456789ABCDEFGHIJ!\"#$%'()*+,-./:;=?@[\\]^`{|}~"};
  for (const auto& t : plain_texts) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(xml::is_plain_text(t));
    std::string out = "x";
    xml::append_esc_xstring(out, t);
    EXPECT_EQ(out, "x" + t);
    EXPECT_EQ(xml::esc(t), t);
  }
  const std::string specials[] = {"&", "<", ">", "_", "\x7F", "\t", "\n", "\r", "\x01"s, "\0"s, "\x1F",
                                  "\xC2\x90", "\xC3\xA9", "\xEF\xBF\xBE", "_x0041_"};
  for (const auto& c : specials)
    for (std::size_t before = 0; before < 17; ++before)
      for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{9}}) {
        const std::string t = std::string(before, 'a') + c + std::string(after, 'Z');
        SCOPED_TRACE(t);
        EXPECT_FALSE(xml::is_plain_text(t));
        // and the general path writes it as before
        std::string out;
        xml::append_esc_xstring(out, t);
        EXPECT_EQ(out, xml::esc(xml::encode_xstring(t)));
      }
}

// Short decimals are written without the shortest-digits search: whatever the number, the text
// is the general path's, character for character.
TEST(XmlWrite, NumFastPathMatchesGeneral) {
  std::vector<double> xs = {
      0.0, -0.0, 1, -1, 0.5, 0.1, 0.2, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, -3.25, 123.456, 2615.16, 2615.1600000000003,
      0.0692, 0.35, 126558139.56000105, 99.99, 0.05, 0.001, 0.0001, 0.00012, 0.000123456789012345,
      0.00009999999999999999, 99999999999999.9, 999999999999999.9, 99999999999999.99, 999999999999.999,
      123456789012345.6, 12345678901234.56, 1234567890123.456, 0.123456789012345, 0.1234567890123456,
      0.9999999999999999, 9.999999999999999, 0.30000000000000004, 4.35, 4.345, 1.005, 1e-5, 1.5e-5,
      1e15, 1e15 + 0.5, 1e16, 1e21, 1e22, 1e-300, 2.5e300, 4503599627370495.5, 9007199254740993.0,
      std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
      std::numeric_limits<double>::epsilon(), std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  // Each boundary and its neighbours on both sides.
  for (const double b : {1e-4, 1e-3, 0.1, 1.0, 10.0, 1e14, 1e15, 1e16, 1e21, 9007199254740992.0}) {
    double below = b, above = b;
    for (int k = 0; k < 3; ++k) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, 1e300);
      xs.insert(xs.end(), {b, below, above, -below, -above});
    }
  }
  // Decimals of every length at every magnitude, and what sums and products of them leave.
  for (std::int64_t digits = 1; digits <= 999'999'999'999'999; digits = digits * 10 + digits % 7 + 1)
    for (int k = 0; k <= 19; ++k) {
      const double x = static_cast<double>(digits) / std::pow(10.0, k);
      xs.insert(xs.end(), {x, -x, x * 3.07, x + 0.1});
    }
  // Any double at all, by its bits.
  std::mt19937_64 bits(7);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t b = bits();
    double x;
    std::memcpy(&x, &b, sizeof x);
    xs.push_back(x);
    // and one of a sheet's magnitudes
    xs.push_back(std::ldexp(1.0 + double(b >> 12) / 4503599627370496.0, int(b % 70) - 20));
  }
  for (const double x : xs) {
    char fast[xml::num_room], general[xml::num_room];
    const std::string_view got(fast, xml::put_num(fast, x));
    const std::string_view want(general, xml::detail::put_num_general(general, x));
    ASSERT_EQ(got, want) << std::hexfloat << x;
  }
}

TEST(XmlWrite, EscapedTextReadsBack) {
  const std::string text = "a < b & \"c\" \x01 _x0041_ \xC2\x90 end";
  auto root = xml::parse("<si>" + xml::t_el(text) + "</si>");
  ASSERT_TRUE(root);
  EXPECT_EQ(xml::rich_text(*root), text);
  auto attr = xml::parse("<a v=\"" + xml::esc_attr("x\ny\tz\r\"<>&") + "\"/>");
  ASSERT_TRUE(attr);
  EXPECT_EQ(*attr->attr("v"), "x\ny\tz\r\"<>&");
}

}  // namespace
}  // namespace quorvane
