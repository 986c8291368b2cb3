// CONVERT, the Bessel and error functions, DELTA and GESTEP through the registry.
#include <cmath>

#include <gtest/gtest.h>

#include "fn_test_support.h"
#include "functions/eng_shared.h"

namespace quorvane {
namespace {

using namespace testing_fn;

double number_of(std::string_view name, std::vector<Arg> args) {
  const Value v = eval(name, std::move(args));
  EXPECT_EQ(v.kind(), Value::Kind::Number) << show(v);
  return v.kind() == Value::Kind::Number ? v.as_number() : std::nan("");
}

TEST(EngineeringConvert, ExactConversions) {
  check_cases({
      {"CONVERT", {n(1), t("lbm"), t("kg")}, "0.45359237"},
      {"CONVERT", {n(1), t("in"), t("cm")}, "2.54"},
      {"CONVERT", {n(1), t("mi"), t("km")}, "1.609344"},
      {"CONVERT", {n(1), t("hr"), t("sec")}, "3600"},
      {"CONVERT", {n(1), t("byte"), t("bit")}, "8"},
      {"CONVERT", {n(1), t("bit"), t("kibyte")}, "0.0001220703125"},
      {"CONVERT", {n(1), t("kibit"), t("bit")}, "1024"},
      {"CONVERT", {n(68), t("F"), t("C")}, "20"},
      {"CONVERT", {n(100), t("C"), t("F")}, "212"},
      {"CONVERT", {n(0), t("K"), t("C")}, "-273.15"},
      {"CONVERT", {n(1000), t("mK"), t("K")}, "1"},
      {"CONVERT", {n(5), t("C"), t("cel")}, "5"},
      {"CONVERT", {n(1), t("m^2"), t("cm^2")}, "10000"},
      {"CONVERT", {n(1), t("ha"), t("m2")}, "10000"},
      {"CONVERT", {n(1), t("m3"), t("l")}, "1000"},
      {"CONVERT", {n(1), t("min"), t("sec")}, "60"},
      {"CONVERT", {n(1), t("dam"), t("m")}, "10"},
      {"CONVERT", {n(1), t("em"), t("m")}, "10"},
      {"CONVERT", {n(1), t("e"), t("J")}, "1e-07"},
      // The millimetre of mercury is 133.322 pascals, as saved workbooks have it.
      {"CONVERT", {n(1), t("mmHg"), t("Pa")}, "133.322"},
      {"CONVERT", {n(1), t("atm"), t("mmHg")}, "760.0021001785152"},
      {"CONVERT", {n(1), t("kmmHg"), t("Pa")}, "133322"},
      {"CONVERT", {n(1), t("atm"), t("Torr")}, "760"},
      {"CONVERT", {n(1), t("kPa"), t("Pa")}, "1000"},
      {"CONVERT", {n(0), t("m"), t("ft")}, "0"},
  });
}

TEST(EngineeringConvert, UnknownAndIncompatibleUnits) {
  check_cases({
      {"CONVERT", {n(1), t("kft"), t("m")}, "#N/A"},
      {"CONVERT", {n(1), t("kim"), t("m")}, "#N/A"},
      {"CONVERT", {n(1), t("M"), t("m")}, "#N/A"},
      {"CONVERT", {n(1), t("G"), t("g")}, "#N/A"},
      {"CONVERT", {n(1), t("m"), t("sec")}, "#N/A"},
      {"CONVERT", {n(1), t("LBM"), t("kg")}, "#N/A"},
      {"CONVERT", {n(1), t("kC"), t("K")}, "#N/A"},
      {"CONVERT", {e(CellError::Ref), t("x"), t("y")}, "#REF!"},
      {"CONVERT", {n(1), e(CellError::NA), e(CellError::Div0)}, "#N/A"},
      {"CONVERT", {t("x"), t("m"), t("m")}, "#VALUE!"},
      {"CONVERT", {n(1e300), t("ly3"), t("m3")}, "#NUM!"},
  });
  // "pc" is the parsec, not a pico-calorie; "Pa" the pascal.
  EXPECT_DOUBLE_EQ(number_of("CONVERT", {n(1), t("pc"), t("m")}), 3.085677581491367e+16);
  EXPECT_NEAR(number_of("CONVERT", {n(1), t("atm"), t("Pa")}), 101325, 1e-9);
}

TEST(EngineeringSpecial, DeltaGestepErf) {
  check_cases({
      {"DELTA", {n(5), n(5)}, "1"},
      {"DELTA", {n(5), n(4)}, "0"},
      {"DELTA", {n(0)}, "1"},
      {"GESTEP", {n(5), n(4)}, "1"},
      {"GESTEP", {n(-1)}, "0"},
      {"GESTEP", {n(0)}, "1"},
      {"ERF", {n(0)}, "0"},
      {"ERF", {n(1), n(1)}, "0"},
      {"ERFC", {n(0)}, "1"},
      {"ERF", {t("x")}, "#VALUE!"},
  });
  EXPECT_NEAR(number_of("ERF", {n(0.49)}), 0.511668261188523, 1e-14);
  EXPECT_NEAR(number_of("ERF", {n(0.5)}), 0.5204998778130465, 1e-14);
  EXPECT_NEAR(number_of("ERF", {n(1)}), 0.842700792950, 1e-11);
  EXPECT_NEAR(number_of("ERF", {n(0), n(1)}), 0.842700792950, 1e-11);
  EXPECT_NEAR(number_of("ERF.PRECISE", {n(2)}), 0.995322265019, 1e-11);
  for (double x : {-2.0, -0.7, -0.3, 0.2, 0.5, 1.3, 3.0}) {
    SCOPED_TRACE(x);
    EXPECT_DOUBLE_EQ(number_of("ERF", {n(-x)}), -number_of("ERF", {n(x)}));
    EXPECT_NEAR(number_of("ERFC", {n(x)}) + number_of("ERF", {n(x)}), 1, 1e-15);
    EXPECT_EQ(number_of("ERFC", {n(x)}), number_of("ERFC.PRECISE", {n(x)}));
  }
  EXPECT_NEAR(number_of("ERFC", {n(2)}), 0.004677734981, 1e-12);
  EXPECT_NEAR(number_of("ERFC", {n(-1)}), 1.842700792950, 1e-11);
}

TEST(EngineeringSpecial, BesselOrdersAndDomains) {
  check_cases({
      {"BESSELJ", {n(0), n(0)}, "1.00000000283141"},  // as saved files hold it
      {"BESSELJ", {n(1), n(-1)}, "#NUM!"},
      {"BESSELJ", {n(1), n(100001)}, "#NUM!"},
      {"BESSELY", {n(0), n(0)}, "#NUM!"},
      {"BESSELY", {n(-1), n(0)}, "#NUM!"},
      {"BESSELI", {n(0), n(0)}, "1"},
      {"BESSELI", {n(0), n(2)}, "0"},
      {"BESSELK", {n(0), n(0)}, "#NUM!"},
      {"BESSELK", {n(-1), n(1)}, "#NUM!"},
      {"BESSELJ", {e(CellError::NA), n(-1)}, "#N/A"},
      {"BESSELI", {b(true), n(1)}, "#VALUE!"},  // saved files: a boolean x, even from a cell
      {"BESSELK", {cell(boo(true)), n(1)}, "#VALUE!"},
      {"BESSELY", {cell(boo(true)), n(1)}, "#VALUE!"},
      {"BESSELJ", {n(1), b(true)}, "0.4400505856771301"},  // the order may be a boolean
  });
  EXPECT_NEAR(number_of("BESSELJ", {n(0), n(1)}), 0, 1e-15);
  EXPECT_NEAR(number_of("BESSELJ", {n(1.9), n(2.9)}), number_of("BESSELJ", {n(1.9), n(2)}), 0);
  // Values of the polynomial forms that saved workbooks carry (eight correct digits).
  EXPECT_NEAR(number_of("BESSELJ", {n(1.9), n(2)}), 0.3299258286697852, 1e-11);
  EXPECT_NEAR(number_of("BESSELJ", {n(-2.5), n(1)}), -0.49709410250442176, 1e-11);
  EXPECT_NEAR(number_of("BESSELJ", {n(3e6), n(0)}), std::sqrt(2 / (M_PI * 3e6)) * std::cos(3e6 - M_PI / 4), 1e-9);
  EXPECT_NEAR(number_of("BESSELY", {n(2.5), n(1)}), 0.14591813750831284, 1e-10);
  EXPECT_NEAR(number_of("BESSELY", {n(1), n(3)}), -5.821517632262671, 1e-9);
  EXPECT_NEAR(number_of("BESSELY", {n(25), n(0)}), -0.12724943231016014, 1e-12);
  EXPECT_NEAR(number_of("BESSELY", {n(25.0001), n(0)}), -0.12723954869722698, 1e-12);
  EXPECT_NEAR(number_of("BESSELI", {n(1.5), n(1)}), 0.981666428475166, 1e-12);
  EXPECT_DOUBLE_EQ(number_of("BESSELI", {n(-1), n(1)}), -number_of("BESSELI", {n(1), n(1)}));
  EXPECT_NEAR(number_of("BESSELK", {n(1), n(0)}), 0.42102442108341798, 1e-9);
  EXPECT_NEAR(number_of("BESSELK", {n(1), n(1)}), 0.60190723166690574, 1e-9);
  EXPECT_DOUBLE_EQ(number_of("BESSELK", {n(1), n(2)}),
                   2 * number_of("BESSELK", {n(1), n(1)}) + number_of("BESSELK", {n(1), n(0)}));
}

// Cells of saved workbooks: the application computes the four functions with the classic
// polynomial forms and their recurrences, and its results are matched to the last digits.
TEST(EngineeringSpecial, BesselAsSavedFilesHoldIt) {
  struct Case {
    const char* fn;
    double x;
    int n;
    double want;
  };
  for (const Case& c : {
           Case{"BESSELI", 0.2, 0, 1.0100250221205638},
           Case{"BESSELI", 3.5, 0, 7.378203477571863},
           Case{"BESSELI", -10, 7, -238.025587847593},
           Case{"BESSELK", 0.8, 7, 213959.70228792811},
           Case{"BESSELK", 1.6, 0, 0.18795476146952933},
           Case{"BESSELK", 2, 10, 162482.40638167999},
           Case{"BESSELY", 0.2, 0, -1.0811053301048033},
           Case{"BESSELY", 1, 7, -30588.9571912165},
           Case{"BESSELJ", 0.2, 7, 1.9816482028036027E-11},
           Case{"BESSELJ", 0.2, 0, 0.99002497457268746},
           // From 8 on, J0 and J1 take their own amplitude factors and higher orders follow
           // by recurrence: upward below x, Miller's from the order up.
           Case{"BESSELJ", 10, 0, -0.24593576444129961},
           Case{"BESSELJ", 10, 1, 0.043472249652254151},
           Case{"BESSELJ", 10, 7, 0.2167104380031489},
           Case{"BESSELJ", 10, 10, 0.20748610663402065},
           Case{"BESSELJ", -10, 1, -0.043472249652254151},
           Case{"BESSELJ", -10, 10, 0.20748610663402065},
           Case{"BESSELJ", 32, 0, 0.13807900971253675},
           Case{"BESSELJ", 32, 1, -2.65890283162847E-2},
           Case{"BESSELJ", -32, 7, 7.6210348791101445E-2},
           Case{"BESSELJ", 32, 10, -2.8941015632886966E-2},
           Case{"BESSELJ", 100000, 5, 1.8465512463137249E-3},
           Case{"BESSELY", 10, 1, 0.24901542405799407},
           Case{"BESSELY", 32, 0, -2.8742484734471791E-2},
       }) {
    SCOPED_TRACE(std::string(c.fn) + " " + std::to_string(c.x) + " " + std::to_string(c.n));
    EXPECT_NEAR(number_of(c.fn, {n(c.x), n(c.n)}), c.want, 1e-14 * std::fabs(c.want));
  }
}

}  // namespace
}  // namespace quorvane
