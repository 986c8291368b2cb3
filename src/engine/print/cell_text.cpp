// The text of one printed cell: what is shown, its colour, face and size, shrinking, "#" marks,
// alignment, wrapping, rotation, stacking, underline and strikethrough, and running over empty
// neighbours.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/num.h"
#include "core/text.h"
#include "core/value.h"
#include "engine/display/display.h"
#include "engine/print/block.h"
#include "engine/print/header_footer.h"
#include "engine/display/text_measure.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "numfmt/decimal.h"
#include "numfmt/format.h"
#include "pdf/document.h"
#include "pdf/fonts.h"

namespace quorvane::print {
namespace {

using render::Font;
using render::Rgba;

// A walk over neighbours never reaches further than this, in points.
constexpr double max_walk = 20'000.0;
// Stacked text prints at most this many characters.
constexpr std::size_t max_stacked = 500;
constexpr std::int16_t stacked = 255;
// A cell holds at most this many characters; a longer text (only a damaged file makes one)
// prints its first ones, so one cell can never flood a page.
constexpr std::size_t max_cell_chars = 32'767;

// The width of a text at a size, measured only as far as `cap`: past it the answer is some width
// above the cap, which changes nothing for a caller that only compares with the cap.
double width_upto(render::Font face, double size, std::string_view t, double cap) {
  std::uint64_t units = 0;
  const double limit = cap / size * 1000.0;
  for (std::size_t at = 0; at < t.size();) {
    const auto d = utf8_decode(t, at);
    at += d.len;
    units += pdf::char_units(face, d.cp);
    if (static_cast<double>(units) > limit) break;
  }
  return static_cast<float>(size) * static_cast<float>(units) / 1000.0f;
}

// The part of a line drawn from `x` that can show between x0 and x1: from its first character
// ending past x0 to its last starting before x1; `x` moves to where that part starts.
std::string_view visible_part(std::string_view t, render::Font face, double size, double& x, double x0, double x1) {
  std::uint64_t units = 0;
  std::size_t first = t.size(), last = t.size();
  double first_x = x;
  for (std::size_t at = 0; at < t.size();) {
    const double start = x + static_cast<float>(size) * static_cast<float>(units) / 1000.0f;
    if (start >= x1) {
      last = at;
      break;
    }
    const auto d = utf8_decode(t, at);
    units += pdf::char_units(face, d.cp);
    const double end = x + static_cast<float>(size) * static_cast<float>(units) / 1000.0f;
    if (first == t.size() && end > x0) {
      first = at;
      first_x = start;
    }
    at += d.len;
  }
  if (first >= last) return {};
  x = first_x;
  return t.substr(first, last - first);
}

Rgba section_rgba(FmtColor c) {
  switch (c.name) {
    case FmtColor::Blue: return Rgba::hex(0x0000FF);
    case FmtColor::Cyan: return Rgba::hex(0x00FFFF);
    case FmtColor::Green: return Rgba::hex(0x008000);
    case FmtColor::Magenta: return Rgba::hex(0xFF00FF);
    case FmtColor::Red: return Rgba::hex(0xFF0000);
    case FmtColor::White: return Rgba::hex(0xFFFFFF);
    case FmtColor::Yellow: return Rgba::hex(0xFFFF00);
    case FmtColor::Black:
    case FmtColor::Indexed: break;  // palette colours print black
  }
  return Rgba::hex(0x000000);
}

bool has_section_color(const NumberFormat& fmt) {
  for (const Section& s : fmt.sections())
    if (s.color) return true;
  return false;
}

Rgba text_color(const Workbook& wb, const Value& v, const NumberFormat& fmt, const Look& look) {
  Rgba out = Rgba::hex(0x000000);
  std::optional<FmtColor> section;
  // Formatting only to learn the colour: skipped for the many formats that name none.
  if (has_section_color(fmt)) section = format_value(v, fmt, wb.date_system).color;
  if (section) {
    out = section_rgba(*section);
  } else if (auto c = rgb_of(look.style.font.color, wb.theme)) {
    out = rgba(*c);
  }
  // A conditional font colour wins over the format's section colour.
  if (look.cf && look.cf->style && !look.cf->style->font.color.is_auto() && !look.style.font.color.is_auto()) {
    if (auto c = rgb_of(look.style.font.color, wb.theme)) out = rgba(*c);
  }
  return out;
}

enum class Align : std::uint8_t { Left, Center, Right };

Align align_of(HAlign h, const Value& v) {
  switch (h) {
    case HAlign::General: return v.is_number() ? Align::Right : v.is_bool() || v.is_error() ? Align::Center : Align::Left;
    case HAlign::Center:
    case HAlign::CenterAcross:
    case HAlign::Distributed: return Align::Center;
    case HAlign::Right: return Align::Right;
    case HAlign::Left:
    case HAlign::Fill:
    case HAlign::Justify: break;
  }
  return Align::Left;
}

// Columns the text may run over from `col` in one direction: stops before a cell with a value
// or inside a merge, passes runs of hidden columns in one step. Returns the extent in points.
double walk(const BlockContext& ctx, std::uint32_t row, std::uint32_t col, int dir, double excess) {
  const Block& b = ctx.block;
  const Sheet& sheet = *b.sheet;
  double extent = 0;
  double remaining = excess;
  std::uint32_t c = col;
  while (remaining > 0) {
    if (dir > 0) {
      if (c >= CellRef::max_col) break;
      ++c;
      if (auto end = ctx.zero_cols.run_end(c)) {
        c = *end;
        continue;
      }
    } else {
      if (c == 0) break;
      --c;
      if (auto start = ctx.zero_cols.run_start(c)) {
        c = *start;
        continue;
      }
    }
    const Value* v = sheet.value_ref(row, c);
    if ((v && !v->is_empty()) || ctx.merges.covers(row, c)) break;
    const double width = sheet.col_width(c) * b.unit;
    extent += width;
    if (extent > max_walk) break;
    remaining -= width;
  }
  return extent;
}

void decorate(pdf::Page& page, const Style& st, double x, double baseline, double width, double size, Rgba ink) {
  const double line = std::max(0.06 * size, 0.2);
  const Underline u = st.font.underline;
  if (u != Underline::None) {
    page.stroke_line(x, baseline + 0.12 * size, x + width, baseline + 0.12 * size, line, ink);
    if (u == Underline::Double || u == Underline::DoubleAccounting)
      page.stroke_line(x, baseline + 0.24 * size, x + width, baseline + 0.24 * size, line, ink);
  }
  if (st.font.strike) page.stroke_line(x, baseline - 0.3 * size, x + width, baseline - 0.3 * size, line, ink);
}

std::uint32_t marks_for(double avail, double digit) {
  return std::clamp<std::uint32_t>(saturating_cast<std::uint32_t>(std::floor(avail / digit)), 1, 255);
}

}  // namespace

void draw_cell_text(pdf::Page& page, BlockContext& ctx, std::uint32_t row, std::uint32_t col, const Block::Rect& r,
                    bool merged, const Look& look) {
  const Block& b = ctx.block;
  const Sheet& sheet = *b.sheet;
  const Workbook& wb = *b.workbook;
  const Value* value = sheet.value_ref(row, col);
  if (!value || value->is_empty()) return;
  if (look.cf && look.cf->hide_value) return;
  const bool number = value->is_number();
  if (!sheet.view.show_zeros && number && value->as_number() == 0) return;

  const Style& st = look.style;
  const double s = b.unit;
  const Font face = printed_face(st.font);
  double size = printed_size(st.font.size) * b.scale;
  const double indent = st.align.indent * 9.0 * s;
  const double avail = text_room(r.w, s, st.align.indent);
  const auto digit = [&] { return std::max(static_cast<double>(pdf::text_width(face, static_cast<float>(size), "0")), 0.1); };
  const auto measure = [&](std::string_view t) { return static_cast<double>(pdf::text_width(face, static_cast<float>(size), t)); };

  const NumberFormat fmt = display::parsed(st.num_fmt.text());
  const Rgba ink = text_color(wb, *value, fmt, look);

  std::string& text = ctx.scratch;
  text.clear();
  const Cell* stored = sheet.cell(row, col);
  if (sheet.view.show_formulas) {
    if (stored && stored->formula && !display::formula_hidden(wb, sheet, row, col)) {
      text += '=';
      text += stored->formula->text();
    } else {
      display::append_value_text(text, wb, *value, fmt);
    }
  } else if (number && st.num_fmt.text() == "General") {
    const std::uint32_t n = std::max<std::uint32_t>(saturating_cast<std::uint32_t>(std::floor(avail / digit())), 1);
    if (!append_general_fit(text, value->as_number(), std::min<std::uint32_t>(n, 11))) text.assign(std::min<std::uint32_t>(n, 255), '#');
  } else if (value->is_text() && !fmt.text_section()) {
    text.assign(first_chars(value->as_text(), max_cell_chars));  // shown as it is, without a copy in full
  } else {
    display::append_value_text(text, wb, *value, fmt);
  }
  if (text.size() > max_cell_chars) text.resize(first_chars(text, max_cell_chars).size());

  const bool wrap = st.align.wrap;
  const std::int16_t rotation = st.align.rotation;
  const bool upright = rotation == 90 || rotation == -90;
  if (!wrap) std::replace_if(text.begin(), text.end(), [](char ch) { return ch == '\r' || ch == '\n'; }, ' ');

  // Past this width a longer text changes nothing: shrinking bottoms out at size 1 and a walk
  // over neighbours stops at 20,000 points either way.
  const auto cap = [&] { return std::max(avail * size, r.w + 4 * s + indent + 4 * max_walk) + 1; };
  double tw = width_upto(face, size, text, cap());
  if (tw > 0 && !wrap && st.align.shrink && tw > avail) {
    size = std::max(avail * size / tw, 1.0);
    tw = width_upto(face, size, text, cap());
  }
  if (!wrap && number && tw > avail + 0.01 && !sheet.view.show_formulas) {
    text.assign(marks_for(avail, digit()), '#');
    tw = measure(text);
  }
  const Align align = align_of(st.align.h, *value);

  std::vector<std::string_view> wrapped;  // pieces of `text`
  std::string_view single = text;
  if (wrap) {
    if (rotation == 0 || rotation == stacked || upright) {
      const double width = upright ? r.h - 4 * s : avail;
      wrapped = wrap_lines(text, face, size, std::max(width, size));
    } else {
      // Turned text prints its first line only.
      if (const std::size_t lf = single.find('\n'); lf != std::string_view::npos) {
        single = single.substr(0, lf);
        if (single.ends_with('\r')) single.remove_suffix(1);
      }
    }
  }
  const bool many = wrap && (rotation == 0 || rotation == stacked || upright);
  const std::size_t count = many ? wrapped.size() : 1;
  const auto line = [&](std::size_t i) -> std::string_view { return many ? wrapped[i] : single; };

  const double lh = 1.2 * size;
  const double n = static_cast<double>(std::max<std::size_t>(count, 1));
  double b0 = 0;
  switch (st.align.v) {
    case VAlign::Top: b0 = r.y + 2 * s + 0.8 * size; break;
    case VAlign::Center:
    case VAlign::Justify:
    case VAlign::Distributed: b0 = r.y + (r.h - n * lh) / 2 + lh / 2 + 0.33 * size; break;
    case VAlign::Bottom: b0 = r.y + r.h - 2 * s - 0.22 * size - (n - 1) * lh; break;
  }

  double run_left = 0, run_right = 0;
  if (!wrap && !number && !merged && !upright && tw + 4 * s + indent > r.w) {
    const double excess = tw + 4 * s + indent - r.w;
    if (align == Align::Right) {
      run_left = walk(ctx, row, col, -1, excess);
    } else if (align == Align::Center) {
      run_left = walk(ctx, row, col, -1, excess / 2);
      run_right = walk(ctx, row, col, 1, excess / 2);
    } else {
      run_right = walk(ctx, row, col, 1, excess);
    }
  }
  const double clip_x0 = std::max(b.xs.front(), r.x - run_left);
  const double clip_x1 = std::min(b.xs.back(), r.x + r.w + run_right);
  page.save();
  page.clip_rect(clip_x0, r.y, std::max(clip_x1 - clip_x0, 0.0), r.h);

  if (rotation == 0) {
    for (std::size_t i = 0; i < count; ++i) {
      const double bi = b0 + static_cast<double>(i) * lh;
      if (!(bi >= r.y - lh && bi - size <= r.y + r.h)) continue;
      const std::string_view t = line(i);
      const double wi = measure(t);
      double x = align == Align::Right    ? r.x + r.w - 2 * s - wi - indent
                 : align == Align::Center ? r.x + (r.w - wi) / 2
                                          : r.x + 2 * s + indent;
      // Only what can show inside the clip reaches the page.
      const std::string_view part = visible_part(t, face, size, x, clip_x0, clip_x1);
      if (part.empty()) continue;
      page.text(x, bi, size, face, ink, part);
      decorate(page, st, x, bi, measure(part), size, ink);
    }
  } else if (rotation == stacked) {
    double baseline = r.y + 2 * s + 0.8 * size;
    std::size_t drawn = 0;
    bool done = false;
    for (std::size_t i = 0; i < count && !done; ++i) {
      const std::string_view t = line(i);
      for (std::size_t at = 0; at < t.size() && !done;) {
        const std::size_t len = utf8_decode(t, at).len;
        const std::string_view ch = t.substr(at, len);
        at += len;
        page.text(r.x + (r.w - measure(ch)) / 2, baseline, size, face, ink, ch);
        baseline += lh;
        done = ++drawn >= max_stacked || baseline > r.y + r.h + lh;
      }
    }
  } else {
    const double a = std::clamp<double>(rotation, -90, 90);
    const double angle = -a * std::numbers::pi / 180.0;
    for (std::size_t i = 0; i < count; ++i) {
      const double k = static_cast<double>(i);
      const double x = a > 0 ? r.x + 2 * s + std::sin(a * std::numbers::pi / 180.0) * 0.8 * size + k * lh
                             : r.x + 2 * s + (n - 1 - k) * lh;
      const double y = a > 0 ? r.y + r.h - 2 * s : r.y + 2 * s + 0.8 * size;
      // A turned line shows no further than the clip's width and height together.
      double from = 0;
      const std::string_view part =
          visible_part(line(i), face, size, from, 0, std::abs(x - clip_x0) + (clip_x1 - clip_x0) + r.h + size);
      page.text_rotated(x, y, size, face, ink, part, angle);
    }
  }
  page.restore();
}

}  // namespace quorvane::print
