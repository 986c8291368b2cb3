// BAHTTEXT and the Thai number spelling.
#include <gtest/gtest.h>

#include "fn_test_support.h"
#include "functions/text_shared.h"

namespace quorvane {
namespace {

using namespace testing_fn;

// Checks the spelling at two levels: BAHTTEXT called as a function, with its rounding, sign and
// error results, and thai_number given a string of digits. The large-amount test looks only for
// one word; the others compare whole results.
TEST(Bahttext, Amounts) {
  // An amount that rounds to zero loses its minus, as -0.001 does. The double for 1.005 lies
  // slightly below it, yet must still round up to one satang.
  check_cases({
      {"BAHTTEXT", {n(0)}, "\"ศูนย์บาทถ้วน\""},
      {"BAHTTEXT", {n(1)}, "\"หนึ่งบาทถ้วน\""},
      {"BAHTTEXT", {n(10)}, "\"สิบบาทถ้วน\""},
      {"BAHTTEXT", {n(11)}, "\"สิบเอ็ดบาทถ้วน\""},
      {"BAHTTEXT", {n(21)}, "\"ยี่สิบเอ็ดบาทถ้วน\""},
      {"BAHTTEXT", {n(101)}, "\"หนึ่งร้อยเอ็ดบาทถ้วน\""},
      {"BAHTTEXT", {n(1234.56)}, "\"หนึ่งพันสองร้อยสามสิบสี่บาทห้าสิบหกสตางค์\""},
      {"BAHTTEXT", {n(0.5)}, "\"ห้าสิบสตางค์\""},
      {"BAHTTEXT", {n(0.05)}, "\"ห้าสตางค์\""},
      {"BAHTTEXT", {n(-1)}, "\"ลบหนึ่งบาทถ้วน\""},
      {"BAHTTEXT", {n(-0.001)}, "\"ศูนย์บาทถ้วน\""},
      {"BAHTTEXT", {n(-0.25)}, "\"ลบยี่สิบห้าสตางค์\""},
      {"BAHTTEXT", {n(1000000)}, "\"หนึ่งล้านบาทถ้วน\""},
      {"BAHTTEXT", {n(1000001)}, "\"หนึ่งล้านหนึ่งบาทถ้วน\""},
      {"BAHTTEXT", {n(10000000000000)}, "\"สิบล้านล้านบาทถ้วน\""},
      {"BAHTTEXT", {n(1.005)}, "\"หนึ่งบาทหนึ่งสตางค์\""},
      {"BAHTTEXT", {t("12.5")}, "\"สิบสองบาทห้าสิบสตางค์\""},
      {"BAHTTEXT", {t("abc")}, "#VALUE!"},
      {"BAHTTEXT", {e(CellError::NA)}, "#N/A"},
  });
}

TEST(Bahttext, LargestAmountsStaySpelled) {
  Value v = eval("BAHTTEXT", {n(1e308)});
  ASSERT_TRUE(v.is_text());
  EXPECT_NE(v.as_text().find("ล้าน"), std::string::npos);
}

TEST(Bahttext, DigitListIgnoresOtherCharactersAndLeadingZeros) {
  // The point is dropped, not read as a decimal: both strings spell 1250.
  EXPECT_EQ(text::thai_number("0012.50"), text::thai_number("1250"));
  EXPECT_EQ(text::thai_number("000"), "ศูนย์");
  // Twelve zeros are two groups of six, so the word for million comes twice.
  EXPECT_EQ(text::thai_number("1000000000000"), "หนึ่งล้านล้าน");
}

}  // namespace
}  // namespace quorvane
