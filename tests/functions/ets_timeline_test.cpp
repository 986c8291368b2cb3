// Timeline detection, positions on the axis and the series the forecast model is fitted to.
#include <cmath>

#include <gtest/gtest.h>

#include "fn_test_support.h"
#include "functions/ets_shared.h"

namespace quorvane {
namespace {

using namespace testing_fn;

Arg nums(std::vector<double> xs) {
  std::vector<Value> vs;
  for (double x : xs) vs.push_back(num(x));
  // The size is read before the call because arguments are evaluated in no fixed order, and the
  // move could empty vs first.
  const std::size_t count = vs.size();
  return range(count, 1, std::move(vs));
}

// Argument 0 holds the values and argument 1 the timeline, the reverse of the order in which a
// chart's x and y are usually named.
Result<ets::PreparedSeries, CellError> prepared(std::vector<Arg> args, ets::EtsOptions opts = {}) {
  FixedCtx ctx;
  return ets::prepare(args, ctx, 0, 1, opts);
}

// A failure becomes its error text and a success its values joined by spaces, so one string
// comparison covers both outcomes.
std::string series_text(const Result<ets::PreparedSeries, CellError>& s) {
  if (!s) return std::string(cell_error_text(s.error()));
  std::string out;
  for (double v : s->values) out += (out.empty() ? "" : " ") + shortest_text(v);
  return out;
}

TEST(EtsTimeline, NumericAxes) {
  // Step 3 is missing (1 of 5 steps) and filled from its neighbours.
  EXPECT_EQ(series_text(prepared({nums({10, 20, 30, 50}), nums({1, 2, 3, 5})})), "10 20 30 40 50");
  // Half of the steps missing is too many.
  EXPECT_EQ(series_text(prepared({nums({1, 2, 3, 4}), nums({1, 2, 4, 8})})), "#NUM!");
  // An axis may start at 0 and advance by a fraction; the step stays 0.5 and isn't rounded to
  // whole days.
  auto half = prepared({nums({1, 2, 3, 4}), nums({0, 0.5, 1.0, 1.5})});
  ASSERT_TRUE(half.has_value());
  EXPECT_EQ(half->axis.kind, ets::AxisKind::Numeric);
  EXPECT_EQ(half->step, 0.5);
  // Points listed out of order are sorted by x.
  EXPECT_EQ(series_text(prepared({nums({3, 1, 2}), nums({30, 10, 20})})), "1 2 3");
}

TEST(EtsTimeline, MonthAxes) {
  // The gaps are 28 and 31 days, so no constant number of days fits and the dates are matched by
  // calendar month instead.
  const double ends[] = {44957, 44985, 45016};  // 31 Jan, 28 Feb, 31 Mar 2023
  auto a = ets::detect_axis(ends, DateSystem::D1900);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->kind, ets::AxisKind::MonthEnd);
  EXPECT_EQ(a->step_months, 1);

  // Gaps of 90, 91 and 92 days rule out a numeric step, while the shared day of the month gives a
  // step of three months.
  const double quarters[] = {44941, 45031, 45122, 45214};  // the 15th of every third month
  auto q = ets::detect_axis(quarters, DateSystem::D1900);
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->kind, ets::AxisKind::SameDay);
  EXPECT_EQ(q->step_months, 3);
  // 30 April lies half a month, a sixth of a step, after 15 April.
  EXPECT_NEAR(*ets::position(*q, 45046), 1 + 1.0 / 6, 1e-12);

  // Yearly dates have no kind of their own: with gaps of 365, 366 and 365 days they become a
  // same-day axis stepping 12 months.
  const double years[] = {43466, 43831, 44197, 44562};
  auto y = ets::detect_axis(years, DateSystem::D1900);
  ASSERT_TRUE(y.has_value());
  EXPECT_EQ(y->kind, ets::AxisKind::SameDay);
  EXPECT_EQ(y->step_months, 12);

  // Gaps of 14 and 47 days share no step, and the days of the month differ, so neither the numeric
  // nor the monthly reading fits.
  const double mixed[] = {44986, 45000, 45047};  // 1 March, 15 March, 1 May
  auto m = ets::detect_axis(mixed, DateSystem::D1900);
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error(), CellError::Num);
  // With only two dates the single gap is itself the step, so the axis is numeric even though both
  // fall on the 1st.
  const double two[] = {44986, 45047};
  EXPECT_EQ(ets::detect_axis(two, DateSystem::D1900)->kind, ets::AxisKind::Numeric);
}

TEST(EtsTimeline, DetectAndAfterLast) {
  const double jan31[] = {45322, 45351};  // 31 January and 29 February 2024: month ends
  auto ends = ets::Timeline::detect(jan31, DateSystem::D1900);
  ASSERT_TRUE(ends.has_value());
  EXPECT_EQ(ends->axis.kind, ets::AxisKind::Numeric);  // two dates always pass the numeric test

  // Counted in steps of three months the dates sit at positions 0, 1 and 4, which leaves 2 and 3
  // empty.
  const double months[] = {45322, 45412, 45322 + 366};  // 31 Jan 2024, 30 Apr 2024, 31 Jan 2025
  auto t = ets::Timeline::detect(months, DateSystem::D1900);
  EXPECT_FALSE(t.has_value());  // month ends three months apart, but two of five steps are empty

  // Filling the fields by hand tests after_last apart from detection. start_month counts year * 12
  // plus a month from zero, so + 0 is January. Day 31 is cut back to the length of the target
  // month.
  ets::Timeline same{};
  same.axis.kind = ets::AxisKind::SameDay;
  same.axis.anchor_day = 31;
  same.axis.start_month = 2024 * 12 + 0;
  same.axis.step_months = 1;
  same.last = 0;
  EXPECT_EQ(same.after_last(1), 45351);  // 29 February 2024
  EXPECT_EQ(same.after_last(3), 45412);  // 30 April 2024
  ets::Timeline end = same;
  end.axis.kind = ets::AxisKind::MonthEnd;
  end.axis.start_month = 2023 * 12 + 0;
  EXPECT_EQ(end.after_last(1), 44985);  // 28 February 2023
  ets::Timeline numeric{};
  // Steps are counted on from the last position: 10 + (3 + 2) * 2.5 = 22.5.
  numeric.axis.start = 10;
  numeric.axis.step = 2.5;
  numeric.last = 3;
  EXPECT_EQ(numeric.after_last(2), 22.5);

  // A single point has no gap to take a step from.
  const double one[] = {5};
  EXPECT_FALSE(ets::Timeline::detect(one, DateSystem::D1900));
  const double inf[] = {1, 2, std::numeric_limits<double>::infinity()};
  EXPECT_FALSE(ets::Timeline::detect(inf, DateSystem::D1900));
  // Order and repeats don't matter: the distinct values 1, 2, 3, 4 take positions 0 to 3, so last
  // is 3 and not 4.
  const double repeated[] = {3, 1, 2, 2, 4};
  auto r = ets::Timeline::detect(repeated, DateSystem::D1900);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->last, 3);
}

TEST(EtsTimeline, SharedStepsAndMissingValues) {
  // The values 1 and 2 share x = 1, so that step holds 3 as a sum, 2 as a count and 1.5 under the
  // default average.
  ets::EtsOptions sum;
  sum.aggregation = ets::Aggregation::Sum;
  EXPECT_EQ(series_text(prepared({nums({1, 2, 5}), nums({1, 1, 2})}, sum)), "3 5");
  ets::EtsOptions count;
  count.aggregation = ets::Aggregation::Count;
  EXPECT_EQ(series_text(prepared({nums({1, 2, 5}), nums({1, 1, 2})}, count)), "2 1");
  EXPECT_EQ(series_text(prepared({nums({1, 2, 5}), nums({1, 1, 2})})), "1.5 5");
  // An empty value at a date is a missing point; with an empty date the row is ignored.
  const Arg vals = range(5, 1, {num(1), blank(), num(3), num(4), blank()});
  // The last row has no date. Reading that blank as 0 would put an extra step in front of the
  // series.
  const Arg xs = range(5, 1, {num(1), num(2), num(3), num(4), blank()});
  EXPECT_EQ(series_text(prepared({vals, xs})), "1 2 3 4");
  ets::EtsOptions zeros;
  // Without completion the missing second point becomes 0 instead of 2, the mean of its neighbours
  // 1 and 3.
  zeros.data_completion = false;
  EXPECT_EQ(series_text(prepared({vals, xs}, zeros)), "1 0 3 4");
  // Failures of the pairs.
  EXPECT_EQ(series_text(prepared({nums({1, 2}), nums({1})})), "#N/A");
  EXPECT_EQ(series_text(prepared({range(2, 1, {num(1), txt("x")}), nums({1, 2})})), "#VALUE!");
  // Text is refused as a date even when it looks like a number.
  EXPECT_EQ(series_text(prepared({nums({1, 2}), range(2, 1, {num(1), txt("2")})})), "#VALUE!");
  // A blank value doesn't excuse its row: the boolean date beside it is still refused.
  EXPECT_EQ(series_text(prepared({range(2, 1, {num(1), blank()}), range(2, 1, {num(1), boo(true)})})), "#VALUE!");
  // Of two errors, the value's in the first row is reported, not the date's in the second.
  EXPECT_EQ(series_text(prepared({range(2, 1, {err(CellError::Div0), num(1)}), range(2, 1, {num(1), err(CellError::NA)})})),
            "#DIV/0!");
  EXPECT_EQ(series_text(prepared({range(2, 1, {num(1), num(2)}), range(2, 1, {num(1), err(CellError::NA)})})), "#N/A");
  // Two points on one date merge into a single step, which is as short as the one-point series
  // below.
  EXPECT_EQ(series_text(prepared({nums({1, 2}), nums({1, 1})})), "#NUM!");
  EXPECT_EQ(series_text(prepared({nums({1}), nums({1})})), "#NUM!");
}

TEST(EtsTimeline, Options) {
  struct Opt {
    std::vector<Arg> args;
    std::string_view want;
  };
  // The numbers 0, 1 and 2 are the positions of seasonality, completion and aggregation. The
  // result reads like "12 fill 0", with the aggregation shown as its enum number.
  auto read = [](std::vector<Arg> args) -> std::string {
    auto o = ets::options(args, true, 0, 1, 2);
    if (!o) return std::string(cell_error_text(o.error()));
    const auto& s = o->seasonality;
    std::string out = s.mode == ets::SeasonMode::Auto ? "auto" : s.mode == ets::SeasonMode::Off ? "off" : std::to_string(s.length);
    out += o->data_completion ? " fill" : " zero";
    out += " " + std::to_string(static_cast<int>(o->aggregation));
    return out;
  };
  // An omitted argument keeps its default, but a blank cell reads as 0, so blank completion gives
  // "zero". Seasonality 1.5 is cut to 1, meaning automatic. Aggregation 7 is stored as 6, while 0
  // is accepted and stored as 0.
  const Opt cases[] = {
      {{}, "auto fill 0"},
      {{n(1)}, "auto fill 0"},
      {{n(1.5)}, "auto fill 0"},
      {{n(0)}, "off fill 0"},
      {{n(12)}, "12 fill 0"},
      {{n(8761)}, "#NUM!"},
      {{n(-1)}, "#NUM!"},
      {{none(), n(0)}, "auto zero 0"},
      {{none(), n(2)}, "#NUM!"},
      {{none(), cell(blank())}, "auto zero 0"},
      {{none(), none(), n(7)}, "auto fill 6"},
      {{none(), none(), n(0)}, "auto fill 0"},
      {{none(), none(), n(8)}, "#NUM!"},
      {{e(CellError::NA), n(5)}, "#N/A"},
      {{t("x")}, "#VALUE!"},
  };
  for (const auto& c : cases) {
    // The trace shows the index of the failing case; c has to be a reference, as the address of a
    // copy would not point into the array.
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(read(c.args), c.want);
  }
}

}  // namespace
}  // namespace quorvane
