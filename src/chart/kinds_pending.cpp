// Kind renderers not drawn yet: their charts show background, title and legend only.
#include "chart/kinds.h"

namespace quorvane::render {

void scatter(Ctx&, const Chart&, std::span<const CleanSeries>, Box) {}
void stock(Ctx&, const CleanData&, Box) {}
void histogram(Ctx&, bool, bool, std::span<const CleanSeries>, Box) {}
void waterfall(Ctx&, bool, bool, const CleanData&, Box) {}
void box_whisker(Ctx&, std::span<const CleanSeries>, Box) {}

}  // namespace quorvane::render
