// Annuities, the rate solver and cash-flow schedules.
#include <cmath>

#include <gtest/gtest.h>

#include "fin_test_support.h"

namespace quorvane {
namespace {

using namespace testing_fn;

TEST(FinAnnuity, PaymentsAndValues) {
  check_cases({
      {"PMT", {n(0), n(10), n(1000)}, "-100"},
      {"PMT", {n(0.1), n(0), n(1000)}, "#NUM!"},
      // A rate of -100% leaves nothing to pay off against (saved files).
      {"PMT", {n(-1), n(1), n(-100)}, "#NUM!"},
      {"PMT", {n(-1), n(3), n(-100), n(0), n(1)}, "#NUM!"},
      {"PMT", {n(-0.5), n(1), n(-100)}, "50"},
      {"PMT", {n(0.1), t("ten"), n(1000)}, "#VALUE!"},
      {"IPMT", {n(0.1), n(1), n(10), n(1000), n(0), n(1)}, "0"},
      {"IPMT", {n(0), n(3), n(10), n(1000)}, "0"},
      {"IPMT", {n(0.1), n(0), n(10), n(1000)}, "#NUM!"},
      {"IPMT", {n(0.1), n(11), n(10), n(1000)}, "#NUM!"},
      {"PPMT", {n(0), n(3), n(10), n(1000), n(200)}, "-120"},
      {"NPER", {n(0), n(0), n(100)}, "#NUM!"},
      {"NPER", {n(0), n(-10), n(100)}, "10"},
      {"PV", {n(0), n(10), n(-100)}, "1000"},
      {"FV", {n(0), n(10), n(-100), n(-50)}, "1050"},
      // Saved files: -100% over negative periods divides by zero; other impossible growth is #NUM!.
      {"FV", {n(-1), n(-2), n(1)}, "#DIV/0!"},
      {"FV", {n(-1), n(-1), n(1)}, "#DIV/0!"},
      {"FV", {n(-3), n(-3.5), n(1)}, "#NUM!"},
      {"FV", {n(-3), n(0.5), n(1)}, "#NUM!"},
      {"FV", {n(-1), n(2), n(1)}, "-1"},
      {"ISPMT", {n(0.1), n(1), n(0), n(1000)}, "#DIV/0!"},
      {"EFFECT", {n(0.1), n(0.5)}, "#NUM!"},
      {"NOMINAL", {n(0), n(4)}, "#NUM!"},
      {"NOMINAL", {b(true), n(4)}, "#VALUE!"},
      {"NOMINAL", {n(0.05), cell(boo(true))}, "#VALUE!"},
      {"EFFECT", {n(0.05), b(true)}, "#VALUE!"},
      {"EFFECT", {e(CellError::Div0), b(true)}, "#DIV/0!"},
      {"PDURATION", {n(0), n(100), n(200)}, "#NUM!"},
      {"RRI", {n(2), n(100), n(-100)}, "#NUM!"},  // the square root of -1
      {"RRI", {n(0), n(100), n(200)}, "#NUM!"},
  });
  check_near({
      {"PMT", {n(0.08 / 12), n(10), n(10000)}, -1037.0320893591},
      {"PMT", {n(0.08 / 12), n(10), n(10000), n(0), n(5)}, -1030.1643271779},  // any non-zero type
      {"PMT", {n(0.08 / 12), n(10), n(10000), n(0), n(1)}, -1030.1643271779},
      {"IPMT", {n(0.1 / 12), n(3), n(36), n(8000)}, -63.4621895665},
      {"PPMT", {n(0.1 / 12), n(1), n(24), n(2000)}, -75.6231860718},
      {"PV", {n(0.08 / 12), n(12 * 20), n(500)}, -59777.1458511878},
      {"FV", {n(0.06 / 12), n(10), n(-200), n(-500), n(1)}, 2581.4033740601},
      {"NPER", {n(0.12 / 12), n(-100), n(-1000), n(10000), n(1)}, 59.6738656742},
      {"EFFECT", {n(0.1), n(4.9)}, 0.103812890625},  // 4 compounding periods
      {"NOMINAL", {n(0.053543), n(4)}, 0.0525003178, 1e-7},
      {"ISPMT", {n(0.1 / 12), n(1), n(36), n(8000000)}, -64814.8148148148},
      {"PDURATION", {n(0.025), n(2000), n(2200)}, 3.8598661626},
      {"RRI", {n(96), n(10000), n(11000)}, 0.0009933073, 1e-7},
  });
}

TEST(FinAnnuity, CumulativeParts) {
  check_cases({
      {"CUMIPMT", {n(0.1), n(10), n(1000), n(1), n(1), n(2)}, "#NUM!"},
      {"CUMIPMT", {n(0.1), n(10), n(1000), n(0), n(1), n(0)}, "#NUM!"},
      {"CUMIPMT", {n(0.1), n(10), n(1000), n(3), n(2), n(0)}, "#NUM!"},
      {"CUMIPMT", {n(0.1), n(10), n(1000), n(1), n(11), n(0)}, "#NUM!"},
      {"CUMIPMT", {n(0), n(10), n(1000), n(1), n(2), n(0)}, "#NUM!"},
      {"CUMPRINC", {n(0.1), n(10), n(-1000), n(1), n(2), n(0)}, "#NUM!"},
      {"CUMIPMT", {n(0.1), n(2e15), n(1000), n(1), n(2), n(0)}, "#NUM!"},
      {"CUMIPMT", {n(0.1), n(1e8), n(1000), n(1), n(20'000'002), n(0)}, "#NUM!"},
  });
  check_near({
      {"CUMIPMT", {n(0.1), n(10), n(1000), n(1), n(1), n(0)}, -100},
      {"CUMIPMT", {n(0.09 / 12), n(360), n(125000), n(13), n(24), n(0)}, -11135.2321307508},
      {"CUMIPMT", {n(0.09 / 12), n(360), n(125000), n(1), n(1), n(0)}, -937.5},
      {"CUMPRINC", {n(0.09 / 12), n(360), n(125000), n(13), n(24), n(0)}, -934.1071234208},
      {"CUMPRINC", {n(0.09 / 12), n(360), n(125000), n(1), n(1), n(0)}, -68.2782711809},
  });
  // Interest and principal of a span add up to its payments (periods 4 to 9).
  const Value i = eval("CUMIPMT", {n(0.05), n(20), n(5000), n(3.7), n(9.2), n(1)});
  const Value p = eval("CUMPRINC", {n(0.05), n(20), n(5000), n(3.7), n(9.2), n(1)});
  const Value pay = eval("PMT", {n(0.05), n(20), n(5000), n(0), n(1)});
  EXPECT_NEAR(i.as_number() + p.as_number(), 6 * pay.as_number(), 1e-9);
}

// Values saved by the desktop application in a workbook of cumulative-payment cases: a
// fractional start rounds up to the next whole period, a fractional nper is kept, and a
// TRUE read from a cell is refused.
TEST(FinAnnuity, CumulativeFractionalArguments) {
  check_near({
      {"CUMPRINC", {n(0.01), n(36), n(8000), n(1.2), n(8.53), n(1)}, -1339.6579298169904},
      {"CUMIPMT", {n(0.8), n(36), n(18000), n(2.7), n(9.667), n(1)}, -55999.99877582575},
      {"CUMPRINC", {n(0.8), n(36), n(18000), n(2.7), n(9.667), n(1)}, -0.0012603466877548824, 1e-6},
      {"CUMPRINC", {n(0.1), n(36), n(8000), n(1.5), n(10), n(1)}, -363.1764634420559},
      {"CUMPRINC", {n(0.1), n(30), n(8000), n(1.9), n(10), n(1)}, -660.4240902144005},
      {"CUMIPMT", {n(0.1), n(29.9), n(8000), n(3), n(10), n(1)}, -5557.470043410287},
      {"CUMPRINC", {n(0.1), n(29.9), n(8000), n(3), n(10), n(1)}, -618.008757727844},
      {"CUMIPMT", {n(0.1), n(30.34), n(8000), n(3), n(10), n(1)}, -5568.806241932207},
      {"CUMPRINC", {n(0.1), n(30.34), n(8000), n(3), n(10), n(1)}, -591.136668916254},
  });
  check_cases({
      {"CUMIPMT", {n(0.3), n(12), n(8000), n(5.1), n(5), n(1)}, "#NUM!"},  // starts at 6, after the end
      {"CUMPRINC", {n(0.3), n(12), n(8000), n(5.1), n(5), n(1)}, "#NUM!"},
      {"CUMIPMT", {n(0.01), n(36), n(8000), cell(boo(true)), n(10), n(0)}, "#VALUE!"},
      {"CUMPRINC", {n(0.01), n(36), n(8000), cell(boo(true)), n(10), n(0)}, "#VALUE!"},
      {"CUMIPMT", {n(0.0083), n(36), n(8000), n(3), n(10), cell(boo(true))}, "#VALUE!"},
      {"CUMPRINC", {n(0.0083), n(36), n(8000), n(3), n(10), cell(boo(true))}, "#VALUE!"},
  });
}

TEST(FinRate, SolverFindsAndRefuses) {
  check_near({
      {"RATE", {n(10), n(0), n(-100), n(200)}, std::pow(2.0, 0.1) - 1, 1e-10},
      {"RATE", {n(48), n(-200), n(8000)}, 0.0077014724, 1e-7},
  });
  check_cases({
      {"RATE", {n(0), n(-100), n(1000)}, "#NUM!"},
      {"RATE", {n(10), n(-100), n(-1000), n(-500)}, "#NUM!"},  // no sign change anywhere
  });
  // Two roots, -0.05 and 0.15, either side of 0.05: the default guess finds the upper one, an
  // empty guess (read as 0) the lower one.
  check_near({
      {"RATE", {n(2), n(-2.1), n(1), n(3.1925)}, 0.15},
      {"RATE", {n(2), n(-2.1), n(1), n(3.1925), n(0), none()}, -0.05},
      {"RATE", {n(2), n(-2.1), n(1), n(3.1925), n(0), n(0)}, -0.05},
  });
}

// RATE runs Newton's method from its guess for a bounded number of steps: a 30-year loan
// settles from the default guess, while a rate that needs hundreds of steps to walk down to
// its root is #NUM!, as the desktop application's saves show.
TEST(FinRate, NewtonStepsAreBounded) {
  check_near({
      {"RATE", {n(360), n(-1073.64), n(200000)}, 0.0499997344363194 / 12, 1e-9},
      {"RATE", {n(3300), n(-200), n(8000), n(0), n(0), n(0.03)}, 0.025, 1e-8},
  });
  check_cases({
      {"RATE", {n(3300), n(-200), n(8000)}, "#NUM!"},
      {"RATE", {n(3300), n(-200), n(8000), n(0), n(1)}, "#NUM!"},
  });
}

TEST(FinCashFlows, NetPresentValues) {
  check_cases({
      {"NPV", {n(-1), n(100)}, "#DIV/0!"},
      {"NPV", {n(0.1), t("x")}, "#VALUE!"},
      {"NPV", {n(0), t("5"), range(3, 1, {num(1), txt("a"), blank()})}, "6"},
      {"XNPV", {n(-1), row({-100, 110}), row({0, 365})}, "#NUM!"},
      {"XNPV", {n(0.1), range(1, 2, {num(-100), blank()}), row({0, 365})}, "#NUM!"},
      {"XNPV", {n(0.1), range(1, 2, {num(-100), txt("x")}), row({0, 365})}, "#NUM!"},
      {"XNPV", {n(0.1), range(1, 2, {num(-100), boo(true)}), row({0, 365})}, "#NUM!"},
      {"XNPV", {n(0.1), range(1, 2, {num(-100), err(CellError::Div0)}), row({0, 365})}, "#DIV/0!"},
      {"XNPV", {n(-0.3), row({-100, 110}), row({0, 365})}, "#NUM!"},
      // A rate of 0, or an empty one, is refused as a negative one is; a truth value is no rate.
      {"XNPV", {n(0), row({-100, 110}), row({0, 365})}, "#NUM!"},
      {"XNPV", {cell(blank()), row({-100, 110}), row({0, 365})}, "#NUM!"},
      {"XNPV", {b(true), row({-100, 110}), row({0, 365})}, "#VALUE!"},
      {"XNPV", {cell(boo(true)), row({-100, 110}), row({0, 365})}, "#VALUE!"},
      {"XNPV", {n(0.1), row({-100, 110}), row({400, 365})}, "#NUM!"},
      {"XNPV", {n(0.1), row({-100, 110, 5}), row({0, 365})}, "#NUM!"},
      // Dates typed as text are read as dates (a leap year's 366 days apart).
      {"XNPV", {n(0.1), row({-100, 110}), arr(1, 2, {txt("1/1/2020"), txt(" 1/1/2021 ")})}, "-0.026108969043889374"},
      {"XNPV", {n(0.1), row({-100, 110}), arr(1, 2, {txt("1/1/2020"), txt("soon")})}, "#VALUE!"},
  });
  check_near({
      {"NPV", {n(0.1), n(-10000), n(3000), n(4200), n(6800)}, 1188.4434123352},
      {"NPV", {n(0.08), range(5, 1, {num(8000), num(9200), num(10000), num(12000), num(14500)}), n(-9000)},
       41922.0615546402 - 9000 / std::pow(1.08, 6)},
      {"XNPV",
       {n(0.09), row({-10000, 2750, 4250, 3250, 2750}),
        row({serial(2008, 1, 1), serial(2008, 3, 1), serial(2008, 10, 30), serial(2009, 2, 15),
             serial(2009, 4, 1)})},
       2086.6476020339},
  });
  EXPECT_EQ(run("NPV", {n(0.1), range(1, 1, {txt("a")})}), "0");  // no flows at all
}

TEST(FinCashFlows, InternalRates) {
  check_cases({
      {"IRR", {row({100, 50})}, "#NUM!"},
      // an error among the flows is a bad flow, whatever its kind
      {"IRR", {arr(1, 2, {num(-100), err(CellError::NA)})}, "#VALUE!"},
      // the same date for every flow leaves a constant residual: no root anywhere
      {"XIRR", {row({-100, 50}), row({40000, 40000})}, "#NUM!"},
      {"XIRR", {row({100, 50}), row({40000, 40100})}, "#NUM!"},
      {"XIRR", {row({-100, 50}), row({40000})}, "#NUM!"},
      {"MIRR", {row({-100}), n(0.1), n(0.1)}, "#DIV/0!"},
      {"MIRR", {row({100, 200}), n(0.1), n(0.1)}, "#DIV/0!"},
      {"MIRR", {row({-10000, -3400, -6500, -1000}), n(0.07), n(0.01)}, "-1"},
  });
  check_near({
      {"IRR", {arr(1, 3, {num(-100), txt("skip"), num(110)})}, 0.1},
      {"IRR", {row({-70000, 12000, 15000, 18000, 21000, 26000})}, 0.0866309480, 1e-8},
      {"IRR", {row({-70000, 12000, 15000, 18000, 21000}), n(-0.1)}, -0.0212448482, 1e-8},
      {"XIRR",
       {row({-10000, 2750, 4250, 3250, 2750}),
        row({serial(2008, 1, 1), serial(2008, 3, 1), serial(2008, 10, 30), serial(2009, 2, 15),
             serial(2009, 4, 1)})},
       0.3733625335, 1e-8},
      {"MIRR", {row({-120000, 39000, 30000, 21000, 37000, 46000}), n(0.1), n(0.12)}, 0.1260941303, 1e-8},
  });
}

// XIRR over rows with empty cells, from a workbook saved by the desktop application: a pair whose
// value is empty adds no flow (the row with zeros typed in gives the same rate), and a row whose
// other flows are all positive has no rate; a text or a truth value among the values is #VALUE!.
// XNPV refuses an empty value with #NUM!.
TEST(FinCashFlows, XirrEmptyValueCells) {
  const Arg dates = row({45292, 45323, 45353, 45386, 45782, 46179});
  check_near({
      {"XIRR", {range(1, 6, {num(-20), num(5), num(5), blank(), blank(), num(5)}), dates}, -0.2371315099298954, 1e-7},
      {"XIRR", {range(1, 6, {num(-20), num(5), num(5), num(0), num(0), num(5)}), dates}, -0.2371315099298954, 1e-7},
      {"XIRR", {range(1, 6, {num(-20), num(5), blank(), blank(), num(5), num(5)}), dates}, -0.1881099559366703, 1e-12},
      {"XIRR", {range(1, 6, {num(-20), num(5), num(0), num(0), num(5), num(5)}), dates}, -0.1881099559366703, 1e-12},
  });
  check_cases({
      {"XIRR", {range(1, 6, {num(20), num(5), num(5), blank(), num(5), num(5)}), dates}, "#NUM!"},
      {"XIRR", {range(1, 6, {num(-20), num(5), txt("x"), blank(), num(5), num(5)}), dates}, "#VALUE!"},
      {"XIRR", {range(1, 6, {num(-20), num(5), boo(true), blank(), num(5), num(5)}), dates}, "#VALUE!"},
      {"XIRR", {arr(1, 6, {num(-20), num(5), boo(false), num(0), num(5), num(5)}), dates}, "#VALUE!"},
      {"XNPV", {n(0.1), range(1, 6, {num(-20), num(5), num(5), blank(), num(5), num(5)}), dates}, "#NUM!"},
  });
}

// IRR refuses a guess at or below -100% with #VALUE!; XIRR refuses a single flow with #VALUE!,
// and reads an empty date cell as the date 0, so empty cells at the end of both ranges fall
// before the first date (#NUM!). Both from the desktop application's saves.
TEST(FinCashFlows, GuessesAndShapesRefused) {
  const Arg flows = row({-1000, 300, 400, 200, 100, 10});
  const Arg dates = row({45292, 45323, 45353, 45386, 45782});
  check_cases({
      {"IRR", {flows, n(-10)}, "#VALUE!"},
      {"IRR", {flows, n(-1)}, "#VALUE!"},
      {"IRR", {row({100, 50}), n(-10)}, "#VALUE!"},
      {"XIRR", {cell(num(-20)), dates}, "#VALUE!"},
      {"XIRR", {n(-20), n(45292)}, "#VALUE!"},
      {"XIRR", {range(1, 5, {num(-20), num(5), num(5), num(15), blank()}), range(1, 5, {num(45292), num(45323), num(45353), num(45386), blank()})}, "#NUM!"},
      {"XIRR", {range(1, 5, {num(-20), num(5), num(5), num(15), blank()}), range(1, 5, {num(45292), num(45323), num(45353), num(45386), txt("x")})}, "#VALUE!"},
      {"XNPV", {n(0.1), row({-100, 110}), range(1, 2, {num(45292), blank()})}, "#VALUE!"},
      // The guess is judged before the flows: a truth value is #VALUE!, its error wins over any
      // among the values and dates.
      {"XIRR", {flows, dates, b(true)}, "#VALUE!"},
      {"XIRR", {arr(1, 5, {num(-10), err(CellError::NA), num(1), num(2), num(7)}), arr(1, 5, {num(3), err(CellError::Value), num(7), num(4), num(9)}), e(CellError::Ref)}, "#REF!"},
  });
  // A guess just above -100% is still a guess.
  EXPECT_TRUE(eval("IRR", {flows, n(-0.5)}).is_number());
}

TEST(FinCashFlows, Schedule) {
  check_cases({
      {"FVSCHEDULE", {n(1), row({0.1, 0.2})}, "1.32"},
      {"FVSCHEDULE", {n(1), range(3, 1, {num(0.5), blank(), num(1)})}, "3"},
      {"FVSCHEDULE", {n(1), range(2, 1, {num(0.5), txt("0.1")})}, "#VALUE!"},
      {"FVSCHEDULE", {n(1), range(2, 1, {num(0.5), err(CellError::Ref)})}, "#REF!"},
      {"FVSCHEDULE", {n(7), range(1, 1, {blank()})}, "7"},
  });
}

}  // namespace
}  // namespace quorvane
