// Content kept from a file as written that names cells and is not held as slots (custom views,
// note shapes, a table's part and a filter's sort state as read) following a structural edit of
// its sheet. The kept text is rewritten where it names cells: the ranges of "sqref" and "ref"
// attributes are mapped like any range, a view's "activeCell" and "topLeftCell" as cells and its
// breaks' ids as lines, and formula elements follow the edit as the cell formulas do.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/adjust.h"
#include "model/features/comment.h"
#include "model/sheet.h"

namespace quorvane::structure {

// Kept markup of a feature that moves with the edit (a table's part, an AutoFilter's sort state):
// every `ref` attribute mapped as a list of ranges; none when one names only cells the edit
// deleted.
std::optional<std::string> refs_moved(std::string xml, const Edit& edit);

// The formulas of a piece of kept markup (the elements `formula`, `formula1`, `formula2`,
// `xm:f`, and a rule threshold's `val`) through `f`, its ranges left as they are.
std::string kept_formulas_through(std::string xml, const std::function<Expr(Expr)>& f);


// A note's shape as read, bound to another cell: its row, column and anchor move by the same
// offset, so the note keeps its box, its look and its picture fill.
Kept<NotePlace, NoteShape> note_moved(const Kept<NotePlace, NoteShape>& shape, CellRef to);

}  // namespace quorvane::structure
