// The handlers of the edit family's rows, by topic: typed entry, the selection, undo and redo,
// the clipboard, clearing, fills, flash fill and the format painter, find and replace.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/bus/command.h"
#include "engine/typed/params.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::edit_cmds {

// What Go To Special selects: cells of a kind, or a place (the last cell, the current region).
enum class Special : std::uint8_t {
  Blanks,
  Constants,
  Formulas,
  Comments,
  LastCell,
  CurrentRegion,
  Visible,
  ConditionalFormats,
  DataValidation,
  Errors,
  Numbers,
  Text,
};
// Find's `lookIn`: the formula text of formula cells, or what every cell shows.
enum class LookIn : std::uint8_t { Formulas, Values };
// Find's and Replace's `within`: the active sheet or every sheet.
enum class Within : std::uint8_t { Sheet, Workbook };
// Fill Series' `direction`: each line runs down a column, or along a row.
enum class SeriesLines : std::uint8_t { Columns, Rows };

// entry.cpp: "cell.set" answers {"cell", "value"}, "range.setValues" {"cells"}; "range.fill"
// enters one input in every cell of the ranges, its formula moved for each cell.
Reply cell_set(Session& s, const Params& p);
Reply range_set_values(Session& s, const Params& p);
Reply range_fill(Session& s, const Params& p);
Reply begin_edit(Session& s, const Params& p);

// selection.cpp: none of them changes a cell; each answers the new selection.
Reply select(Session& s, const Params& p);
Reply move(Session& s, const Params& p);
Reply next(Session& s, const Params& p);
Reply select_all(Session& s, const Params& p);
Reply current_region(Session& s, const Params& p);
Reply whole_rows(Session& s, const Params& p);
Reply whole_columns(Session& s, const Params& p);
Reply go_to(Session& s, const Params& p);
Reply go_to_special(Session& s, const Params& p);

// history.cpp: up to `steps` snapshots back or forward; the watch list stays as it is.
Reply undo(Session& s, const Params& p);
Reply redo(Session& s, const Params& p);

// clipboard_cmds.cpp: copy and cut answer {range, text, html?}; the pastes answer {"pasted"},
// or {"rows", "cols"} for outside text.
Reply copy(Session& s, const Params& p);
Reply cut(Session& s, const Params& p);
Reply paste(Session& s, const Params& p);
Reply paste_special(Session& s, const Params& p);
Reply clear_clipboard(Session& s, const Params& p);

// clear.cpp
Reply clear_all(Session& s, const Params& p);
Reply clear_formats(Session& s, const Params& p);
Reply clear_contents(Session& s, const Params& p);
Reply clear_comments(Session& s, const Params& p);
Reply clear_hyperlinks(Session& s, const Params& p);

// fill_cmds.cpp
Reply fill_down(Session& s, const Params& p);
Reply fill_right(Session& s, const Params& p);
Reply fill_up(Session& s, const Params& p);
Reply fill_left(Session& s, const Params& p);
Reply auto_fill(Session& s, const Params& p);
Reply fill_series(Session& s, const Params& p);

// flash_painter.cpp: flash fill answers {"filled"}; the format painter picks up the selection's
// formats, or with `apply` paints them onto a range.
Reply flash_fill(Session& s, const Params& p);
Reply format_painter(Session& s, const Params& p);
// Painting needs formatting allowed on the active sheet.
std::vector<NeedsOn> painter_needs(const Session& s, const Params& p);

// find.cpp: the next match after the active cell (selected, its sheet made active), or with
// `all` every match; Replace re-enters matching cells as typed and answers {"replaced"}.
Reply find(Session& s, const Params& p);
Reply replace(Session& s, const Params& p);

}  // namespace quorvane::cmd::edit_cmds
