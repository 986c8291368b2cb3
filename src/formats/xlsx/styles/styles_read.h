// Reading the styles part: cell formats, differential formats, named styles, palette, number formats.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/package/xml.h"
#include "formats/xlsx/sheets/sheet_text.h"
#include "model/border.h"
#include "model/color.h"
#include "model/fill.h"
#include "model/font.h"
#include "model/style.h"

namespace quorvane {

struct StylesIn {
  std::vector<Style> xfs;
  std::vector<Style> dxfs;
  // Per differential format, its font element as the file wrote it (empty without one), colours
  // by palette index written out: what the model's font cannot say (a size, bold turned off);
  // followed by its border element as written when that only clears sides.
  std::vector<std::string> dxf_fonts;
  std::vector<std::uint32_t> palette;
  std::vector<std::pair<std::string, Style>> cell_styles;
  // The font of the "Normal" cell style, which readers measure columns in: not always the first
  // cell format's.
  std::optional<Font> normal_font;
  std::map<std::uint32_t, std::string> num_fmts;
  // The custom table styles as written (the tableStyles element), each dxfId naming a position in
  // table_dxfs, which holds the differential formats they use as written: the model holds neither,
  // and a table naming a style the file defines must find it again. Empty when the file defines
  // none and keeps the usual defaults.
  std::string table_styles;
  std::vector<std::string> table_dxfs;
};


// The 64 legacy indexed colours; 64 and 65 (system colours) are left out so they read as automatic.
const std::vector<std::uint32_t>& default_palette();

StylesIn read_styles(const El& root, const std::vector<bool>& checkbox_flags);
// An element with everything inside it as the file wrote it, colours given by palette index
// written out (a save does not write the palette).
// `around` holds the declarations in force around the element: prefixes are written as read, and
// the text declares those it uses.
std::string markup_as_written(const El& el, std::span<const std::uint32_t> palette, const raw::TreeText& around = {});
Color read_color(const El& el, std::span<const std::uint32_t> palette);
Font read_font(const El& el, std::span<const std::uint32_t> palette);
Fill read_fill(const El& el, std::span<const std::uint32_t> palette, bool differential, const raw::TreeText& around = {});
Borders read_border(const El& el, std::span<const std::uint32_t> palette);
BorderLine read_line(const El* el, std::span<const std::uint32_t> palette);
Alignment read_alignment(const El& el);
Protection read_protection(const El& el);
Style read_xf(const El& el, std::span<const Font> fonts, std::span<const Fill> fills, std::span<const Borders> borders,
              const std::map<std::uint32_t, std::string>& num_fmts, const std::vector<bool>& checkbox_flags);
// The code a file's number-format id stands for: the file's own definition, which wins even over a
// built-in id it redefines (14 as "0.00%"), else the built-in code; none when neither has one.
// Every reader of ids in the package (cells, differential formats, pivot tables) goes through it.
std::optional<std::string_view> file_format_code(std::uint32_t id, const std::map<std::uint32_t, std::string>& num_fmts);
// The same as shared code text, "General" for an id without a code.
NumFmt num_fmt_code(std::uint32_t id, const std::map<std::uint32_t, std::string>& num_fmts);
std::optional<std::string_view> builtin_format(std::uint32_t id);
// The built-in id of a code; ids 5 to 8 are never matched, since their currency depends on locale.
std::optional<std::uint32_t> builtin_id(std::string_view code);

}  // namespace quorvane
