// render_pdf: the document, page numbering, page geometry, the blocks of each page, headings,
// the corner box, and the header and footer.
#include "engine/print/render.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/cell_ref.h"
#include "core/text.h"
#include "core/work_budget.h"
#include "engine/cf/look.h"
#include "engine/print/block.h"
#include "engine/print/header_footer.h"
#include "engine/print/objects.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "pdf/document.h"
#include "pdf/fonts.h"

namespace quorvane::print {
namespace {

using pdf::Rgba;
using render::Font;

// Turns laid-out pages into a PDF. render_pdf walks the layouts in order, numbers the pages across
// them and passes them to draw_page, which splits a page into title and band segments and draws
// their grid of blocks with the headings. Floating objects follow over the body block, then the
// corner box, header and footer. Caches last for a run of consecutive layouts of one sheet, so
// those layouts should stand together.
constexpr Rgba heading_fill = Rgba::hex(0xF2F2F2);
constexpr Rgba heading_line = Rgba::hex(0xA0A0A0);
constexpr Rgba heading_text = Rgba::hex(0x404040);
constexpr Rgba black = Rgba::hex(0x000000);
constexpr double corner_line = 0.3;  // points, never scaled
constexpr std::size_t max_hf_lines = 20;

// A run of rows or columns drawn as one piece: title lines, then the band itself.
using Segment = Span;

// Cuts the titles off where the band begins, so no line is drawn twice: titles 0–2 with band 2–40
// give 0–1 and 2–40, and a band starting at 0 stands alone. The band comes last, which draw_page
// relies on to find the body block.
std::vector<Segment> segments(const std::optional<Span>& titles, const Span& band) {
  std::vector<Segment> out;
  if (titles && titles->first < band.first) out.push_back({titles->first, std::min(titles->second, band.first - 1)});
  out.push_back(band);
  return out;
}

// The size of a run in unscaled sheet pixels; callers multiply by points per pixel. The 64-bit
// counter lets the loop end even at the largest 32-bit index.
double line_sum(const Sheet& sheet, const Segment& s, bool rows) {
  double sum = 0;
  for (std::uint64_t i = s.first; i <= s.second; ++i) {
    const auto line = static_cast<std::uint32_t>(i);
    sum += rows ? sheet.row_height(line) : sheet.col_width(line);
  }
  return sum;
}

struct PageGeometry {
  double x0 = 0, y0 = 0;  // top-left of the headings (or of the cells without headings)
  double hw = 0, hh = 0;  // heading sizes in points
  double s = 0.75;        // points per sheet pixel
};

void column_headings(pdf::Page& page, const Block& b, const PageGeometry& g, double zoom) {
  // The line thins with the zoom within bounds: 0.35 points at zoom 1, 0.1 at 0.2 and 0.5 at 2.
  const double line = std::clamp(zoom * 0.35, 0.1, 0.5);
  const double size = std::max(zoom, 0.1) * 9.0;
  for (std::uint32_t c = b.first_col; c <= b.last_col; ++c) {
    const double left = b.xs[c - b.first_col];
    // xs holds one edge more than there are columns, so the entry after the last column exists.
    const double w = b.xs[c - b.first_col + 1] - left;
    // Columns of no width get no box or label; written this way, the test also skips NaN.
    if (!(w > 0)) continue;
    page.fill_rect(left, g.y0, w, g.hh, heading_fill);
    page.rect_stroke(left, g.y0, w, g.hh, line, heading_line);
    const std::string label = col_to_letters(c);
    const double lw = pdf::text_width(Font::Helvetica, static_cast<float>(size), label);
    page.text(left + (w - lw) / 2, g.y0 + g.hh / 2 + 0.35 * size, size, Font::Helvetica, heading_text, label);
  }
}

void row_headings(pdf::Page& page, const Block& b, const PageGeometry& g, double zoom) {
  const double line = std::clamp(zoom * 0.35, 0.1, 0.5);
  const double size = std::max(zoom, 0.1) * 9.0;
  for (std::uint32_t r = b.first_row; r <= b.last_row; ++r) {
    const double top = b.ys[r - b.first_row];
    const double h = b.ys[r - b.first_row + 1] - top;
    if (!(h > 0)) continue;
    page.fill_rect(g.x0, top, g.hw, h, heading_fill);
    page.rect_stroke(g.x0, top, g.hw, h, line, heading_line);
    // Rows are stored from 0 and labelled from 1; widening before the addition rules out a 32-bit
    // wrap.
    const std::string label = std::to_string(std::uint64_t{r} + 1);
    const double lw = pdf::text_width(Font::Helvetica, static_cast<float>(size), label);
    page.text(g.x0 + (g.hw - lw) / 2, top + h / 2 + 0.35 * size, size, Font::Helvetica, heading_text, label);
  }
}

enum class Edge : std::uint8_t { Header, Footer };

void header_footer(pdf::Page& page, const SheetLayout& l, std::string_view text, const HfContext& ctx, Edge edge) {
  if (text.empty()) return;
  const auto sections = expand_header_footer(text, ctx);
  for (std::size_t k = 0; k < sections.size(); ++k) {
    const HfSection& sec = sections[k];
    if (trim(sec.text).empty()) continue;
    const double size = std::clamp(static_cast<double>(sec.size.value_or(10.0f)), 1.0, 72.0);
    const Font face = pdf::face_of(pdf::Family::Helvetica, sec.bold, sec.italic);
    std::vector<std::string_view> lines;
    std::string_view rest = sec.text;
    // Text past the line limit is dropped. A trailing newline yields one last empty line, which
    // still takes up height in a footer. The views point into sec.text, so they hold only while
    // sections lives.
    while (lines.size() < max_hf_lines) {
      const std::size_t nl = rest.find('\n');
      lines.push_back(rest.substr(0, nl));
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    const double count = static_cast<double>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const double w = pdf::text_width(face, static_cast<float>(size), lines[i]);
      // Section 0 starts at the left margin, 1 is centred on the whole page width rather than
      // between the margins, and the other ends at the right margin.
      const double x = k == 0 ? l.margins[0] : k == 1 ? (l.page_width - w) / 2 : l.page_width - l.margins[1] - w;
      // A header grows down from its margin, a footer up from its own. For two lines of size 10,
      // the header baselines lie 8 and 20 points below the header margin, the footer ones 14.2 and
      // 2.2 above the footer margin.
      const double y = edge == Edge::Header
                           ? l.hf_margins[0] + 0.8 * size + static_cast<double>(i) * 1.2 * size
                           : l.page_height - l.hf_margins[1] - 0.22 * size - (count - 1 - static_cast<double>(i)) * 1.2 * size;
      page.text(x, y, size, face, black, lines[i]);
    }
  }
}

void draw_page(pdf::PdfDoc& doc, const Workbook& wb, const SheetLayout& l, std::size_t entry, HfContext& ctx,
               cf::CfCache* cf, ObjectCache& objects, const ZeroColumns& zero_cols) {
  const Sheet& sheet = wb.sheet(l.sheet);
  // The band indexes are used unchecked here; render_pdf has tested them.
  const auto [rb, cb] = l.pages[entry];
  const auto rows = segments(l.title_rows, l.row_bands[rb]);
  const auto cols = segments(l.title_cols, l.col_bands[cb]);

  PageGeometry g;
  g.s = pixel_points * l.scale;
  double content_w = l.heading_width;
  for (const Segment& c : cols) content_w += line_sum(sheet, c, false);
  double content_h = l.heading_height;
  for (const Segment& r : rows) content_h += line_sum(sheet, r, true);
  // The floor keeps the area positive when the margins take up the whole page.
  const double printable_w = std::max(static_cast<double>(l.page_width) - l.margins[0] - l.margins[1], min_printable);
  const double printable_h = std::max(static_cast<double>(l.page_height) - l.margins[2] - l.margins[3], min_printable);
  // Headings and titles count as content. With 500 points printable and 400 of content the shift
  // is 50; wider content starts at the margin.
  const double off_x = l.settings.center_h ? std::max((printable_w - content_w * g.s) / 2, 0.0) : 0.0;
  const double off_y = l.settings.center_v ? std::max((printable_h - content_h * g.s) / 2, 0.0) : 0.0;

  pdf::Page& page = doc.add_page(l.page_width, l.page_height);
  g.x0 = l.margins[0] + off_x;
  g.y0 = l.margins[2] + off_y;
  g.hw = l.heading_width * g.s;
  g.hh = l.heading_height * g.s;

  Block block;
  double y = g.y0 + g.hh;
  for (std::size_t ri = 0; ri < rows.size(); ++ri) {
    double x = g.x0 + g.hw;
    for (std::size_t ci = 0; ci < cols.size(); ++ci) {
      // Declared outside the loops and refilled on each turn, so that the last turn, band by band,
      // leaves the body block behind for the objects.
      block = Block{};
      block.workbook = &wb;
      block.sheet = &sheet;
      block.sheet_index = l.sheet;
      block.first_row = rows[ri].first;
      block.last_row = rows[ri].second;
      block.first_col = cols[ci].first;
      block.last_col = cols[ci].second;
      block.unit = g.s;
      block.scale = l.scale;
      // n columns have n + 1 edges, and n is last - first + 1.
      block.xs.reserve(std::size_t{block.last_col - block.first_col} + 2);
      block.xs.push_back(x);
      for (std::uint64_t c = block.first_col; c <= block.last_col; ++c)
        block.xs.push_back(block.xs.back() + sheet.col_width(static_cast<std::uint32_t>(c)) * g.s);
      block.ys.reserve(std::size_t{block.last_row - block.first_row} + 2);
      block.ys.push_back(y);
      for (std::uint64_t r = block.first_row; r <= block.last_row; ++r)
        block.ys.push_back(block.ys.back() + sheet.row_height(static_cast<std::uint32_t>(r)) * g.s);
      // A block whose rows or columns all have no size has nothing to draw.
      if (block.xs.back() - block.xs.front() > 0 && block.ys.back() - block.ys.front() > 0) {
        draw_block(page, block, l.settings, cf, &zero_cols);
      }
      if (l.settings.headings) {
        // Headings run along the outer edge alone: columns above the first row segment, rows
        // beside the first column segment.
        if (ri == 0) column_headings(page, block, g, l.scale);
        if (ci == 0) row_headings(page, block, g, l.scale);
      }
      x += line_sum(sheet, cols[ci], false) * g.s;
    }
    y += line_sum(sheet, rows[ri], true) * g.s;
  }
  // `block` is now the page's body: floating objects go over it alone, never over titles.
  if (block.xs.back() - block.xs.front() > 0 && block.ys.back() - block.ys.front() > 0) draw_objects(page, block, objects);
  if (l.settings.headings) {
    page.fill_rect(g.x0, g.y0, g.hw, g.hh, heading_fill);
    page.rect_stroke(g.x0, g.y0, g.hw, g.hh, corner_line, heading_line);
  }

  const PrintSettings& ps = l.settings;
  // This is the first page of the layout, while odd and even follow the number running across
  // layouts. The first-page text wins: a layout that opens on page 4 takes its first header if
  // that is set to differ, otherwise the even one.
  const bool first = entry == 0;
  const bool even = ctx.page_number % 2 == 0;
  const std::string& header = first && ps.different_first ? ps.first_header
                              : ps.different_odd_even && even ? ps.even_header
                                                              : ps.header;
  const std::string& footer = first && ps.different_first ? ps.first_footer
                              : ps.different_odd_even && even ? ps.even_footer
                                                              : ps.footer;
  header_footer(page, l, header, ctx, Edge::Header);
  header_footer(page, l, footer, ctx, Edge::Footer);
}

}  // namespace

std::optional<RenderedPdf> render_pdf(const Workbook& wb, const std::vector<SheetLayout>& layouts,
                                      std::string_view title, std::string_view path_text) {
  pdf::PdfDoc doc;
  doc.info.title = wb.props.title.empty() ? std::string(title) : wb.props.title;
  doc.info.author = wb.props.author;
  std::uint64_t total = 0;
  // Summed before drawing starts, since the first page's header may already show the total.
  for (const SheetLayout& l : layouts) total += l.pages.size();
  const auto [date, time] = hf_date_time(wb);

  HfContext ctx;
  ctx.file_name = std::string(title);
  ctx.path_text = std::string(path_text);
  ctx.date_text = date;
  ctx.time_text = time;
  ctx.page_count = total;
  std::int64_t counter = 0;
  RenderedPdf out;
  // What the pages of one sheet share: made when its first layout comes and kept through the
  // layouts that follow it (a print area of many areas is a layout each), dropped at the next
  // sheet, so a picture is decoded and the hidden columns counted once per sheet, not per area.
  struct SheetShared {
    std::size_t sheet;
    std::unique_ptr<cf::CfCache> cf;
    ObjectCache objects;
    ZeroColumns zero_cols;
  };
  std::optional<SheetShared> shared;
  for (const SheetLayout& l : layouts) {
    if (l.sheet >= wb.sheets.size()) continue;
    const Sheet& sheet = wb.sheet(l.sheet);
    if (!shared || shared->sheet != l.sheet) {
      // Dropped before the new one is built, so the pictures of two sheets are not held at once.
      shared.reset();
      shared.emplace(SheetShared{l.sheet, nullptr, ObjectCache(), ZeroColumns(sheet)});
      // Left null without rules, which is how draw_block learns there are none.
      if (!sheet.cond_formats.empty()) shared->cf = std::make_unique<cf::CfCache>();
    }
    ctx.sheet_name = sheet.name;
    for (std::size_t entry = 0; entry < l.pages.size(); ++entry) {
      // Counted before the band check, so a skipped entry uses up its number and those after it do
      // not shift.
      ++counter;
      const auto [rb, cb] = l.pages[entry];
      if (rb >= l.row_bands.size() || cb >= l.col_bands.size()) continue;
      ctx.page_number = counter;
      draw_page(doc, wb, l, entry, ctx, shared->cf.get(), shared->objects, shared->zero_cols);
      ++out.pages;
      // A page is the step of printing: every budget is looked at once per page.
      if (work::check_all()) return std::nullopt;
    }
  }
  out.file = std::move(doc).finish_in_pieces();
  return out;
}

}  // namespace quorvane::print
