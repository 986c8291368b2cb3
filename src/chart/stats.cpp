// Charts whose bars come from the data: waterfalls of running totals, histograms of binned
// counts and box-and-whisker summaries.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "chart/draw.h"
#include "chart/frame.h"
#include "chart/kinds.h"
#include "core/text.h"

namespace quorvane::render {
namespace {

// Derives bars or boxes from raw values and draws them in an axis frame. waterfall accumulates a
// running total, histogram counts values into equal bins and box_whisker takes its quartiles,
// fences and mean from box_summary. Each works out its numbers first, since the scale and category
// texts must be known before frame can return the plot box, and then places shapes in equal slots
// across that box. Inputs without anything to show return before the frame is drawn.
constexpr std::size_t max_steps = 20'000;       // waterfall bars
constexpr std::size_t max_connected = 500;      // waterfalls with connectors
constexpr std::size_t max_labelled_steps = 200;
constexpr std::size_t max_bins = 100;
constexpr std::size_t max_outliers = 5'000;
constexpr Rgba rise_fill = Rgba::hex(0x3E9B5F);
constexpr Rgba fall_fill = Rgba::hex(0xD64F45);
// Running totals are held within this bound, far below the largest double, so differences between
// them stay finite.
constexpr double total_limit = 1e300;

// Decides the bar's fill and whether its label shows the change or the total.
enum class Step : std::uint8_t { Rise, Fall, Total };

// Both ends are in data units: the running total before and after this step, or 0 and the sum for
// a total.
struct Bar {
  std::string text;
  double start = 0, end = 0;
  Step step = Step::Rise;
};

void segment(Ctx& ctx, Point a, Point b, Rgba color, float width) {
  ctx.prims.emplace_back(Prim::Polyline{{a, b}, color, width, false});
}

}  // namespace

// Quantiles interpolate between ranks (the inclusive percentile). The ranks are found by
// selection, not by sorting, so a series of 100,000 values costs a few passes.
BoxSummary box_summary(std::vector<double>& v) {
  // v must not be empty, as m - 1 would wrap round. The selection below reorders the caller's
  // vector.
  const std::size_t m = v.size();
  double sum = 0;
  for (double x : v) sum += x;
  auto rank_of = [&](double q) { return std::size_t(std::floor(double(m - 1) * q)); };
  const std::size_t j1 = rank_of(0.25), j2 = rank_of(0.5), j3 = rank_of(0.75);
  // The median rank goes first because it splits the vector: the lower quartile is then sought on
  // its left and the upper one on its right, without disturbing it.
  std::nth_element(v.begin(), v.begin() + j2, v.end());
  std::nth_element(v.begin(), v.begin() + j1, v.begin() + j2);
  // In short lists j3 can equal j2, which is already in place; the search range would then start
  // past its target.
  if (j3 > j2) std::nth_element(v.begin() + j2 + 1, v.begin() + j3, v.end());
  // The value of rank j + 1: the least of what follows rank j up to the next known rank.
  auto next = [&](std::size_t j, std::size_t known) {
    if (j + 1 >= m) return v[j];
    // Everything after rank j up to the next placed rank is no smaller than v[j], and everything
    // beyond that rank is no smaller than it, so the least of this stretch is rank j + 1.
    return *std::min_element(v.begin() + j + 1, v.begin() + std::max(known, j + 1) + 1);
  };
  auto quantile = [&](double q, std::size_t j, double after) {
    // For 1, 2, 3, 4 the lower quartile has p = 0.75 and j = 0, giving 1 + 0.75 × (2 - 1) = 1.75;
    // the median is 2.5 and the upper quartile 3.25.
    const double p = double(m - 1) * q;
    return v[j] + (after - v[j]) * (p - double(j));
  };
  BoxSummary s{};
  s.q1 = quantile(0.25, j1, next(j1, j2));
  s.median = quantile(0.5, j2, next(j2, j3));
  s.q3 = quantile(0.75, j3, next(j3, m - 1));
  const double iqr = s.q3 - s.q1;
  // With quartiles 1.75 and 3.25 the fences lie at -0.5 and 5.5; values beyond them are the
  // outliers.
  s.low_fence = s.q1 - 1.5 * iqr;
  s.high_fence = s.q3 + 1.5 * iqr;
  s.low_end = s.q1;
  s.high_end = s.q3;
  // The flags let the first value inside a fence replace the quartile used as a start, so the
  // whiskers end on real data values.
  bool low_seen = false, high_seen = false;
  for (double x : v) {
    if (x >= s.low_fence && (!low_seen || x < s.low_end)) s.low_end = x, low_seen = true;
    if (x <= s.high_fence && (!high_seen || x > s.high_end)) s.high_end = x, high_seen = true;
  }
  s.mean = sum / double(m);
  return s;
}

double bin_end(std::size_t i, std::size_t k, double lo, double hi, double width) {
  const double a = lo + double(i) * width;
  // The last bin ends at the true maximum, so rounding in the width cannot leave that value
  // outside its label.
  return i + 1 == k ? std::max(hi, a) : a + width;
}

std::string bin_text(std::size_t i, std::size_t k, double lo, double hi, double width, const Fmt& fmt) {
  const double a = lo + double(i) * width;
  const double b = bin_end(i, k, lo, hi, width);
  // The first bin includes its lower edge and the others do not: a low of 0 and a width of 5 read
  // as [0, 5] and (5, 10].
  return std::string(i == 0 ? "[" : "(") + fmt.format(a, width / 10) + ", " + fmt.format(b, width / 10) + "]";
}

// Each bar starts where the one before it ended: 5, -2, 4 give 0 to 5, 5 to 3 and 3 to 7, then a
// total from 0 to 7.
void waterfall(Ctx& ctx, bool data_labels, bool gridlines, const CleanData& data, Box box) {
  if (data.series.empty()) return;
  const CleanSeries& s = data.series.front();
  const std::size_t n = std::min(std::max(data.categories.size(), s.values.size()), max_steps);
  if (n == 0) return;
  std::vector<Bar> bars(n);
  for (std::size_t i = 0; i < n; ++i) bars[i].text = cat_label(data.categories, i);
  // Only the last bar can be the total: its own when its text says so, else one appended.
  const bool own_total = ascii_lower(bars.back().text).find("total") != std::string::npos;
  if (!own_total) bars.push_back(Bar{"Total", 0, 0, Step::Total});
  double sum = 0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    Bar& b = bars[i];
    const double v = i < n && i < s.values.size() && is_present(s.values[i]) ? s.values[i] : 0;
    if (i + 1 == bars.size()) {
      // A nonzero value given for the total wins over the running sum; a zero or missing one falls
      // back to the sum.
      if (own_total && v != 0) sum = v;
      b.start = 0;
      b.end = sum;
      b.step = Step::Total;
      continue;
    }
    b.step = v >= 0 ? Step::Rise : Step::Fall;
    double next = sum + v;
    // A sum that overflows restarts at 0, so bars and scale receive finite numbers.
    next = std::isfinite(next) ? std::clamp(next, -total_limit, total_limit) : 0;
    b.start = sum;
    b.end = sum = next;
  }
  // Starting from 0 keeps the baseline of the total bar within the range.
  double lo = 0, hi = 0;
  for (const Bar& b : bars) {
    lo = std::min({lo, b.start, b.end});
    hi = std::max({hi, b.start, b.end});
  }
  std::vector<std::string> texts;
  texts.reserve(bars.size());
  for (const Bar& b : bars) texts.push_back(b.text);
  const ValAxis axis{nice_scale(lo, hi, true), Fmt(s.num_fmt())};
  const Box plot = frame(ctx, box, CatAxis{texts, nullptr}, axis, nullptr, false, gridlines);
  if (!plot.usable()) return;
  const std::size_t m = bars.size();
  // Bars take two thirds of their slot, leaving the rest as the gap that connectors cross.
  const float slot = plot.w / float(m), bw = slot / 1.5f;
  auto y_of = [&](double v) { return plot.bottom() - axis.scale.frac(v) * plot.h; };
  const Fmt fmt(s.num_fmt());
  for (std::size_t i = 0; i < m; ++i) {
    const Bar& b = bars[i];
    const float x = plot.x + (float(i) + 0.5f) * slot - bw / 2;
    const float ys = y_of(b.start), ye = y_of(b.end);
    const float top = std::min(ys, ye);
    const Rgba fill = b.step == Step::Rise ? rise_fill : b.step == Step::Fall ? fall_fill : s.color();
    ctx.prims.emplace_back(Prim::Rect{x, top, bw, std::max(std::abs(ys - ye), 0.5f), 0, fill, std::nullopt});
    // The connector runs at the level this bar ends on, from its right edge to the left edge of
    // the next bar; the last bar has none.
    if (m <= max_connected && i + 1 < m)
      ctx.prims.emplace_back(Prim::Polyline{{{x + bw, ye}, {x + slot, ye}}, axis_grey, 0.75f, true});
    if (data_labels && m <= max_labelled_steps)
      ctx.text(x + bw / 2, top - 2, fmt.format(b.step == Step::Total ? b.end : b.end - b.start, std::nullopt),
               label_size, label_grey, Anchor::Middle, Baseline::Bottom);
  }
}

void histogram(Ctx& ctx, bool data_labels, bool gridlines, std::span<const CleanSeries> series, Box box) {
  if (series.empty()) return;
  const CleanSeries& s = series.front();
  std::vector<double> vals;
  vals.reserve(s.values.size());
  for (double v : s.values)
    if (is_present(v)) vals.push_back(v);
  if (vals.empty()) return;
  const auto [lo_it, hi_it] = std::minmax_element(vals.begin(), vals.end());
  const double lo = *lo_it, hi = *hi_it, span = hi - lo;
  // Equal values, or a range too wide for a double, fall into a single bin.
  const bool spread = std::isfinite(span) && span > 0;
  // The bin count is the square root of the number of values, rounded up: 50 values give 8 bins,
  // and the cap of 100 is reached at 10,000.
  const std::size_t k = spread ? std::clamp<std::size_t>(ceil_count(std::sqrt(double(vals.size()))), 1, max_bins) : 1;
  const double width = span > 0 ? span / double(k) : 1;
  // Each value counts in the bin its label shows: the first whose end it does not pass, so a
  // value on an inner edge belongs to the bin on its left, as FREQUENCY counts over those ends.
  std::vector<double> ends(k - 1);
  for (std::size_t i = 0; i + 1 < k; ++i) ends[i] = bin_end(i, k, lo, hi, width);
  std::vector<std::size_t> counts(k, 0);
  // With one inner end at 5, the value 5 counts in bin 0 and 5.1 in bin 1.
  for (double v : vals) ++counts[std::size_t(std::lower_bound(ends.begin(), ends.end(), v) - ends.begin())];
  const Fmt fmt(s.num_fmt());
  std::vector<std::string> texts;
  texts.reserve(k);
  for (std::size_t i = 0; i < k; ++i) texts.push_back(bin_text(i, k, lo, hi, width, fmt));
  const std::size_t most = *std::max_element(counts.begin(), counts.end());
  const ValAxis axis{nice_scale(0, double(most), true), Fmt("General")};
  const Box plot = frame(ctx, box, CatAxis{texts, nullptr}, axis, nullptr, false, gridlines);
  if (!plot.usable()) return;
  const float slot = plot.w / float(k);
  for (std::size_t i = 0; i < k; ++i) {
    const float y = plot.bottom() - axis.scale.frac(double(counts[i])) * plot.h;
    // Bars fill their whole slot, since bins adjoin; the white outline separates them.
    ctx.prims.emplace_back(
        Prim::Rect{plot.x + float(i) * slot, y, slot, plot.bottom() - y, 0, s.color(), Stroke{white, 0.75f}});
    if (data_labels)
      ctx.text(plot.x + (float(i) + 0.5f) * slot, y - 2, std::to_string(counts[i]), label_size, label_grey, Anchor::Middle,
               Baseline::Bottom);
  }
}

void box_whisker(Ctx& ctx, std::span<const CleanSeries> series, Box box) {
  // The range covers all values, outliers included, so that one axis serves every box and circle.
  double lo = INFINITY, hi = -INFINITY;
  for (const CleanSeries& s : series)
    for (double v : s.values)
      if (is_present(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  if (lo > hi) return;
  std::vector<std::string> names;
  names.reserve(series.size());
  for (const CleanSeries& s : series) names.push_back(s.name());
  const ValAxis axis{nice_scale(lo, hi, false), Fmt(series.front().num_fmt())};
  const Box plot = frame(ctx, box, CatAxis{names, nullptr}, axis, nullptr, false, true);
  if (!plot.usable()) return;
  const float slot = plot.w / float(series.size());
  const float bw = std::min(0.4f * slot, 80.0f);
  auto y_of = [&](double v) { return plot.bottom() - axis.scale.frac(v) * plot.h; };
  std::vector<double> vals;
  for (std::size_t k = 0; k < series.size(); ++k) {
    const CleanSeries& s = series[k];
    vals.clear();
    for (double v : s.values)
      if (is_present(v)) vals.push_back(v);
    // A series without values is skipped but keeps its slot, so boxes stay above their names.
    if (vals.empty()) continue;
    // This reorders vals, which does no harm: the outlier search below needs the values and not
    // their order.
    const BoxSummary m = box_summary(vals);
    const float cx = plot.x + (float(k) + 0.5f) * slot;
    const Rgba c = s.color();
    segment(ctx, {cx, y_of(m.high_end)}, {cx, y_of(m.q3)}, c, 1.25f);
    segment(ctx, {cx, y_of(m.q1)}, {cx, y_of(m.low_end)}, c, 1.25f);
    segment(ctx, {cx - bw / 4, y_of(m.high_end)}, {cx + bw / 4, y_of(m.high_end)}, c, 1.25f);
    segment(ctx, {cx - bw / 4, y_of(m.low_end)}, {cx + bw / 4, y_of(m.low_end)}, c, 1.25f);
    // The box follows the whiskers, and the white median line and mean cross follow the box,
    // because each must show on top. As y grows downwards, q3 is the top edge.
    ctx.prims.emplace_back(
        Prim::Rect{cx - bw / 2, y_of(m.q3), bw, std::max(y_of(m.q1) - y_of(m.q3), 0.5f), 0, c, std::nullopt});
    segment(ctx, {cx - bw / 2, y_of(m.median)}, {cx + bw / 2, y_of(m.median)}, white, 1.5f);
    const float ym = y_of(m.mean);
    segment(ctx, {cx - 3, ym - 3}, {cx + 3, ym + 3}, white, 1.25f);
    segment(ctx, {cx - 3, ym + 3}, {cx + 3, ym - 3}, white, 1.25f);
    std::vector<double> outliers;
    for (double v : vals)
      if (v < m.low_fence || v > m.high_fence) outliers.push_back(v);
    // After sorting, the cut below keeps the lowest outliers when there are more than the cap.
    std::sort(outliers.begin(), outliers.end());
    outliers.resize(std::min(outliers.size(), max_outliers));
    for (double v : outliers) ctx.prims.emplace_back(Prim::Circle{cx, y_of(v), 2.5f, std::nullopt, Stroke{c, 1}});
  }
}

}  // namespace quorvane::render
