// Finishing a display list against its box, the point palette and the stroke clamp.
#pragma once

#include <cstddef>
#include <optional>

#include "chart/data.h"
#include "chart/prim.h"

namespace quorvane::render {

// The colour of point, slice or tile i of a chart coloured by point: the colour the first series
// gives that point of its own, else the series' colour for i = 0, else the default theme's
// palette (accents, then tinted rounds of six).
Rgba point_color(const ChartData& data, std::size_t i);

// The colour point i of a series carries of its own, else `fallback`.
Rgba own_point_color(const SeriesData& s, std::size_t i, Rgba fallback);

// Keeps a stroke only when its width is finite and positive, capped at 50.
std::optional<Stroke> clamp_stroke(const std::optional<Stroke>& s);

// Every primitive dropped or made clean and inside the box (0..w, 0..h): non-finite numbers,
// too few points and empty texts drop it; coordinates are clamped, rectangles normalised,
// radii cut to the box edges, widths and sizes held to sane ranges. Keeps the order, never adds
// a primitive, and works in the list's own storage.
PrimList finalize(PrimList prims, float w, float h);

}  // namespace quorvane::render
