// The theme part: the name, twelve colours and two Latin fonts the model keeps, read and written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/package/xml.h"
#include "model/preserved.h"
#include "model/theme.h"

namespace quorvane {


// The names of the workbook's kept XML that hold the theme part as read, or (for a theme that
// needs other parts) its font scheme.
inline constexpr std::string_view kept_theme = "theme";
inline constexpr std::string_view kept_theme_fonts = "themeFonts";

Theme read_theme(const El& root);
std::string write_theme(const Theme& theme);
// Whether a theme part's text may be written back as it stands: a transitional theme.
bool keeps_as_read(std::string_view text);
// The font scheme element of a transitional theme part's text, with the fonts of each script.
std::optional<std::string> font_scheme_as_read(std::string_view text);
// The theme part of a save: the part as read while the workbook's theme is still the one read
// from it, else the model's theme.
std::string theme_part_text(const Theme& theme, const Preserved* kept);

}  // namespace quorvane
