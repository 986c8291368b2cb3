// The handlers of the format family's rows, by topic: fonts and on/off formats, alignment,
// number formats.
#pragma once

#include <string_view>

#include "core/result.h"
#include "model/style.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::format {

using Reply = Result<Json, EngineError>;

// The shared body of the plain on/off formats: `on` when it is a boolean, else the opposite of
// the active cell's state, applied to the targets; answers {"on": state}.
using StyleFlag = bool (*)(const Style&);
using SetStyleFlag = void (*)(Style&, bool);
Reply toggle(Session& s, const Json& p, StyleFlag get, SetStyleFlag set);
// The next font size of the ladder above (+1) or below (-1) the active cell's size, applied to
// every target; answers {"size": n}.
Reply step_font(Session& s, const Json& p, int direction);

// On/off formats: each answers {"on": state}.
Reply bold(Session& s, const Json& p);
Reply italic(Session& s, const Json& p);
Reply strikethrough(Session& s, const Json& p);
Reply superscript(Session& s, const Json& p);
Reply subscript(Session& s, const Json& p);
Reply wrap_text(Session& s, const Json& p);
Reply shrink_to_fit(Session& s, const Json& p);
Reply lock_cell(Session& s, const Json& p);
Reply underline(Session& s, const Json& p);
Reply double_underline(Session& s, const Json& p);

// Fonts and colours.
Reply font_name(Session& s, const Json& p);
Reply font_size(Session& s, const Json& p);
Reply increase_font_size(Session& s, const Json& p);  // {"size": n}
Reply decrease_font_size(Session& s, const Json& p);
Reply font_color(Session& s, const Json& p);
Reply fill_color(Session& s, const Json& p);

// Cell styles, Format Cells and borders.
Reply cell_style(Session& s, const Json& p);
Reply format_cells(Session& s, const Json& p);
Reply borders(Session& s, const Json& p);

// Alignment. halign sets the alignment, or General when the active cell already has it (unless
// `on` is given); indent steps each style's own level by +1 or -1.
Reply halign(Session& s, const Json& p, HAlign align);
Reply valign(Session& s, const Json& p, VAlign align);
Reply indent(Session& s, const Json& p, int step);
Reply align_left(Session& s, const Json& p);
Reply align_center(Session& s, const Json& p);
Reply align_right(Session& s, const Json& p);
Reply justify(Session& s, const Json& p);
Reply align_top(Session& s, const Json& p);
Reply align_middle(Session& s, const Json& p);
Reply align_bottom(Session& s, const Json& p);
Reply increase_indent(Session& s, const Json& p);
Reply decrease_indent(Session& s, const Json& p);
Reply orientation(Session& s, const Json& p);

// Row and column sizes, hiding, and merging; sizes and hiding act on the active sheet.
Reply row_height(Session& s, const Json& p);
Reply col_width(Session& s, const Json& p);
Reply default_width(Session& s, const Json& p);
Reply autofit_rows(Session& s, const Json& p);
Reply autofit_cols(Session& s, const Json& p);
Reply hide(Session& s, const Json& p, bool rows, bool hiding);
Reply hide_rows(Session& s, const Json& p);
Reply hide_columns(Session& s, const Json& p);
Reply unhide_rows(Session& s, const Json& p);
Reply unhide_columns(Session& s, const Json& p);
// mode: "center", "across", "cells" or "unmerge".
Reply merge(Session& s, const Json& p, std::string_view mode);
Reply merge_center(Session& s, const Json& p);
Reply merge_across(Session& s, const Json& p);
Reply merge_cells(Session& s, const Json& p);
Reply unmerge_cells(Session& s, const Json& p);

// Number formats. set_fmt gives every target the code as it is; decimals moves the active
// cell's code by one decimal (+1 or -1) and gives the result to every target.
Reply set_fmt(Session& s, const Json& p, std::string_view code);
Reply decimals(Session& s, const Json& p, int step);
Reply number_format(Session& s, const Json& p);
Reply accounting(Session& s, const Json& p);
Reply percent(Session& s, const Json& p);
Reply comma(Session& s, const Json& p);
Reply increase_decimal(Session& s, const Json& p);
Reply decrease_decimal(Session& s, const Json& p);

}  // namespace quorvane::cmd::format
