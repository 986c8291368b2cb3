// The handlers of the sheet family's rows, by topic: whole lines, blocks of cells, moving
// columns, inserting copied cells, adding and deleting sheets, the sheet tabs and switching sheets.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/bus/command.h"
#include "engine/typed/params.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::sheet {

// lines.cpp: the lines of `rows` (or `cols`), else of `range`, else of the selection's last
// range, `count` replacing their count.
Reply insert_rows(Session& s, const Params& p);
Reply insert_columns(Session& s, const Params& p);
Reply delete_rows(Session& s, const Params& p);
Reply delete_columns(Session& s, const Params& p);
// Deleted lines must be unlocked on a protected sheet.
std::vector<NeedsOn> delete_rows_needs(const Session& s, const Params& p);
std::vector<NeedsOn> delete_columns_needs(const Session& s, const Params& p);

// How Insert Cells and Delete Cells move the cells beside the block: down (up), sideways, or the
// block's whole rows or columns go.
enum class Shift : std::uint8_t { Vertical, Horizontal, Rows, Columns };

// cells.cpp: the block shifts its neighbours down or right (up or left), or the whole rows or
// columns of the block are inserted (deleted).
Reply insert_cells(Session& s, const Params& p);
Reply delete_cells(Session& s, const Params& p);
// The whole-row and whole-column forms need what the line commands need.
std::vector<NeedsOn> insert_cells_needs(const Session& s, const Params& p);
std::vector<NeedsOn> delete_cells_needs(const Session& s, const Params& p);

// move_columns.cpp: the columns go before another column, with everything in them.
Reply move_columns(Session& s, const Params& p);
// The moved columns leave their place as deleted ones do: unlocked on a protected sheet.
std::vector<NeedsOn> move_columns_needs(const Session& s, const Params& p);

// insert_copied.cpp: whole copied rows or columns insert whole lines, a block shifts the cells
// at `at` down or right; a cut of whole lines from this document is moved. One edit.
Reply insert_copied_cells(Session& s, const Params& p);
// Whole copied lines need inserting them on the target sheet; a cut of them, deleting them (and
// their cells unlocked) on the source sheet. A block needs nothing beyond the edit's own check.
std::vector<NeedsOn> insert_copied_needs(const Session& s, const Params& p);

// sheets.cpp
Reply insert_sheet(Session& s, const Params& p);
Reply delete_sheet(Session& s, const Params& p);

// tabs.cpp
Reply rename_sheet(Session& s, const Params& p);
Reply move_sheet(Session& s, const Params& p);
Reply tab_color(Session& s, const Params& p);
Reply hide_sheet(Session& s, const Params& p);
Reply unhide_sheet(Session& s, const Params& p);

// activate.cpp
Reply activate(Session& s, const Params& p);
Reply next_sheet(Session& s, const Params& p);
Reply previous_sheet(Session& s, const Params& p);

}  // namespace quorvane::cmd::sheet
