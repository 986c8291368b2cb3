// Placeholder until DrawingML colours are read.
#include "xlsx/dml_color.h"

namespace quorvane {
std::optional<Color> dml_color(const El&) { return std::nullopt; }
}  // namespace quorvane
