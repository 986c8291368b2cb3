// The caches of a chart part kept as read, checked against the cells under their references and
// made again where the cells now hold something else.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "formats/package/xml.h"
#include "formats/xlsx/cells/fmla.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "numfmt/format.h"
#include "numfmt/format_cache.h"

namespace quorvane::chart {
namespace {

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

// The points of a cache (or of one level of a multi-level cache): index and text, by index.
using Points = std::vector<std::pair<std::uint64_t, std::string>>;

const std::string* point_at(const Points& pts, std::uint64_t i) {
  const auto it = std::lower_bound(pts.begin(), pts.end(), i, [](const auto& p, std::uint64_t k) { return p.first < k; });
  return it != pts.end() && it->first == i ? &it->second : nullptr;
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
  if (v.is_text()) return point == v.as_text();
  if (v.is_number())
    return reads_as(point, v.as_number()) || point == v.display() || point == shown_text(book, sh, row, col, v);
  return point == v.display();
}

// Numbers must agree; a point over a cell that no longer holds a number has gone stale too.
bool num_cache_matches(const Cells& c, const Points& pts) {
  std::uint64_t i = 0;
  for (std::uint32_t row = c.full.start.row; row <= c.full.end.row; ++row)
    for (std::uint32_t col = c.full.start.col; col <= c.full.end.col; ++col, ++i) {
      const Value v = c.at(row, col);
      const std::string* p = point_at(pts, i);
      if (v.is_number()) {
        if (!p || !reads_as(*p, v.as_number())) return false;
      } else if (v.is_empty() && p && xml::parse_f64(*p)) {
        return false;
      }
    }
  return true;
}

bool str_cache_matches(const Workbook& book, const Cells& c, const Points& pts) {
  std::uint64_t i = 0;
  for (std::uint32_t row = c.full.start.row; row <= c.full.end.row; ++row)
    for (std::uint32_t col = c.full.start.col; col <= c.full.end.col; ++col, ++i) {
      const Value v = c.at(row, col);
      const std::string* p = point_at(pts, i);
      if (v.is_empty()) {
        if (p && !p->empty()) return false;
      } else if (!p || !shows(book, *c.sheet, row, col, v, *p)) {
        return false;
      }
    }
  return true;
}

// Levels run from the innermost labels out: the last column of a block of columns first (or the
// last row of a block of rows), each holding a point for every cell in use along the block.
bool levels_match(const Workbook& book, const std::vector<Points>& levels, const Cells& c) {
  const std::uint32_t rows = c.full.end.row - c.full.start.row + 1;
  const std::uint32_t cols = c.full.end.col - c.full.start.col + 1;
  const bool by_cols = levels.size() == cols && (rows >= cols || levels.size() != rows);
  if (!by_cols && levels.size() != rows) return false;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const std::uint32_t line = static_cast<std::uint32_t>(levels.size() - 1 - k);
    const std::uint32_t along = by_cols ? rows : cols;
    for (std::uint32_t i = 0; i < along; ++i) {
      const std::uint32_t row = by_cols ? c.full.start.row + i : c.full.start.row + line;
      const std::uint32_t col = by_cols ? c.full.start.col + line : c.full.start.col + i;
      const Value v = c.at(row, col);
      const std::string* p = point_at(levels[k], i);
      if (v.is_empty() ? p != nullptr : (!p || !shows(book, *c.sheet, row, col, v, *p))) return false;
    }
  }
  return true;
}

// Appends one point: <pt idx="i"><v>…</v></pt> in the cache's prefix.
void append_point(std::string& out, std::string_view p, std::uint64_t i) {
  out += '<';
  out += p;
  out += "pt idx=\"";
  out += std::to_string(i);
  out += "\"><";
  out += p;
  out += "v>";
}

void close_point(std::string& out, std::string_view p) {
  out += "</";
  out += p;
  out += "v></";
  out += p;
  out += "pt>";
}

std::string num_cache(std::string_view format_code, std::string_view p, const Cells& c) {
  std::string out = "<" + std::string(p) + "numCache>";
  if (!format_code.empty())
    out += format_code;
  else
    out += "<" + std::string(p) + "formatCode>General</" + std::string(p) + "formatCode>";
  out += "<" + std::string(p) + "ptCount val=\"" + std::to_string(c.count()) + "\"/>";
  out.reserve(out.size() + c.count() * (2 * p.size() + 40));
  std::uint64_t i = 0;
  for (std::uint32_t row = c.full.start.row; row <= c.full.end.row; ++row)
    for (std::uint32_t col = c.full.start.col; col <= c.full.end.col; ++col, ++i)
      if (const Value v = c.at(row, col); v.is_number()) {
        append_point(out, p, i);
        xml::append_num(out, v.as_number());
        close_point(out, p);
      }
  return out + "</" + std::string(p) + "numCache>";
}

std::string str_cache(const Workbook& book, std::string_view p, const Cells& c) {
  std::string out = "<" + std::string(p) + "strCache><" + std::string(p) + "ptCount val=\"" +
                    std::to_string(c.count()) + "\"/>";
  std::uint64_t i = 0;
  for (std::uint32_t row = c.full.start.row; row <= c.full.end.row; ++row)
    for (std::uint32_t col = c.full.start.col; col <= c.full.end.col; ++col, ++i)
      if (const Value v = c.at(row, col); !v.is_empty()) {
        append_point(out, p, i);
        xml::append_esc(out, shown_text(book, *c.sheet, row, col, v));
        close_point(out, p);
      }
  return out + "</" + std::string(p) + "strCache>";
}

}  // namespace

std::string shown_text(const Workbook& book, const Sheet& sh, std::uint32_t row, std::uint32_t col, const Value& v) {
  if (!v.is_number()) return v.display();
  const std::string code = book.styles.get(sh.style_id(row, col)).num_fmt.text();
  return format_value(v, cached_number_format(code), book.date_system).text;
}

std::optional<std::string> refreshed_caches(const Workbook& book, std::size_t sheet, std::string_view part) {
  // One pass over the tokens: a reference's formula and its cache (where the cache lies, its
  // format code, its points) are gathered as they come, and each reference is judged at its end.
  struct Ref {
    std::string_view kind;
    std::size_t depth = 0;
    std::string formula;
    std::string_view prefix;  // of the cache's elements
    std::size_t cache_begin = 0, cache_end = 0;
    std::size_t code_begin = 0;
    std::string_view code;
    std::vector<Points> levels;
    std::optional<std::uint64_t> idx;
    std::string value;
  };
  struct Edit {
    std::size_t begin, end;
    std::string with;
  };
  std::vector<Edit> edits;
  std::vector<std::string_view> path;
  std::optional<Ref> ref;
  std::string_view text_of;  // the element whose text is being gathered: "f" or "v"
  // A PivotChart's categories in levels are its PivotTable's fields, not a block of cells: the
  // report shows the outer labels once, so the cells never match the levels.
  bool pivot_chart = false;
  xml::Reader r(part);
  const auto local = [](std::string_view q) {
    const std::size_t colon = q.find(':');
    return colon == std::string_view::npos ? q : q.substr(colon + 1);
  };
  const auto judge = [&](Ref& x) {
    if (x.cache_end == 0) return;
    const auto cells = cells_of(book, sheet, fmla::from_file(trim(x.formula)));
    if (!cells) return;
    for (Points& pts : x.levels)
      if (!std::is_sorted(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first < b.first; }))
        std::stable_sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const Points none;
    const Points& pts = x.levels.empty() ? none : x.levels.front();
    if (x.kind == "numRef") {
      if (!num_cache_matches(*cells, pts)) edits.push_back({x.cache_begin, x.cache_end, num_cache(x.code, x.prefix, *cells)});
    } else if (x.kind == "strRef") {
      if (!str_cache_matches(book, *cells, pts)) edits.push_back({x.cache_begin, x.cache_end, str_cache(book, x.prefix, *cells)});
    } else if (!pivot_chart && !levels_match(book, x.levels, *cells)) {
      // Labels in levels are not made here: without the stale ones readers ask the cells.
      edits.push_back({x.cache_begin, x.cache_end, {}});
    }
  };
  for (;;) {
    const xml::Event e = r.next();
    if (e.kind == xml::Tok::Error) return std::nullopt;
    if (e.kind == xml::Tok::Eof) break;
    if (e.kind == xml::Tok::Text || e.kind == xml::Tok::CData || e.kind == xml::Tok::Ref) {
      if (!ref || text_of.empty()) continue;
      std::string& into = text_of == "f" ? ref->formula : ref->value;
      if (e.kind != xml::Tok::Ref) into += e.body;
      else if (!xml::resolve_ref(e.name, into)) into += e.raw;
      continue;
    }
    if (e.kind == xml::Tok::Start || e.kind == xml::Tok::Empty) {
      const std::string_view name = local(e.name);
      const std::size_t depth = path.size();
      const bool empty = e.kind == xml::Tok::Empty;
      if (name == "pivotSource" && depth == 1) pivot_chart = true;
      if (!ref) {
        if ((name == "numRef" || name == "strRef" || name == "multiLvlStrRef") && !empty) ref = Ref{name, depth};
      } else if (depth == ref->depth + 1 && name == "f") {
        text_of = empty ? std::string_view() : "f";
      } else if (depth == ref->depth + 1 && (name == "numCache" || name == "strCache" || name == "multiLvlStrCache")) {
        ref->cache_begin = e.offset;
        const std::size_t colon = e.name.find(':');
        ref->prefix = colon == std::string_view::npos ? std::string_view() : e.name.substr(0, colon + 1);
        if (name != "multiLvlStrCache") ref->levels.emplace_back();
        if (empty) ref->cache_end = e.offset + e.raw.size();
      } else if (ref->cache_begin && !ref->cache_end) {
        if (name == "formatCode") ref->code_begin = e.offset;
        if (name == "lvl") ref->levels.emplace_back();
        if (name == "pt") {
          ref->idx.reset();
          xml::AttrScan scan(e.body);
          xml::RawAttr a;
          for (auto step = scan.next(a); step != xml::AttrScan::Step::Done; step = scan.next(a))
            if (step == xml::AttrScan::Step::Attr && local(a.qname) == "idx")
              if (const auto n = xml::parse_i64(a.value); n && *n >= 0) ref->idx = static_cast<std::uint64_t>(*n);
        }
        if (name == "v" && !empty) {
          ref->value.clear();
          text_of = "v";
        }
      }
      if (!empty) path.push_back(name);
      continue;
    }
    if (e.kind != xml::Tok::End || path.empty()) continue;
    const std::string_view name = path.back();
    path.pop_back();
    if (!ref) continue;
    if (name == "f" || name == "v") text_of = {};
    if (name == "v" && ref->idx && !ref->levels.empty()) ref->levels.back().emplace_back(*ref->idx, ref->value);
    if (name == "formatCode" && ref->code_begin) ref->code = part.substr(ref->code_begin, e.offset + e.raw.size() - ref->code_begin);
    if (path.size() == ref->depth + 1 && (name == "numCache" || name == "strCache" || name == "multiLvlStrCache"))
      ref->cache_end = e.offset + e.raw.size();
    if (path.size() == ref->depth) {
      judge(*ref);
      ref.reset();
    }
  }
  if (edits.empty()) return std::nullopt;
  std::string out;
  out.reserve(part.size() + part.size() / 8);
  std::size_t at = 0;
  for (const Edit& x : edits) {
    out.append(part.substr(at, x.begin - at));
    out += x.with;
    at = x.end;
  }
  out.append(part.substr(at));
  return out;
}

}  // namespace quorvane::chart
