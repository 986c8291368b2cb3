// Kind tests, ISEVEN/ISODD, TYPE, ERROR.TYPE, N, INFO, HYPERLINK, ENCODEURL, web and cube rows.
#include <gtest/gtest.h>

#include "fn_test_support.h"
#include "functions/info.h"

namespace quorvane {
namespace {

using namespace testing_fn;

// A direct empty text is not blank; only an empty value such as the referenced cell is. ISERR
// leaves out #N/A, which ISERROR accepts. The last case passes an array constant, so ISTEXT is
// lifted and answers once per element.
TEST(Info, KindTests) {
  check_cases({
      {"ISBLANK", {cell(blank())}, "TRUE"},
      {"ISBLANK", {t("")}, "FALSE"},
      {"ISNUMBER", {t("1")}, "FALSE"},
      {"ISNUMBER", {n(1)}, "TRUE"},
      {"ISERR", {e(CellError::NA)}, "FALSE"},
      {"ISERR", {e(CellError::Div0)}, "TRUE"},
      {"ISERROR", {e(CellError::NA)}, "TRUE"},
      {"ISNA", {e(CellError::Div0)}, "FALSE"},
      {"ISNA", {e(CellError::NA)}, "TRUE"},
      {"ISNONTEXT", {cell(blank())}, "TRUE"},
      {"ISNONTEXT", {t("a")}, "FALSE"},
      {"ISTEXT", {t("a")}, "TRUE"},
      {"ISLOGICAL", {b(false)}, "TRUE"},
      {"ISLOGICAL", {n(0)}, "FALSE"},
      {"ISTEXT", {arr(1, 3, {txt("a"), num(1), blank()})}, "{TRUE,FALSE,FALSE}"},
  });
}

// Fractions are cut toward zero before the parity check: -3.7 becomes -3, which is odd, whereas
// rounding down would give -4. Numeric text converts, but a boolean is refused. The limit is 2^53
// = 9007199254740992, still accepted; the next double above it, 9007199254740994, gives #NUM! with
// either sign.
TEST(Info, Parity) {
  check_cases({
      {"ISEVEN", {n(-3.7)}, "FALSE"},
      {"ISODD", {n(-3.7)}, "TRUE"},
      {"ISEVEN", {t("4")}, "TRUE"},
      {"ISEVEN", {t("four")}, "#VALUE!"},
      {"ISEVEN", {b(true)}, "#VALUE!"},
      {"ISEVEN", {cell(blank())}, "TRUE"},
      {"ISEVEN", {n(9007199254740992.0)}, "TRUE"},
      {"ISEVEN", {n(9007199254740994.0)}, "#NUM!"},
      {"ISODD", {n(-9007199254740994.0)}, "#NUM!"},
      {"ISODD", {e(CellError::Ref)}, "#REF!"},
      {"ISODD", {row({1, 2, 3})}, "{TRUE,FALSE,TRUE}"},
  });
}

// TYPE takes an array whole instead of being lifted, so two elements give a single 64. A
// one-element constant still counts as an array, while a one-cell reference reports the type of
// its cell, here 2 for text.
TEST(Info, TypeCodes) {
  check_cases({
      {"TYPE", {t("a")}, "2"},
      {"TYPE", {b(true)}, "4"},
      {"TYPE", {e(CellError::Div0)}, "16"},
      {"TYPE", {row({1, 2})}, "64"},
      {"TYPE", {row({1})}, "64"},
      {"TYPE", {range(2, 1, {num(1), num(2)})}, "64"},
      {"TYPE", {cell(blank())}, "1"},
      {"TYPE", {n(3)}, "1"},
      {"TYPE", {range(1, 1, {txt("x")})}, "2"},
  });
}

// An argument that is not an error makes ERROR.TYPE itself return #N/A. N is not lifted: {5,6}
// gives just its first element, 5. Negative zero must print without a sign.
TEST(Info, ErrorTypeAndN) {
  check_cases({
      {"ERROR.TYPE", {e(CellError::Null)}, "1"},
      {"ERROR.TYPE", {e(CellError::NA)}, "7"},
      {"ERROR.TYPE", {e(CellError::GettingData)}, "8"},
      {"ERROR.TYPE", {e(CellError::Spill)}, "9"},
      {"ERROR.TYPE", {e(CellError::Calc)}, "14"},
      {"ERROR.TYPE", {e(CellError::Circ)}, "15"},
      {"ERROR.TYPE", {n(1)}, "#N/A"},
      {"NA", {}, "#N/A"},
      {"N", {b(true)}, "1"},
      {"N", {t("7")}, "0"},
      {"N", {row({5, 6})}, "5"},
      {"N", {e(CellError::Ref)}, "#REF!"},
      {"N", {n(-0.0)}, "0"},
  });
}

// Type names match in any letter case but are not trimmed, so a leading space gives #VALUE!. The
// quotes in the expected text tell results apart: numfile is a number, release is text.
TEST(Info, InfoTypeTexts) {
  check_cases({
      {"INFO", {t("SYSTEM")}, "\"pcdos\""},
      {"INFO", {t(" system")}, "#VALUE!"},
      {"INFO", {t("numfile")}, "1"},
      {"INFO", {t("directory")}, "\"/\""},
      {"INFO", {t("origin")}, "\"$A:$A$1\""},
      {"INFO", {t("OSVersion")}, "\"Quorvane\""},
      {"INFO", {t("recalc")}, "\"Automatic\""},
      {"INFO", {t("release")}, "\"16.0\""},
      {"INFO", {t("memavail")}, "#VALUE!"},
      {"INFO", {e(CellError::Name)}, "#NAME?"},
  });
}

// A referenced empty cell as the second argument shows as 0, while an empty slot falls back to the
// link. A given label also hides an error in the link. ENCODEURL escapes each UTF-8 byte, so one
// two-byte letter becomes %C3%84.
TEST(Info, HyperlinkAndEncodeurl) {
  check_cases({
      {"HYPERLINK", {t("http://x")}, "\"http://x\""},
      {"HYPERLINK", {t("http://x"), t("site")}, "\"site\""},
      {"HYPERLINK", {t("http://x"), cell(blank())}, "0"},
      {"HYPERLINK", {t("http://x"), none()}, "\"http://x\""},
      {"HYPERLINK", {e(CellError::Ref), t("site")}, "\"site\""},
      {"HYPERLINK", {e(CellError::Ref)}, "#REF!"},
      {"ENCODEURL", {t("a b/c")}, "\"a%20b%2Fc\""},
      {"ENCODEURL", {t("\xC3\x84")}, "\"%C3%84\""},
      {"ENCODEURL", {t("-._~AZaz09")}, "\"-._~AZaz09\""},
      {"ENCODEURL", {n(1.5)}, "\"1.5\""},
      {"ENCODEURL", {e(CellError::NA)}, "#N/A"},
  });
}

// An error argument is not passed on here: #DIV/0! still yields the row's own fixed error.
TEST(Info, WebAndCubeRowsGiveFixedErrors) {
  check_cases({
      {"WEBSERVICE", {e(CellError::Div0)}, "#VALUE!"},
      {"WEBSERVICE", {t("http://x")}, "#VALUE!"},
      {"FILTERXML", {t("<a/>"), t("//a")}, "#VALUE!"},
      {"CUBEVALUE", {e(CellError::Div0)}, "#N/A"},
      {"CUBEMEMBER", {t("c"), t("m")}, "#N/A"},
      {"CUBESETCOUNT", {n(1)}, "#N/A"},
  });
}

}  // namespace
}  // namespace quorvane
