// Drawing blocks of cells onto a bare page for the printed-cell tests, and reading back what the
// content stream says: texts with their positions, clips, fills and lines.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/cell_ref.h"
#include "engine/cf/look.h"
#include "engine/print/layout.h"
#include "engine/print/render.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "pdf/document.h"

namespace quorvane::print_testing {

inline RangeRef range(std::string_view a1) { return RangeRef::parse(a1).value(); }
inline CellRef cell(std::string_view a1) { return CellRef::parse(a1).value(); }

inline constexpr double page_height = 792;
inline constexpr double origin = 50;  // page x and y of the block's top-left corner

// The block of `area` at (origin, origin), laid out as page rendering lays it out.
inline print::Block block_of(const Workbook& wb, std::size_t sheet, const RangeRef& area, double scale = 1) {
  print::Block b;
  b.workbook = &wb;
  b.sheet = &wb.sheet(sheet);
  b.sheet_index = sheet;
  b.first_row = area.start.row;
  b.last_row = area.end.row;
  b.first_col = area.start.col;
  b.last_col = area.end.col;
  b.unit = 0.75 * scale;
  b.scale = scale;
  b.xs.push_back(origin);
  for (std::uint32_t c = b.first_col; c <= b.last_col; ++c) b.xs.push_back(b.xs.back() + b.sheet->col_width(c) * b.unit);
  b.ys.push_back(origin);
  for (std::uint32_t r = b.first_row; r <= b.last_row; ++r) b.ys.push_back(b.ys.back() + b.sheet->row_height(r) * b.unit);
  return b;
}

// The content stream of one block drawn on a Letter page.
inline std::string draw(const Workbook& wb, std::string_view area, bool gridlines = false, double scale = 1,
                        std::size_t sheet = 0) {
  pdf::Page page(612, 792);
  PrintSettings settings;
  settings.gridlines = gridlines;
  std::unique_ptr<cf::CfCache> cf;
  if (!wb.sheet(sheet).cond_formats.empty()) cf = std::make_unique<cf::CfCache>();
  print::draw_block(page, block_of(wb, sheet, range(area), scale), settings, cf.get());
  EXPECT_EQ(page.depth, 0u);
  return page.content;
}

inline std::size_t count(std::string_view hay, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// One text drawing: its baseline start in page coordinates (y downward), size and colour line.
struct Shown {
  std::string text;
  double x = 0, y = 0, size = 0;
  double a = 1, b = 0;  // the first two numbers of its text matrix
  std::string color;    // "r g b rg"
};

inline std::vector<Shown> shown(const std::string& content) {
  std::vector<Shown> out;
  for (std::size_t at = content.find("BT\n"); at != std::string::npos; at = content.find("BT\n", at + 1)) {
    const std::size_t end = content.find("\nET", at);
    const std::string piece = content.substr(at + 3, end - at - 3);
    Shown s;
    const std::size_t nl = piece.find('\n');
    s.color = piece.substr(0, nl);
    double c = 0, d = 0;
    char font[16] = {};
    std::sscanf(piece.c_str() + nl + 1, "%15s %lf Tf\n%lf %lf %lf %lf %lf %lf Tm", font, &s.size, &s.a, &s.b, &c, &d,
                &s.x, &s.y);
    s.y = page_height - s.y;
    const std::size_t open = piece.find('('), close = piece.rfind(") Tj");
    for (std::size_t i = open + 1; i < close; ++i) {
      if (piece[i] == '\\' && i + 1 < close) ++i;
      s.text += piece[i];
    }
    out.push_back(s);
  }
  return out;
}

inline std::vector<std::string> texts(const std::string& content) {
  std::vector<std::string> out;
  for (const Shown& s : shown(content)) out.push_back(s.text);
  return out;
}

// The clip rectangles after the block's own, as "x y w h" in PDF space.
inline std::vector<std::string> clips(const std::string& content) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = content.find(" re W n", at)) != std::string::npos) {
    const std::size_t start = content.rfind('\n', at);
    out.push_back(content.substr(start == std::string::npos ? 0 : start + 1, at - (start == std::string::npos ? 0 : start + 1)));
    at += 7;
  }
  if (!out.empty()) out.erase(out.begin());
  return out;
}

inline StyleId style_with(Workbook& wb, const std::function<void(Style&)>& edit) { return wb.styles.derive(0, edit); }

inline void put(Workbook& wb, std::string_view a1, Value v, StyleId style = 0, std::size_t sheet = 0) {
  const CellRef at = cell(a1);
  wb.sheet_mut(sheet)->set_cell(at.row, at.col, Cell(std::move(v), style));
}

}  // namespace quorvane::print_testing
