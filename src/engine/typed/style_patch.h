// StylePatch: a partial cell style as commands take it, read strictly from JSON and laid over
// whole styles.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "json/json.h"
#include "model/style.h"

namespace quorvane {

struct BorderLinePatch {
  std::optional<BorderStyle> style;
  std::optional<Color> color;
};

// Each field that is set replaces the same field of a style; the others stay.
struct StylePatch {
  struct FontPart {
    std::optional<std::string> name;
    std::optional<float> size;
    std::optional<bool> bold, italic, strike;
    std::optional<Underline> underline;
    std::optional<Color> color;
    std::optional<VertAlign> vert;
  } font;
  struct FillPart {
    std::optional<PatternType> pattern;
    std::optional<Color> fg, bg;
  } fill;
  struct BordersPart {
    BorderLinePatch left, right, top, bottom, diag_down, diag_up;
  } borders;
  struct AlignPart {
    std::optional<HAlign> h;
    std::optional<VAlign> v;
    std::optional<bool> wrap, shrink;
    std::optional<std::uint8_t> indent;
    std::optional<std::int16_t> rotation;
  } align;
  std::optional<std::string> num_fmt;
  struct ProtectionPart {
    std::optional<bool> locked, hidden;
  } protection;

  void apply(Style& st) const;
};

// Reads {font?, fill?, borders?, align?, numFmt?, protection?} (also "num_fmt", "diag_down" and
// "diag_up" as the workbook file spells them). Enumerations take the names of the workbook
// format ("Solid", "Center", "Thin"); colours take "#RRGGBB", "none"/"auto"/"automatic",
// {theme, tint} and the file forms "Auto", {"Rgb": n} and {"Theme": [index, tint]}. Unknown keys,
// values of the wrong type and unknown names are refused with a text naming the key path from
// `name` ("unknown key `style.font.colour`").
Result<StylePatch, std::string> read_style_patch(const Json& value, std::string_view name);

}  // namespace quorvane
