// The page layout family's command tables, each in its fixed order; the handlers live beside them,
// one topic per file.
#include "engine/cmd/page_layout/page_layout.h"

#include "engine/cmd/insert/objects.h"
#include "engine/cmd/view/handlers.h"
#include "engine/print/options.h"

namespace quorvane::cmd::page_layout {
namespace {

constexpr MenuPath themes_group{{"Page Layout", "Themes"}};
constexpr MenuPath sheet_options{{"Page Layout", "Sheet Options"}};
constexpr MenuPath page_setup_menu{{"Page Layout", "Page Setup"}};
constexpr MenuPath print_area_menu{{"Page Layout", "Page Setup", "Print Area"}};
constexpr MenuPath scale_menu{{"Page Layout", "Scale to Fit"}};
constexpr MenuPath text_menu{{"Insert", "Text"}};

constexpr auto hf_parts = choices<HfPart>({{HfPart::Header, "header"}, {HfPart::Footer, "footer"}});
constexpr auto hf_sections =
    choices<HfSection>({{HfSection::Left, "left"}, {HfSection::Center, "center"}, {HfSection::Right, "right"}});
constexpr Synonym section_spellings[] = {{"centre", "center"}};
constexpr auto hf_pages = choices<HfPage>({{HfPage::Odd, "odd"}, {HfPage::Even, "even"}, {HfPage::First, "first"}});
constexpr Synonym page_spellings[] = {{"all", "odd"}};
constexpr auto margin_presets =
    choices<MarginPreset>({{MarginPreset::Normal, "normal"}, {MarginPreset::Wide, "wide"}, {MarginPreset::Narrow, "narrow"}});

// Page layout settings absorb numbers (they are clamped), an unknown margin preset (it changes
// nothing) and an unknown orientation (portrait, the word compared exactly).
constexpr Param on_args[] = {param::flag("on")};
constexpr Param orientation_args[] = {
    param::word("orientation", ::quorvane::print::page_orientations).or_(Orientation::Portrait).unknown_as_default()};
constexpr Param paper_args[] = {param::text("paper").or_("Letter")};
constexpr Param margin_args[] = {param::word("preset", margin_presets).unknown_as_default().telling("applied no preset"),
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
    param::word("part", hf_parts).refusing("`part` must be header or footer, not `{}`"),
    param::word("section", hf_sections)
        .with_synonyms(section_spellings)
        .refusing("`section` must be left, center or right, not `{}`"),
    param::word("page", hf_pages)
        .or_(HfPage::Odd)
        .with_synonyms(page_spellings)
        .refusing("`page` must be odd, even or first, not `{}`"),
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

constexpr auto undoable = Record::JournalUndo;
constexpr auto journaled = Record::JournalOnly;

// The printed gridlines and headings are flags of the sheet like the shown ones.
using view::print_gridlines;
using view::print_headings;
constexpr Needs objects = Need::EditObjects;

constexpr std::string_view placement_words[] = {"overCells"};

// The colours are read the way the Themes command reads them.
constexpr Param theme_colour_args[] = {param::text("name"), param::texts("colors"), param::text("majorFont"),
                                       param::text("minorFont")};
constexpr Param theme_font_args[] = {param::text("major"), param::text("minor")};
constexpr Param effects_args[] = {param::text("name")};
// A background always floats at A1 under its own alternative text: `alt` and `at` are taken and
// replaced, and a picture in a cell could never be cleared as a background.
constexpr Param background_args[] = {
    param::flag("clear"),
    param::text("path"),
    param::text("base64"),
    param::text("mime"),
    param::number("width").within(0, 100'000),
    param::number("height").within(0, 100'000),
    param::word("placement", placement_words),
    // Read as the picture reads it: any other text leaves the picture's own mode.
    param::word("anchorMode", insert::anchor_modes).loosely().with_synonyms(insert::anchor_spellings).unknown_as_default().telling("kept the object's own anchoring"),
    param::text("alt"),
    param::text("at"),
};

constexpr CommandSpec table[] = {
    //  id                           label                  available needs     args                run                  record    menu             params                                                                                shortcut
    row("pageLayout.orientation",    "Orientation",         has_doc,  no_needs, orientation_args,   orientation,         undoable, page_setup_menu,    "{orientation: portrait|landscape}",                                                  ""),
    row("pageLayout.size",           "Size",                has_doc,  no_needs, paper_args,         paper,               undoable, page_setup_menu,    "{paper: Letter|Legal|A4|A3|A5|Tabloid|Executive}",                                   ""),
    row("pageLayout.margins",        "Margins",             has_doc,  no_needs, margin_args,        margins,             undoable, page_setup_menu,    "{preset?: normal|wide|narrow, left?, right?, top?, bottom?, header?, footer? (inches)}", ""),
    row("pageLayout.printArea",      "Set Print Area",      has_doc,  no_needs, print_area_args,    print_area,          undoable, print_area_menu, "{range?, clear?: bool}",                                                             ""),
    row("pageLayout.printTitles",    "Print Titles",        has_doc,  no_needs, titles_args,        print_titles,        undoable, page_setup_menu,    R"x({rows?: "1:1", cols?: "A:A"})x",                                                  ""),
    row("pageLayout.scaleToFit",     "Scale to Fit",        has_doc,  no_needs, scale_args,         scale_fit,           undoable, scale_menu,      "{scale?: 100, width?: pages, height?: pages}",                                       ""),
    row("pageLayout.printGridlines", "Print Gridlines",     has_doc,  no_needs, on_args,            print_gridlines,     undoable, sheet_options,   "{on?}",                                                                              ""),
    row("pageLayout.printHeadings",  "Print Headings",      has_doc,  no_needs, on_args,            print_headings,      undoable, sheet_options,   "{on?}",                                                                              ""),
    row("pageLayout.breaks",         "Breaks",              has_doc,  no_needs, breaks_args,        breaks,              undoable, page_setup_menu,    "{insert?: bool, remove?: bool, reset?: bool, cell?}",                                ""),
    row("pageLayout.headerFooter",   "Header & Footer",     has_doc,  no_needs, header_footer_args, header_footer,       undoable, text_menu,       header_footer_text,                                                                   ""),
    row("pageLayout.theme",          "Themes",              has_doc,  no_needs, theme_args,         theme,               undoable, themes_group,     theme_text,                                                                           ""),
};

// Page Setup checks what it reads: null counts here, clearing a range and setting a page count to
// 0. The breaks are lists of numbers or texts ("46", "K"), and `header` and `footer` are a margin
// (a number) or the text printed there.
constexpr Param margin_members[] = {param::number("left"),   param::number("right"), param::number("top"),
                                    param::number("bottom"), param::number("header"), param::number("footer")};
constexpr Param row_break_item[] = {param::whole("row").lenient()};
constexpr Param col_break_item[] = {param::column("column")};
constexpr Param setup_args[] = {
    param::sheet(),
    param::word("orientation", ::quorvane::print::page_orientations)
        .refusing("orientation must be portrait or landscape, not `{}`"),
    // Stored as typed, once the word is known to have a size.
    param::word("paper", ::quorvane::print::paper_names).loosely().refusing("unknown paper size `{}`"),
    param::records("margins", margin_members).or_object(),
    param::number("left"),
    param::number("right"),
    param::number("top"),
    param::number("bottom"),
    param::any("header"),  // a margin in inches, or the header's text
    param::any("footer"),
    param::text("titleRows"),
    param::text("titleCols"),
    param::text("printArea"),
    param::records("rowBreaks", row_break_item),
    param::records("colBreaks", col_break_item),
    param::number("scale").clamped(10, 400),
    param::whole("fitWidth"),
    param::whole("fitHeight"),
    param::flag("fitToPage"),
    param::flag("centerH"),
    param::flag("centerV"),
    param::flag("gridlines"),
    param::flag("headings"),
};

constexpr std::string_view setup_text =
    R"x({sheet?, orientation?: portrait|landscape, paper?: Letter|Legal|A4|A3|A5|Tabloid|Executive|Ledger|)x"
    R"x(B5, margins?: {left,right,top,bottom,header,footer} (inches; also accepted as top-level keys), )x"
    R"x(scale?: 10..400, fitWidth?, fitHeight? (pages; 0 = automatic), fitToPage?: bool, centerH?, )x"
    R"x(centerV?, gridlines?, headings?, header?: "&L&A&RPage &P of &N", footer?, printArea?: "A1:F50" )x"
    R"x(("" clears), titleRows?: "1:2", titleCols?: "A:A", rowBreaks?: [46, 91], colBreaks?: ["K"]} → )x"
    R"x(the sheet's print settings)x";

constexpr CommandSpec setup_table[] = {
    //  id                      label            available needs     args          run            record     menu         params        shortcut
    row("pageLayout.pageSetup", "Page Setup…",   has_doc,  no_needs, setup_args,   page_setup,    undoable,  page_setup_menu, setup_text,   ""),
};

constexpr CommandSpec theme_table[] = {
    //  id                          label                 available needs     args               run               record     menu            params                                                                                   shortcut
    row("pageLayout.themeColors",   "Colors",             has_doc,  no_needs, theme_colour_args, theme_colors,     undoable,  themes_group,   "{name: theme name | colors: [12 hex]}",                                                 "").naming("pageLayout.theme"),
    row("pageLayout.themeFonts",    "Fonts",              has_doc,  no_needs, theme_font_args,   theme_fonts,      undoable,  themes_group,   "{major, minor}",                                                                        ""),
    row("pageLayout.themeEffects",  "Effects",            has_doc,  no_needs, effects_args,      do_nothing,       undoable,  themes_group,   "{name} (chart effects preset; stored with the theme name)",                             ""),
    row("pageLayout.background",    "Background",         has_doc,  objects,  background_args,   background,       undoable,  page_setup_menu,"{path? | clear?: bool} (sheet background picture)",                                     "").naming("insert.picture"),
};

}  // namespace

std::span<const CommandSpec> specs() { return table; }
std::span<const CommandSpec> theme_specs() { return theme_table; }
std::span<const CommandSpec> setup_specs() { return setup_table; }

}  // namespace quorvane::cmd::page_layout
