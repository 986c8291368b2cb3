// The one stacking order of a sheet's pictures, charts, shapes and kept drawing objects
// (model/features/stacking.h orders any lists), and a new order given to them.
#pragma once

#include <span>
#include <vector>

#include "model/features/stacking.h"
#include "model/sheet.h"

namespace quorvane {

// The sheet's objects bottom to top, its lists as StackList names them.
std::vector<Stacked> stacking_order(const Sheet& sheet);
// Gives the sheet's objects the places 1, 2, ... of `order` (bottom to top, each object once) and
// orders each list by them.
void restack(Sheet& sheet, std::span<const Stacked> order);

}  // namespace quorvane
