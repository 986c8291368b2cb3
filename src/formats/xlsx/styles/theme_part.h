// The theme part: the name, twelve colours and two Latin fonts the model keeps, read and written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/package/xml.h"
#include "model/kept_content/content.h"
#include "model/theme.h"

namespace quorvane {


Theme read_theme(const El& root);
std::string write_theme(const Theme& theme);
// Whether a theme part's text may be written back as it stands: a transitional theme.
bool keeps_as_read(std::string_view text);
// The font scheme element of a transitional theme part's text, with the fonts of each script.
std::optional<std::string> font_scheme_as_read(std::string_view text);
// The font scheme as read beside the Latin faces it gives, for a theme that is not kept whole;
// nothing is kept when the scheme does not stand on its own.
Kept<ThemeFonts, std::string> kept_font_scheme(std::string_view text);
// The theme part of a save: the part as read while the workbook's theme is still the one read
// from it, else the model's theme.
std::string theme_part_text(const Theme& theme, const KeptContent* kept);

}  // namespace quorvane
