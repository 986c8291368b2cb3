// Numbers read from cell and attribute texts: the quick reading of the common forms gives the very
// double a full, correctly rounded conversion gives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "formats/package/xml.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// The same bits as a correctly rounded conversion of the whole text.
void expect_exact(const std::string& text) {
  const auto got = xml::parse_f64(text);
  ASSERT_TRUE(got) << text;
  const double want = std::strtod(text.c_str(), nullptr);
  EXPECT_EQ(std::memcmp(&*got, &want, sizeof want), 0) << text << ": " << *got << " vs " << want;
}

TEST(XmlNumbers, EdgeFormsMatchAFullConversion) {
  for (const char* t : {"0", "-0", "+0", "0.0", "-0.0", "1.", ".5", "-.5", "00012.3400", "9007199254740992",
                        "9007199254740993", "-9007199254740993", "900719925474099.3", "0.9007199254740993",
                        "12345678901234567890", "0.1", "0.2", "0.3", "1.7976931348623157", "4.9406564584124654",
                        "0.0000000000000000000001", "0.00000000000000000000001", "123.0000000000000000000000001",
                        "1e5", "1E-5", "-2.5e+300", "2.2250738585072014e-308", "4.9e-324", "1e-400", " 12 ",
                        "\t-3.25\n", "-989.23", "0.087397", "117.6928", "1234567.891011"})
    expect_exact(t);
  for (const char* bad : {"", "-", "+", ".", "1.2.3", "1e", "0x10", "1,5", "--1", "1e400", "inf", "nan", "12a"})
    EXPECT_FALSE(xml::parse_f64(bad)) << bad;
}

// Measures kept as floats are written in the shortest text that reads back as the same float.
TEST(XmlNumbers, FloatMeasuresInTheirShortestForm) {
  struct Case {
    float x;
    const char* text;
  } cases[] = {{0.7f, "0.7"}, {0.3f, "0.3"}, {0.75f, "0.75"}, {11.0f, "11"}, {0.1f, "0.1"},
               {1.0e-7f, "1E-7"}, {-2.25f, "-2.25"}, {std::numeric_limits<float>::quiet_NaN(), "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = xml::num(c.x);
    if (std::isfinite(c.x)) {
      const auto back = xml::parse_f64(text);
      ASSERT_TRUE(back);
      EXPECT_EQ(static_cast<float>(*back), c.x);
    }
    EXPECT_EQ(text, c.text);
  }
}

TEST(XmlNumbers, RandomDecimalsMatchAFullConversion) {
  std::mt19937_64 rng(20261214);
  auto digits = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
  };
  for (int i = 0; i < 200000; ++i) {
    std::string t;
    const auto sign = rng() % 4;
    if (sign == 0) t += '-';
    if (sign == 1) t += '+';
    const std::size_t whole = rng() % 21;
    const std::size_t frac = rng() % 26;
    t += digits(whole == 0 && frac == 0 ? 1 : whole);
    if (frac > 0 || rng() % 8 == 0) t += '.' + digits(frac);
    expect_exact(t);
    if (HasFailure()) return;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
