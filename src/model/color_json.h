// JSON forms of Color and Theme, in files (JsonWriter, declaration order) and as values (to_json).
//
// A colour is "Auto", {"Rgb": 0xRRGGBB as a number} or {"Theme": [index, tint]}; readers also
// take {"Auto": null}. A theme is {"name", "colors" (12 numbers), "major_font", "minor_font"}.
// An optional colour is null when absent; a colour with a width is [colour, width].
#pragma once

#include <optional>
#include <utility>

#include "json/json.h"
#include "model/color.h"
#include "model/theme.h"

namespace quorvane {

JsonStatus read_json(JsonReader& r, Color& out);
JsonStatus read_json(JsonReader& r, Theme& out);

void write_json(JsonWriter& w, const Color& c);
void write_json(JsonWriter& w, const Theme& t);
// A colour with a width (32-bit float), as a shape's text outline carries it.
void write_json(JsonWriter& w, const std::pair<Color, float>& c);

Json to_json(const Color& c);
Json to_json(const std::optional<Color>& c);
Json to_json(const Theme& t);
Json to_json(const std::optional<std::pair<Color, float>>& c);

}  // namespace quorvane
