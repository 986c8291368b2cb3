// Category charts: clustered, stacked and 100 % stacked columns and bars, lines, stacked lines,
// areas, stacked areas and combos with a secondary value axis.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "chart/draw.h"
#include "chart/finish.h"
#include "chart/frame.h"
#include "chart/kinds.h"
#include "chart/trendlines.h"

namespace quorvane::render {
namespace {

// Draws charts whose points sit in equal category slots against one or two value axes. Each series
// gets a plan with its family and axis side, and the stacking is replayed once per axis to find
// its range and again in each drawing pass, so ranges and shapes come from the same spans. The
// frame is drawn first and returns the plot box, from which all positions follow. Areas, bars and
// lines are then added in that order, and trendlines with their labels come last. Plans, series
// and cluster numbers share one index, so these lists must stay parallel.
constexpr std::size_t max_slots = 20'000;          // category slots of one chart
constexpr std::size_t max_labelled = 200;          // categories that still get data labels
constexpr float line_width = 2.25f;
constexpr std::size_t area_edge_points = 4'000;
constexpr double sum_limit = 1e300;

// How a series is drawn and stacked.
enum class Fam : std::uint8_t { Bars, StackedBars, PercentBars, Lines, StackedLines, Areas, StackedAreas };

// Kinds without a case here fall back to clustered bars. Scatter, radar and stock series become
// plain lines over the categories.
Fam fam_of(ChartKind k) {
  switch (k) {
    case ChartKind::ColumnStacked:
    case ChartKind::BarStacked: return Fam::StackedBars;
    case ChartKind::ColumnStacked100:
    case ChartKind::BarStacked100: return Fam::PercentBars;
    case ChartKind::Line:
    case ChartKind::LineMarkers:
    case ChartKind::Scatter:
    case ChartKind::ScatterLines:
    case ChartKind::Radar:
    case ChartKind::Stock: return Fam::Lines;
    case ChartKind::LineStacked: return Fam::StackedLines;
    case ChartKind::Area: return Fam::Areas;
    case ChartKind::AreaStacked: return Fam::StackedAreas;
    default: return Fam::Bars;
  }
}

bool bar_family(Fam f) { return f == Fam::Bars || f == Fam::StackedBars || f == Fam::PercentBars; }
bool line_family(Fam f) { return f == Fam::Lines || f == Fam::StackedLines; }
bool area_family(Fam f) { return f == Fam::Areas || f == Fam::StackedAreas; }
bool stacked(Fam f) { return f == Fam::StackedBars || f == Fam::PercentBars || f == Fam::StackedLines || f == Fam::StackedAreas; }

// The side also serves as the index into the axes and the percent totals, so it must stay 0 or 1.
struct Plan {
  ChartKind kind;  // the kind it is drawn as
  Fam fam;
  int side;  // 0 primary, 1 secondary
};

// The extent of one point along the value axis; absent points leave gaps.
struct Span {
  // Both are in axis units: data values, or signed shares between −1 and 1 for percent bars.
  // Unstacked series have base 0.
  double base = 0, top = 0;
  bool present = false;
};

// Replays the stacking of the series in order, one series at a time: call next for every
// series, in order, to get each one's spans.
class Stacker {
 public:
  // Shares need the full total of a category before the first series is stacked, so the totals are
  // summed here. Absolute values are used: −1 and 3 total 4 and become −0.25 and 0.75. The data
  // and plans are held by reference and must outlive the stacker.
  Stacker(const CleanData& data, const std::vector<Plan>& plans, std::size_t n) : data_(data), plans_(plans), n_(n) {
    for (std::size_t i = 0; i < plans.size(); ++i) {
      if (plans[i].fam != Fam::PercentBars) continue;
      auto& total = totals_[plans[i].side];
      if (total.empty()) total.assign(n, 0.0);
      const auto& v = data.series[i].values;
      for (std::size_t j = 0; j < std::min(n, v.size()); ++j)
        if (is_present(v[j])) total[j] += std::abs(v[j]);
    }
  }

  // Advances the running sums, so skipping a series or calling twice for one shifts all later
  // spans of its stack. The output list is overwritten, which lets callers reuse one buffer.
  void next(std::size_t i, std::vector<Span>& out) {
    const Plan& p = plans_[i];
    const auto& v = data_.series[i].values;
    out.assign(n_, Span{});
    auto value = [&](std::size_t j) { return j < v.size() ? v[j] : missing_num; };
    if (!stacked(p.fam)) {
      for (std::size_t j = 0; j < n_; ++j)
        if (const double x = value(j); is_present(x)) out[j] = {0, x, true};
      return;
    }
    Group& g = group(p);
    if (p.fam == Fam::StackedLines || p.fam == Fam::StackedAreas) {
      for (std::size_t j = 0; j < n_; ++j) {
        // A missing value adds nothing but still gives a present span, so a stacked line or area
        // runs on at the sum below it instead of breaking.
        const double x = is_present(value(j)) ? value(j) : 0;
        const double old = g.up[j];
        double sum = old + x;
        sum = std::isfinite(sum) ? std::clamp(sum, -sum_limit, sum_limit) : 0;
        g.up[j] = sum;
        out[j] = {old, sum, true};
      }
      return;
    }
    const std::vector<double>* total = p.fam == Fam::PercentBars ? &totals_[p.side] : nullptr;
    for (std::size_t j = 0; j < n_; ++j) {
      double x = value(j);
      if (!is_present(x)) continue;
      // A total of 0 means that every present value is 0, so the share is 0 and nothing is divided
      // by zero.
      if (total) x = (*total)[j] > 0 ? x / (*total)[j] : 0;
      // Positive and negative values pile up separately from zero, so their bars never overlap.
      // Values 3, −2 and 4 give the spans 0 to 3, 0 to −2 and 3 to 7.
      double& sum = x >= 0 ? g.up[j] : g.down[j];
      const double old = sum;
      sum += x;
      out[j] = {old, sum, true};
    }
  }

 private:
  struct Group {
    int side;
    Fam fam;
    std::vector<double> up, down;
  };
  // Finds or starts the stack of one side and family. A new group can move the existing ones in
  // memory, so the returned reference holds only until the next call.
  Group& group(const Plan& p) {
    for (Group& g : groups_)
      if (g.side == p.side && g.fam == p.fam) return g;
    return groups_.emplace_back(Group{p.side, p.fam, std::vector<double>(n_, 0.0), std::vector<double>(n_, 0.0)});
  }

  const CleanData& data_;
  const std::vector<Plan>& plans_;
  std::size_t n_;
  std::vector<double> totals_[2];
  std::vector<Group> groups_;
};

// Finds the range of one side by replaying the stacks and taking the extremes of its spans. The
// number format is that of the first series on the side, unless the side holds percent bars only.
ValAxis value_axis(const CleanData& data, const std::vector<Plan>& plans, std::size_t n, int side) {
  double lo = INFINITY, hi = -INFINITY;
  bool any_span = false, all_percent = true, zero = false;
  const CleanSeries* first = nullptr;
  Stacker stack(data, plans, n);
  std::vector<Span> spans;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    stack.next(i, spans);  // every series, so stacks build as they do when drawn
    if (plans[i].side != side) continue;
    if (!first) first = &data.series[i];
    all_percent = all_percent && plans[i].fam == Fam::PercentBars;
    // Bars and areas are filled from their base, so they force zero into the range and count their
    // bases too; an axis with lines only may start elsewhere.
    zero = zero || !line_family(plans[i].fam);
    for (const Span& s : spans) {
      if (!s.present) continue;
      any_span = true;
      lo = std::min(lo, s.top);
      hi = std::max(hi, s.top);
      if (!line_family(plans[i].fam)) {
        lo = std::min(lo, s.base);
        hi = std::max(hi, s.base);
      }
    }
  }
  // With nothing present the infinities must not reach the scale; 0 and 0 lead to the default
  // range of 0 to 1.
  if (!any_span) lo = hi = 0;
  if (all_percent) {
    // Percent axes show whole halves: shares from −0.25 to 0.75 give −1 to 1, and purely negative
    // data gives −1 to 0. The tolerance keeps rounding noise around zero from opening the negative
    // half.
    const double min = lo < -1e-9 ? -1 : 0;
    const double max = lo >= -1e-9 || hi > 1e-9 ? 1 : 0;
    return ValAxis{Scale{min, max, 0.2}, Fmt("0%")};
  }
  return ValAxis{nice_scale(lo, hi, zero), Fmt(first ? first->num_fmt() : "General")};
}

struct Geometry {
  Box plot;
  bool horizontal;
  float band;
  float centre(std::size_t j) const {
    // Horizontal charts count categories upward from the bottom edge, and y grows downward, hence
    // the subtraction. With a band of 20, the first centre lies 10 from the starting edge.
    return horizontal ? plot.bottom() - (float(j) + 0.5f) * band : plot.x + (float(j) + 0.5f) * band;
  }
  float pos(const Scale& s, double v) const {
    const float f = s.frac(v);
    return horizontal ? plot.x + f * plot.w : plot.bottom() - f * plot.h;
  }
};

void data_label(Ctx& ctx, float x, float y, std::string text, Rgba color, Anchor a, Baseline b) {
  ctx.text(x, y, std::move(text), label_size, color, a, b);
}

}  // namespace

void cartesian(Ctx& ctx, const Chart& chart, const CleanData& data, Box box, bool horizontal) {
  const auto& series = data.series;
  if (series.empty()) return;
  // The longest list decides the number of slots, so values beyond the last category name are
  // still drawn.
  std::size_t n = data.categories.size();
  for (const CleanSeries& s : series) n = std::max(n, s.values.size());
  n = std::min(n, max_slots);
  if (n == 0) return;

  // When every series asks for the secondary axis, all of them go on the primary one, so the
  // primary axis is never left without data. Horizontal charts use the primary axis only.
  const bool all_secondary = std::all_of(series.begin(), series.end(), [](const CleanSeries& s) { return s.src->secondary; });
  std::vector<Plan> plans;
  plans.reserve(series.size());
  for (const CleanSeries& s : series) {
    ChartKind k = chart.kind;
    if (chart.kind == ChartKind::Combo) k = s.kind() == ChartKind::Combo ? ChartKind::Line : s.kind();
    plans.push_back({k, fam_of(k), s.src->secondary && !horizontal && !all_secondary ? 1 : 0});
  }
  const bool has_secondary = std::any_of(plans.begin(), plans.end(), [](const Plan& p) { return p.side == 1; });
  const ValAxis axes[2] = {value_axis(data, plans, n, 0),
                           has_secondary ? value_axis(data, plans, n, 1) : ValAxis{Scale{}, Fmt("General")}};

  // The longest forward projection of any trendline adds empty slots after the data; moving
  // averages are left out.
  double forward = 0;
  for (std::size_t i = 0; i < series.size(); ++i) {
    if (!takes_trendlines(plans[i].kind)) continue;
    for (const TrendlineData& t : series[i].trendlines)
      if (!std::holds_alternative<TrendlineKind::MovingAverage>(t.kind.variant()))
        forward = std::max(forward, projection(t.forward));
  }
  // Ten categories with a projection of 1.5 give 12 slots, the last two with empty labels. The
  // count never drops below n, since the label loop writes n entries.
  const std::size_t slots = std::max(n, std::min(n + ceil_count(forward), max_slots));
  std::vector<std::string> labels(slots);
  for (std::size_t i = 0; i < n; ++i) labels[i] = cat_label(data.categories, i);

  const Box plot = frame(ctx, box, CatAxis{labels, nullptr}, axes[0], has_secondary ? &axes[1] : nullptr, horizontal,
                         chart.gridlines);
  if (!plot.usable()) return;
  const Geometry geo{plot, horizontal, (horizontal ? plot.h : plot.w) / float(slots)};
  const bool labelled = chart.data_labels && n <= max_labelled;

  // Cluster slots: one per clustered bar series, one per stacked family and side.
  std::vector<std::size_t> cluster(series.size(), 0);
  std::vector<std::tuple<int, Fam, std::size_t>> keys;
  for (std::size_t i = 0; i < series.size(); ++i) {
    if (!bar_family(plans[i].fam)) continue;
    // The series index gives each clustered series a place of its own. Stacked series use the
    // series count, which no index can equal, so those of one side and family share a place.
    const auto key = std::tuple{plans[i].side, plans[i].fam, plans[i].fam == Fam::Bars ? i : series.size()};
    auto it = std::find(keys.begin(), keys.end(), key);
    if (it == keys.end()) it = keys.insert(keys.end(), key);
    cluster[i] = std::size_t(it - keys.begin());
  }
  const float clusters = float(std::max<std::size_t>(keys.size(), 1));
  // The band is divided into the clusters plus 1.5 bar widths of gap. A band of 35 with two
  // clusters gives bars 10 wide, a half group width of 10 and a gap of 15 between groups.
  const float thick = geo.band / (1.5f + clusters);
  const float half = clusters * thick / 2;

  // Bars (and their labels) are most of a large chart's list: room for them at once, so that
  // millions of primitives are not moved again as the list grows.
  std::size_t bar_prims = 0;
  for (const Plan& p : plans) bar_prims += bar_family(p.fam) ? n * (labelled ? 2 : 1) : 1;
  ctx.prims.reserve(ctx.prims.size() + bar_prims + 64);

  std::vector<Span> spans;
  // Later primitives lie over earlier ones, so areas go first, then bars, then lines. Each pass
  // needs a fresh stacker, as the sums only move forward.
  for (int pass = 0; pass < 3; ++pass) {
    Stacker stack(data, plans, n);
    for (std::size_t i = 0; i < series.size(); ++i) {
      // This must run before the family check, since series not drawn in this pass still have to
      // take their turn.
      stack.next(i, spans);
      const Fam fam = plans[i].fam;
      const bool drawn = pass == 0 ? area_family(fam) : pass == 1 ? bar_family(fam) : line_family(fam);
      if (!drawn) continue;
      const CleanSeries& s = series[i];
      const Scale& scale = axes[plans[i].side].scale;
      const Rgba color = s.color();
      const Fmt fmt(s.num_fmt());
      if (pass == 0) {
        std::vector<Point> upper, lower;
        upper.reserve(n);
        lower.reserve(n);
        for (std::size_t j = 0; j < n; ++j) {
          // An absent point in an unstacked area drops to zero instead of splitting the polygon.
          const double top = spans[j].present ? spans[j].top : 0, base = spans[j].present ? spans[j].base : 0;
          const float c = geo.centre(j);
          // One category alone would give an outline without width, so it is widened by 0.3 of a
          // band on each side.
          if (n == 1) {
            const float d = 0.3f * geo.band;
            upper = {{c - d, geo.pos(scale, top)}, {c + d, geo.pos(scale, top)}};
            lower = {{c - d, geo.pos(scale, base)}, {c + d, geo.pos(scale, base)}};
          } else {
            upper.push_back({c, geo.pos(scale, top)});
            lower.push_back({c, geo.pos(scale, base)});
          }
        }
        upper = decimate(std::move(upper), area_edge_points);
        lower = decimate(std::move(lower), area_edge_points);
        // The lower edge is appended backwards so that the outline runs out along the top and
        // returns along the base without crossing itself.
        upper.insert(upper.end(), lower.rbegin(), lower.rend());
        if (upper.size() >= 3) ctx.prims.emplace_back(Prim::Polygon{std::move(upper), color, std::nullopt});
      } else if (pass == 1) {
        const float k = float(cluster[i]);
        for (std::size_t j = 0; j < n; ++j) {
          if (!spans[j].present) continue;
          const float a = geo.pos(scale, spans[j].base), b = geo.pos(scale, spans[j].top);
          const float c = geo.centre(j);
          const float lo = std::min(a, b), len = std::abs(a - b);
          // Negative values put the top below the base, which is why position and length come from
          // the minimum and the absolute difference.
          const Rgba fill = own_point_color(*s.src, j, color);
          if (horizontal)
            ctx.prims.emplace_back(Prim::Rect{lo, c + half - (k + 1) * thick, len, thick, 0, fill, std::nullopt});
          else
            ctx.prims.emplace_back(Prim::Rect{c - half + k * thick, lo, thick, len, 0, fill, std::nullopt});
          if (!labelled || j >= s.values.size() || !is_present(s.values[j])) continue;
          // The label shows the series' own value, even where the bar is drawn as a share or on
          // top of others.
          const double v = s.values[j];
          std::string text = fmt.format(v, std::nullopt);
          // Must follow the rectangles above. With centre 100, thickness 10 and half 10, the first
          // vertical bar spans 90 to 100 and its label is centred on 95; the first horizontal bar
          // spans 100 to 110, centred on 105.
          const float slot_centre = horizontal ? c + half - (k + 0.5f) * thick : c - half + (k + 0.5f) * thick;
          // Stacked segments touch their neighbours, so the label sits inside in a colour that
          // contrasts with the fill. Clustered bars have room past their end, on the side the sign
          // points to.
          if (fam != Fam::Bars) {
            const float mid = (a + b) / 2;
            const Rgba tc = contrast_text(fill);
            if (horizontal)
              data_label(ctx, mid, slot_centre, std::move(text), tc, Anchor::Middle, Baseline::Middle);
            else
              data_label(ctx, slot_centre, mid, std::move(text), tc, Anchor::Middle, Baseline::Middle);
          } else if (horizontal) {
            if (v >= 0)
              data_label(ctx, std::max(a, b) + 3, slot_centre, std::move(text), label_grey, Anchor::Start, Baseline::Middle);
            else
              data_label(ctx, lo - 3, slot_centre, std::move(text), label_grey, Anchor::End, Baseline::Middle);
          } else if (v >= 0) {
            data_label(ctx, slot_centre, lo - 2, std::move(text), label_grey, Anchor::Middle, Baseline::Bottom);
          } else {
            data_label(ctx, slot_centre, lo + len + 2, std::move(text), label_grey, Anchor::Middle, Baseline::Top);
          }
        }
      } else {
        // Absent points stay empty here, so they get no marker or label.
        OptPoints pts(n);
        for (std::size_t j = 0; j < n; ++j)
          if (spans[j].present) pts[j] = Point{geo.centre(j), geo.pos(scale, spans[j].top)};
        draw_runs(ctx, pts, color, line_width, s.src->smooth ? std::optional<Box>(plot) : std::nullopt);
        // Markers are left out when categories are less than 3 units apart, where they would
        // merge.
        if (plans[i].kind == ChartKind::LineMarkers && geo.band >= 3) draw_markers(ctx, pts, color);
        if (labelled)
          for (std::size_t j = 0; j < n; ++j)
            if (pts[j] && j < s.values.size() && is_present(s.values[j]))
              data_label(ctx, pts[j]->x, pts[j]->y - 5, fmt.format(s.values[j], std::nullopt), label_grey,
                         Anchor::Middle, Baseline::Bottom);
      }
    }
  }

  // Shared by all series and passed on once after the loop, so the trend labels are placed
  // together over everything else.
  std::vector<std::string> trend_texts;
  for (std::size_t i = 0; i < series.size(); ++i) {
    const CleanSeries& s = series[i];
    if (s.trendlines.empty() || !takes_trendlines(plans[i].kind)) continue;
    std::vector<XY> pts;
    // Fits use the raw values, not the stacked sums. x is the 1-based category position, and a gap
    // does not renumber the points after it.
    for (std::size_t j = 0; j < std::min(n, s.values.size()); ++j)
      if (is_present(s.values[j])) pts.push_back({double(j + 1), s.values[j]});
    const Scale scale = axes[plans[i].side].scale;
    const double count = double(slots);
    const ToFrac to_frac = [&](double x, double y) {
      // Subtracting 0.5 puts x on the slot centres used for the data: with 10 slots, x = 1 gives
      // 0.05. Unlike the scale's own fraction, the result is not clamped.
      return std::pair{(x - 0.5) / count, (y - scale.min) / (scale.max - scale.min)};
    };
    const ToBox to_box = [&](double fx, double fy) {
      // For horizontal charts the two fractions swap axes, in line with the geometry used for the
      // bars.
      return horizontal ? Point{float(plot.x + fy * plot.w), float(plot.bottom() - fx * plot.h)}
                        : Point{float(plot.x + fx * plot.w), float(plot.bottom() - fy * plot.h)};
    };
    draw_trendlines(ctx, s.trendlines, pts, to_frac, to_box, trend_texts);
  }
  draw_trend_labels(ctx, plot, trend_texts);
}

}  // namespace quorvane::render
