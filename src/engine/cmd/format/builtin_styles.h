// The built-in cell styles: Good, Bad, the headings, Title, Total, the number-format styles and
// the accent styles with their lighter variants.
#pragma once

#include <optional>
#include <string_view>

#include "model/style.h"
#include "model/theme.h"

namespace quorvane::cmd::format {

// The built-in style of that exact name, or none. Each starts from `base` (the workbook's default
// style, so that "Normal" gives back what unstyled cells show) and sets what the style names.
// "Title" takes the theme's major font; names of the form "Accent3" and "40% - Accent3" are
// recognised by their form.
std::optional<Style> builtin_cell_style(std::string_view name, const Theme& theme,
                                        const Style& base = Style::default_ref());

// Whether applying the named style changes only the number format (exact names).
bool number_format_only(std::string_view name);

}  // namespace quorvane::cmd::format
