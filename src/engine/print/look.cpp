// Printed cell look and border lines.
#include "engine/print/look.h"

#include <algorithm>
#include <array>

#include "engine/tables/table_look.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "pdf/document.h"

namespace quorvane::print {

std::optional<RgbTriple> rgb_of(const Color& color, const Theme& theme) { return color.resolve(theme); }

Style base_style(const Workbook& wb, std::size_t sheet_index, const Sheet& sheet, std::uint32_t row,
                 std::uint32_t col) {
  // The table is asked first, so inside a table the stored style id is not read here. Conditional
  // formats are still missing from the result; `make_look` lays them on top.
  if (const Table* t = sheet.table_at(row, col)) return tables::table_cell_style(wb, sheet_index, *t, row, col);
  return wb.styles.get(sheet.style_id(row, col));
}

namespace {

// A conditional look's overrides on top of the cell's style. Each border side the look draws
// replaces the cell's side on its own, so a rule that sets only the bottom line still prints it.
void apply_conditional(Style& style, const Style& over) {
  // A rule's style counts only where it says something: no pattern, an automatic colour or no
  // underline leaves the cell's own value alone. Bold, italic and strike are or-ed, so a rule can
  // switch them on but not off.
  if (over.fill.pattern() != PatternType::None) style.fill = over.fill;
  if (!over.font.color.is_auto()) style.font.color = over.font.color;
  style.font.bold = style.font.bold || over.font.bold;
  style.font.italic = style.font.italic || over.font.italic;
  style.font.strike = style.font.strike || over.font.strike;
  if (over.font.underline != Underline::None) style.font.underline = over.font.underline;
  for (BorderLine Borders::*side : {&Borders::left, &Borders::right, &Borders::top, &Borders::bottom}) {
    const BorderLine& line = over.borders.*side;
    if (line.style != BorderStyle::None) style.borders.*side = line;
  }
}

// Returns none when no background is to be painted, which covers both an empty pattern and a solid
// fill whose foreground is the automatic colour.
std::optional<RgbTriple> fill_of(const Fill& fill, const Theme& theme) {
  switch (fill.pattern()) {
    case PatternType::None: return std::nullopt;
    case PatternType::Solid: return rgb_of(fill.fg(), theme);
    default: break;
  }
  // A pattern prints as one flat colour: a quarter foreground, three quarters background.
  const RgbTriple fg = rgb_of(fill.fg(), theme).value_or(RgbTriple{0, 0, 0});
  const RgbTriple bg = rgb_of(fill.bg(), theme).value_or(RgbTriple{255, 255, 255});
  // The sum is worked out as int, so three times a channel can't wrap a byte; the largest case,
  // (255 + 3 * 255) / 4, is 255 again. Black on white gives (0 + 765) / 4 = 191, a light grey.
  const auto mix = [](std::uint8_t f, std::uint8_t b) { return static_cast<std::uint8_t>((f + 3 * b) / 4); };
  return RgbTriple{mix(fg.r, bg.r), mix(fg.g, bg.g), mix(fg.b, bg.b)};
}

}  // namespace

Look make_look(Style style, std::optional<cf::CfLook> cf, const Theme& theme) {
  Look look;
  look.style = std::move(style);
  look.cf = std::move(cf);
  // The overrides must land before `fill_of` reads the style, or a rule's own fill would not be
  // painted.
  if (look.cf && look.cf->style) apply_conditional(look.style, *look.cf->style);
  look.fill = fill_of(look.style.fill, theme);
  // A colour scale's fill comes last and so wins over both the cell's fill and a rule's. It
  // changes only the painted colour: `look.style.fill` keeps the pattern it had.
  if (look.cf && look.cf->scale_fill) look.fill = look.cf->scale_fill;
  return look;
}

Look cell_look(const Workbook& wb, std::size_t sheet_index, const Sheet& sheet, std::uint32_t row, std::uint32_t col,
               cf::CfCache* cf) {
  std::optional<cf::CfLook> conditional;
  if (cf) conditional = cf->look(wb, sheet_index, row, col);
  return make_look(base_style(wb, sheet_index, sheet, row, col), std::move(conditional), wb.theme);
}

namespace {

// Widths and dashes are kept as multiples so that one table serves any base width; `draw_border`
// turns them into points.
struct BorderPen {
  double width_factor = 0;             // × h
  std::array<float, 6> dash{};         // × B
  std::size_t dash_count = 0;
};

BorderPen pen_of(BorderStyle style) {
  switch (style) {
    case BorderStyle::Thin: return {1, {}, 0};
    case BorderStyle::Medium: return {2, {}, 0};
    case BorderStyle::Thick: return {3, {}, 0};
    case BorderStyle::Dashed: return {1, {4, 2}, 2};
    case BorderStyle::Dotted: return {1, {1, 1}, 2};
    case BorderStyle::Hair: return {1, {0.75f, 0.75f}, 2};
    case BorderStyle::MediumDashed: return {2, {4, 2}, 2};
    case BorderStyle::DashDot: return {1, {4, 1.5f, 1, 1.5f}, 4};
    case BorderStyle::MediumDashDot: return {2, {4, 1.5f, 1, 1.5f}, 4};
    case BorderStyle::DashDotDot: return {1, {4, 1.5f, 1, 1.5f, 1, 1.5f}, 6};
    case BorderStyle::MediumDashDotDot: return {2, {4, 1.5f, 1, 1.5f, 1, 1.5f}, 6};
    case BorderStyle::SlantDashDot: return {2, {4, 1.5f, 1, 1.5f}, 4};
    case BorderStyle::None:
    case BorderStyle::Double: break;
  }
  // None and Double get an empty pen. `draw_border` returns before asking for either, as its lower
  // width limit would otherwise turn the zero width into a visible line.
  return {};
}

}  // namespace

void draw_border(pdf::Page& page, const Color& color, BorderStyle style, const Workbook& wb, double x1, double y1,
                 double x2, double y2, double h) {
  if (style == BorderStyle::None) return;
  const render::Rgba ink = rgba(rgb_of(color, wb.theme).value_or(RgbTriple{0, 0, 0}));
  if (style == BorderStyle::Double) {
    const double w = std::max(0.75 * h, 0.2);
    // The two strokes are moved apart in y for a level line and in x for any other. With h = 1
    // they are 0.75 wide and centred 1 point either side of the line, leaving 1.25 points clear
    // between them.
    if (std::abs(y1 - y2) < 0.001) {
      page.stroke_line_dashed(x1, y1 - h, x2, y2 - h, w, ink, {});
      page.stroke_line_dashed(x1, y1 + h, x2, y2 + h, w, ink, {});
    } else {
      page.stroke_line_dashed(x1 - h, y1, x2 - h, y2, w, ink, {});
      page.stroke_line_dashed(x1 + h, y1, x2 + h, y2, w, ink, {});
    }
    return;
  }
  const BorderPen pen = pen_of(style);
  // With h = 0.75, MediumDashed is 1.5 points wide with dashes of 3 and gaps of 1.5. Dashes scale
  // with the base width and not with the pen's, so Dashed and MediumDashed share one rhythm.
  const double width = std::clamp(pen.width_factor * h, 0.25, 6.0);
  const float b = static_cast<float>(std::max(h, 0.2));
  std::array<float, 6> dash{};
  for (std::size_t i = 0; i < pen.dash_count; ++i) dash[i] = pen.dash[i] * b;
  page.stroke_line_dashed(x1, y1, x2, y2, width, ink, std::span<const float>(dash.data(), pen.dash_count));
}

}  // namespace quorvane::print
