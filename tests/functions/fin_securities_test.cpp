// Coupon schedules, coupon-paying, discounted and maturity-paying securities, Treasury bills,
// odd first and last periods, price notation and euro conversion.
#include <string>

#include <gtest/gtest.h>

#include "fin_test_support.h"

namespace quorvane {
namespace {

using namespace testing_fn;

std::string day(int y, int m, int d) { return show(num(serial(y, m, d))); }

TEST(FinCoupons, ScheduleDates) {
  const Arg s = date(2024, 1, 15), end_june = date(2026, 6, 30);
  check_cases({
      // a maturity at a month's end keeps every coupon at its month's end
      {"COUPPCD", {s, end_june, n(2)}, day(2023, 12, 31)},
      {"COUPNCD", {s, end_june, n(2)}, day(2024, 6, 30)},
      {"COUPNUM", {s, end_june, n(2)}, "5"},
      {"COUPPCD", {date(2025, 11, 1), date(2026, 3, 15), n(4)}, day(2025, 9, 15)},
      {"COUPNCD", {date(2025, 11, 1), date(2026, 3, 15), n(4)}, day(2025, 12, 15)},
      {"COUPPCD", {date(2024, 2, 5), date(2026, 8, 31), n(2)}, day(2023, 8, 31)},
      {"COUPNCD", {date(2024, 2, 5), date(2026, 8, 31), n(2)}, day(2024, 2, 29)},
      {"COUPNCD", {date(2023, 2, 5), date(2026, 8, 31), n(2)}, day(2023, 2, 28)},
      // settlement on a coupon date
      {"COUPPCD", {date(2025, 3, 15), date(2026, 3, 15), n(4)}, day(2025, 3, 15)},
      {"COUPDAYBS", {date(2025, 3, 15), date(2026, 3, 15), n(4), n(1)}, "0"},
      {"COUPDAYSNC", {date(2025, 3, 15), date(2026, 3, 15), n(4), n(1)}, "92"},
      {"COUPNUM", {date(2025, 3, 15), date(2026, 3, 15), n(4)}, "4"},
      // a long term still counts every coupon
      {"COUPNUM", {date(1950, 1, 1), date(9999, 12, 31), n(4)}, "32200"},
  });
  for (const char* f : {"COUPPCD", "COUPNCD", "COUPNUM", "COUPDAYBS", "COUPDAYS", "COUPDAYSNC"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(run(f, {end_june, end_june, n(2)}), "#NUM!");
  }
}

TEST(FinCoupons, DayCounts) {
  const Arg s = date(2011, 1, 25), m = date(2011, 11, 15);
  check_cases({
      {"COUPDAYBS", {s, m, n(2), n(1)}, "71"},
      {"COUPDAYS", {s, m, n(2), n(1)}, "181"},
      {"COUPDAYSNC", {s, m, n(2), n(1)}, "110"},
      {"COUPNCD", {s, m, n(2), n(1)}, day(2011, 5, 15)},
      {"COUPPCD", {s, m, n(2), n(1)}, day(2010, 11, 15)},
      {"COUPNUM", {s, m, n(2), n(1)}, "2"},
      {"COUPDAYBS", {s, m, n(2)}, "70"},
      {"COUPDAYSNC", {s, m, n(2)}, "110"},
      {"COUPDAYS", {s, m, n(4), n(3)}, "91.25"},
      {"COUPDAYS", {s, m, n(4), n(0)}, "90"},
  });
}

TEST(FinCoupons, PriceYieldDuration) {
  const Arg s = date(2008, 2, 15), m = date(2017, 11, 15);
  check_near({
      {"PRICE", {s, m, n(0.0575), n(0.065), n(100), n(2), n(0)}, 94.6343616213, 1e-9},
      {"YIELD", {s, date(2016, 11, 15), n(0.0575), n(95.04287), n(100), n(2), n(0)}, 0.0650000068, 1e-7},
      {"DURATION", {date(2008, 1, 1), date(2016, 1, 1), n(0.08), n(0.09), n(2), n(1)}, 5.9937749555, 1e-9},
      {"MDURATION", {date(2008, 1, 1), date(2016, 1, 1), n(0.08), n(0.09), n(2), n(1)}, 5.7356698139, 1e-9},
  });
  // One coupon left: simple interest over the rest of the period, and its closed-form inverse.
  const Arg s1 = date(2024, 3, 1), m1 = date(2024, 6, 30);
  const Value p = eval("PRICE", {s1, m1, n(0.06), n(0.05), n(100), n(2), n(1)});
  ASSERT_TRUE(p.is_number());
  const double e = 182, a = 61, dsc = 121;  // 31 December .. 1 March .. 30 June 2024
  EXPECT_NEAR(p.as_number(), 103 / (1 + 0.05 * (dsc / e) / 2) - 3 * a / e, 1e-9);
  const Value y = eval("YIELD", {s1, m1, n(0.06), lit(p), n(100), n(2), n(1)});
  ASSERT_TRUE(y.is_number());
  EXPECT_NEAR(y.as_number(), 0.05, 1e-12);
  check_cases({
      {"YIELD", {s, m, n(0.0575), n(1e200), n(100), n(2)}, "#NUM!"},  // no yield is that low
      {"PRICE", {s, m, n(-0.01), n(0.065), n(100), n(2)}, "#NUM!"},
      {"DURATION", {s, m, n(-0.01), n(0.065), n(2)}, "#NUM!"},
      {"MDURATION", {s, m, n(0.05), n(-0.065), n(2)}, "#NUM!"},
  });
}

TEST(FinAccrued, AccruedInterest) {
  const Arg issue = date(2008, 3, 1), first = date(2008, 8, 31), settle = date(2008, 5, 1);
  check_near({
      {"ACCRINT", {issue, first, settle, n(0.1), n(1000), n(2), n(0)}, 16.6666666667},
      {"ACCRINT", {issue, first, settle, n(0.1), none(), n(2), n(0)}, 16.6666666667},  // par 1000
      {"ACCRINTM", {date(2008, 4, 1), date(2008, 6, 15), n(0.1), n(1000), n(3)}, 20.5479452055},
      {"ACCRINTM", {date(2008, 4, 1), date(2008, 6, 15), n(0.1)}, 74.0 / 360 * 100},  // 30/360 by default
  });
  check_cases({
      {"ACCRINT", {issue, first, settle, n(0.1), cell(blank()), n(2), n(0)}, "#NUM!"},
      {"ACCRINT", {settle, first, settle, n(0.1), n(1000), n(2)}, "#NUM!"},
      {"ACCRINT", {issue, first, settle, n(0), n(1000), n(2)}, "#NUM!"},
      {"ACCRINT", {issue, first, settle, n(0.1), n(1000), n(3)}, "#NUM!"},
  });
  // From issue across every quasi-coupon period (a whole one adds 1 even when 30/360 gives
  // it 178 days).
  const Arg late = date(2009, 5, 1);
  check_near({
      {"ACCRINT", {issue, first, late, n(0.1), n(1000), n(2), n(0), b(true)}, 50 * (180.0 + 180 + 61) / 180},
      // FALSE after the first interest date: the whole span from the issue (420 days on 30/360)
      // against the period that ends on the first interest date
      {"ACCRINT", {issue, first, late, n(0.1), n(1000), n(2), n(0), b(false)}, 50 * 420.0 / 180},
      // month-end anchoring: 30 April 2008 steps to 31 October; actual days, the settlement's
      // period (181 days) measured by the 184 days of the period ending on the first interest date
      {"ACCRINT", {date(2008, 5, 31), date(2008, 10, 31), date(2008, 12, 31), n(0.1), n(1000), n(2), n(1)},
       50 * (153.0 / 184 + 61.0 / 184)},
  });
}

// Values saved by the spreadsheet application, for settlement on or before the first interest
// date. The last period is the one ending on the first interest date, so settlement may count
// negative days into it; the issue's own period adds its fraction, and every whole period in
// between adds 1 with calc_method TRUE and nothing with FALSE.
TEST(FinAccrued, AccruedInterestAsSaved) {
  const Arg i17 = date(2017, 1, 1), f17 = date(2017, 12, 1), s17 = date(2017, 4, 1);
  const Arg i20 = date(2020, 2, 3), f23 = date(2023, 12, 1), s23 = date(2023, 4, 12);
  const Arg r = n(0.33), par = n(3000);
  check_near({
      {"ACCRINT", {date(2007, 3, 1), date(2008, 8, 31), date(2008, 5, 1), n(0.1), n(1000), n(2), n(0)}, 116.94444444444446},
      {"ACCRINT", {date(2007, 3, 1), date(2008, 8, 31), date(2008, 5, 1), n(0.1), n(1000), n(2), n(0), b(false)}, 66.944444444444457},
      {"ACCRINT", {date(2008, 3, 1), date(2008, 8, 31), date(2008, 5, 1), n(0.1), n(1000), n(4)}, 16.944444444444446},
      {"ACCRINT", {date(2008, 3, 5), date(2008, 8, 31), date(2008, 5, 1), n(0.1), n(1000), n(2), n(0), b(false)}, 15.555555555555555},
      {"ACCRINT", {date(2008, 3, 1), date(2008, 9, 1), date(2008, 9, 1), n(0.1), n(1000), n(2), n(0)}, 50},
      {"ACCRINT", {date(2020, 12, 15), date(2021, 6, 15), date(2021, 2, 25), n(0.05875), n(100), n(2), n(0)}, 1.1423611111111112},
      {"ACCRINT", {date(2020, 1, 1), date(2020, 7, 1), date(2020, 2, 29), n(0.1), n(1000), n(2), n(1)}, 16.208791208791208},
      {"ACCRINT", {date(2008, 2, 29), date(2008, 8, 31), date(2008, 5, 1), n(0.1), n(1000), n(2), n(0)}, 16.944444444444446},
      // quarterly, each basis, TRUE then FALSE
      {"ACCRINT", {i17, f17, s17, r, par, n(4), n(1)}, 241.12362637362637},
      {"ACCRINT", {i17, f17, s17, r, par, n(4), n(2)}, 236.5},
      {"ACCRINT", {i17, f17, s17, r, par, n(4), n(3)}, 240.04109589041096},
      {"ACCRINT", {i17, f17, s17, r, par, n(4), n(4)}, 247.49999999999997},
      {"ACCRINT", {i17, f17, s17, r, par, n(4), n(1), b(false)}, -253.87637362637361},
      {"ACCRINT", {i17, f17, s17, r, par, n(4), n(2), b(false)}, -258.49999999999994},
      {"ACCRINT", {i17, f17, s17, r, par, n(4), n(3), b(false)}, -254.95890410958904},
      {"ACCRINT", {i17, f17, s17, r, par, n(4), n(4), b(false)}, -247.5},
      {"ACCRINT", {i17, f17, s17, r, par, n(2), n(1)}, 245.68681318681323},
      {"ACCRINT", {i17, f17, s17, r, par, n(1), n(1), b(false)}, 244.10958904109589},
      // the issue on a quasi-coupon date starts a whole period
      {"ACCRINT", {date(2016, 6, 1), f17, date(2016, 9, 1), r, par, n(2), n(2)}, 239.25000000000003},
      {"ACCRINT", {date(2016, 6, 1), f17, date(2016, 9, 1), r, par, n(2), n(3)}, 249.53424657534242},
      {"ACCRINT", {date(2016, 6, 1), f17, date(2016, 9, 1), r, par, n(2), n(1)}, 251.55737704918027},
      {"ACCRINT", {date(2017, 6, 1), f17, date(2017, 7, 1), r, par, n(4), n(1)}, 78.873626373626365},
      // three years of periods; frequencies and bases truncate
      {"ACCRINT", {i20, f23, s23, r, par, n(2), n(0), b(false)}, 189.75},
      {"ACCRINT", {i20, f23, s23, r, par, n(4.3), n(1)}, 3152.2252747252751},
      {"ACCRINT", {i20, f23, s23, r, par, n(4.3), n(1), b(false)}, -312.77472527472526},
      {"ACCRINT", {i20, f23, s23, r, par, n(4), n(2.7), b(false)}, -316.25},
      {"ACCRINT", {i20, f23, s23, r, par, n(1), n(1)}, 3154.9126431619129},
      {"ACCRINT", {i20, f23, s23, r, par, n(1), n(1), b(false)}, 1174.9126431619134},
      {"ACCRINT", {i20, f23, s23, r, par, n(1), n(3), b(false)}, 1177.1506849315069},
      {"ACCRINT", {i20, f23, s23, r, par, n(2), n(1)}, 3156.6393442622948},
      {"ACCRINT", {i20, f23, s23, r, par, n(2), n(3), b(false)}, 187.15068493150685},
      // settlement after the first interest date under actual/360 and actual/365
      {"ACCRINT", {date(2021, 6, 1), date(2021, 12, 1), date(2022, 3, 1), n(0.025), n(5000), n(2), n(2), b(false)}, 94.79166666666666},
      {"ACCRINT", {date(2021, 6, 1), date(2021, 12, 1), date(2022, 3, 1), n(0.025), n(5000), n(2), n(3), b(false)}, 93.4931506849315},
  });
  check_cases({
      {"ACCRINT", {date(2008, 9, 1), date(2009, 3, 1), date(2008, 5, 1), n(0.1), n(1000), n(2), n(0)}, "#NUM!"},
      {"ACCRINT", {date(2008, 3, 1), date(2008, 9, 1), date(2008, 5, 1), n(0.1), n(-100), n(2), n(0)}, "#NUM!"},
      {"ACCRINT", {date(2008, 3, 1), date(2008, 9, 1), date(2008, 5, 1), n(0.1), n(1000), n(2), n(5)}, "#NUM!"},
  });
}

TEST(FinDiscounted, DiscountFunctions) {
  check_near({
      {"DISC", {date(2008, 1, 16), date(2008, 6, 1), n(97.975), n(100), n(1)}, (1 - 0.97975) / (137.0 / 366)},
      {"PRICEDISC", {date(2008, 2, 16), date(2008, 3, 1), n(0.0525), n(100), n(2)}, 99.7958333333},
      {"YIELDDISC", {date(2008, 2, 16), date(2008, 3, 1), n(99.795), n(100), n(2)}, 0.0528225777, 1e-6},
      {"INTRATE", {date(2008, 2, 15), date(2008, 5, 15), n(1000000), n(1014420), n(2)}, 0.05768},
      {"RECEIVED", {date(2008, 2, 15), date(2008, 5, 15), n(1000000), n(0.0575), n(2)}, 1014584.6544071021},
      // a leap settlement year counts 366 days even when maturity is in the next year
      {"DISC", {date(2024, 12, 1), date(2025, 3, 1), n(99), n(100), n(1)}, 0.01 / (90.0 / 366)},
      {"PRICEMAT", {date(2008, 2, 15), date(2008, 4, 13), date(2007, 11, 11), n(0.061), n(0.061), n(0)},
       99.9844988755},
      {"YIELDMAT", {date(2008, 3, 15), date(2008, 11, 3), date(2007, 11, 8), n(0.0625), n(100.0123), n(0)},
       0.0609543337, 1e-8},
  });
  check_cases({
      {"DISC", {date(2008, 1, 16), date(2008, 6, 1), n(100), n(100)}, "0"},
      {"PRICEDISC", {date(2008, 3, 1), date(2008, 3, 1), n(0.05), n(100)}, "#NUM!"},
      {"RECEIVED", {date(2008, 2, 15), date(2009, 5, 15), n(1000), n(0.9)}, "#NUM!"},
      {"YIELDMAT", {date(2008, 3, 15), date(2008, 11, 3), date(2008, 3, 15), n(0.0625), n(100)}, "#NUM!"},
  });
}

TEST(FinDiscounted, TreasuryBills) {
  check_near({
      {"TBILLPRICE", {date(2008, 3, 31), date(2008, 6, 1), n(0.09)}, 98.45},
      {"TBILLYIELD", {date(2008, 3, 31), date(2008, 6, 1), n(98.45)}, 0.0914169629},
      {"TBILLEQ", {date(2008, 3, 31), date(2008, 6, 1), n(0.0914)}, 0.0941514936},
      {"TBILLPRICE", {date(2024, 2, 29), date(2025, 2, 28), n(0.01)}, 100 * (1 - 0.01 * 365 / 360)},
  });
  check_cases({
      {"TBILLPRICE", {date(2024, 2, 29), date(2025, 3, 1), n(0.01)}, "#NUM!"},
      {"TBILLPRICE", {date(2024, 1, 1), date(2024, 6, 1), n(3)}, "#NUM!"},
  });
  // 182 days take the simple form, 183 the quadratic one.
  const double s = serial(2024, 1, 1);
  const double d = 0.05;
  const Value at182 = eval("TBILLEQ", {n(s), n(s + 182), n(d)});
  EXPECT_NEAR(at182.as_number(), 365 * d / (360 - d * 182), 1e-15);
  const double price = 100 * (1 - d * 183 / 360), x = 183.0 / 365;
  const double q = x * x - (2 * x - 1) * (1 - 100 / price);
  const Value at183 = eval("TBILLEQ", {n(s), n(s + 183), n(d)});
  EXPECT_NEAR(at183.as_number(), (std::sqrt(q) - x) / (x - 0.5), 1e-15);
}

TEST(FinOddPeriods, OddFirstPeriod) {
  const Arg s = date(2008, 11, 11), m = date(2021, 3, 1), issue = date(2008, 10, 15), first = date(2009, 3, 1);
  check_near({
      {"ODDFPRICE", {s, m, issue, first, n(0.0785), n(0.0625), n(100), n(2), n(1)}, 113.5977, 1e-6},
      {"ODDFYIELD", {s, m, issue, first, n(0.0575), n(84.5), n(100), n(2), n(0)}, 0.0772, 1e-3},
  });
  check_cases({
      {"ODDFPRICE", {issue, m, issue, first, n(0.0785), n(0.0625), n(100), n(2)}, "#NUM!"},
      {"ODDFPRICE", {first, m, issue, first, n(0.0785), n(0.0625), n(100), n(2)}, "#NUM!"},
      {"ODDFPRICE", {s, first, issue, first, n(0.0785), n(0.0625), n(100), n(2)}, "#NUM!"},
      {"ODDFYIELD", {s, m, issue, first, n(0.0575), n(-1), n(100), n(2)}, "#NUM!"},
  });
  // A first period exactly one regular period long prices as an ordinary bond.
  const Arg rs = date(2024, 1, 10), rm = date(2030, 5, 31), ri = date(2023, 11, 30), rf = date(2024, 5, 31);
  const Value odd = eval("ODDFPRICE", {rs, rm, ri, rf, n(0.05), n(0.06), n(100), n(2), n(1)});
  const Value plain = eval("PRICE", {rs, rm, n(0.05), n(0.06), n(100), n(2), n(1)});
  ASSERT_TRUE(odd.is_number() && plain.is_number());
  EXPECT_NEAR(odd.as_number(), plain.as_number(), 1e-9);
  // The yield search gives back the price's yield.
  const Value y = eval("ODDFYIELD", {s, m, issue, first, n(0.0785), lit(eval("ODDFPRICE", {s, m, issue, first, n(0.0785), n(0.0625), n(100), n(2), n(1)})), n(100), n(2), n(1)});
  EXPECT_NEAR(y.as_number(), 0.0625, 1e-12);
}

// A long odd first period by basis, as the desktop application saved it: under 30/360 (0 and 4)
// every day is counted in 30-day months, settlement to the end of its quasi-period included; under
// actual/360 the days to that end are calendar days (365 of a 360-day year, 184 of a 180-day half)
// while a quasi-period the odd period covers whole counts one period, not its 365 days.
TEST(FinOddPeriods, LongOddFirstPeriod) {
  const Arg s = n(43891), m = n(47543), issue = n(43845), first = n(44256);  // 1 Mar 2020 ... 1 Mar 2021
  check_cases({
      {"ODDFPRICE", {s, m, issue, first, n(0.075), n(0.05), n(120), n(1), n(0)}, "131.53696747314225"},
      {"ODDFPRICE", {s, m, issue, first, n(0.075), n(0.05), n(120), n(1), n(2)}, "131.44721361650284"},
      {"ODDFPRICE", {s, m, issue, first, n(0.075), n(0.067), n(120), n(1), n(2)}, "115.98854775223758"},
      {"ODDFPRICE", {s, m, issue, first, n(0.075), n(0.067), n(120), n(2), n(2)}, "115.84574814124899"},
      // An omitted basis is 0.
      {"ODDFPRICE", {s, m, issue, first, n(0.075), n(0.05), n(120), n(1)}, "131.53696747314225"},
  });
  // Every basis and frequency: no day here is a 31st, so European 30/360 prices as US 30/360;
  // the yield search gives back the yield the price was computed at.
  for (const double freq : {1.0, 2.0, 4.0}) {
    for (const double basis : {0.0, 1.0, 2.0, 3.0, 4.0}) {
      SCOPED_TRACE("frequency " + std::to_string(freq) + " basis " + std::to_string(basis));
      const Value p = eval("ODDFPRICE", {s, m, issue, first, n(0.075), n(0.067), n(120), n(freq), n(basis)});
      ASSERT_TRUE(p.is_number()) << show(p);
      const Value us = eval("ODDFPRICE", {s, m, issue, first, n(0.075), n(0.067), n(120), n(freq), n(0)});
      if (basis == 4) EXPECT_EQ(show(p), show(us));
      const Value y = eval("ODDFYIELD", {s, m, issue, first, n(0.075), lit(p), n(120), n(freq), n(basis)});
      ASSERT_TRUE(y.is_number()) << show(y);
      EXPECT_NEAR(y.as_number(), 0.067, 1e-12);
    }
  }
  // Actual/actual and actual/365 count calendar days over periods of 365 days here.
  check_near({
      {"ODDFPRICE", {s, m, issue, first, n(0.075), n(0.067), n(120), n(1), n(1)}, 116.09491669002396, 1e-14},
      {"ODDFPRICE", {s, m, issue, first, n(0.075), n(0.067), n(120), n(1), n(3)}, 116.09475452562062, 1e-14},
  });
  check_near({
      {"ODDFYIELD", {s, m, issue, first, n(0.075), n(115.98854775223758), n(120), n(1), n(2)}, 0.067, 1e-10},
  });
}

// A short odd first period under each basis: 30/360 counts settlement to the first coupon in
// 30-day months, the actual bases in calendar days; European and US 30/360 differ on a 31st.
TEST(FinOddPeriods, ShortOddFirstPeriodByBasis) {
  const Arg s = date(2008, 11, 11), m = date(2021, 3, 1), issue = date(2008, 10, 15), first = date(2009, 3, 1);
  check_near({
      // Saved by the application (basis 1).
      {"ODDFPRICE", {s, m, issue, first, n(0.0785), n(0.0625), n(100), n(2), n(1)}, 113.59771747407883, 1e-14},
      {"ODDFPRICE", {s, m, issue, first, n(0.0785), n(0.0625), n(100), n(2), n(0)}, 113.59920582823823, 1e-14},
      {"ODDFPRICE", {s, m, issue, first, n(0.0785), n(0.0625), n(100), n(2), n(2)}, 113.59879960832528, 1e-14},
      {"ODDFPRICE", {s, m, issue, first, n(0.0785), n(0.0625), n(100), n(2), n(3)}, 113.59611259520491, 1e-14},
      {"ODDFPRICE", {s, m, issue, first, n(0.0785), n(0.0625), n(100), n(2), n(4)}, 113.59920582823823, 1e-14},
      // Saved by the application (basis 0).
      {"ODDFYIELD", {s, m, issue, first, n(0.0575), n(84.5), n(100), n(2), n(0)}, 0.077245541597298878, 1e-12},
  });
  // A first coupon on a 31st: from settlement on the 15th, US 30/360 counts 106 days to it and
  // European 30/360 105 (the 31st read as the 30th).
  const Arg s31 = date(2008, 12, 15), i31 = date(2008, 10, 15), f31 = date(2009, 3, 31);
  const Value us = eval("ODDFPRICE", {s31, m, i31, f31, n(0.0785), n(0.0625), n(100), n(2), n(0)});
  const Value eu = eval("ODDFPRICE", {s31, m, i31, f31, n(0.0785), n(0.0625), n(100), n(2), n(4)});
  ASSERT_TRUE(us.is_number() && eu.is_number());
  EXPECT_NE(us.as_number(), eu.as_number());
}

TEST(FinOddPeriods, OddLastPeriod) {
  check_near({
      {"ODDLPRICE", {date(2008, 2, 7), date(2008, 6, 15), date(2007, 10, 15), n(0.0375), n(0.0405), n(100), n(2), n(0)},
       99.8782860147, 1e-8},
      {"ODDLYIELD", {date(2008, 4, 20), date(2008, 6, 15), date(2007, 12, 24), n(0.0375), n(99.875), n(100), n(2), n(0)},
       0.0451922356, 1e-8},
  });
  check_cases({
      {"ODDLPRICE", {date(2008, 2, 7), date(2008, 6, 15), date(2008, 2, 7), n(0.0375), n(0.0405), n(100), n(2)}, "#NUM!"},
      {"ODDLYIELD", {date(2008, 4, 20), date(2008, 6, 15), date(2007, 12, 24), n(0.0375), n(0), n(100), n(2)}, "#NUM!"},
  });
  // Maturity inside the first quasi-period after the last coupon: one period's sums.
  const double c = 100 * 0.04 / 2;
  const double dc = 120.0 / 180, a = 30.0 / 180, dsc = 90.0 / 180;
  check_near({{"ODDLPRICE", {date(2024, 2, 1), date(2024, 5, 1), date(2024, 1, 1), n(0.04), n(0.05), n(100), n(2), n(0)},
               (dc * c + 100) / (1 + 0.05 * dsc / 2) - c * a}});
}

// A long odd last period by basis, as the desktop application saved it: every actual basis
// (actual/360 and actual/365 too) measures a quasi-period by its calendar length, so the three
// give one price; 30/360 counts 30-day months of 360 / frequency days.
TEST(FinOddPeriods, LongOddLastPeriodByBasis) {
  const Arg s = n(43891), m = n(47543), last = n(43845);  // 1 Mar 2020, 1 Mar 2030, 15 Jan 2020
  check_cases({
      {"ODDLPRICE", {s, m, last, n(0.075), n(0.0589), n(120), n(2), n(2)}, "122.36705839417525"},
      {"ODDLPRICE", {s, m, last, n(0.08), n(0.0711), n(120), n(2), n(3)}, "116.47102012136368"},
  });
  check_near({
      // Saved by the application (basis 0), a last period of twelve years.
      {"ODDLPRICE", {n(39763), n(44256), n(39736), n(0.0785), n(0.0625), n(100), n(2), n(0)}, 110.88286909824446, 1e-14},
      {"ODDLYIELD", {n(39763), n(44256), n(39736), n(0.0575), n(84.5), n(100), n(2), n(0)}, 0.082548086314953334, 1e-12},
  });
  for (const double freq : {1.0, 2.0, 4.0}) {
    const std::string actual = run("ODDLPRICE", {s, m, last, n(0.075), n(0.0589), n(120), n(freq), n(1)});
    for (const double basis : {0.0, 1.0, 2.0, 3.0, 4.0}) {
      SCOPED_TRACE("frequency " + std::to_string(freq) + " basis " + std::to_string(basis));
      const Value p = eval("ODDLPRICE", {s, m, last, n(0.075), n(0.0589), n(120), n(freq), n(basis)});
      ASSERT_TRUE(p.is_number()) << show(p);
      if (basis == 2 || basis == 3) EXPECT_EQ(show(p), actual);
      if (basis == 4) EXPECT_EQ(show(p), run("ODDLPRICE", {s, m, last, n(0.075), n(0.0589), n(120), n(freq), n(0)}));
      const Value y = eval("ODDLYIELD", {s, m, last, n(0.075), lit(p), n(120), n(freq), n(basis)});
      ASSERT_TRUE(y.is_number()) << show(y);
      EXPECT_NEAR(y.as_number(), 0.0589, 1e-12);
    }
  }
}

TEST(FinNotation, FractionalPrices) {
  check_cases({
      {"DOLLARDE", {n(1.02), n(16)}, "1.125"},
      {"DOLLARFR", {n(1.125), n(16)}, "1.02"},
      {"DOLLARDE", {n(1.1), n(10)}, "1.1"},
      {"DOLLARDE", {n(-1.02), n(16)}, "-1.125"},
      {"DOLLARDE", {n(1.02), n(0.5)}, "#DIV/0!"},
      {"DOLLARDE", {n(1.02), n(-1)}, "#NUM!"},
      {"DOLLARDE", {n(1.02), n(16.9)}, "1.125"},
  });
}

TEST(FinNotation, EuroConversion) {
  check_cases({
      {"EUROCONVERT", {n(1), t("dem"), t("eur")}, "0.51"},
      {"EUROCONVERT", {n(100), t("FRF"), t("FRF")}, "100"},
      {"EUROCONVERT", {n(1), t("FRF"), t("DEM"), b(false), n(3)}, "0.3"},
      {"EUROCONVERT", {n(1), t("FRF"), t("DEM"), b(false), n(2)}, "#VALUE!"},
      {"EUROCONVERT", {n(1), t("FRF"), t("USD")}, "#VALUE!"},
      {"EUROCONVERT", {n(1), t(" eur "), t("ITL"), b(false), n(3)}, "1936"},
      {"EUROCONVERT", {n(1), t("FRF"), t("DEM"), b(false), none()}, "0.3"},
      {"EUROCONVERT", {n(1), e(CellError::NA), t("DEM")}, "#N/A"},
  });
  check_near({{"EUROCONVERT", {n(1), t("DEM"), t("EUR"), b(true)}, 1 / 1.95583, 1e-15}});
  EXPECT_EQ(registry::lookup("EUROCONVERT")->category, Category::AddIn);
  EXPECT_EQ(registry::lookup("PMT")->category, Category::Financial);
}

}  // namespace
}  // namespace quorvane
