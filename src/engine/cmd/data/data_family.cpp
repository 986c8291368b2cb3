// The data family's command table, in the family's fixed order, with the parameter rows its
// commands share.
#include "engine/cmd/data/data_family.h"

#include "engine/cmd/data/advanced_filter.h"
#include "engine/cmd/data/consolidate.h"
#include "engine/cmd/data/duplicates.h"
#include "engine/cmd/data/handlers.h"
#include "engine/cmd/data/import.h"
#include "engine/cmd/data/outline.h"
#include "engine/cmd/data/sort_order.h"
#include "engine/cmd/data/validation.h"
#include "engine/cmd/data/filter_eval.h"
#include "engine/cmd/edit/handlers.h"
#include "engine/cf/operators.h"

namespace quorvane::cmd::data {
namespace {

// Each path runs from the tab down to the group, and the rows below share these constants so that
// commands of one group cannot drift apart. A row with {} in the menu column, such as
// data.filterBy, has no menu place.
constexpr MenuPath sort_filter{{"Data", "Sort & Filter"}};
constexpr MenuPath data_tools{{"Data", "Data Tools"}};
constexpr MenuPath validation_menu{{"Data", "Data Tools", "Data Validation"}};
constexpr MenuPath outline_group{{"Data", "Outline"}};
// Short names keep the record column of the tables narrow. The rows whose handlers edit the
// workbook through undoable steps take this one.
constexpr auto undoable = Record::JournalUndo;
// Only data.circleInvalid takes this: it is journaled but makes no undo step.
constexpr auto journaled = Record::JournalOnly;
// For commands that only answer a question: data.validate here and data.queriesConnections in the
// import table.
constexpr auto neither = Record::Neither;
// Declared as Needs, the set type, so a single Need fits the same column as a combination such as
// the one in the data.subtotal row.
constexpr Needs sorting = Need::Sort;
// Shared by the five AutoFilter rows, from data.filter to data.reapply.
constexpr Needs filtering = Need::AutoFilter;

// The list holds the known words only. The fallback to Rows, for a missing and for an unknown word
// alike, is set where sort_args uses it.
constexpr auto orientations = choices<SortLines>({{SortLines::Rows, "rows"}, {SortLines::Columns, "columns"}});
// Without `by`, and for any other word, the selection's shape decides.
constexpr auto line_kinds =
    choices<OutlineBy>({{OutlineBy::Rows, "rows"}, {OutlineBy::Columns, "cols"}, {OutlineBy::Columns, "columns"}});
// Sorting ascending on a missing or unknown word is not decided here but by the "order" member of
// sort_key_members.
constexpr auto sort_orders = choices<SortOrder>({{SortOrder::Asc, "asc"}, {SortOrder::Desc, "desc"}});
// "none" is what any other `by` means: a key that never decides.
constexpr auto sort_bys = choices<SortBy>({
    {SortBy::Values, "values"},
    {SortBy::CellColor, "cellColor"},
    {SortBy::FontColor, "fontColor"},
    {SortBy::None, "none"},
});
// These words also appear in validation_params, so a new kind needs an entry in both places, or
// callers are not told of it.
constexpr auto validation_types = choices<ValidationKind>({
    {ValidationKind::Any, "any"},
    {ValidationKind::Whole, "whole"},
    {ValidationKind::Decimal, "decimal"},
    {ValidationKind::List, "list"},
    {ValidationKind::Date, "date"},
    {ValidationKind::Time, "time"},
    {ValidationKind::TextLength, "textLength"},
    {ValidationKind::Custom, "custom"},
});
// A missing style and an unknown one both end as Stop, through the "errorStyle" entry of
// validation_args.
constexpr auto error_styles = choices<ErrorStyle>({
    {ErrorStyle::Stop, "stop"},
    {ErrorStyle::Warning, "warning"},
    {ErrorStyle::Information, "information"},
});
// Any other text is the sum.
constexpr auto subtotal_functions = choices<SubtotalFn>({
    {SubtotalFn::Sum, "sum"},
    {SubtotalFn::Count, "count"},
    {SubtotalFn::Average, "average"},
    {SubtotalFn::Max, "max"},
    {SubtotalFn::Min, "min"},
    {SubtotalFn::Product, "product"},
});

// One sort level: its line (column letters or an offset; in the column orientation `row` too),
// its order ("desc", any other word ascending), what it sorts by and a custom list.
constexpr Param sort_key_members[] = {param::column("column"),
                                      param::whole("row"),
                                      param::word("order", sort_orders).or_(SortOrder::Asc).unknown_as_default().telling("sorted ascending"),
                                      param::word("by", sort_bys).or_(SortBy::Values).unknown_as(SortBy::None).telling("the key decides nothing"),
                                      param::texts("customList")};
// A custom filter's two conditions, and a top-ten filter; an unknown operator passes every cell
// (the condition keeps the operator as it was written).
constexpr Param custom_filter_members[] = {param::word("op", custom_operators).or_(CustomOp::Equal).unknown_ignored(CustomOp::Unlisted).telling("the condition passes every cell"),
                                           param::any("value"),
                                           param::word("op2", custom_operators).unknown_ignored(CustomOp::Unlisted).telling("the condition passes every cell"),
                                           param::any("value2"), param::flag("and")};
// No defaults are set here. read_criterion in filter.cpp fills them in: an empty object means
// count 10, from the top, counted in items and not in percent.
constexpr Param top_filter_members[] = {param::whole("count"), param::flag("bottom"), param::flag("percent")};

// The block of a data command is always on the active sheet: `range` may name that sheet only.
constexpr Param block_args[] = {param::range("range")};
// Column parameters take column letters or an offset from the block's first column, each
// command saying what it does with a header name.
constexpr Param quick_sort_args[] = {param::column("column"), param::range("range")};
// "keys" is a list of records, each read with sort_key_members. "header" carries no default, so
// the handler can tell a missing flag from a false one.
constexpr Param sort_args[] = {param::flag("header"), param::records("keys", sort_key_members),
                               param::word("orientation", orientations).or_(SortLines::Rows).unknown_as_default(),
                               param::flag("matchCase"), param::range("range")};
// Several criteria may be given together; read_criterion takes the first of clear, values, custom,
// top and aboveAverage. "blanks" counts only beside "values": column "B" with blanks alone yields
// no criterion and so clears that column. There is no "range", because the filter already on the
// table or sheet, or else the default block, supplies it.
constexpr Param filter_by_args[] = {param::column("column"),   param::array("values"), param::flag("blanks"),
                                    param::records("custom", custom_filter_members).or_object(),
                                    param::records("top", top_filter_members).or_object(),
                                    param::flag("aboveAverage"), param::flag("clear")};
// A record with one member, used like column_item, so that the widths can be written as plain
// numbers, as in [5, 10].
constexpr Param width_item[] = {param::whole("width")};
// Without "columns" the whole width of the block is the key. If it is given but names no column,
// the command is refused, since an empty key would make all rows equal. A missing "header" is
// guessed from the block.
constexpr Param duplicates_args[] = {param::records("columns", column_item).or_one(), param::flag("header"),
                                     param::range("range")};
// "delimiters" and "fixedWidths" each take a list or one bare item. The "range" shown in
// text_columns_params is read by the closing param::targets(), not by param::range as in
// block_args.
constexpr Param text_columns_args[] = {param::texts("delimiters").or_one(),      param::text("other"),
                                       param::records("fixedWidths", width_item).or_one(), param::flag("treatConsecutive"),
                                       param::text("textQualifier"),    param::cell("destination"),
                                       param::targets()};
// Unknown `type`, `operator` and `errorStyle` words mean their defaults.
constexpr Param validation_args[] = {param::word("type", validation_types).unknown_as(ValidationKind::Any),
                                     param::word("operator", cf_operators).or_(CfOperator::Between).unknown_as_default().with_synonyms(cf_operator_spellings),
                                     param::text("formula1"),
                                     param::text("formula2"),     param::flag("ignoreBlank"),  param::flag("dropdown"),
                                     param::text("inputTitle"),   param::text("inputMessage"),
                                     param::word("errorStyle", error_styles).or_(ErrorStyle::Stop).unknown_as_default(),
                                     param::text("errorTitle"),   param::text("errorMessage"), param::flag("clear"),
                                     param::targets()};
// Both entries are plain, with no default and no .needed(); what a missing cell means is left to
// the handler.
constexpr Param validate_args[] = {param::cell("cell"), param::text("input")};
// A `rows` or `cols` text that is not a range is passed over: the selection decides.
constexpr Param outline_args[] = {param::text("rows"), param::text("cols"), param::word("by", line_kinds).unknown_as_default().telling("the selection's shape decides")};
// The first three entries repeat outline_args, so that a group is named the same way when it is
// made and when it is folded. Keep the two lists in step. The bounds 1 to 7 of "level" stand only
// in the parameter text, not in this entry.
constexpr Param detail_args[] = {param::text("rows"), param::text("cols"), param::word("by", line_kinds).unknown_as_default().telling("the selection's shape decides"),
                                 param::whole("level")};
// Here "rows" and "cols" are level numbers, while in outline_args and detail_args the same names
// are texts such as "2:5". The text of data.showLevels allows 1 to 8, one more than the seven
// group levels: 1 shows only the top summaries, and each further number opens one more level.
constexpr Param levels_args[] = {param::whole("rows"), param::whole("cols")};
// Unknown `function` words give the sum; `header` is accepted and not read (the first row is
// always the header).
constexpr Param subtotal_args[] = {param::column("groupBy"),
                                   param::word("function", subtotal_functions).or_(SubtotalFn::Sum).unknown_as_default(),
                                   param::records("columns", column_item).or_one(),
                                   param::flag("header"), param::range("range")};
// The handler belongs to the edit family, so this list has to offer what edit_cmds::flash_fill
// reads.
constexpr Param flash_fill_args[] = {param::targets()};

// The longer parameter texts, as callers have always read them.
constexpr std::string_view sort_params =
    "{range?, header?: bool, keys: [{column: \"B\", order: asc|desc, by?: values|cellColor|fontColor, customList?: [..]}], "
    "orientation?: rows|columns, matchCase?}";
// This text only informs callers; the parsing follows filter_by_args, so a change to one needs the
// same change to the other. The offset counts from the first column of the filtered range: with a
// filter on B1:D9, the number 1 means column C, while letters always name the sheet column.
constexpr std::string_view filter_by_params =
    "{column: \"B\" (or 0-based offset), values?: [..], blanks?: bool, custom?: {op: \">\", value: \"10\", op2?, value2?, "
    "and?}, top?: {count, bottom?, percent?}, aboveAverage?: bool, clear?: bool}";
// The escapes are doubled because callers should see JSON, not the characters themselves: the tab
// reads as a backslash and a t, and the text qualifier as an escaped quote.
constexpr std::string_view text_columns_params =
    "{range?, delimiters?: [\",\", \"\\t\", \" \", \";\"], other?: \"|\", fixedWidths?: [5, 10], "
    "treatConsecutive?: bool, textQualifier?: \"\\\"\", destination?: \"B1\"}";
// The operators listed are the main names. validation_args also takes the spellings in
// cf_operator_spellings, which this text leaves out. "range" comes from param::targets().
constexpr std::string_view validation_params =
    "{range?, type: any|whole|decimal|list|date|time|textLength|custom, operator?: "
    "between|notBetween|equal|notEqual|greater|less|greaterOrEqual|lessOrEqual, formula1, formula2?, ignoreBlank?, "
    "dropdown?, inputTitle?, inputMessage?, errorStyle?: stop|warning|information, errorTitle?, errorMessage?, "
    "clear?: bool}";
// "by" also accepts "columns" beside "cols", through line_kinds. data.ungroup takes the same
// arguments but carries a shorter text in its row.
constexpr std::string_view group_params =
    "{rows?: \"2:5\" | cols?: \"B:C\" | by?: rows|cols (the selection's rows or columns; a block of cells groups rows by "
    "default)}";
// data.showDetail reads the same detail_args and has its own short text in the table, so a change
// to the arguments touches both texts.
constexpr std::string_view hide_detail_params =
    "{rows? | cols? | by?, level?: 1-7} (the innermost group, or the one at `level`, holding the lines or summarised by "
    "them)";
// "columns" is shown as a list, but one bare column is accepted too, and offsets work as well as
// letters. The function words match subtotal_functions, which has no "countNums", unlike the list
// for data.consolidate.
constexpr std::string_view subtotal_params =
    "{range?, groupBy: \"A\", function?: sum|count|average|max|min|product, columns: [\"C\"], header?: true}";

// Each row binds an id to its argument list and handler, and the two must agree: handlers look
// parameters up by the names declared in the list and lean on the declared kinds. filter_by, for
// one, walks "values" as an array without testing it, because filter_by_args declares it with
// param::array. Commands that read no parameters have {} there. The order of the rows is the order
// in which specs() hands them out.
constexpr CommandSpec table[] = {
    //  id                     label                            available needs                               args                  run                      record     menu             params                                                          shortcut
    row("data.sortAscending",  "Sort A to Z",                   has_doc, sorting,                            quick_sort_args,      sort_ascending,          undoable,  sort_filter,     R"({range?, column?: "B"})",                                    "").naming("data.sort"),
    row("data.sortDescending", "Sort Z to A",                   has_doc, sorting,                            quick_sort_args,      sort_descending,         undoable,  sort_filter,     "{range?, column?}",                                            "").naming("data.sort"),
    row("data.sort",           "Sort…",                         has_doc, sorting,                            sort_args,            sort,                    undoable,  sort_filter,     sort_params,                                                    ""),
    row("data.filter",         "Filter",                        has_doc, filtering,                          block_args,           toggle_filter,           undoable,  sort_filter,     "{range?} toggles AutoFilter on the current region",            "Ctrl+Shift+L"),
    row("data.filterBy",       "Filter Column",                 has_doc, filtering,                          filter_by_args,       filter_by,               undoable,  {},              filter_by_params,                                               ""),
    row("data.clearFilter",    "Clear",                         has_doc, filtering,                          {},                   clear_filter,            undoable,  sort_filter,     "{}",                                                           ""),
    row("data.reapply",        "Reapply",                       has_doc, filtering,                          {},                   reapply,                 undoable,  sort_filter,     "{}",                                                           ""),
    row("data.removeDuplicates", "Remove Duplicates",           has_doc, no_needs,                           duplicates_args,      remove_duplicates,       undoable,  data_tools,      R"({range?, columns?: ["A","C"], header?: bool})",              ""),
    row("data.textToColumns",  "Text to Columns",               has_doc, no_needs,                           text_columns_args,    text_to_columns,         undoable,  data_tools,      text_columns_params,                                            ""),
    row("data.validation",     "Data Validation…",              has_doc, no_needs,                           validation_args,      validation,              undoable,  data_tools,      validation_params,                                              ""),
    row("data.validate",       "Check Value Against Validation", has_doc, no_needs,                          validate_args,        validate_cmd,            neither,   {},              "{cell?, input} → {ok, message?}",                              ""),
    row("data.circleInvalid",  "Circle Invalid Data",           has_doc, no_needs,                           {},                   circle_invalid,          journaled, validation_menu, "{} → invalid cells",                                           ""),
    row("data.group",          "Group",                         has_doc, no_needs,                           outline_args,         group,                   undoable,  outline_group,   group_params,                                                   "Alt+Shift+Right"),
    row("data.ungroup",        "Ungroup",                       has_doc, no_needs,                           outline_args,         ungroup,                 undoable,  outline_group,   "{rows? | cols? | by?: rows|cols}",                             "Alt+Shift+Left"),
    row("data.hideDetail",     "Hide Detail",                   has_doc, no_needs,                           detail_args,          hide_detail,             undoable,  outline_group,   hide_detail_params,                                             ""),
    row("data.showDetail",     "Show Detail",                   has_doc, no_needs,                           detail_args,          show_detail,             undoable,  outline_group,   "{rows? | cols? | by?, level?: 1-7}",                           ""),
    row("data.showLevels",     "Show Outline Levels",           has_doc, no_needs,                           levels_args,          show_levels,             undoable,  {},              "{rows?: 1-8, cols?: 1-8} (1 shows only the top-level summaries, as the outline's level buttons)", ""),
    row("data.subtotal",       "Subtotal",                      has_doc, Need::InsertRows | Need::FormatCells, subtotal_args,      subtotal,                undoable,  outline_group,   subtotal_params,                                                ""),
    // The Data tab's Flash Fill is the Home tab's command under a second row.
    row("data.flashFill",      "Flash Fill",                    has_doc, no_needs,                           flash_fill_args,      edit_cmds::flash_fill,   undoable,  data_tools,      "{range?}",                                                     ""),
};

}  // namespace

// The span points into the table above, which has static storage, so callers may keep it for the
// whole run of the program and nothing is copied.
std::span<const CommandSpec> specs() { return table; }

namespace {

// This reopens the same unnamed namespace, so has to avoid the names used in the block above, and
// can use its constants, such as undoable.
constexpr MenuPath get_data{{"Data", "Get & Transform Data"}};
// For the rows that add a sheet to the workbook. Listing the imported tables changes nothing, so
// that row has no_needs.
constexpr Needs structure = Need::Structure;

// data.fromTextCsv and data.getData are two entrances to one handler, from_csv, with the same
// import_args; they differ in id, label and parameter text. A change to from_csv therefore shows
// in both. The last row writes its menu path in place, as no other row shares it.
constexpr CommandSpec import_table[] = {
    //  id                          label                 available needs     args               run               record     menu            params                                                                                   shortcut
    row("data.fromTextCsv",         "From Text/CSV",      has_doc,  structure, import_args,      from_csv,         undoable,  get_data,       R"({path | text, delimiter?: ",", sheet?: new sheet name} → imports into a new sheet as a table)", "").asking("`path` or `text`"),
    row("data.getData",             "Get Data",           has_doc,  structure, import_args,      from_csv,         undoable,  get_data,       "{path | text} (CSV/TSV/JSON array of objects) → new sheet table",                       "").asking("`path` or `text`"),
    row("data.fromTableRange",      "From Table/Range",   has_doc,  structure, from_range_args,  from_table_range, undoable,  get_data,       "{range?} → copies the table/range to a new sheet as a table",                           ""),
    row("data.queriesConnections",  "Queries & Connections", has_doc, no_needs, {},              queries,          neither,   MenuPath{{"Data", "Queries & Connections"}}, "{} → imported tables",                                     ""),
};

}  // namespace

// A table of its own, so that these rows can be registered apart from those of specs(). The view
// stays valid as long as the program runs.
std::span<const CommandSpec> import_specs() { return import_table; }

namespace {

// The ranges of the two data tools may each name a sheet of their own, so they are texts read by
// the handlers; `sources` is a list of ranges or one text of them separated by ";".
constexpr Param advanced_filter_args[] = {param::text("range"), param::text("criteria").needed(), param::text("copyTo"),
                                          param::flag("unique")};
// Two spellings lead to CountNums. Entries may share a value in this way, but consolidate_params
// callers are shown only "countNums" in the row's text.
constexpr auto consolidate_functions = choices<ConsolidateFn>({
    {ConsolidateFn::Sum, "sum"},
    {ConsolidateFn::Count, "count"},
    {ConsolidateFn::CountNums, "countNums"},
    {ConsolidateFn::CountNums, "countnums"},
    {ConsolidateFn::Average, "average"},
    {ConsolidateFn::Max, "max"},
    {ConsolidateFn::Min, "min"},
    {ConsolidateFn::Product, "product"},
});
// A missing function means Sum, but an unknown one is refused, with the word put into the message:
// "median" gives "unknown function `median`". This differs from subtotal_args, where an unknown
// word quietly becomes the sum. With neither "topRow" nor "leftColumn" the sources are combined by
// position.
constexpr Param consolidate_args[] = {param::texts("sources").or_one(), param::text("destination"),
                                      param::word("function", consolidate_functions)
                                          .or_(ConsolidateFn::Sum)
                                          .refusing("unknown function `{}`"),
                                      param::flag("topRow"), param::flag("leftColumn")};

// Of the parameters in these two rows only "criteria" is marked as needed. The texts are the one
// place where callers learn the criteria syntax and the effect of leaving out "copyTo", so they
// have to follow the handlers.
constexpr CommandSpec tool_table[] = {
    //  id                      label                available needs                    args                  run               record    menu          params  shortcut
    row("data.advancedFilter",  "Advanced…",         has_doc,  no_needs,                advanced_filter_args, advanced_filter,  undoable, sort_filter,  "{range? (list with headers; default current region), criteria: \"H1:I3\" (header row of field names; rows OR'ed, columns AND'ed; \">100\", \"=abc\", \"a*\", \"<>\"; blank-headed formula cells are computed criteria for the first data row), copyTo?: \"K1\" (else filter in place by hiding rows), unique?: bool}", ""),
    row("data.consolidate",     "Consolidate…",      has_doc,  no_needs,                consolidate_args,     consolidate,      undoable, data_tools,   "{sources: [\"Sheet2!A1:C10\", ..], destination?: \"A1\" (default active cell), function?: sum|count|countNums|average|max|min|product, topRow?: bool, leftColumn?: bool (consolidate by labels; else by position)}", ""),
};

}  // namespace

// Kept apart from specs() because the registry places these rows later, after the what-if rows.
// The span refers to static storage.
std::span<const CommandSpec> tool_specs() { return tool_table; }

}  // namespace quorvane::cmd::data
