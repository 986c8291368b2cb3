// The axis frame: value ticks with gridlines and texts, the axis lines, and the category labels
// of vertical and horizontal plots.
#include "chart/frame.h"

#include <algorithm>
#include <cmath>

namespace quorvane::render {
namespace {

// Sizes the margins around a plot from its measured texts, draws ticks, gridlines, axis lines and
// labels, and returns the rectangle left for the series. frame chooses between vertical and
// horizontal, which work in the same order: format and measure the texts, fix the plot rectangle,
// give up if it is not usable, then draw. Every position derives from that rectangle, so the
// margins must be final before the first primitive is added.
constexpr std::size_t measured_labels = 2'000;  // category texts measured for the widest
constexpr float rule_width = 0.75f;

void rule(Ctx& ctx, Point a, Point b, Rgba color) {
  ctx.prims.emplace_back(Prim::Polyline{{a, b}, color, rule_width, false});
}

// Only the first `limit` texts are measured, which bounds the cost of long lists; a longer text
// further on is cut by ctx.fit when drawn.
float widest(const Ctx& ctx, std::span<const std::string> texts, std::size_t limit) {
  float w = 0;
  for (std::size_t i = 0; i < std::min(texts.size(), limit); ++i) w = std::max(w, ctx.width(texts[i], label_size));
  return w;
}

float widest_label(const Ctx& ctx, const std::vector<std::pair<double, std::string>>& labels) {
  float w = 0;
  for (const auto& l : labels) w = std::max(w, ctx.width(l.second, label_size));
  return w;
}

// Every step-th label, the step being how many slots the widest label (plus 6) needs.
std::size_t label_step(float widest_text, float slot, std::size_t n) {
  // A widest text of 54 in slots of 20 gives 60 / 20, a step of 3. The floor under slot avoids
  // dividing by zero, and the lower clamp of 1 keeps the label loop advancing.
  const std::size_t step = ceil_count((widest_text + 6) / std::max(slot, 0.001f));
  return std::clamp<std::size_t>(step, 1, std::max<std::size_t>(n, 1));
}

// A scale from -10 to 30 has its base at 0, one from 20 to 80 at 20.
double base_value(const Scale& s) { return s.min <= 0 && 0 <= s.max ? 0 : s.min; }

Box vertical(Ctx& ctx, Box box, const CatAxis& cats, const ValAxis& values, const ValAxis* secondary, bool gridlines) {
  const auto ticks = values.labels(values.scale.ticks());
  // The caps keep long texts from taking the whole width: in a box 100 wide the left margin is at
  // most 40 and a secondary axis at most 30.
  const float left = std::min(widest_label(ctx, ticks) + 6, 0.4f * box.w);
  float right = 4;
  std::vector<std::pair<double, std::string>> second_ticks;
  if (secondary) {
    second_ticks = secondary->labels(secondary->scale.ticks());
    right = std::min(widest_label(ctx, second_ticks) + 6, 0.3f * box.w);
  } else if (cats.numeric) {
    const std::string last = cats.numeric->fmt.format(cats.numeric->scale.max, cats.numeric->scale.step);
    // The label at the axis maximum is centred on the plot's right edge, so half of it needs room
    // beyond.
    right = std::min(ctx.width(last, label_size) / 2, 0.2f * box.w);
  }
  // Of the 22.9 taken from the height, 6.3 lies above the plot and 16.6 below it, for the category
  // labels.
  const Box plot{box.x + left, box.y + 6.3f, box.w - left - right, box.h - 18.9f - 4};
  if (!plot.usable()) return plot;
  for (const auto& [t, text] : ticks) {
    // y grows downwards, so the fraction is taken off the bottom edge.
    const float y = plot.bottom() - values.scale.frac(t) * plot.h;
    if (gridlines) rule(ctx, {plot.x, y}, {plot.right(), y}, rule_grey);
    ctx.text(plot.x - 4, y, text, label_size, label_grey, Anchor::End, Baseline::Middle);
  }
  // second_ticks stays empty without a secondary axis, so the pointer is not followed when null.
  for (const auto& [t, text] : second_ticks) {
    const float y = plot.bottom() - secondary->scale.frac(t) * plot.h;
    ctx.text(plot.right() + 4, y, text, label_size, label_grey, Anchor::Start, Baseline::Middle);
  }
  const float yb = plot.bottom() - values.scale.frac(base_value(values.scale)) * plot.h;
  // Drawn after the gridlines so that it covers the one at the same value.
  rule(ctx, {plot.x, yb}, {plot.right(), yb}, axis_grey);
  if (cats.numeric) {
    const auto xt = cats.numeric->labels(cats.numeric->scale.ticks());
    const std::size_t step = std::max<std::size_t>(
        ceil_count((widest_label(ctx, xt) + 6) / std::max(plot.w / float(xt.size()), 0.001f)), 1);
    for (std::size_t k = 0; k < xt.size(); k += step)
      ctx.text(plot.x + cats.numeric->scale.frac(xt[k].first) * plot.w, plot.bottom() + 3, xt[k].second, label_size,
               label_grey, Anchor::Middle, Baseline::Top);
    const Scale& xs = cats.numeric->scale;
    // Unlike the base line, the vertical axis line has no fallback to the minimum: without 0 in
    // range it is left out.
    if (xs.min <= 0 && 0 <= xs.max) {
      const float x0 = plot.x + xs.frac(0) * plot.w;
      rule(ctx, {x0, plot.y}, {x0, plot.bottom()}, axis_grey);
    }
  } else if (!cats.texts.empty()) {
    const std::size_t n = cats.texts.size();
    const float slot = plot.w / float(n);
    const std::size_t step = label_step(widest(ctx, cats.texts, measured_labels), slot, n);
    for (std::size_t k = 0; k < n; k += step)
      ctx.text(plot.x + (float(k) + 0.5f) * slot, plot.bottom() + 3, ctx.fit(cats.texts[k], label_size, float(step) * slot - 2),
               label_size, label_grey, Anchor::Middle, Baseline::Top);
  }
  return plot;
}

Box horizontal(Ctx& ctx, Box box, const CatAxis& cats, const ValAxis& values, bool gridlines) {
  const float left = std::min((cats.texts.empty() ? 0 : widest(ctx, cats.texts, measured_labels)) + 6, 0.35f * box.w);
  const auto ticks = values.labels(values.scale.ticks());
  const float last = ticks.empty() ? 0 : ctx.width(ticks.back().second, label_size);
  const float right = std::min(last / 2, 0.2f * box.w) + 2;
  const Box plot{box.x + left, box.y + 2, box.w - left - right, box.h - 12.6f - 6};
  if (!plot.usable()) return plot;
  const std::size_t step = std::max<std::size_t>(
      ceil_count((widest_label(ctx, ticks) + 6) / std::max(plot.w / float(std::max<std::size_t>(ticks.size(), 1)), 0.001f)), 1);
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    const float x = plot.x + values.scale.frac(ticks[k].first) * plot.w;
    if (gridlines) rule(ctx, {x, plot.y}, {x, plot.bottom()}, rule_grey);
    // Gridlines are drawn at every tick, but texts only at every step-th, as neighbours here lie
    // side by side and could overlap.
    if (k % step == 0)
      ctx.text(x, plot.bottom() + 3, ticks[k].second, label_size, label_grey, Anchor::Middle, Baseline::Top);
  }
  const float xb = plot.x + values.scale.frac(base_value(values.scale)) * plot.w;
  rule(ctx, {xb, plot.y}, {xb, plot.bottom()}, axis_grey);
  const std::size_t n = cats.texts.size();
  if (n > 0) {
    const float slot = plot.h / float(n);
    // Labels are stacked, so the step depends on a row height of 12.6 instead of text width: slots
    // of 6.3 label every second category.
    const std::size_t cstep = std::clamp<std::size_t>(ceil_count(12.6f / std::max(slot, 0.001f)), 1, n);
    for (std::size_t k = 0; k < n; k += cstep)
      ctx.text(plot.x - 4, plot.bottom() - (float(k) + 0.5f) * slot, ctx.fit(cats.texts[k], label_size, left - 6),
               label_size, label_grey, Anchor::End, Baseline::Middle);
  }
  return plot;
}

}  // namespace

Box frame(Ctx& ctx, Box box, const CatAxis& cats, const ValAxis& values, const ValAxis* secondary, bool horizontal,
          bool gridlines) {
  // The bool parameter hides the function of the same name, hence the qualified call.
  return horizontal ? render::horizontal(ctx, box, cats, values, gridlines)
                    : vertical(ctx, box, cats, values, secondary, gridlines);
}

}  // namespace quorvane::render
