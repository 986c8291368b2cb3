// The theme part: the name, twelve colours and two Latin fonts the model keeps, read and written.
#pragma once

#include <string>

#include "model/theme.h"
#include "formats/xml.h"

namespace quorvane {

inline constexpr std::string_view ns_drawing_main = "http://schemas.openxmlformats.org/drawingml/2006/main";

Theme read_theme(const El& root);
std::string write_theme(const Theme& theme);

}  // namespace quorvane
