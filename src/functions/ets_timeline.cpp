// Forecast options, timeline detection (numeric steps and calendar months) and the regular
// series the smoothing model is fitted to.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/num.h"
#include "functions/ets_shared.h"

namespace quorvane::ets {
namespace {

// Both limits are 200,000. The first caps the cells prepare reads, the second the steps a grid may
// span, so a few points lying very far apart cannot demand a huge slot vector.
constexpr std::size_t max_points = 200000;
constexpr double max_steps = 200000;

// A present option as a truncated number; none when omitted.
Result<std::optional<double>, CellError> read_option(Args args, std::size_t pos) {
  // Omission is a success holding an empty optional, which lets options keep its default. Callers
  // therefore test twice: the Result for an error, then the optional for a value.
  if (!util::supplied(args, pos)) return std::optional<double>{};
  auto x = util::num(args, pos);
  if (!x) return Err{x.error()};
  if (!std::isfinite(*x)) return Err{CellError::Num};
  // Truncation comes before the range checks, so 1.9 counts as 1 and -0.5 as 0.
  return std::optional<double>{std::trunc(*x)};
}

struct Ymd {
  std::int64_t year;
  int month;
  int day;
};

std::optional<Ymd> date_of(DateSystem ds, double serial) {
  // A serial that maps to day 0 is treated as no date, since a month axis needs a real day of the
  // month.
  auto p = datetime_from_serial(ds, serial);
  if (!p || p->day == 0) return std::nullopt;
  return Ymd{p->year, p->month, p->day};
}

// Consecutive months differ by 1 even across a year end, so differences count whole months: March
// 2024 is 2024 × 12 + 2 = 24290.
std::int64_t month_index(const Ymd& d) { return d.year * 12 + d.month - 1; }

int month_length(DateSystem ds, std::int64_t year, int month) { return days_in_month(ds, year, month); }

// One timeline cell with its value. An empty y means the value cell was blank; the point still
// shapes the timeline but adds nothing to its step's aggregate.
struct Point {
  double x;
  std::optional<double> y;
};

}  // namespace

Result<EtsOptions, CellError> options(Args args, bool has_seasonality, std::size_t seasonality_pos,
                                      std::size_t completion_pos, std::size_t aggregation_pos) {
  EtsOptions o;
  if (has_seasonality) {
    auto s = read_option(args, seasonality_pos);
    if (!s) return Err{s.error()};
    if (*s) {
      const double v = **s;
      if (v == 1) {
        o.seasonality = {SeasonMode::Auto, 0};
      } else if (v == 0) {
        o.seasonality = {SeasonMode::Off, 0};
      } else if (v >= 2 && v <= 8760) {
        o.seasonality = {SeasonMode::Fixed, static_cast<int>(v)};
      } else {
        return Err{CellError::Num};
      }
    }
  }
  auto c = read_option(args, completion_pos);
  if (!c) return Err{c.error()};
  if (*c) {
    if (**c != 0 && **c != 1) return Err{CellError::Num};
    o.data_completion = **c == 1;
  }
  auto a = read_option(args, aggregation_pos);
  if (!a) return Err{a.error()};
  if (*a) {
    const double v = **a;
    if (!(v >= 0 && v <= 7)) return Err{CellError::Num};
    // Indexed by the option's code. Codes 0 and 1 both mean Average, so a code is not the
    // enumerator's own number: code 4 gives Max. The check above keeps the index within the eight
    // entries.
    constexpr Aggregation codes[] = {Aggregation::Average, Aggregation::Average, Aggregation::Count,
                                     Aggregation::CountA,  Aggregation::Max,     Aggregation::Median,
                                     Aggregation::Min,     Aggregation::Sum};
    o.aggregation = codes[static_cast<int>(v)];
  }
  return o;
}

Result<Axis, CellError> detect_axis(std::span<const double> xs, DateSystem ds) {
  if (xs.size() < 2) return Err{CellError::Num};
  // The smallest gap is the candidate step. The input must be sorted and distinct, because a
  // repeated x would make the gap 0 and rule out a numeric axis.
  double c = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < xs.size(); ++i) c = std::min(c, xs[i] - xs[i - 1]);
  if (c > 0 && std::isfinite(c)) {
    bool regular = true;
    for (std::size_t i = 1; i < xs.size() && regular; ++i) {
      // Each gap must be a whole multiple of the smallest, within 1e-6 to absorb rounding. For 1,
      // 3, 7 the step is 2 and the ratios are 1 and 2; for 0, 2, 5 the ratio 1.5 rejects the
      // numeric axis.
      const double r = (xs[i] - xs[i - 1]) / c;
      regular = std::fabs(r - std::round(r)) <= 1e-6;
    }
    if (regular) {
      Axis a;
      a.kind = AxisKind::Numeric;
      a.start = xs[0];
      a.step = c;
      a.date_system = ds;
      return a;
    }
  }
  // Not evenly spaced in days: try whole calendar months.
  std::vector<Ymd> dates;
  dates.reserve(xs.size());
  for (double x : xs) {
    // A month axis is built from whole days only, so a time of day ends detection here.
    if (x != std::trunc(x)) return Err{CellError::Num};
    auto d = date_of(ds, x);
    if (!d) return Err{CellError::Num};
    dates.push_back(*d);
  }
  const bool same_day = std::all_of(dates.begin(), dates.end(), [&](const Ymd& d) { return d.day == dates[0].day; });
  const bool month_end = std::all_of(dates.begin(), dates.end(),
                                     [&](const Ymd& d) { return d.day == month_length(ds, d.year, d.month); });
  Axis a;
  // Same day is tested first, so January 31, March 31, May 31 become SameDay with anchor 31.
  // Shorter months clamp that anchor, so later points still fall on month ends.
  if (same_day) {
    a.kind = AxisKind::SameDay;
  } else if (month_end) {
    a.kind = AxisKind::MonthEnd;
  } else {
    return Err{CellError::Num};
  }
  std::int64_t g = 0;
  // The greatest common divisor of the month gaps is the step, which allows for missing points:
  // gaps of 2 and 4 months give 2. Starting from 0 works because gcd(0, n) is n.
  for (std::size_t i = 1; i < dates.size(); ++i) g = std::gcd(g, month_index(dates[i]) - month_index(dates[i - 1]));
  if (g <= 0) return Err{CellError::Num};
  a.step_months = g;
  a.start_month = month_index(dates[0]);
  a.anchor_day = dates[0].day;
  a.date_system = ds;
  return a;
}

std::optional<double> position(const Axis& axis, double x) {
  if (axis.kind == AxisKind::Numeric) return (x - axis.start) / axis.step;
  // The whole day selects the date, and the time of day is added back below as part of the month
  // fraction.
  const double d = std::floor(x);
  auto date = date_of(axis.date_system, d);
  if (!date) return std::nullopt;
  const double len = month_length(axis.date_system, date->year, date->month);
  // The day on which this month's step falls. An anchor of 31 becomes 28 in a 28-day February, so
  // that month's last day lies exactly on the grid.
  const double u = axis.kind == AxisKind::MonthEnd ? len : std::min<double>(len, axis.anchor_day);
  const double months = static_cast<double>(month_index(*date) - axis.start_month);
  // Whole months from the start plus the distance from the grid day as a share of this month. With
  // a start of January 15 and a one-month step, April 30 gives 3 + 15 / 30 = 3.5.
  return (months + (x - d + date->day - u) / len) / static_cast<double>(axis.step_months);
}

std::optional<Timeline> Timeline::detect(std::span<const double> xs_in, DateSystem ds) {
  std::vector<double> xs(xs_in.begin(), xs_in.end());
  // Checked before sorting, because a NaN would break the ordering that std::sort relies on.
  if (!std::all_of(xs.begin(), xs.end(), [](double x) { return std::isfinite(x); })) return std::nullopt;
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  auto axis = detect_axis(xs, ds);
  if (!axis) return std::nullopt;
  auto p = position(*axis, xs.back());
  if (!p) return std::nullopt;
  const double c = std::round(*p);
  const double b = static_cast<double>(xs.size());
  // The grid has 1 + c steps and b of them have points; more than 30% missing means no timeline.
  // With 10 steps, 7 distinct points pass and 6 do not.
  if (!(c >= 0 && c < max_steps) || 1 + c - b > 0.3 * (1 + c)) return std::nullopt;
  return Timeline{*axis, static_cast<std::int64_t>(c)};
}

std::optional<double> Timeline::after_last(std::uint32_t k) const {
  std::int64_t i = 0;
  if (__builtin_add_overflow(last, static_cast<std::int64_t>(k), &i)) return std::nullopt;
  if (axis.kind == AxisKind::Numeric) {
    const double x = axis.start + static_cast<double>(i) * axis.step;
    if (!std::isfinite(x)) return std::nullopt;
    return x;
  }
  std::int64_t offset = 0;
  std::int64_t index = 0;
  if (__builtin_mul_overflow(i, axis.step_months, &offset) || __builtin_add_overflow(axis.start_month, offset, &index)) {
    return std::nullopt;
  }
  // Floor division, so negative indexes land in earlier years.
  std::int64_t year = index / 12;
  // Division truncates toward zero, so index -1 first gives year 0; lowering it to -1 makes the
  // month -1 + 12 + 1 = 12.
  if (index % 12 < 0) --year;
  const int month = static_cast<int>(index - 12 * year + 1);
  if (year < 1900 || year > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  const int len = month_length(axis.date_system, year, month);
  // The clamp starts from the axis's anchor, not from the previous date, so an anchor of 31 gives
  // April 30 and then May 31 again.
  const int day = axis.kind == AxisKind::MonthEnd ? len : std::min(axis.anchor_day, len);
  return serial_from_ymd(axis.date_system, year, month, day);
}

std::optional<double> aggregate(Aggregation agg, std::span<const double> values) {
  // Counts are answered before the empty check: a step whose points all have blank values counts
  // as 0 and is present, while the other aggregations leave it missing.
  if (agg == Aggregation::Count || agg == Aggregation::CountA) return static_cast<double>(values.size());
  if (values.empty()) return std::nullopt;
  switch (agg) {
    case Aggregation::Average: {
      double s = 0;
      for (double v : values) s += v;
      return s / static_cast<double>(values.size());
    }
    case Aggregation::Max: return *std::max_element(values.begin(), values.end());
    case Aggregation::Min: return *std::min_element(values.begin(), values.end());
    case Aggregation::Median: {
      std::vector<double> v(values.begin(), values.end());
      std::sort(v.begin(), v.end());
      const std::size_t n = v.size();
      // An even count averages the middle two: 1, 2, 4, 10 gives 3.
      return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    case Aggregation::Sum: {
      double s = 0;
      for (double v : values) s += v;
      return s;
    }
    default: return std::nullopt;
  }
}

std::vector<double> interpolate(std::span<const std::optional<double>> slots) {
  // With no known value at all, the result stays all zeros.
  std::vector<double> out(slots.size(), 0.0);
  std::optional<std::size_t> prev;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) continue;
    out[i] = *slots[i];
    if (!prev) {
      for (std::size_t k = 0; k < i; ++k) out[k] = *slots[i];
    } else {
      const std::size_t j = *prev;
      const double p = *slots[j];
      const double q = *slots[i];
      for (std::size_t k = j + 1; k < i; ++k) {
        // Each gap is filled once its right end is known. Known values 2 and 8 with two missing
        // steps between them give 4 and 6.
        out[k] = p + static_cast<double>(k - j) * (q - p) / static_cast<double>(i - j);
      }
    }
    prev = i;
  }
  if (prev) {
    for (std::size_t k = *prev + 1; k < slots.size(); ++k) out[k] = *slots[*prev];
  }
  return out;
}

Result<PreparedSeries, CellError> prepare(Args args, Ctx& ctx, std::size_t values_pos, std::size_t timeline_pos,
                                          const EtsOptions& opts) {
  if (values_pos >= args.size() || timeline_pos >= args.size()) return Err{CellError::Value};
  const DateSystem ds = ctx.date_system();
  const auto vals = util::as_array(args[values_pos].value);
  const auto line = util::as_array(args[timeline_pos].value);
  const std::size_t count = vals->rows() * vals->cols();
  // Only the counts must agree. Both ranges are walked row by row, so a row can be paired with a
  // column.
  if (count != line->rows() * line->cols()) return Err{CellError::NA};
  if (count > max_points) return Err{CellError::Num};

  std::vector<Point> points;
  for (std::size_t k = 0; k < count; ++k) {
    const Value& t = line->at(k / line->cols(), k % line->cols());
    const Value& v = vals->at(k / vals->cols(), k % vals->cols());
    // A timeline error is returned ahead of an error in the value paired with it.
    if (t.kind() == Value::Kind::Error) return Err{t.as_error()};
    Point p{0, std::nullopt};
    if (v.kind() == Value::Kind::Empty) {
      // A pair blank on both sides is skipped. A blank value beside a number keeps its x, and a
      // value without a numeric x is refused.
      if (t.kind() == Value::Kind::Empty) continue;
      if (t.kind() != Value::Kind::Number) return Err{CellError::Value};
    } else if (v.kind() == Value::Kind::Number) {
      if (t.kind() != Value::Kind::Number) return Err{CellError::Value};
      p.y = v.as_number();
    } else if (v.kind() == Value::Kind::Error) {
      return Err{v.as_error()};
    } else {
      return Err{CellError::Value};
    }
    p.x = t.as_number();
    if (!std::isfinite(p.x)) return Err{CellError::Value};
    points.push_back(p);
  }
  // Ascending x puts all points of one step next to each other, which the grouping loop below
  // depends on.
  std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
  if (points.size() < 2) return Err{CellError::Num};
  std::vector<double> xs;
  for (const Point& p : points) {
    if (xs.empty() || xs.back() != p.x) xs.push_back(p.x);
  }
  if (xs.size() < 2) return Err{CellError::Num};
  auto axis = detect_axis(xs, ds);
  if (!axis) return Err{axis.error()};
  auto last_pos = position(*axis, xs.back());
  if (!last_pos) return Err{CellError::Num};
  const double last = std::round(*last_pos);
  // Requiring a last index of at least 1 guarantees two steps, and keeps the division by last
  // below away from zero.
  if (!(last >= 1 && last < max_steps)) return Err{CellError::Num};
  const auto steps = static_cast<std::size_t>(last) + 1;

  std::vector<std::optional<double>> slots(steps);
  std::vector<double> group;
  std::size_t group_step = 0;
  bool in_group = false;
  for (const Point& p : points) {
    auto pos = position(*axis, p.x);
    if (!pos) return Err{CellError::Num};
    const double r = std::round(*pos);
    if (!(r >= 0 && r < static_cast<double>(steps))) return Err{CellError::Num};
    const auto s = static_cast<std::size_t>(r);
    // A change of step closes the group before it. Steps that no point reaches are never assigned
    // and stay missing.
    if (in_group && s != group_step) {
      slots[group_step] = aggregate(opts.aggregation, group);
      group.clear();
    }
    group_step = s;
    in_group = true;
    if (p.y) group.push_back(*p.y);
  }
  // The last group has no following point to close it.
  if (in_group) slots[group_step] = aggregate(opts.aggregation, group);

  const auto filled = static_cast<std::size_t>(std::count_if(slots.begin(), slots.end(), [](const auto& s) { return s.has_value(); }));
  // Missing steps are counted after aggregation, so a step with only blank values counts as
  // missing unless a count is requested. Up to 30% may be missing: 3 of 10 steps.
  if (filled == 0 || static_cast<double>(steps - filled) > 0.3 * static_cast<double>(steps)) return Err{CellError::Num};

  PreparedSeries out;
  if (opts.data_completion) {
    out.values = interpolate(slots);
  } else {
    out.values.reserve(steps);
    // Without completion, missing steps become 0 and enter the series as real zeros.
    for (const auto& s : slots) out.values.push_back(s.value_or(0.0));
  }
  out.axis = *axis;
  // Month steps vary in days, so the average is reported: January 1, February 1 and March 1 of a
  // common year span 59 days over 2 steps, giving 29.5.
  out.step = axis->kind == AxisKind::Numeric ? axis->step : (xs.back() - xs.front()) / last;
  switch (opts.seasonality.mode) {
    case SeasonMode::Off: out.season = 0; break;
    case SeasonMode::Fixed: out.season = opts.seasonality.length; break;
    // Detection reads the completed values, so it has to follow the filling of gaps.
    case SeasonMode::Auto: out.season = detect_season(out.values); break;
  }
  return out;
}

}  // namespace quorvane::ets
