// Rendering text sections and sections built around the word General.
#pragma once

#include <cstdint>
#include <string_view>

#include "numfmt/number_format.h"
#include "numfmt/render/out.h"

namespace quorvane {

// "@" shows the text; other tokens show their literal text.
Out render_text(const Section& section, std::string_view text);

// "General" shows the fitted General text of x (non-negative) in `width` characters, or "#"s
// when nothing fits; for TEXT (`text_reader`) small numbers keep their whole text when it fits.
Out render_general(const Section& section, double x, std::uint32_t width, bool text_reader);

}  // namespace quorvane
