// Kind renderers not drawn yet: their charts show background, title and legend only.
#include "chart/kinds.h"

namespace quorvane::render {

void cartesian(Ctx&, const Chart&, const CleanData&, Box, bool) {}
void scatter(Ctx&, const Chart&, std::span<const CleanSeries>, Box) {}
void stock(Ctx&, const CleanData&, Box) {}
void histogram(Ctx&, bool, bool, std::span<const CleanSeries>, Box) {}
void waterfall(Ctx&, bool, bool, const CleanData&, Box) {}
void box_whisker(Ctx&, std::span<const CleanSeries>, Box) {}
void draw_round_kind(Ctx&, const Chart&, const CleanData&, Box) {}

}  // namespace quorvane::render
