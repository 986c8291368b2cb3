// Sparklines: a line, column or win/loss chart inside one cell's box.
#pragma once

#include <span>

#include "chart/prim.h"
#include "model/features/sparkline.h"

namespace quorvane {

// The sparkline of `values` (NaN or any non-finite entry is a gap; the first 100,000 entries
// count) in a box of width × height with the origin at its top-left corner, finished against
// that box. Empty for a box side that is not finite or outside 1..1,000,000, and for values
// with no finite entry. Negative bars are red (214, 79, 69).
render::PrimList render_sparkline(SparklineKind kind, std::span<const double> values, render::Rgba color,
                                  bool markers, float width, float height);

}  // namespace quorvane
