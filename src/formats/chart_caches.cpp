// The caches of a chart part kept as read, checked against the cells under their references and
// made again where the cells now hold something else.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/text.h"
#include "numfmt/format.h"
#include "numfmt/format_cache.h"
#include "formats/chart_detail.h"
#include "formats/fmla.h"
#include "formats/xml.h"
#include "formats/xml_splice.h"

namespace quorvane::chart {
namespace {

using xml::Spans;

// The cells a reference covers, from its first cell to the last cell in use (what lies beyond
// is empty); none when it is not one reference or covers more than a cache may hold.
struct Cells {
  const Sheet* sheet = nullptr;
  RangeRef full;       // as the reference gives it
  std::uint32_t last_row = 0;  // past the used range nothing is held
  std::uint32_t last_col = 0;
  bool any = false;    // false: no cell of it is in use

  std::uint64_t count() const {
    return std::uint64_t(full.end.row - full.start.row + 1) * std::uint64_t(full.end.col - full.start.col + 1);
  }
  Value at(std::uint32_t row, std::uint32_t col) const {
    if (!any || row > last_row || col > last_col) return Value();
    return sheet->value(row, col);
  }
};

std::optional<Cells> cells_of(const Workbook& book, std::size_t sheet, std::string_view text) {
  const auto found = ref_range(book, sheet, text);
  if (!found) return std::nullopt;
  Cells c;
  c.sheet = &book.sheet(found->first);
  c.full = found->second;
  if (c.count() > max_cache_cells) return std::nullopt;
  if (const auto used = c.sheet->used_range()) {
    c.last_row = std::min(c.full.end.row, used->end.row);
    c.last_col = std::min(c.full.end.col, used->end.col);
    c.any = c.full.start.row <= c.last_row && c.full.start.col <= c.last_col;
  }
  return c;
}

// The points of a cache (or of one level of a multi-level cache) by index.
std::map<std::uint64_t, std::string> points(const Spans& t, Spans::Id cache) {
  std::map<std::uint64_t, std::string> out;
  for (const Spans::Id p : t.kids(cache, "pt")) {
    const auto idx = t.attr(p, "idx");
    const auto n = idx ? xml::parse_i64(*idx) : std::nullopt;
    if (!n || *n < 0) continue;
    const auto v = t.child(p, "v");
    out[static_cast<std::uint64_t>(*n)] = v ? t.text_of(*v) : std::string();
  }
  return out;
}

bool same_number(double a, double b) {
  return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

bool reads_as(std::string_view text, double x) {
  const auto v = xml::parse_f64(text);
  return v && same_number(*v, x);
}

// Whether a text point shows what the cell holds: its text, or its number as shown or as a number.
bool shows(const Workbook& book, const Sheet& sh, std::uint32_t row, std::uint32_t col, const Value& v,
           const std::string& point) {
  if (v.is_number())
    return reads_as(point, v.as_number()) || point == v.display() || point == shown_text(book, sh, row, col, v);
  return point == v.display();
}

// Numbers must agree; a point over a cell that no longer holds a number has gone stale too.
bool num_cache_matches(const Cells& c, const std::map<std::uint64_t, std::string>& pts) {
  std::uint64_t i = 0;
  for (std::uint32_t row = c.full.start.row; row <= c.full.end.row; ++row)
    for (std::uint32_t col = c.full.start.col; col <= c.full.end.col; ++col, ++i) {
      const Value v = c.at(row, col);
      const auto p = pts.find(i);
      if (v.is_number()) {
        if (p == pts.end() || !reads_as(p->second, v.as_number())) return false;
      } else if (v.is_empty() && p != pts.end() && xml::parse_f64(p->second)) {
        return false;
      }
    }
  return true;
}

bool str_cache_matches(const Workbook& book, const Cells& c, const std::map<std::uint64_t, std::string>& pts) {
  std::uint64_t i = 0;
  for (std::uint32_t row = c.full.start.row; row <= c.full.end.row; ++row)
    for (std::uint32_t col = c.full.start.col; col <= c.full.end.col; ++col, ++i) {
      const Value v = c.at(row, col);
      const auto p = pts.find(i);
      if (v.is_empty()) {
        if (p != pts.end() && !p->second.empty()) return false;
      } else if (p == pts.end() || !shows(book, *c.sheet, row, col, v, p->second)) {
        return false;
      }
    }
  return true;
}

// Levels run from the innermost labels out: the last column of a block of columns first (or the
// last row of a block of rows), each holding a point for every cell in use along the block.
bool levels_match(const Workbook& book, const Spans& t, Spans::Id cache, const Cells& c) {
  const std::vector<Spans::Id> levels = t.kids(cache, "lvl");
  const std::uint32_t rows = c.full.end.row - c.full.start.row + 1;
  const std::uint32_t cols = c.full.end.col - c.full.start.col + 1;
  const bool by_cols = levels.size() == cols && (rows >= cols || levels.size() != rows);
  if (!by_cols && levels.size() != rows) return false;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const auto pts = points(t, levels[k]);
    const std::uint32_t line = static_cast<std::uint32_t>(levels.size() - 1 - k);
    const std::uint32_t along = by_cols ? rows : cols;
    for (std::uint32_t i = 0; i < along; ++i) {
      const std::uint32_t row = by_cols ? c.full.start.row + i : c.full.start.row + line;
      const std::uint32_t col = by_cols ? c.full.start.col + line : c.full.start.col + i;
      const Value v = c.at(row, col);
      const auto p = pts.find(i);
      if (v.is_empty() ? p != pts.end() : (p == pts.end() || !shows(book, *c.sheet, row, col, v, p->second)))
        return false;
    }
  }
  return true;
}

std::string point(std::string_view p, std::uint64_t i, std::string_view v) {
  return "<" + std::string(p) + "pt idx=\"" + std::to_string(i) + "\"><" + std::string(p) + "v>" + std::string(v) +
         "</" + std::string(p) + "v></" + std::string(p) + "pt>";
}

std::string num_cache(const Spans& t, Spans::Id cache, std::string_view p, const Cells& c) {
  std::string out = "<" + std::string(p) + "numCache>";
  if (const auto code = t.child(cache, "formatCode"))
    out += t.source(*code);
  else
    out += "<" + std::string(p) + "formatCode>General</" + std::string(p) + "formatCode>";
  out += "<" + std::string(p) + "ptCount val=\"" + std::to_string(c.count()) + "\"/>";
  std::uint64_t i = 0;
  for (std::uint32_t row = c.full.start.row; row <= c.full.end.row; ++row)
    for (std::uint32_t col = c.full.start.col; col <= c.full.end.col; ++col, ++i)
      if (const Value v = c.at(row, col); v.is_number()) out += point(p, i, xml::num(v.as_number()));
  return out + "</" + std::string(p) + "numCache>";
}

std::string str_cache(const Workbook& book, std::string_view p, const Cells& c) {
  std::string out = "<" + std::string(p) + "strCache><" + std::string(p) + "ptCount val=\"" +
                    std::to_string(c.count()) + "\"/>";
  std::uint64_t i = 0;
  for (std::uint32_t row = c.full.start.row; row <= c.full.end.row; ++row)
    for (std::uint32_t col = c.full.start.col; col <= c.full.end.col; ++col, ++i)
      if (const Value v = c.at(row, col); !v.is_empty())
        out += point(p, i, xml::esc(shown_text(book, *c.sheet, row, col, v)));
  return out + "</" + std::string(p) + "strCache>";
}

}  // namespace

std::string shown_text(const Workbook& book, const Sheet& sh, std::uint32_t row, std::uint32_t col, const Value& v) {
  if (!v.is_number()) return v.display();
  const std::string code = book.styles.get(sh.style_id(row, col)).num_fmt.text();
  return format_value(v, cached_number_format(code), book.date_system).text;
}

std::optional<std::string> refreshed_caches(const Workbook& book, std::size_t sheet, std::string_view part) {
  const auto t = Spans::parse(part);
  if (!t) return std::nullopt;
  xml::Splice splice(*t);
  for (Spans::Id id = 0; id < t->size(); ++id) {
    const std::string_view kind = t->at(id).local();
    if (kind != "numRef" && kind != "strRef" && kind != "multiLvlStrRef") continue;
    const auto f = t->child(id, "f");
    const std::string_view cache_name = kind == "numRef" ? "numCache" : kind == "strRef" ? "strCache" : "multiLvlStrCache";
    const auto cache = t->child(id, cache_name);
    if (!f || !cache) continue;
    const auto cells = cells_of(book, sheet, fmla::from_file(trim(t->text_of(*f))));
    if (!cells) continue;
    std::string p(t->at(*cache).prefix());
    if (!p.empty()) p += ':';
    if (kind == "numRef") {
      if (!num_cache_matches(*cells, points(*t, *cache))) splice.replace(*cache, num_cache(*t, *cache, p, *cells));
    } else if (kind == "strRef") {
      if (!str_cache_matches(book, *cells, points(*t, *cache))) splice.replace(*cache, str_cache(book, p, *cells));
    } else if (!levels_match(book, *t, *cache, *cells)) {
      // Labels in levels are not made here: without the stale ones readers ask the cells.
      splice.remove(*cache);
    }
  }
  if (!splice.changed()) return std::nullopt;
  return splice.result();
}

}  // namespace quorvane::chart
