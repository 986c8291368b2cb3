// The format family's command table, in the family's fixed order.
#include "engine/cmd/format/format.h"

#include "engine/cmd/format/handlers.h"

namespace quorvane::cmd::format {
namespace {

constexpr MenuPath font_group{{"Home", "Font"}};
constexpr MenuPath alignment_group{{"Home", "Alignment"}};
constexpr MenuPath number_group{{"Home", "Number"}};
constexpr MenuPath styles_group{{"Home", "Styles"}};
constexpr MenuPath cells_format{{"Home", "Cells", "Format"}};
constexpr MenuPath hide_menu{{"Home", "Cells", "Format", "Hide & Unhide"}};
constexpr auto undoable = Record::JournalUndo;

constexpr CommandSpec rows[] = {
    // id                       label                 available  run                 record    menu             params                               shortcut
    {"home.bold",              "Bold",               has_doc, bold,               undoable, font_group,      "{range?, on?: bool}",               "Cmd+B"},
    {"home.italic",            "Italic",             has_doc, italic,             undoable, font_group,      "{range?, on?}",                     "Cmd+I"},
    {"home.underline",         "Underline",          has_doc, underline,          undoable, font_group,      "{range?, on?, style?: single|double|singleAccounting|doubleAccounting}", "Cmd+U"},
    {"home.doubleUnderline",   "Double Underline",   has_doc, double_underline,   undoable, font_group,      "{range?}",                          ""},
    {"home.strikethrough",     "Strikethrough",      has_doc, strikethrough,      undoable, font_group,      "{range?, on?}",                     "Cmd+Shift+X"},
    {"home.superscript",       "Superscript",        has_doc, superscript,        undoable, font_group,      "{range?, on?}",                     ""},
    {"home.subscript",         "Subscript",          has_doc, subscript,          undoable, font_group,      "{range?, on?}",                     ""},
    {"home.fontName",          "Font",               has_doc, font_name,          undoable, font_group,      R"({range?, name: "Calibri"})",      ""},
    {"home.fontSize",          "Font Size",          has_doc, font_size,          undoable, font_group,      "{range?, size: 11}",                ""},
    {"home.increaseFontSize",  "Increase Font Size", has_doc, increase_font_size, undoable, font_group,      "{range?}",                          "Cmd+Shift+>"},
    {"home.decreaseFontSize",  "Decrease Font Size", has_doc, decrease_font_size, undoable, font_group,      "{range?}",                          "Cmd+Shift+<"},
    {"home.fontColor",         "Font Color",         has_doc, font_color,         undoable, font_group,      R"({range?, color: "#C00000" | "auto" | {theme: 4, tint: -0.25}})", ""},
    {"home.fillColor",         "Fill Color",         has_doc, fill_color,         undoable, font_group,      R"({range?, color: "#FFFF00" | "none" | {theme, tint}})", ""},
    {"home.borders",           "Borders",            has_doc, borders,            undoable, font_group,      "{range?, preset: bottom|top|left|right|none|all|outside|thickOutside|thickBottom|doubleBottom|topBottom|topThickBottom|topDoubleBottom|insideHorizontal|insideVertical|inside|diagonalDown|diagonalUp, style?: thin|medium|thick|dashed|dotted|double|hair…, color?}", ""},
    {"home.formatCells",       "Format Cells…",     has_doc, format_cells,       undoable, cells_format,    "{range?, style: {font?, fill?, borders?, align?, numFmt?, protection?}} (partial Style JSON merged in)", "Cmd+1"},
    {"home.alignLeft",         "Align Left",         has_doc, align_left,         undoable, alignment_group, "{range?}",                          "Cmd+L"},
    {"home.alignCenter",       "Center",             has_doc, align_center,       undoable, alignment_group, "{range?}",                          "Cmd+E"},
    {"home.alignRight",        "Align Right",        has_doc, align_right,        undoable, alignment_group, "{range?}",                          ""},
    {"home.justify",           "Justify",            has_doc, justify,            undoable, alignment_group, "{range?}",                          ""},
    {"home.alignTop",          "Top Align",          has_doc, align_top,          undoable, alignment_group, "{range?}",                          ""},
    {"home.alignMiddle",       "Middle Align",       has_doc, align_middle,       undoable, alignment_group, "{range?}",                          ""},
    {"home.alignBottom",       "Bottom Align",       has_doc, align_bottom,       undoable, alignment_group, "{range?}",                          ""},
    {"home.wrapText",          "Wrap Text",          has_doc, wrap_text,          undoable, alignment_group, "{range?, on?}",                     ""},
    {"home.shrinkToFit",       "Shrink to Fit",      has_doc, shrink_to_fit,      undoable, {},              "{range?, on?}",                     ""},
    {"home.increaseIndent",    "Increase Indent",    has_doc, increase_indent,    undoable, alignment_group, "{range?}",                          "Ctrl+Alt+Tab"},
    {"home.decreaseIndent",    "Decrease Indent",    has_doc, decrease_indent,    undoable, alignment_group, "{range?}",                          "Ctrl+Alt+Shift+Tab"},
    {"home.orientation",       "Orientation",        has_doc, orientation,        undoable, alignment_group, R"({range?, angle: -90..90 | "vertical" | "counterclockwise" | "clockwise" | "up" | "down" | 0})", ""},
    {"home.mergeCenter",       "Merge & Center",     has_doc, merge_center,       undoable, alignment_group, "{range?}",                          ""},
    {"home.mergeAcross",       "Merge Across",       has_doc, merge_across,       undoable, alignment_group, "{range?}",                          ""},
    {"home.mergeCells",        "Merge Cells",        has_doc, merge_cells,        undoable, alignment_group, "{range?}",                          ""},
    {"home.unmergeCells",      "Unmerge Cells",      has_doc, unmerge_cells,      undoable, alignment_group, "{range?}",                          ""},
    {"home.numberFormat",      "Number Format",      has_doc, number_format,      undoable, number_group,    R"({range?, format: "General"|"Number"|"Currency"|"Accounting"|"Short Date"|"Long Date"|"Time"|"Percentage"|"Fraction"|"Scientific"|"Text" | code: "0.00"})", ""},
    {"home.accounting",        "Accounting Number Format", has_doc, accounting,   undoable, number_group,    R"({range?, symbol?: "$"})",         ""},
    {"home.percent",           "Percent Style",      has_doc, percent,            undoable, number_group,    "{range?}",                          "Ctrl+Shift+%"},
    {"home.comma",             "Comma Style",        has_doc, comma,              undoable, number_group,    "{range?}",                          ""},
    {"home.increaseDecimal",   "Increase Decimal",   has_doc, increase_decimal,   undoable, number_group,    "{range?}",                          ""},
    {"home.decreaseDecimal",   "Decrease Decimal",   has_doc, decrease_decimal,   undoable, number_group,    "{range?}",                          ""},
    {"home.cellStyle",         "Cell Styles",        has_doc, cell_style,         undoable, styles_group,    R"({range?, name: "Good"|"Bad"|"Neutral"|"Heading 1"|"Title"|"Total"|"Accent1"…|"Normal"})", ""},
    {"home.rowHeight",         "Row Height…",        has_doc, row_height,         undoable, cells_format,    R"({rows?: "2:5" | "2:2,4:5", height: 20 (points on screen)})", ""},
    {"home.columnWidth",       "Column Width…",      has_doc, col_width,          undoable, cells_format,    R"({cols?: "B:D" | "B:B,D:F", width: 64 (points) | chars: 8.43})", ""},
    {"home.autofitRowHeight",  "AutoFit Row Height", has_doc, autofit_rows,       undoable, cells_format,    "{rows?}",                           ""},
    {"home.autofitColumnWidth", "AutoFit Column Width", has_doc, autofit_cols,    undoable, cells_format,    "{cols?}",                           ""},
    {"home.defaultWidth",      "Default Width…",     has_doc, default_width,      undoable, cells_format,    "{width: 64}",                       ""},
    {"home.hideRows",          "Hide Rows",          has_doc, hide_rows,          undoable, hide_menu,       "{rows?}",                           "Cmd+9"},
    {"home.hideColumns",       "Hide Columns",       has_doc, hide_columns,       undoable, hide_menu,       "{cols?}",                           "Cmd+0"},
    {"home.unhideRows",        "Unhide Rows",        has_doc, unhide_rows,        undoable, hide_menu,       "{rows?}",                           "Cmd+Shift+9"},
    {"home.unhideColumns",     "Unhide Columns",     has_doc, unhide_columns,     undoable, hide_menu,       "{cols?}",                           "Cmd+Shift+0"},
    {"home.lockCell",          "Lock Cell",          has_doc, lock_cell,          undoable, cells_format,    "{range?, on?}",                     ""},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

}  // namespace quorvane::cmd::format
