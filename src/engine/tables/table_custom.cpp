// A table style the workbook defines itself, as concrete formatting: its header, stripe and
// whole-table formats read from the styles the file gave.
#include <vector>

#include "engine/tables/table_look.h"
#include "formats/package/xml.h"
#include "formats/xlsx/styles/styles_read.h"
#include "model/preserved.h"

namespace quorvane::tables {
namespace {

struct Format {
  std::optional<Color> fill;
  std::optional<Color> font;
  bool bold = false;
};

// A differential format as written; colours are written out, so no palette is needed.
Format format_of(std::string_view dxf) {
  Format out;
  auto el = xml::parse(dxf);
  if (!el) return out;
  if (const El* fill = el->child("fill")) {
    const Fill f = read_fill(*fill, default_palette(), true);
    if (f.pattern == PatternType::Solid && !f.fg.is_auto()) out.fill = f.fg;
  }
  if (const El* font = el->child("font")) {
    const Font f = read_font(*font, default_palette());
    if (!f.color.is_auto()) out.font = f.color;
    out.bold = f.bold;
  }
  return out;
}

}  // namespace

std::optional<TableLook> custom_look(const Workbook& wb, std::string_view style_name) {
  if (!wb.kept || !wb.kept->table_styles || style_name.empty()) return std::nullopt;
  const std::vector<std::string>& dxfs = wb.kept->table_styles->dxfs;
  auto root = xml::parse(wb.kept->table_styles->element);
  if (!root) return std::nullopt;
  const El* style = nullptr;
  for (const El& s : root->kids("tableStyle"))
    if (s.attr("name") == style_name) style = &s;
  if (!style) return std::nullopt;
  TableLook out;
  out.header_bold = false;
  std::optional<Color> whole;
  for (const El& element : style->kids("tableStyleElement")) {
    const auto id = xml::parse_u32(element.attr("dxfId").value_or(""));
    if (!id || *id >= dxfs.size()) continue;
    const Format f = format_of(dxfs[*id]);
    const std::string_view type = element.attr("type").value_or("");
    if (type == "headerRow") {
      out.header_fill = f.fill;
      out.header_font = f.font;
      out.header_bold = f.bold;
    } else if (type == "firstRowStripe") {
      out.band_fill = f.fill;
    } else if (type == "secondRowStripe") {
      out.alt_band_fill = f.fill;
    } else if (type == "wholeTable") {
      whole = f.fill;
    }
  }
  // The whole table's fill shows wherever no stripe lies over it.
  if (whole) {
    if (!out.band_fill) out.band_fill = whole;
    if (!out.alt_band_fill) out.alt_band_fill = whole;
    if (!out.header_fill) out.header_fill = whole;
  }
  return out;
}

TableLook look(const Workbook& wb, std::string_view style_name) {
  if (auto own = custom_look(wb, style_name)) return *own;
  return look(style_name);
}

}  // namespace quorvane::tables
