// The view family's command table: the sheet view commands, then page layout, headers and
// footers and the theme, in their fixed order. The handlers live beside it, one topic per file.
#include "engine/cmd/view/view.h"

#include "engine/cmd/view/handlers.h"

namespace quorvane::cmd::view {
namespace {

constexpr MenuPath freeze{{"View", "Window", "Freeze Panes"}};
constexpr MenuPath show{{"View", "Show"}};
constexpr MenuPath zooming{{"View", "Zoom"}};
constexpr MenuPath sheet_options{{"Page Layout", "Sheet Options"}};
constexpr MenuPath page_setup{{"Page Layout", "Page Setup"}};

constexpr CommandSpec rows[] = {
    {.id = "view.freezePanes", .label = "Freeze Panes", .enabled = has_doc, .run = freeze_panes,
     .record = Record::JournalUndo, .menu = freeze,
     .params = R"x({cell?: "B2" (rows above and columns left of it freeze)})x", .shortcut = ""},
    {.id = "view.freezeTopRow", .label = "Freeze Top Row", .enabled = has_doc, .run = freeze_top_row,
     .record = Record::JournalUndo, .menu = freeze, .params = "{}", .shortcut = ""},
    {.id = "view.freezeFirstColumn", .label = "Freeze First Column", .enabled = has_doc, .run = freeze_first_column,
     .record = Record::JournalUndo, .menu = freeze, .params = "{}", .shortcut = ""},
    {.id = "view.unfreezePanes", .label = "Unfreeze Panes", .enabled = has_doc, .run = unfreeze_panes,
     .record = Record::JournalUndo, .menu = freeze, .params = "{}", .shortcut = ""},
    {.id = "view.gridlines", .label = "Gridlines", .enabled = has_doc, .run = gridlines, .record = Record::JournalUndo,
     .menu = show, .params = "{on?}", .shortcut = ""},
    {.id = "view.headings", .label = "Headings", .enabled = has_doc, .run = headings, .record = Record::JournalUndo,
     .menu = show, .params = "{on?}", .shortcut = ""},
    {.id = "view.showZeros", .label = "Show Zeros", .enabled = has_doc, .run = show_zeros,
     .record = Record::JournalUndo, .menu = {}, .params = "{on?}", .shortcut = ""},
    {.id = "view.rightToLeft", .label = "Sheet Right-to-Left", .enabled = has_doc, .run = right_to_left,
     .record = Record::JournalUndo, .menu = sheet_options, .params = "{on?}", .shortcut = ""},
    {.id = "view.zoom", .label = "Zoom", .enabled = has_doc, .run = zoom, .record = Record::JournalUndo,
     .menu = zooming, .params = "{percent: 10..400}", .shortcut = ""},
    {.id = "view.zoom100", .label = "100%", .enabled = has_doc, .run = zoom100, .record = Record::JournalUndo,
     .menu = zooming, .params = "{}", .shortcut = ""},
    {.id = "view.formulaBar", .label = "Formula Bar", .enabled = always, .run = formula_bar,
     .record = Record::Neither, .menu = show, .params = "{on?: bool}", .shortcut = ""},
    {.id = "view.zoomToSelection", .label = "Zoom to Selection", .enabled = has_doc, .run = zoom_selection,
     .record = Record::JournalUndo, .menu = zooming, .params = "{viewWidth?, viewHeight?}", .shortcut = ""},
    {.id = "pageLayout.orientation", .label = "Orientation", .enabled = has_doc, .run = orientation,
     .record = Record::JournalUndo, .menu = page_setup, .params = "{orientation: portrait|landscape}", .shortcut = ""},
    {.id = "pageLayout.size", .label = "Size", .enabled = has_doc, .run = paper, .record = Record::JournalUndo,
     .menu = page_setup, .params = "{paper: Letter|Legal|A4|A3|A5|Tabloid|Executive}", .shortcut = ""},
    {.id = "pageLayout.margins", .label = "Margins", .enabled = has_doc, .run = margins,
     .record = Record::JournalUndo, .menu = page_setup,
     .params = "{preset?: normal|wide|narrow, left?, right?, top?, bottom?, header?, footer? (inches)}",
     .shortcut = ""},
    {.id = "pageLayout.printArea", .label = "Set Print Area", .enabled = has_doc, .run = print_area,
     .record = Record::JournalUndo, .menu = {{"Page Layout", "Page Setup", "Print Area"}},
     .params = "{range?, clear?: bool}", .shortcut = ""},
    {.id = "pageLayout.printTitles", .label = "Print Titles", .enabled = has_doc, .run = print_titles,
     .record = Record::JournalUndo, .menu = page_setup, .params = R"x({rows?: "1:1", cols?: "A:A"})x",
     .shortcut = ""},
    {.id = "pageLayout.scaleToFit", .label = "Scale to Fit", .enabled = has_doc, .run = scale_fit,
     .record = Record::JournalUndo, .menu = {{"Page Layout", "Scale to Fit"}},
     .params = "{scale?: 100, width?: pages, height?: pages}", .shortcut = ""},
    {.id = "pageLayout.printGridlines", .label = "Print Gridlines", .enabled = has_doc, .run = print_gridlines,
     .record = Record::JournalUndo, .menu = sheet_options, .params = "{on?}", .shortcut = ""},
    {.id = "pageLayout.printHeadings", .label = "Print Headings", .enabled = has_doc, .run = print_headings,
     .record = Record::JournalUndo, .menu = sheet_options, .params = "{on?}", .shortcut = ""},
    {.id = "pageLayout.breaks", .label = "Breaks", .enabled = has_doc, .run = breaks, .record = Record::JournalUndo,
     .menu = page_setup, .params = "{insert?: bool, remove?: bool, reset?: bool, cell?}", .shortcut = ""},
    {.id = "pageLayout.headerFooter", .label = "Header & Footer", .enabled = has_doc, .run = header_footer,
     .record = Record::JournalUndo, .menu = {{"Insert", "Text"}},
     .params = R"x({sheet?, header?: "&C&P", footer?: "&CPage &P of &N", differentFirst?: bool, )x"
               R"x(differentOddEven?: bool, firstHeader?, firstFooter?, evenHeader?, evenFooter?} or one section: )x"
               R"x({sheet?, page?: odd|even|first, part: header|footer, section: left|center|right, )x"
               R"x(text: "Page &[Page] of &[Pages]"} (field names or codes) → {header, footer, differentFirst, )x"
               R"x(differentOddEven, firstHeader, firstFooter, evenHeader, evenFooter})x",
     .shortcut = ""},
    {.id = "pageLayout.theme", .label = "Themes", .enabled = has_doc, .run = theme, .record = Record::JournalUndo,
     .menu = {{"Page Layout", "Themes"}},
     .params = "{name: Craft|Slate|Meadow|Ember|Ocean|Orchid|Graphite, colors?: [12 hex], majorFont?, minorFont?}",
     .shortcut = ""},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

}  // namespace quorvane::cmd::view
