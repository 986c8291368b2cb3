// The handlers the rows of the register name (register.cpp), by feature. Only the register and
// its tests use them: every edit reaches them through carry.h.
#pragma once

#include <cstddef>
#include <optional>

#include "engine/engine_error.h"
#include "engine/structure/register.h"

namespace quorvane::structure::entry {

// Own places on the edited sheet (shift_features.cpp).
void move_line_entries(Moving& m);
void move_cell_pictures(Moving& m);
void move_merges(Moving& m);
void move_edit_ranges(Moving& m);
std::optional<EngineError> refuse_table_shift(const Workbook& wb, std::size_t sheet, const Edit& edit);
void move_tables(Moving& m);
void move_autofilter(Moving& m);
void move_comments(Moving& m);
void copy_comments(Copying& c);
void move_hyperlinks(Moving& m);
void move_charts(Moving& m);
void move_images(Moving& m);
void move_shapes(Moving& m);
void move_slicers(Moving& m);
void move_kept_drawing(Moving& m);
void move_sparklines(Moving& m);
void move_print(Moving& m);

// Rules and validations (rule_formulas.cpp).
void move_cond_formats(Moving& m);
void move_validations(Moving& m);
void follow_cond_formats(Carry& c);
void follow_validations(Carry& c);
void copy_cond_formats(Copying& c);
void copy_validations(Copying& c);

// Markup kept as written (kept_cells.cpp).
void copy_kept(Copying& c);
// kept_slots.cpp
void follow_kept_slots(Carry& c);
void copy_kept_slots(Copying& c);

// Formula texts and names (texts.cpp).
void follow_cell_formulas(Carry& c);
void copy_cell_formulas(Copying& c);
void follow_names(Carry& c);
void copy_names(Copying& c);
void follow_table_formulas(Carry& c);
void copy_tables(Copying& c);
void follow_charts(Carry& c);
void copy_charts(Copying& c);
void follow_sparklines(Carry& c);
void copy_sparklines(Copying& c);
void follow_slicers(Carry& c);
void copy_slicers(Copying& c);
void follow_chartsheets(Carry& c);

// References inside drawing markup and sparkline groups kept as read (kept_refs.cpp).
void follow_textlinks(Carry& c);
void copy_textlinks(Copying& c);
void follow_sparkline_groups(Carry& c);
void copy_sparkline_groups(Copying& c);

// Form controls and embedded objects kept as read (kept_controls.cpp): the parts they stand on,
// held with slots, through every edit, and a copy's controls; called by the row for slots.
void follow_kept_controls(Carry& c);
void copy_kept_controls(Copying& c);

// An XML map's single cells kept as read, in their own part held with slots (kept_single_cells.cpp),
// each carried with its cell by the row for slots of kept markup; one whose cell an edit deletes
// goes, told, and the part and its relationship with the last of them.
void follow_kept_single_cells(Carry& c);

// References held inside the JSON of hidden names (stores.cpp).
void follow_scenarios(Carry& c);
void copy_scenarios(Copying& c);
void follow_watch(Carry& c);
void follow_custom_views(Carry& c);
void copy_custom_views(Copying& c);

// PivotTables (pivots.cpp).
std::optional<EngineError> refuse_pivots(const Workbook& wb, std::size_t sheet, const Edit& edit);
void follow_pivots(Carry& c);
void copy_pivots(Copying& c);
std::optional<EngineError> refuse_kept_pivots(const Workbook& wb, std::size_t sheet, const Edit& edit);
void follow_kept_pivots(Carry& c);

}  // namespace quorvane::structure::entry
