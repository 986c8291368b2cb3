// The slots of form controls, embedded objects and their VML drawing, found once when read: each
// anchor's rows and columns with how the anchor follows lines, each VML shape's anchor paired with
// the control or object of the same shape id, and the links to cells of controls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "model/kept_content/content.h"

namespace quorvane::kept {

// How each shape (by its `shapeId`) of a `controls` or `oleObjects` element follows lines.
using ShapeFollows = std::map<std::uint64_t, AnchorFollows>;

// A `controls` or `oleObjects` element beside its anchors' slots (the rules of `field`), each
// marked with how its anchor follows, as the anchor's `moveWithCells` and `sizeWithCells` say;
// `shapes` gets the same for each shape id. Markup that is not one element tree moves with no edit.
KeptText with_anchor_slots(std::string markup, std::string_view field, ShapeFollows* shapes = nullptr);

// A VML drawing beside its slots, each shape's anchor marked to follow as the control or object of
// its shape id does (`shapes`), any other shape's moved and sized.
KeptText vml_with_slots(std::string markup, const ShapeFollows& shapes);

// The VML shape whose start tag comes last before `at`: its number ("_x0000_s1025").
std::optional<std::uint64_t> vml_shape_before(std::string_view vml, std::size_t at);

// A sheet's controls, objects, VML drawing and control properties parts held with their slots.
void hold_control_slots(KeptContent& k);

}  // namespace quorvane::kept
