// Floating objects on the active sheet: pictures, and moving, deleting and re-anchoring any
// chart, picture, shape or slicer addressed by kind and id.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/engine_error.h"
#include "engine/typed/params.h"
#include "json/json.h"
#include "model/features/picture.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::insert {

// The object list a kind names; re-anchoring takes the first three (a slicer has no anchor mode
// of its own).
enum class ObjectList : std::uint8_t { Charts, Images, Shapes, Slicers };
inline constexpr auto object_kinds = choices<ObjectList>({
    {ObjectList::Charts, "chart"},
    {ObjectList::Images, "image"},
    {ObjectList::Shapes, "shape"},
    {ObjectList::Slicers, "slicer"},
});
inline constexpr auto anchored_kinds = choices<ObjectList>({
    {ObjectList::Charts, "chart"},
    {ObjectList::Images, "image"},
    {ObjectList::Shapes, "shape"},
});

// The three anchor modes, and the other ways callers write them ("Move but don't size with
// cells", "oneCell"): letter case, spaces, apostrophes, hyphens and underscores are ignored.
inline constexpr auto anchor_modes = choices<AnchorMode>({
    {AnchorMode::MoveAndSize, "moveAndSize"},
    {AnchorMode::MoveOnly, "moveOnly"},
    {AnchorMode::Absolute, "absolute"},
});
inline constexpr Synonym anchor_spellings[] = {
    {"twoCell", "moveAndSize"},       {"moveAndSizeAndCells", "moveAndSize"},        {"oneCell", "moveOnly"},
    {"moveButDontSize", "moveOnly"},  {"moveButDontSizeWithCells", "moveOnly"},      {"none", "absolute"},
    {"dontMoveOrSize", "absolute"},   {"dontMoveOrSizeWithCells", "absolute"},
};
// Where a picture goes: into the cell, or floating over the cells.
enum class Placement : std::uint8_t { Cell, OverCells };
inline constexpr auto placements = choices<Placement>({{Placement::Cell, "cell"}, {Placement::OverCells, "overCells"}});

// `mode`, else `anchorMode`: any other text leaves the object its own default mode.
inline constexpr Param anchor_mode_arg =
    param::word("mode", anchor_modes).alias("anchorMode").loosely().with_synonyms(anchor_spellings).unknown_as_default().telling(
        "kept the object's own anchoring");

// A number parameter as the 32-bit float an anchor stores; none when missing. A number that no
// 32-bit float holds (1e300) is refused as invalid parameters, naming the key.
Result<std::optional<float>, EngineError> anchor_number(const Params& p, std::string_view key);

// picture.cpp: "insert.picture".
Reply insert_picture(Session& s, const Params& p);
// A picture placed in a cell needs that cell unlocked.
std::vector<NeedsOn> picture_needs(const Session& s, const Params& p);

// shapes.cpp: "insert.shape", "insert.textBox", "insert.icons" and "shape.setText".
Reply insert_shape(Session& s, const Params& p);
// A shape of the given kind from the parameters of a shape row.
Reply add_shape(Session& s, const Params& p, ShapeKind kind);
Reply insert_text_box(Session& s, const Params& p);
Reply insert_icon(Session& s, const Params& p);
Reply shape_set_text(Session& s, const Params& p);

// objects.cpp: "object.delete", "object.move" and "object.setAnchorMode".
Reply object_delete(Session& s, const Params& p);
Reply object_move(Session& s, const Params& p);
Reply object_set_anchor_mode(Session& s, const Params& p);

// sparkline_cmds.cpp: in-cell sparklines.
Reply insert_sparkline(Session& s, const Params& p);

}  // namespace quorvane::cmd::insert
