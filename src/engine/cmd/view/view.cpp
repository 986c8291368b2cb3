// The view family's command table: the sheet view commands, then page layout, headers and
// footers and the theme, in their fixed order. The handlers live beside it, one topic per file.
#include "engine/cmd/view/view.h"

#include "engine/cmd/view/handlers.h"
#include "engine/print/options.h"

namespace quorvane::cmd::view {
namespace {

constexpr MenuPath freeze{{"View", "Window", "Freeze Panes"}};
constexpr MenuPath show{{"View", "Show"}};
constexpr MenuPath zooming{{"View", "Zoom"}};
constexpr MenuPath sheet_options{{"Page Layout", "Sheet Options"}};
constexpr MenuPath page_setup{{"Page Layout", "Page Setup"}};

constexpr MenuPath print_area_menu{{"Page Layout", "Page Setup", "Print Area"}};
constexpr MenuPath scale_menu{{"Page Layout", "Scale to Fit"}};
constexpr MenuPath text_menu{{"Insert", "Text"}};
constexpr MenuPath themes_menu{{"Page Layout", "Themes"}};
constexpr auto undoable = Record::JournalUndo;
constexpr auto neither = Record::Neither;

constexpr std::string_view hf_parts[] = {"header", "footer"};
constexpr std::string_view hf_sections[] = {"left", "center", "right"};
constexpr Synonym section_spellings[] = {{"centre", "center"}};
constexpr std::string_view hf_pages[] = {"odd", "even", "first"};
constexpr Synonym page_spellings[] = {{"all", "odd"}};
constexpr std::string_view margin_presets[] = {"normal", "wide", "narrow"};

// Page layout settings absorb numbers (they are clamped) and an unknown margin preset (it changes
// nothing); an orientation is one of the two words, as Page Setup takes it.
constexpr Param cell_args[] = {param::cell("cell")};
constexpr Param on_args[] = {param::flag("on")};
constexpr Param zoom_args[] = {param::number("percent").needed().clamped(10, 400)};
constexpr Param view_size_args[] = {param::number("viewWidth"), param::number("viewHeight")};
constexpr Param orientation_args[] = {param::word("orientation", ::quorvane::print::page_orientations).or_("portrait")};
constexpr Param paper_args[] = {param::text("paper").or_("Letter")};
constexpr Param margin_args[] = {param::word("preset", margin_presets).unknown_as_default(),
                                 param::number("left").clamped(0, 20),
                                 param::number("right").clamped(0, 20),
                                 param::number("top").clamped(0, 20),
                                 param::number("bottom").clamped(0, 20),
                                 param::number("header").clamped(0, 20),
                                 param::number("footer").clamped(0, 20)};
constexpr Param print_area_args[] = {param::flag("clear"), param::targets()};
constexpr Param titles_args[] = {param::text("rows"), param::text("cols")};
// `width` and `height` are page counts; the handler reads them as given, since they count by
// their presence: any other value than a whole number is 0.
constexpr Param scale_args[] = {param::number("scale").clamped(10, 400), param::whole("width"), param::whole("height")};
constexpr Param breaks_args[] = {param::flag("insert"), param::flag("remove"), param::flag("reset"), param::cell("cell")};
constexpr Param header_footer_args[] = {
    param::text("header"),
    param::text("footer"),
    param::text("firstHeader"),
    param::text("firstFooter"),
    param::text("evenHeader"),
    param::text("evenFooter"),
    param::flag("differentFirst"),
    param::flag("differentOddEven"),
    param::word("part", hf_parts),
    param::word("section", hf_sections).with_synonyms(section_spellings),
    param::word("page", hf_pages).or_("odd").with_synonyms(page_spellings),
    param::text("text"),
    param::targets(),
};
constexpr Param theme_args[] = {param::text("name").or_("Craft"), param::texts("colors"), param::text("majorFont"),
                                param::text("minorFont")};

constexpr std::string_view header_footer_text =
    R"x({sheet?, header?: "&C&P", footer?: "&CPage &P of &N", differentFirst?: bool, )x"
    R"x(differentOddEven?: bool, firstHeader?, firstFooter?, evenHeader?, evenFooter?} or one section: )x"
    R"x({sheet?, page?: odd|even|first, part: header|footer, section: left|center|right, )x"
    R"x(text: "Page &[Page] of &[Pages]"} (field names or codes) → {header, footer, differentFirst, )x"
    R"x(differentOddEven, firstHeader, firstFooter, evenHeader, evenFooter})x";
constexpr std::string_view theme_text =
    "{name: Craft|Slate|Meadow|Ember|Ocean|Orchid|Graphite, colors?: [12 hex], majorFont?, minorFont?}";

constexpr CommandSpec table[] = {
    //  id                           label                  available needs     args                run                  record    menu             params                                                                                shortcut
    row("view.freezePanes",          "Freeze Panes",        has_doc,  no_needs, cell_args,          freeze_panes,        undoable, freeze,          R"x({cell?: "B2" (rows above and columns left of it freeze)})x",                     ""),
    row("view.freezeTopRow",         "Freeze Top Row",      has_doc,  no_needs, {},                 freeze_top_row,      undoable, freeze,          "{}",                                                                                 ""),
    row("view.freezeFirstColumn",    "Freeze First Column", has_doc,  no_needs, {},                 freeze_first_column, undoable, freeze,          "{}",                                                                                 ""),
    row("view.unfreezePanes",        "Unfreeze Panes",      has_doc,  no_needs, {},                 unfreeze_panes,      undoable, freeze,          "{}",                                                                                 ""),
    row("view.gridlines",            "Gridlines",           has_doc,  no_needs, on_args,            gridlines,           undoable, show,            "{on?}",                                                                              ""),
    row("view.headings",             "Headings",            has_doc,  no_needs, on_args,            headings,            undoable, show,            "{on?}",                                                                              ""),
    row("view.showZeros",            "Show Zeros",          has_doc,  no_needs, on_args,            show_zeros,          undoable, {},              "{on?}",                                                                              ""),
    row("view.rightToLeft",          "Sheet Right-to-Left", has_doc,  no_needs, on_args,            right_to_left,       undoable, sheet_options,   "{on?}",                                                                              ""),
    row("view.zoom",                 "Zoom",                has_doc,  no_needs, zoom_args,          zoom,                undoable, zooming,         "{percent: 10..400}",                                                                 ""),
    row("view.zoom100",              "100%",                has_doc,  no_needs, {},                 zoom100,             undoable, zooming,         "{}",                                                                                 ""),
    row("view.formulaBar",           "Formula Bar",         always,   no_needs, on_args,            formula_bar,         neither,  show,            "{on?: bool}",                                                                        ""),
    row("view.zoomToSelection",      "Zoom to Selection",   has_doc,  no_needs, view_size_args,     zoom_selection,      undoable, zooming,         "{viewWidth?, viewHeight?}",                                                          ""),
    row("pageLayout.orientation",    "Orientation",         has_doc,  no_needs, orientation_args,   orientation,         undoable, page_setup,      "{orientation: portrait|landscape}",                                                  ""),
    row("pageLayout.size",           "Size",                has_doc,  no_needs, paper_args,         paper,               undoable, page_setup,      "{paper: Letter|Legal|A4|A3|A5|Tabloid|Executive}",                                   ""),
    row("pageLayout.margins",        "Margins",             has_doc,  no_needs, margin_args,        margins,             undoable, page_setup,      "{preset?: normal|wide|narrow, left?, right?, top?, bottom?, header?, footer? (inches)}", ""),
    row("pageLayout.printArea",      "Set Print Area",      has_doc,  no_needs, print_area_args,    print_area,          undoable, print_area_menu, "{range?, clear?: bool}",                                                             ""),
    row("pageLayout.printTitles",    "Print Titles",        has_doc,  no_needs, titles_args,        print_titles,        undoable, page_setup,      R"x({rows?: "1:1", cols?: "A:A"})x",                                                  ""),
    row("pageLayout.scaleToFit",     "Scale to Fit",        has_doc,  no_needs, scale_args,         scale_fit,           undoable, scale_menu,      "{scale?: 100, width?: pages, height?: pages}",                                       ""),
    row("pageLayout.printGridlines", "Print Gridlines",     has_doc,  no_needs, on_args,            print_gridlines,     undoable, sheet_options,   "{on?}",                                                                              ""),
    row("pageLayout.printHeadings",  "Print Headings",      has_doc,  no_needs, on_args,            print_headings,      undoable, sheet_options,   "{on?}",                                                                              ""),
    row("pageLayout.breaks",         "Breaks",              has_doc,  no_needs, breaks_args,        breaks,              undoable, page_setup,      "{insert?: bool, remove?: bool, reset?: bool, cell?}",                                ""),
    row("pageLayout.headerFooter",   "Header & Footer",     has_doc,  no_needs, header_footer_args, header_footer,       undoable, text_menu,       header_footer_text,                                                                   ""),
    row("pageLayout.theme",          "Themes",              has_doc,  no_needs, theme_args,         theme,               undoable, themes_menu,     theme_text,                                                                           ""),
};

}  // namespace

std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::view
