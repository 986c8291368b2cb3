// The page layout family's command tables, each in its fixed order; the handlers live beside them,
// one topic per file.
#include "engine/cmd/page_layout/page_layout.h"

namespace quorvane::cmd::page_layout {
namespace {

constexpr MenuPath themes_group{{"Page Layout", "Themes"}};
constexpr MenuPath page_setup{{"Page Layout", "Page Setup"}};

constexpr auto undoable = Record::JournalUndo;
constexpr Needs objects = Need::EditObjects;

constexpr std::string_view placement_words[] = {"overCells"};
constexpr std::string_view anchor_words[] = {"moveAndSize", "moveOnly", "absolute"};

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
    param::word("anchorMode", anchor_words),
    param::text("alt"),
    param::text("at"),
};

constexpr CommandSpec theme_table[] = {
    //  id                          label                 available needs     args               run               record     menu            params                                                                                   shortcut
    row("pageLayout.themeColors",   "Colors",             has_doc,  no_needs, theme_colour_args, theme_colors,     undoable,  themes_group,   "{name: theme name | colors: [12 hex]}",                                                 "").naming("pageLayout.theme"),
    row("pageLayout.themeFonts",    "Fonts",              has_doc,  no_needs, theme_font_args,   theme_fonts,      undoable,  themes_group,   "{major, minor}",                                                                        ""),
    row("pageLayout.themeEffects",  "Effects",            has_doc,  no_needs, effects_args,      do_nothing,       undoable,  themes_group,   "{name} (chart effects preset; stored with the theme name)",                             ""),
    row("pageLayout.background",    "Background",         has_doc,  objects,  background_args,   background,       undoable,  page_setup,     "{path? | clear?: bool} (sheet background picture)",                                     "").naming("insert.picture"),
};

}  // namespace

std::span<const CommandSpec> theme_specs() { return theme_table; }

}  // namespace quorvane::cmd::page_layout
