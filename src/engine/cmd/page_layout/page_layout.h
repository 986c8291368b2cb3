// The page layout command family: the sheet's page setup (orientation, paper, margins, print area
// and titles, scaling, breaks, printed gridlines and headings, headers and footers, and the Page
// Setup dialog that sets them all at once), the workbook's theme and the sheet background.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/bus/command.h"

namespace quorvane::cmd::page_layout {

// The single-setting rows of the Page Layout tab, with the header and footer and the theme.
std::span<const CommandSpec> specs();
// The theme's colours, fonts and effects, and the background picture.
std::span<const CommandSpec> theme_specs();
// Page Setup, which stands last in the registry.
std::span<const CommandSpec> setup_specs();

// The margins' keys in the order of `PrintSettings::margins`, read by both policies.
inline constexpr std::string_view margin_keys[] = {"left", "right", "top", "bottom", "header", "footer"};

// A built-in theme: its name and its twelve colours (0xRRGGBB) in theme-index order.
struct NamedTheme {
  std::string_view name;
  std::array<std::uint32_t, 12> colors;
};
// The seven built-in themes, "Craft" (the colours of a new workbook) first.
std::span<const NamedTheme> themes();
// Exactly twelve usable colours of a list of texts ("#1F77B4", "1f77b4", "##+1F77B4"); other
// texts are passed over. None when the list holds fewer or more.
std::optional<std::array<std::uint32_t, 12>> twelve_colours(const Json* list);

// The margins a preset sets.
enum class MarginPreset : std::uint8_t { Normal, Wide, Narrow };
// The header and footer's section form: which text, which third of it, on which pages.
enum class HfPart : std::uint8_t { Header, Footer };
enum class HfSection : std::uint8_t { Left = 0, Center = 1, Right = 2 };  // the third's index
enum class HfPage : std::uint8_t { Odd, Even, First };

// settings.cpp: one setting of the page setup each.
Reply orientation(Session& s, const Params& p);
Reply paper(Session& s, const Params& p);
Reply margins(Session& s, const Params& p);
Reply print_area(Session& s, const Params& p);
Reply print_titles(Session& s, const Params& p);
Reply scale_fit(Session& s, const Params& p);
Reply breaks(Session& s, const Params& p);

// header_footer.cpp
Reply header_footer(Session& s, const Params& p);

// theme.cpp
Reply theme(Session& s, const Params& p);

// page_setup.cpp: every part of the page setup in one call.
Reply page_setup(Session& s, const Params& p);

// theme_parts.cpp
Reply theme_colors(Session& s, const Params& p);
Reply theme_fonts(Session& s, const Params& p);
Reply background(Session& s, const Params& p);

}  // namespace quorvane::cmd::page_layout
