// What a drawing object kept as read shows (a group of pictures and shapes, a shape or picture
// the model holds no record for), taken apart for printing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/features/picture.h"

namespace quorvane::drawing {

// One picture or shape of a kept object, placed in the object's box.
struct DrawnPiece {
  // Left, top, width and height as shares of the object's box (a group's children may reach past
  // it).
  double x = 0, y = 0, w = 1, h = 1;
  std::optional<Shape> shape;                  // a shape, else a picture
  std::shared_ptr<const std::string> picture;  // the picture's bytes as the file held them
  std::optional<Crop> crop;
};

// The visible pictures (with their bytes at hand) and shapes of a kept object, bottom to top,
// through every level of grouping; hidden ones, and every piece of a hidden group, left out.
// Charts, diagrams and linked pictures give nothing.
std::vector<DrawnPiece> drawn_pieces(const KeptDrawingObject& kept);

}  // namespace quorvane::drawing
