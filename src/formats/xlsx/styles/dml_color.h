// DrawingML colour choices read into model colours.
#pragma once

#include <optional>

#include "formats/package/xml.h"
#include "model/color.h"

namespace quorvane {

// An element holding a DrawingML colour choice (srgbClr, schemeClr, sysClr, prstClr, …).
std::optional<Color> dml_color(const El& el);

}  // namespace quorvane
