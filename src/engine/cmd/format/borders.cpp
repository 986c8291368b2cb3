// The borders command: presets drawn cell by cell by where each cell stands in its range.
#include <iterator>
#include <string>

#include "engine/typed/params.h"
#include "engine/cmd/format/apply.h"
#include "engine/cmd/format/handlers.h"
#include "engine/cmd/format/words.h"
#include "engine/edit/edit.h"
#include "engine/session.h"

namespace quorvane::cmd::format {
namespace {

// More cells than this in one command are refused, counted over all its ranges.
constexpr std::uint64_t max_border_cells = 2'000'000;

// In the order of border_presets.
enum class Preset : std::uint8_t {
  Bottom, Top, Left, Right, None, All, Outside, ThickOutside, ThickBottom, DoubleBottom, TopBottom, TopThickBottom,
  TopDoubleBottom, InsideHorizontal, InsideVertical, Inside, DiagonalDown, DiagonalUp,
};
static_assert(std::size(border_presets) == static_cast<std::size_t>(Preset::DiagonalUp) + 1);

// In the order of border_lines.
constexpr BorderStyle line_styles[] = {
    BorderStyle::Thin,    BorderStyle::Medium,     BorderStyle::Thick,         BorderStyle::Dashed,
    BorderStyle::Dotted,  BorderStyle::Double,     BorderStyle::Hair,          BorderStyle::DashDot,
    BorderStyle::DashDotDot, BorderStyle::MediumDashed, BorderStyle::MediumDashDot, BorderStyle::SlantDashDot,
    BorderStyle::None,
};
static_assert(std::size(line_styles) == std::size(border_lines));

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

Reply borders(Session& s, const Params& p) {
  const auto preset = static_cast<Preset>(*p.choice("preset"));
  const BorderLine line{line_styles[*p.choice("style")], p.colour("color").value_or(Color::auto_())};
  const std::size_t sheet = p.sheet();
  const std::vector<RangeRef>& ranges = p.ranges();
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    // Every cell is derived on its own, so the cells of all ranges count together.
    std::uint64_t cells = 0;
    for (const RangeRef& r : ranges) {
      cells += (std::uint64_t{r.end.row} - r.start.row + 1) * (std::uint64_t{r.end.col} - r.start.col + 1);
      if (cells > max_border_cells) return Err{p.bad("selection too large")};
    }
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    for (const RangeRef& r : ranges) draw_range(c, **sh, r, preset, line);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::format
