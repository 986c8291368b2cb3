// The layout context: measuring, fitting and placing texts.
#include "chart/render.h"

#include <algorithm>
#include <cmath>

#include "core/num.h"
#include "core/text.h"

namespace quorvane::render {
namespace {

constexpr std::size_t max_fit_chars = 400;  // characters a shortened text may keep, less one
constexpr std::string_view ellipsis = "…";

}  // namespace

bool Box::usable() const { return std::isfinite(w) && std::isfinite(h) && w > 4 && h > 4; }

std::size_t floor_count(double v) { return saturating_cast<std::size_t>(std::floor(v)); }
std::size_t ceil_count(double v) { return saturating_cast<std::size_t>(std::ceil(v)); }

Rgba contrast_text(Rgba fill) {
  const double lum = 0.299 * fill.r + 0.587 * fill.g + 0.114 * fill.b;
  return lum < 150 ? white : dark_text;
}

float Ctx::width(std::string_view text, float size) const {
  const float w = measure_.text_width(text, size, Font::Helvetica);
  return std::isfinite(w) && w > 0 ? w : 0;
}

std::string Ctx::fit(std::string_view text, float size, float max_width) const {
  if (max_width >= width(text, size)) return std::string(text);
  // Byte offsets of the first max_fit_chars characters.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < text.size() && ends.size() < max_fit_chars;) {
    i += std::max<std::size_t>(utf8_decode(text, i).len, 1);
    ends.push_back(std::min(i, text.size()));
  }
  std::string trial;
  auto fits = [&](std::size_t k) {  // the first k characters and "…"
    trial.assign(text.substr(0, k == 0 ? 0 : ends[k - 1]));
    trial += ellipsis;
    return max_width >= width(trial, size);
  };
  // Widths grow with the number of characters, so the longest form that fits is found by
  // bisection over k = 0 .. count − 1, as trying them from the longest down would find it.
  std::size_t lo = 0, hi = ends.size();  // forms below lo fit (none known yet), hi and above do not
  if (hi == 0 || !fits(0)) return {};
  lo = 1;  // k = 0 fits
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (fits(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  const std::size_t k = lo - 1;
  if (k == 0) return {};
  fits(k);
  return trial;
}

void Ctx::text(float x, float y, std::string text, float size, Rgba color, Anchor anchor, Baseline baseline) {
  if (text.empty()) return;
  prims.emplace_back(Prim::Text{std::move(text), x, y, size, color, 0, false, anchor, baseline});
}

}  // namespace quorvane::render
