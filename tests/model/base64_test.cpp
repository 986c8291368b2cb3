// Base64: strict encoding, lenient decoding.
#include "model/base64.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, EncodesWithPadding) {
  struct Case {
    std::string_view in, out;
  };
  constexpr Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                            {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                            {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(b64::encode(bytes(c.in)), c.out);
  }
  const std::vector<std::uint8_t> high = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(b64::encode(high), "+/+/");
}

TEST(Base64, DecodesLeniently) {
  struct Case {
    std::string_view in;
    std::optional<std::string_view> out;
  };
  const Case cases[] = {
      {"", ""},
      {" = \r\n\t\f==", ""},
      {"Zg", "f"},                       // padding missing
      {"Zg=", "f"},                      // padding short
      {"Zg=====", "f"},                  // padding in excess
      {"Zg==Zg==", std::string_view("\x66\x06\x60", 3)},  // the data after "=" continues the bit stream
      {"Z", ""},                         // one significant character gives nothing
      {"Zh", "f"},                       // trailing bits that are not zero are dropped
      {"Zm9v\r\nYmFy\n", "foobar"},
      {"Zm 9v Ym Fy", "foobar"},
      {"a-b", std::nullopt},
      {"a_b", std::nullopt},
      {"Zm9v\v", std::nullopt},          // vertical tab is not white space here
      {"Zm9v\xC3\xA9", std::nullopt},
      {std::string_view("Zg\0", 3), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const auto got = b64::decode(c.in);
    if (!c.out) {
      EXPECT_EQ(got, std::nullopt);
      continue;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, bytes(*c.out));
  }
}

TEST(Base64, RoundTripsEveryByte) {
  std::vector<std::uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 255u, 256u}) {
    SCOPED_TRACE(n);
    std::vector<std::uint8_t> in(all.begin(), all.begin() + n);
    EXPECT_EQ(b64::decode(b64::encode(in)), in);
  }
}

}  // namespace
}  // namespace quorvane
