// Pagination: the printed range of a sheet, its page geometry, the fitting loop and the banding
// pass that cuts rows and columns into pages.
#include "engine/print/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/work_budget.h"
#include "formats/xlsx/drawings/drawing_pieces.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane::print {
namespace {

constexpr float letter_width = 612.0f;
constexpr float letter_height = 792.0f;
constexpr std::uint32_t max_title_lines = 500;
constexpr std::uint32_t tall_range_rows = 200'000;  // fitting treats taller ranges as endless
constexpr int max_fit_passes = 40;

// Sizes of consecutive lines of one axis, read in ascending order from the sparse entries.
class LineWalk {
 public:
  LineWalk(const LineMap& lines, float default_size, std::uint32_t from)
      : lines_(lines), default_(default_size), it_(lines.lower_bound(from)) {}

  double size(std::uint32_t line) {
    while (it_ != lines_.end() && it_->first < line) ++it_;
    if (it_ == lines_.end() || it_->first != line) return default_;
    return effective_size(it_->second, default_);
  }

 private:
  const LineMap& lines_;
  double default_;
  LineMap::const_iterator it_;
};

double sum_sizes(const LineMap& lines, float default_size, std::uint32_t first, std::uint32_t last) {
  LineWalk walk(lines, default_size, first);
  double sum = 0;
  for (std::uint64_t i = first; i <= last; ++i) sum += walk.size(static_cast<std::uint32_t>(i));
  return sum;
}

bool whole_columns(const RangeRef& r) { return r.start.row == 0 && r.end.row == CellRef::max_row; }
bool whole_rows(const RangeRef& r) { return r.start.col == 0 && r.end.col == CellRef::max_col; }

// Whole rows or columns print only as far as the used cells reach; their first row and column
// never move, so an area starting beyond the used cells prints its first cell alone.
RangeRef clip_to_used(const Sheet& sheet, RangeRef area) {
  if (!whole_columns(area) && !whole_rows(area)) return area;
  const auto used = sheet.used_range();
  if (!used || used->end.row < area.start.row || used->end.col < area.start.col) {
    return RangeRef{area.start, area.start};
  }
  area.end.row = std::min(area.end.row, used->end.row);
  area.end.col = std::min(area.end.col, used->end.col);
  return area;
}

// The cells an object covers: from its anchor cell to the cell under its bottom-right corner.
RangeRef covered(const Sheet& sheet, const Anchor& a) {
  const double x = sheet.col_left(a.cell.col) + a.dx + std::max(a.width, 0.0f);
  const double y = sheet.row_top(a.cell.row) + a.dy + std::max(a.height, 0.0f);
  const CellRef end{sheet.row_at(y), sheet.col_at(x)};
  return RangeRef{CellRef{std::min(a.cell.row, end.row), std::min(a.cell.col, end.col)},
                  CellRef{std::max(a.cell.row, end.row), std::max(a.cell.col, end.col)}};
}

void widen(std::optional<RangeRef>& out, const RangeRef& r) {
  if (!out) {
    out = r;
    return;
  }
  out->start.row = std::min(out->start.row, r.start.row);
  out->start.col = std::min(out->start.col, r.start.col);
  out->end.row = std::max(out->end.row, r.end.row);
  out->end.col = std::max(out->end.col, r.end.col);
}

// Repeated lines: the smaller number first, at most max_title_lines of them, none when the first
// is past the sheet's last line.
std::optional<Span> titles(const std::optional<Span>& set, std::uint32_t max_line) {
  if (!set) return std::nullopt;
  const std::uint32_t first = std::min(set->first, set->second);
  if (first > max_line) return std::nullopt;
  const std::uint32_t last = std::min({std::max(set->first, set->second), first + (max_title_lines - 1), max_line});
  return Span{first, last};
}

float margin_points(float inches) {
  if (!std::isfinite(inches)) inches = 0.5f;
  return std::clamp(inches, 0.0f, 20.0f) * 72.0f;
}

// When two opposite margins leave less than an inch, both shrink in proportion so that exactly
// one inch remains.
void shrink_margins(float page, float& a, float& b) {
  if (page - a - b >= 72.0f) return;
  const float f = std::max(page - 72.0f, 0.0f) / std::max(a + b, 1.0f);
  a *= f;
  b *= f;
}

struct Axis {
  const LineMap& lines;
  float default_size;
  std::uint32_t first;
  std::uint32_t last;
  std::optional<Span> titles;
  const std::vector<std::uint32_t>* breaks;  // sorted; null when breaks are not honoured
  double printable;                          // sheet pixels
  double heading;                            // sheet pixels
};

struct Bands {
  std::vector<Span> list;
  std::optional<std::uint32_t> cut_at;  // the first line left out by the band limit
};

// Cuts one axis into bands of at most one page each. Title lines above a band's first line
// repeat on its page and take room from it.
Bands cut_bands(const Axis& a) {
  const auto room_from = [&](std::uint32_t start) {
    double t = 0;
    if (a.titles && a.titles->first < start) {
      t = sum_sizes(a.lines, a.default_size, a.titles->first, std::min(start - 1, a.titles->second));
    }
    return std::max(a.printable - a.heading - t, 1.0);
  };
  Bands out;
  LineWalk walk(a.lines, a.default_size, a.first);
  std::uint32_t start = a.first;
  double room = room_from(start);
  double used = 0;
  for (std::uint64_t i = a.first; i <= a.last; ++i) {
    // A whole column of rows is a million steps, forty times over while fitting; a stopped
    // walk leaves bands that nobody prints.
    if (work::step()) break;
    const auto line = static_cast<std::uint32_t>(i);
    const double size = walk.size(line);
    if (line != start) {
      const bool forced = a.breaks && std::binary_search(a.breaks->begin(), a.breaks->end(), line);
      if (forced || used + size - room > 0.01) {
        out.list.push_back({start, line - 1});
        if (out.list.size() == max_bands) {
          out.cut_at = line;
          return out;
        }
        start = line;
        room = room_from(start);
        used = 0;
      }
    }
    used += size;
  }
  out.list.push_back({start, a.last});
  return out;
}

std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::string sheet_label(const Sheet& sheet) { return "sheet `" + sheet.name + "`"; }

// One banding pass at the layout's current scale.
void paginate(const Sheet& sheet, SheetLayout& l, bool honour_breaks) {
  const double unit = pixel_points * l.scale;
  const double width = std::max(static_cast<double>(l.page_width) - l.margins[0] - l.margins[1], min_printable) / unit;
  const double height = std::max(static_cast<double>(l.page_height) - l.margins[2] - l.margins[3], min_printable) / unit;
  const auto row_breaks = sorted(l.settings.row_breaks);
  const auto col_breaks = sorted(l.settings.col_breaks);
  const Bands rows = cut_bands(Axis{sheet.rows, sheet.default_row_height, l.range.start.row, l.range.end.row,
                                    l.title_rows, honour_breaks ? &row_breaks : nullptr, height, l.heading_height});
  const Bands cols = cut_bands(Axis{sheet.cols, sheet.default_col_width, l.range.start.col, l.range.end.col,
                                    l.title_cols, honour_breaks ? &col_breaks : nullptr, width, l.heading_width});
  l.row_bands = rows.list;
  l.col_bands = cols.list;
  l.cut.clear();
  if (rows.cut_at) {
    l.cut.push_back(sheet_label(sheet) + ": rows from " + std::to_string(*rows.cut_at + 1) +
                    " on are not printed: a sheet prints at most 2,000 bands of rows");
  }
  if (cols.cut_at) {
    l.cut.push_back(sheet_label(sheet) + ": columns from " + col_to_letters(*cols.cut_at) +
                    " on are not printed: a sheet prints at most 2,000 bands of columns");
  }
  l.pages.clear();
  for (std::size_t c = 0; c < l.col_bands.size(); ++c)
    for (std::size_t r = 0; r < l.row_bands.size(); ++r) l.pages.emplace_back(r, c);
}

// Keeps the first `keep` pages and says from which cell on the rest is left out.
void cut_pages(const Sheet& sheet, SheetLayout& l, std::size_t keep) {
  if (l.pages.size() <= keep) return;
  const auto [r, c] = l.pages[keep];
  const CellRef from{l.row_bands[r].first, l.col_bands[c].first};
  l.cut.push_back(sheet_label(sheet) + ": the pages from cell " + from.a1() +
                  " on are not printed: a print holds at most 2,000 pages");
  l.pages.resize(keep);
}

void fit(const Sheet& sheet, SheetLayout& l, std::uint16_t wide, std::uint16_t tall) {
  const double total_w =
      std::max((l.heading_width + sum_sizes(sheet.cols, sheet.default_col_width, l.range.start.col, l.range.end.col)) *
                   pixel_points,
               1.0);
  double total_h = std::numeric_limits<double>::infinity();
  if (l.range.end.row - l.range.start.row < tall_range_rows) {
    total_h = std::max(
        (l.heading_height + sum_sizes(sheet.rows, sheet.default_row_height, l.range.start.row, l.range.end.row)) *
            pixel_points,
        1.0);
  }
  const double printable_w = std::max(static_cast<double>(l.page_width) - l.margins[0] - l.margins[1], min_printable);
  const double printable_h = std::max(static_cast<double>(l.page_height) - l.margins[2] - l.margins[3], min_printable);
  const double inf = std::numeric_limits<double>::infinity();
  const double sx = wide == 0 ? inf : wide * printable_w / total_w;
  const double sy = tall == 0 ? inf : tall * printable_h / total_h;
  l.scale = static_cast<float>(std::clamp(std::min(sx, sy), 0.1, 1.0));
  l.manual_breaks = false;
  if (wide == 0 && tall == 0) {
    paginate(sheet, l, false);
    return;
  }
  for (int pass = 0; pass < max_fit_passes; ++pass) {
    paginate(sheet, l, false);
    const bool fits = (wide == 0 || l.col_bands.size() <= wide) && (tall == 0 || l.row_bands.size() <= tall);
    if (fits || l.scale <= 0.1f || work::stopped()) return;
    l.scale = std::max(l.scale * 0.97f, 0.1f);
  }
}

std::uint32_t decimal_digits(std::uint64_t n) {
  std::uint32_t d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

}  // namespace

Block::Rect Block::rect(const RangeRef& range) const {
  const auto edge = [&](const std::vector<double>& at, std::uint32_t first, std::uint32_t last, std::uint32_t line,
                        bool rows) {
    if (line >= first && line <= static_cast<std::uint64_t>(last) + 1) {
      const std::size_t k = line - first;
      return k < at.size() ? at[k] : 0.0;
    }
    const double origin = at.empty() ? 0.0 : at[0];
    const double offset = rows ? sheet->row_top(line) - sheet->row_top(first) : sheet->col_left(line) - sheet->col_left(first);
    return origin + offset * unit;
  };
  const double x0 = edge(xs, first_col, last_col, range.start.col, false);
  const double x1 = edge(xs, first_col, last_col, range.end.col + 1, false);
  const double y0 = edge(ys, first_row, last_row, range.start.row, true);
  const double y1 = edge(ys, first_row, last_row, range.end.row + 1, true);
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

std::optional<RangeRef> print_range(const Sheet& sheet) {
  if (!sheet.print.print_areas.empty()) return clip_to_used(sheet, sheet.print.print_areas.front());
  std::optional<RangeRef> out = sheet.used_range();
  for (const Chart& c : sheet.charts) widen(out, covered(sheet, c.anchor));
  for (const Image& i : sheet.images) widen(out, covered(sheet, i.anchor));
  for (const Shape& s : sheet.shapes) widen(out, covered(sheet, s.anchor));
  // A kept object widens it only when something of it prints: a control's hidden shape does not.
  for (const KeptDrawingObject& k : sheet.kept_drawing)
    if (!drawing::drawn_pieces(k).empty()) widen(out, covered(sheet, k.anchor));
  return out;
}

namespace {

// One sheet cut into pages with `settings` as the sheet's (all of them but, maybe, its areas).
std::optional<SheetLayout> layout_with(const Workbook& wb, std::size_t index, const PrintOptions& options,
                                       std::optional<RangeRef> range, const PrintSettings& settings) {
  if (index >= wb.sheets.size()) return std::nullopt;
  const Sheet& sheet = *wb.sheets[index];
  SheetLayout l;
  l.settings = settings;
  l.sheet = index;
  const PaperSize paper = known_paper(l.settings.paper).value_or(PaperSize{letter_width, letter_height});
  const bool landscape = l.settings.orientation == Orientation::Landscape;
  l.page_width = landscape ? paper.height : paper.width;
  l.page_height = landscape ? paper.width : paper.height;

  const auto& m = l.settings.margins;
  l.margins = {margin_points(m[0]), margin_points(m[1]), margin_points(m[2]), margin_points(m[3])};
  l.hf_margins = {margin_points(m[4]), margin_points(m[5])};
  shrink_margins(l.page_width, l.margins[0], l.margins[1]);
  shrink_margins(l.page_height, l.margins[2], l.margins[3]);

  if (range) {
    l.range = clip_to_used(sheet, *range);
  } else {
    l.range = print_range(sheet).value_or(RangeRef{CellRef{0, 0}, CellRef{0, 0}});
  }
  l.title_rows = titles(l.settings.title_rows, CellRef::max_row);
  l.title_cols = titles(l.settings.title_cols, CellRef::max_col);

  if (l.settings.headings) {
    l.heading_height = std::clamp(sheet.default_row_height, 10.0f, 60.0f);
    l.heading_width = static_cast<float>(7 * decimal_digits(std::uint64_t{l.range.end.row} + 1) + 10);
  }

  std::optional<std::pair<std::uint16_t, std::uint16_t>> fit_to;
  if (options.fit_to_page) {
    if (*options.fit_to_page) fit_to = std::pair<std::uint16_t, std::uint16_t>{1, 1};
  } else {
    fit_to = l.settings.fit_to;
  }
  if (fit_to) {
    fit(sheet, l, fit_to->first, fit_to->second);
  } else {
    l.scale = static_cast<float>(std::clamp<int>(l.settings.scale, 10, 400)) / 100.0f;
    l.manual_breaks = true;
    paginate(sheet, l, true);
  }
  return l;
}

}  // namespace

std::optional<SheetLayout> layout_sheet(const Workbook& wb, std::size_t index, const PrintOptions& options,
                                        std::optional<RangeRef> range) {
  if (index >= wb.sheets.size()) return std::nullopt;
  return layout_with(wb, index, options, range, wb.sheets[index]->print);
}

std::vector<SheetLayout> sheet_layouts(const Workbook& wb, std::size_t index, const PrintOptions& options,
                                       std::optional<RangeRef> range, std::size_t room) {
  std::vector<SheetLayout> out;
  if (index >= wb.sheets.size()) return out;
  const Sheet& sheet = *wb.sheets[index];
  const std::vector<RangeRef>& areas = sheet.print.print_areas;
  if (range || areas.size() < 2) {
    if (auto l = layout_sheet(wb, index, options, range)) out.push_back(std::move(*l));
    return out;
  }
  // Each area's layout keeps the sheet's settings but its areas, which its own range replaces: a
  // copy of thousands of areas in each would make the layouts grow as the square of them.
  PrintSettings settings = sheet.print;
  settings.print_areas.clear();
  std::size_t pages = 0;
  for (std::size_t a = 0; a < areas.size(); ++a) {
    if (pages >= room) {
      // The areas past the page limit are laid out no more, and named.
      if (!out.empty())
        out.back().cut.push_back(sheet_label(sheet) + ": the print areas from cell " + areas[a].start.a1() +
                               " on are not printed: a print holds at most 2,000 pages");
      break;
    }
    if (work::check_all()) break;
    if (auto l = layout_with(wb, index, options, areas[a], settings)) {
      pages += l->pages.size();
      out.push_back(std::move(*l));
    }
  }
  return out;
}

std::vector<SheetLayout> layouts(const Workbook& wb, const PrintOptions& options, std::vector<std::string>* cut) {
  std::vector<SheetLayout> out;
  std::size_t listed = 0;
  // The layouts of one sheet, its areas each on pages of their own, within the page limit.
  const auto add = [&](const Sheet& sheet, std::vector<SheetLayout> ls) {
    for (SheetLayout& l : ls) {
      if (listed >= max_pages) break;
      cut_pages(sheet, l, max_pages - listed);
      listed += l.pages.size();
      out.push_back(std::move(l));
    }
  };
  // A sheet is a large step of its own: the budgets are looked at before each.
  if (!options.all_sheets) {
    if (work::check_all()) return out;
    if (wb.active_sheet < wb.sheets.size())
      add(*wb.sheets[wb.active_sheet], sheet_layouts(wb, wb.active_sheet, options, options.range, max_pages));
    return out;
  }
  for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
    const Sheet& sheet = *wb.sheets[i];
    if (sheet.visibility != Visibility::Visible) continue;
    if (work::check_all()) return out;
    std::optional<RangeRef> override;
    if (i == wb.active_sheet && options.range) {
      override = options.range;
    } else if (!print_range(sheet)) {
      continue;
    }
    if (listed >= max_pages) {
      if (cut) cut->push_back(sheet_label(sheet) + " is not printed: a print holds at most 2,000 pages");
      continue;
    }
    add(sheet, sheet_layouts(wb, i, options, override, max_pages - listed));
  }
  if (out.empty() && !work::stopped() && wb.active_sheet < wb.sheets.size())
    add(*wb.sheets[wb.active_sheet], sheet_layouts(wb, wb.active_sheet, options, std::nullopt, max_pages));
  return out;
}

std::optional<std::string> sheets_left_out(const Workbook& wb, const PrintOptions& options) {
  if (options.all_sheets || wb.active_sheet >= wb.sheets.size()) return std::nullopt;
  std::size_t others = 0;
  for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
    const Sheet& sheet = *wb.sheets[i];
    if (i != wb.active_sheet && sheet.visibility == Visibility::Visible && print_range(sheet)) ++others;
  }
  if (others == 0) return std::nullopt;
  return "only the active sheet, `" + wb.sheets[wb.active_sheet]->name + "`, was printed; " +
         (others == 1 ? std::string("1 other sheet was") : std::to_string(others) + " other sheets were") + " left out";
}

std::vector<std::string> cut_warnings(const std::vector<SheetLayout>& sheets, const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  for (const SheetLayout& l : sheets) out.insert(out.end(), l.cut.begin(), l.cut.end());
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

}  // namespace quorvane::print
