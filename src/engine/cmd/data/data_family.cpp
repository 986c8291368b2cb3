// The data family's command table.
#include "engine/cmd/data/data_family.h"

#include "engine/cmd/data/duplicates.h"
#include "engine/cmd/data/filter.h"
#include "engine/cmd/data/outline.h"
#include "engine/cmd/data/sort.h"
#include "engine/cmd/data/subtotal.h"
#include "engine/cmd/data/text_columns.h"
#include "engine/cmd/data/validation.h"
#include "engine/session.h"

namespace quorvane::cmd::data {
namespace {

// The Data tab's Flash Fill is the same command as the Home tab's: it runs that command with the
// same parameters, which keeps its own journal entry and undo step, and answers what it answers.
Result<Json, EngineError> flash_fill_alias(Session& s, const Json& p) { return s.execute("edit.flashFill", p); }

constexpr CommandSpec rows[] = {
    {"data.sortAscending", "Sort A to Z", has_doc, sort_ascending, Record::JournalUndo, {{"Data", "Sort & Filter"}},
     "{range?, column?: \"B\"}"},
    {"data.sortDescending", "Sort Z to A", has_doc, sort_descending, Record::JournalUndo, {{"Data", "Sort & Filter"}},
     "{range?, column?}"},
    {"data.sort", "Sort…", has_doc, sort, Record::JournalUndo, {{"Data", "Sort & Filter"}},
     "{range?, header?: bool, keys: [{column: \"B\", order: asc|desc, by?: values|cellColor|fontColor, customList?: [..]}], "
     "orientation?: rows|columns, matchCase?}"},
    {"data.filter", "Filter", has_doc, toggle_filter, Record::JournalUndo, {{"Data", "Sort & Filter"}},
     "{range?} toggles AutoFilter on the current region", "Ctrl+Shift+L"},
    {"data.filterBy", "Filter Column", has_doc, filter_by, Record::JournalUndo, {},
     "{column: \"B\" (or 0-based offset), values?: [..], blanks?: bool, custom?: {op: \">\", value: \"10\", op2?, value2?, "
     "and?}, top?: {count, bottom?, percent?}, aboveAverage?: bool, clear?: bool}"},
    {"data.clearFilter", "Clear", has_doc, clear_filter, Record::JournalUndo, {{"Data", "Sort & Filter"}}, "{}"},
    {"data.reapply", "Reapply", has_doc, reapply, Record::JournalUndo, {{"Data", "Sort & Filter"}}, "{}"},
    {"data.removeDuplicates", "Remove Duplicates", has_doc, remove_duplicates, Record::JournalUndo,
     {{"Data", "Data Tools"}}, "{range?, columns?: [\"A\",\"C\"], header?: bool}"},
    {"data.textToColumns", "Text to Columns", has_doc, text_to_columns, Record::JournalUndo, {{"Data", "Data Tools"}},
     "{range?, delimiters?: [\",\", \"\\t\", \" \", \";\"], other?: \"|\", fixedWidths?: [5, 10], "
     "treatConsecutive?: bool, textQualifier?: \"\\\"\", destination?: \"B1\"}"},
    {"data.validation", "Data Validation…", has_doc, validation, Record::JournalUndo, {{"Data", "Data Tools"}},
     "{range?, type: any|whole|decimal|list|date|time|textLength|custom, operator?: "
     "between|notBetween|equal|notEqual|greater|less|greaterOrEqual|lessOrEqual, formula1, formula2?, ignoreBlank?, "
     "dropdown?, inputTitle?, inputMessage?, errorStyle?: stop|warning|information, errorTitle?, errorMessage?, "
     "clear?: bool}"},
    {"data.validate", "Check Value Against Validation", has_doc, validate_cmd, Record::Neither, {},
     "{cell?, input} → {ok, message?}"},
    {"data.circleInvalid", "Circle Invalid Data", has_doc, circle_invalid, Record::JournalOnly,
     {{"Data", "Data Tools", "Data Validation"}}, "{} → invalid cells"},
    {"data.group", "Group", has_doc, group, Record::JournalUndo, {{"Data", "Outline"}},
     "{rows?: \"2:5\" | cols?: \"B:C\" | by?: rows|cols (the selection's rows or columns; a block of cells groups rows by "
     "default)}",
     "Alt+Shift+Right"},
    {"data.ungroup", "Ungroup", has_doc, ungroup, Record::JournalUndo, {{"Data", "Outline"}},
     "{rows? | cols? | by?: rows|cols}", "Alt+Shift+Left"},
    {"data.hideDetail", "Hide Detail", has_doc, hide_detail, Record::JournalUndo, {{"Data", "Outline"}},
     "{rows? | cols? | by?, level?: 1-7} (the innermost group, or the one at `level`, holding the lines or summarised by "
     "them)"},
    {"data.showDetail", "Show Detail", has_doc, show_detail, Record::JournalUndo, {{"Data", "Outline"}},
     "{rows? | cols? | by?, level?: 1-7}"},
    {"data.showLevels", "Show Outline Levels", has_doc, show_levels, Record::JournalUndo, {},
     "{rows?: 1-8, cols?: 1-8} (1 shows only the top-level summaries, as the outline's level buttons)"},
    {"data.subtotal", "Subtotal", has_doc, subtotal, Record::JournalUndo, {{"Data", "Outline"}},
     "{range?, groupBy: \"A\", function?: sum|count|average|max|min|product, columns: [\"C\"], header?: true}"},
    {"data.flashFill", "Flash Fill", has_doc, flash_fill_alias, Record::JournalUndo, {{"Data", "Data Tools"}},
     "{range?}"},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

}  // namespace quorvane::cmd::data
