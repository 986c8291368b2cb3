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
      {"BESSELJ", {n(0), n(0)}, "1"},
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
      // Overflow on the way up is refused, not returned as infinity.
      {"BESSELY", {n(1E-300), n(2)}, "#NUM!"},
      {"BESSELK", {n(1E-10), n(40)}, "#NUM!"},
      {"BESSELI", {n(800), n(0)}, "#NUM!"},
  });
  EXPECT_NEAR(number_of("BESSELJ", {n(0), n(1)}), 0, 1e-15);
  EXPECT_NEAR(number_of("BESSELJ", {n(1), b(true)}), 0.44005058574493355, 1e-15);  // the order may be a boolean
  EXPECT_NEAR(number_of("BESSELJ", {n(1.9), n(2.9)}), number_of("BESSELJ", {n(1.9), n(2)}), 0);
  // Past four million points the trapezoidal rule gives way to the asymptotic expansion.
  EXPECT_NEAR(number_of("BESSELJ", {n(3e6), n(0)}), std::sqrt(2 / (M_PI * 3e6)) * std::cos(3e6 - M_PI / 4), 1e-9);
  EXPECT_DOUBLE_EQ(number_of("BESSELJ", {n(-3e6), n(3)}), -number_of("BESSELJ", {n(3e6), n(3)}));
  EXPECT_DOUBLE_EQ(number_of("BESSELI", {n(-1), n(1)}), -number_of("BESSELI", {n(1), n(1)}));
  EXPECT_DOUBLE_EQ(number_of("BESSELK", {n(1), n(2)}),
                   2 * number_of("BESSELK", {n(1), n(1)}) + number_of("BESSELK", {n(1), n(0)}));
}

// The trapezoidal rule over Bessel's integral (J), the power series (I), Neumann's series over
// Miller's recurrence or the asymptotic expansion (Y) and the trapezoidal rule over K's integral
// give the application's values to the last digit or two: its BESSELJ(8,3) and BESSELI(10,9) and
// the true values, here the series summed with 90 digits and rounded.
TEST(EngineeringSpecial, BesselAsSavedFilesHoldIt) {
  struct Case {
    const char* fn;
    double x;
    int n;
    double want;
  };
  for (const Case& c : {
           Case{"BESSELJ", 8, 3, -0.2911322070659523},  // saved by the application
           Case{"BESSELI", 10, 9, 52.31929250356304},   // saved by the application
           Case{"BESSELJ", 1, 0, 0.7651976865579666},
           Case{"BESSELJ", 10, 10, 0.20748610663335887},
           Case{"BESSELJ", -2.5, 1, -0.49709410246427405},
           Case{"BESSELJ", 32, 7, -0.07621034869846405},
           Case{"BESSELJ", 1.9, 2, 0.32992572769238726},
           Case{"BESSELY", 0.2, 0, -1.0811053223721152},
           Case{"BESSELY", 1, 3, -5.821517605964729},
           Case{"BESSELY", 2.5, 1, 0.1459181379667858},
           Case{"BESSELY", 10, 1, 0.24901542420695388},
           Case{"BESSELY", 25, 0, -0.12724943226800614},       // the last by recurrence
           Case{"BESSELY", 25.0001, 0, -0.1272395486550639},   // the first by the expansion
           Case{"BESSELY", 32, 0, -0.028742484654433298},
           Case{"BESSELY", 40, 5, 0.031869448780850365},
           Case{"BESSELY", 1E-10, 1, -6366197723.675814},
           Case{"BESSELI", 0.2, 0, 1.010025027795146},
           Case{"BESSELI", 1.5, 1, 0.9816664285779075},
           Case{"BESSELI", -10, 7, -238.025584775782},
           Case{"BESSELI", 32, 0, 5590908381350.873},
           Case{"BESSELK", 0.8, 7, 213959.703906565},
           Case{"BESSELK", 1, 0, 0.42102443824070834},
           Case{"BESSELK", 1, 1, 0.6019072301972346},
           Case{"BESSELK", 1.6, 0, 0.1879547519693323},
           Case{"BESSELK", 2, 10, 162482.40397955914},
           Case{"BESSELK", 1E-10, 1, 10000000000.0},
           Case{"BESSELK", 30, 2, 2.2769929632558262e-14},
       }) {
    SCOPED_TRACE(std::string(c.fn) + " " + std::to_string(c.x) + " " + std::to_string(c.n));
    EXPECT_NEAR(number_of(c.fn, {n(c.x), n(c.n)}), c.want, 1e-14 * std::fabs(c.want));
  }
  // The trapezoidal rule's error is absolute: a J far below 1 keeps about 1e-16 of it.
  EXPECT_NEAR(number_of("BESSELJ", {n(0.2), n(7)}), 1.9816482028036024e-11, 2e-16);
}

}  // namespace
}  // namespace quorvane
