// The handlers of the format family's rows, by topic: fonts and on/off formats, alignment,
// number formats, cell styles, borders, sizes and hiding, merging.
#pragma once

#include "engine/bus/command.h"
#include "model/style.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::format {

// On/off formats: `on` when given, else the opposite of the active cell's state; each answers
// {"on": state}.
Reply bold(Session& s, const Params& p);
Reply italic(Session& s, const Params& p);
Reply strikethrough(Session& s, const Params& p);
Reply superscript(Session& s, const Params& p);
Reply subscript(Session& s, const Params& p);
Reply wrap_text(Session& s, const Params& p);
Reply shrink_to_fit(Session& s, const Params& p);
Reply lock_cell(Session& s, const Params& p);
Reply underline(Session& s, const Params& p);
Reply double_underline(Session& s, const Params& p);

// Fonts and colours; the step commands answer {"size": n}.
Reply font_name(Session& s, const Params& p);
Reply font_size(Session& s, const Params& p);
Reply increase_font_size(Session& s, const Params& p);
Reply decrease_font_size(Session& s, const Params& p);
Reply font_color(Session& s, const Params& p);
Reply fill_color(Session& s, const Params& p);

// Cell styles, Format Cells and borders.
Reply cell_style(Session& s, const Params& p);
Reply format_cells(Session& s, const Params& p);
Reply borders(Session& s, const Params& p);

// Alignment: the horizontal ones set General when the active cell already has theirs (unless
// `on` is given); indent steps each style's own level.
Reply align_left(Session& s, const Params& p);
Reply align_center(Session& s, const Params& p);
Reply align_right(Session& s, const Params& p);
Reply justify(Session& s, const Params& p);
Reply align_top(Session& s, const Params& p);
Reply align_middle(Session& s, const Params& p);
Reply align_bottom(Session& s, const Params& p);
Reply increase_indent(Session& s, const Params& p);
Reply decrease_indent(Session& s, const Params& p);
Reply orientation(Session& s, const Params& p);

// Row and column sizes and hiding, on the active sheet.
Reply row_height(Session& s, const Params& p);
Reply col_width(Session& s, const Params& p);
Reply default_width(Session& s, const Params& p);
Reply autofit_rows(Session& s, const Params& p);
Reply autofit_cols(Session& s, const Params& p);
Reply hide_rows(Session& s, const Params& p);
Reply hide_columns(Session& s, const Params& p);
Reply unhide_rows(Session& s, const Params& p);
Reply unhide_columns(Session& s, const Params& p);

// Merging; Merge & Center unmerges when given exactly the merges it made.
Reply merge_center(Session& s, const Params& p);
Reply merge_across(Session& s, const Params& p);
Reply merge_cells(Session& s, const Params& p);
Reply unmerge_cells(Session& s, const Params& p);

// Number formats: by menu name or code, the fixed codes, and one decimal more or less from the
// active cell's code.
Reply number_format(Session& s, const Params& p);
Reply accounting(Session& s, const Params& p);
Reply percent(Session& s, const Params& p);
Reply comma(Session& s, const Params& p);
Reply increase_decimal(Session& s, const Params& p);
Reply decrease_decimal(Session& s, const Params& p);

// cell_styles.cpp
Reply draw_border(Session& s, const Params& p);
Reply new_cell_style(Session& s, const Params& p);

// add_ins.cpp
Reply add_ins(Session& s, const Params& p);

}  // namespace quorvane::cmd::format
