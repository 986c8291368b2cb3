// The borders command: presets drawn cell by cell by where each cell stands in its range.
#include <string>

#include "engine/cmd/edit.h"
#include "engine/cmd/format/apply.h"
#include "engine/cmd/format/handlers.h"
#include "engine/cmd/params.h"
#include "engine/session.h"

namespace quorvane::cmd::format {
namespace {

// More cells than this in one command are refused, counted over all its ranges.
constexpr std::uint64_t max_border_cells = 2'000'000;

enum class Preset : std::uint8_t {
  Bottom, Top, Left, Right, Outside, ThickOutside, All, Inside, InsideHorizontal, InsideVertical, ThickBottom,
  DoubleBottom, TopBottom, TopThickBottom, TopDoubleBottom, DiagonalDown, DiagonalUp, None, Unknown,
};

struct PresetName {
  std::string_view name;
  Preset preset;
};
constexpr PresetName preset_names[] = {
    {"bottom", Preset::Bottom},
    {"top", Preset::Top},
    {"left", Preset::Left},
    {"right", Preset::Right},
    {"outside", Preset::Outside},
    {"thickOutside", Preset::ThickOutside},
    {"all", Preset::All},
    {"inside", Preset::Inside},
    {"insideHorizontal", Preset::InsideHorizontal},
    {"insideVertical", Preset::InsideVertical},
    {"thickBottom", Preset::ThickBottom},
    {"doubleBottom", Preset::DoubleBottom},
    {"topBottom", Preset::TopBottom},
    {"topThickBottom", Preset::TopThickBottom},
    {"topDoubleBottom", Preset::TopDoubleBottom},
    {"diagonalDown", Preset::DiagonalDown},
    {"diagonalUp", Preset::DiagonalUp},
    {"none", Preset::None},
};

struct LineName {
  std::string_view name;
  BorderStyle style;
};
// MediumDashDotDot has no name here.
constexpr LineName line_names[] = {
    {"thin", BorderStyle::Thin},           {"medium", BorderStyle::Medium},
    {"thick", BorderStyle::Thick},         {"dashed", BorderStyle::Dashed},
    {"dotted", BorderStyle::Dotted},       {"double", BorderStyle::Double},
    {"hair", BorderStyle::Hair},           {"dashDot", BorderStyle::DashDot},
    {"dashDotDot", BorderStyle::DashDotDot}, {"mediumDashed", BorderStyle::MediumDashed},
    {"mediumDashDot", BorderStyle::MediumDashDot}, {"slantDashDot", BorderStyle::SlantDashDot},
    {"none", BorderStyle::None},
};

Preset preset_param(const Json& p) {
  const std::string_view name = str_param(p, "preset").value_or("bottom");
  for (const PresetName& n : preset_names)
    if (n.name == name) return n.preset;
  return Preset::Unknown;
}

BorderStyle line_param(const Json& p) {
  if (auto name = str_param(p, "style"))
    for (const LineName& n : line_names)
      if (n.name == *name) return n.style;
  return BorderStyle::Thin;
}

// Where a cell stands in its range.
struct Edges {
  bool top, bottom, left, right;
};

void draw(Borders& b, Preset preset, const Edges& e, BorderLine line) {
  const BorderLine thick{BorderStyle::Thick, line.color};
  const BorderLine dbl{BorderStyle::Double, line.color};
  switch (preset) {
    case Preset::Bottom: if (e.bottom) b.bottom = line; break;
    case Preset::Top: if (e.top) b.top = line; break;
    case Preset::Left: if (e.left) b.left = line; break;
    case Preset::Right: if (e.right) b.right = line; break;
    case Preset::ThickOutside:
      line = thick;
      [[fallthrough]];
    case Preset::Outside:
      if (e.top) b.top = line;
      if (e.bottom) b.bottom = line;
      if (e.left) b.left = line;
      if (e.right) b.right = line;
      break;
    case Preset::All: b.left = b.right = b.top = b.bottom = line; break;
    case Preset::Inside:
    case Preset::InsideHorizontal:
    case Preset::InsideVertical:
      if (preset != Preset::InsideVertical) {
        if (!e.top) b.top = line;
        if (!e.bottom) b.bottom = line;
      }
      if (preset != Preset::InsideHorizontal) {
        if (!e.left) b.left = line;
        if (!e.right) b.right = line;
      }
      break;
    case Preset::ThickBottom: if (e.bottom) b.bottom = thick; break;
    case Preset::DoubleBottom: if (e.bottom) b.bottom = dbl; break;
    case Preset::TopBottom:
    case Preset::TopThickBottom:
    case Preset::TopDoubleBottom:
      if (e.top) b.top = line;
      if (e.bottom) b.bottom = preset == Preset::TopBottom ? line : preset == Preset::TopThickBottom ? thick : dbl;
      break;
    case Preset::DiagonalDown: b.diag_down = line; break;
    case Preset::DiagonalUp: b.diag_up = line; break;
    case Preset::None: b = Borders{}; break;
    case Preset::Unknown: break;
  }
}

// Takes away one facing line of a cell outside the range, writing only a real change.
void clear_facing(Workbook& wb, Sheet& sh, std::uint32_t row, std::uint32_t col, BorderLine Borders::*side) {
  const StyleId old = sh.style_id(row, col);
  const StyleId now = wb.styles.derive(old, [side](Style& st) { st.borders.*side = BorderLine{}; });
  if (now != old) put_style(sh, row, col, now);
}

void draw_range(Ctx& c, Sheet& sh, const RangeRef& r, Preset preset, BorderLine line) {
  for (std::uint32_t row = r.start.row;; ++row) {
    for (std::uint32_t col = r.start.col;; ++col) {
      const Edges e{row == r.start.row, row == r.end.row, col == r.start.col, col == r.end.col};
      const StyleId now =
          c.wb.styles.derive(sh.style_id(row, col), [&](Style& st) { draw(st.borders, preset, e, line); });
      put_style(sh, row, col, now);
      if (preset == Preset::None) {
        if (e.top && r.start.row > 0) clear_facing(c.wb, sh, row - 1, col, &Borders::bottom);
        if (e.bottom && r.end.row < CellRef::max_row) clear_facing(c.wb, sh, row + 1, col, &Borders::top);
        if (e.left && r.start.col > 0) clear_facing(c.wb, sh, row, col - 1, &Borders::right);
        if (e.right && r.end.col < CellRef::max_col) clear_facing(c.wb, sh, row, col + 1, &Borders::left);
      }
      if (col == r.end.col) break;
    }
    if (row == r.end.row) break;
  }
}

}  // namespace

Reply borders(Session& s, const Json& p) {
  const Preset preset = preset_param(p);
  const BorderLine line{line_param(p), color_param(p.get("color")).value_or(Color::auto_())};
  auto sheet = target_sheet(s, p);
  if (!sheet) return Err{std::move(sheet).error()};
  auto ranges = target_ranges(s, p);
  if (!ranges) return Err{std::move(ranges).error()};
  if (auto refusal = protection_refusal(s, *sheet, &SheetProtection::format_cells)) return Err{std::move(*refusal)};
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    // Every cell is derived on its own, so the cells of all ranges count together.
    std::uint64_t cells = 0;
    for (const RangeRef& r : *ranges) {
      cells += (std::uint64_t{r.end.row} - r.start.row + 1) * (std::uint64_t{r.end.col} - r.start.col + 1);
      if (cells > max_border_cells) return Err{bad("home.borders", "selection too large")};
    }
    auto sh = c.sheet_mut(*sheet);
    if (!sh) return Err{std::move(sh).error()};
    for (const RangeRef& r : *ranges) draw_range(c, **sh, r, preset, line);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::format
