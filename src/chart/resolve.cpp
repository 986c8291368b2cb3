// Chart data resolution: series values, names, categories, colours, kinds and trendlines.
#include "chart/resolve.h"

#include <algorithm>
#include <unordered_map>

#include "calc/evaluate.h"
#include "chart/palette.h"
#include "chart/ref_read.h"
#include "core/sheet_name.h"
#include "core/text.h"
#include "numfmt/format.h"

namespace quorvane {
namespace {

constexpr std::size_t name_parts = 8;   // texts joined into one series name
constexpr int max_list_depth = 4;       // literal lists nested deeper are one formula

Value eval_once(const Workbook& wb, std::size_t sheet, std::string_view text) {
  if (sheet >= wb.sheets.size()) return Value::error(CellError::Ref);
  return calc::evaluate(wb, sheet, 0, 0, text);
}

// The pieces of "a,b,(c,d)" split at commas outside parentheses, array braces and apostrophes;
// none when a closing parenthesis has no opening one. Double quotes protect nothing. (Braces
// keep "{1,2}" one piece, so that "({1,2},A5)" gives the array's elements and A5.)
std::optional<std::vector<std::string_view>> split_top(std::string_view inner) {
  std::vector<std::string_view> pieces;
  int nest = 0, braces = 0;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (c == '\'') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == '(') {
        ++nest;
      } else if (c == ')') {
        if (--nest < 0) return std::nullopt;
      } else if (c == '{') {
        ++braces;
      } else if (c == '}') {
        braces = std::max(braces - 1, 0);
      } else if (c == ',' && nest == 0 && braces == 0) {
        pieces.push_back(inner.substr(start, i - start));
        start = i + 1;
      }
    }
  }
  pieces.push_back(inner.substr(start));
  return pieces;
}

// Feeds every value of a series text to `sink`, in order, while `budget` lasts; the sink hears
// of an array's size first (sink.reserve). `width` gets the column count of the array when the
// whole text was one evaluation giving an array.
template <class Sink>
void visit_list(const Workbook& wb, std::size_t sheet, std::string_view text, int depth, std::size_t& budget,
                std::size_t& width, Sink& sink) {
  text = trim(text);
  width = 1;
  if (text.empty() || budget == 0) return;
  if (depth < max_list_depth && text.size() > 1 && text.front() == '(' && text.back() == ')') {
    if (auto pieces = split_top(text.substr(1, text.size() - 2)); pieces && pieces->size() >= 2) {
      std::size_t inner_width = 1;
      for (std::string_view piece : *pieces) {
        if (budget == 0) break;
        visit_list(wb, sheet, piece, depth + 1, budget, inner_width, sink);
      }
      return;
    }
  }
  const Value v = eval_once(wb, sheet, text);
  if (v.is_array()) {
    const Array& a = v.as_array();
    width = a.cols();
    const std::size_t take = std::min(budget, a.data().size());
    sink.reserve(take);
    for (std::size_t i = 0; i < take; ++i) sink(a.data()[i]);
    budget -= take;
  } else {
    sink(v);
    --budget;
  }
}

// A sink of values into a list: each value through `map`, the list grown ahead of arrays.
template <class T, class Map>
struct ListSink {
  std::vector<T>& out;
  Map map;
  void reserve(std::size_t n) { out.reserve(out.size() + n); }
  void operator()(const Value& v) { out.push_back(map(v)); }
};

// The values of a series text through `map`, with the column count of its array.
template <class T, class Map>
std::size_t collect(const Workbook& wb, std::size_t sheet, std::string_view text, int depth, std::vector<T>& out,
                    Map map) {
  std::size_t budget = max_chart_values, width = 1;
  ListSink<T, Map> sink{out, map};
  visit_list(wb, sheet, text, depth, budget, width, sink);
  return width;
}

const Value& same(const Value& v) { return v; }

render::Rgba resolve_color(const std::optional<Color>& c, const Theme& theme, render::Rgba fallback) {
  if (!c) return fallback;
  if (const auto* rgb = std::get_if<Color::Rgb>(&c->variant())) return render::Rgba::hex(rgb->value & 0xFFFFFF);
  if (const auto* t = std::get_if<Color::Theme>(&c->variant()))
    return detail::tinted(t->index < 12 ? theme.colors[t->index] : 0x000000, t->tint / 1000.0);
  return fallback;
}

// The first 8 non-empty texts of the cells or values `text` gives, joined with one space.
std::string joined_texts(const Workbook& wb, std::size_t sheet, std::string_view text) {
  std::string joined;
  struct Joiner {
    std::string& joined;
    std::size_t parts = 0;
    void reserve(std::size_t) {}
    void operator()(const Value& v) {
      if (parts == name_parts) return;
      std::string s = value_text(v);
      if (s.empty()) return;
      if (parts++ > 0) joined += ' ';
      joined += s;
    }
  };
  std::size_t budget = max_chart_values, width = 1;
  Joiner join{joined};
  visit_list(wb, sheet, text, 0, budget, width, join);
  return joined;
}

std::string series_name(const Workbook& wb, std::size_t sheet, const std::optional<std::string>& text,
                        std::size_t n) {
  std::string name;
  const std::string_view t = text ? trim(*text) : std::string_view();
  if (t.empty()) {
  } else if (t.front() == '=') {
    name = joined_texts(wb, sheet, t);
  } else if (t.size() > 1 && t.front() == '"' && t.back() == '"') {
    const std::string_view inner = t.substr(1, t.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
      name += inner[i];
      if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
  } else if (t.find('!') != std::string_view::npos && parse_ref(wb, sheet, t)) {
    name = joined_texts(wb, sheet, t);
  } else {
    name = t;
  }
  if (name.empty()) name = "Series" + std::to_string(n + 1);
  return name;
}

// What the cells a title is linked to show: their texts joined as a series name's are; none when
// the link names no cells.
std::optional<std::string> linked_text(const Workbook& wb, std::size_t sheet, const std::optional<std::string>& link) {
  if (!link || !parse_ref(wb, sheet, trim(*link))) return std::nullopt;
  return joined_texts(wb, sheet, trim(*link));
}

const std::string& style_code(const Workbook& wb, const Sheet& s, std::uint32_t row, std::uint32_t col) {
  return wb.styles.get(s.style_id(row, col)).num_fmt.text();
}

// A series text evaluated whole, with the column count of its array (1 otherwise).
struct Evaluated {
  std::vector<Value> values;
  std::size_t width = 1;
};

Evaluated evaluate_text(const Workbook& wb, std::size_t sheet, std::string_view text) {
  Evaluated e;
  e.width = std::max<std::size_t>(collect(wb, sheet, text, 0, e.values, same), 1);
  return e;
}

// Category labels of one categories text; numbers in cells show through their cells' formats.
// The k-th value of a reference lies k div width rows and k mod width columns from its start.
std::vector<std::string> category_texts(const Workbook& wb, std::size_t sheet, std::string_view text,
                                        const Evaluated& e) {
  std::vector<std::string> out;
  const auto ref = parse_ref(wb, sheet, text);
  const Sheet* cells = ref && ref->first < wb.sheets.size() ? &wb.sheet(ref->first) : nullptr;
  // Parsed formats by style, so that a column of dates parses its format once.
  std::unordered_map<StyleId, std::optional<NumberFormat>> formats;
  out.reserve(e.values.size());
  for (std::size_t k = 0; k < e.values.size(); ++k) {
    const Value& v = e.values[k];
    if (cells && v.is_number()) {
      const std::uint64_t row = std::uint64_t(ref->second.start.row) + k / e.width;
      const std::uint64_t col = std::uint64_t(ref->second.start.col) + k % e.width;
      if (row <= CellRef::max_row && col <= CellRef::max_col) {
        const StyleId id = cells->style_id(std::uint32_t(row), std::uint32_t(col));
        auto [it, fresh] = formats.try_emplace(id);
        if (fresh) {
          const std::string& code = wb.styles.get(id).num_fmt.text();
          if (!iequals_ascii(code, "General")) it->second = NumberFormat::parse(code);
        }
        if (it->second) {
          out.push_back(format_value(v, *it->second, wb.date_system).text);
          continue;
        }
      }
    }
    out.push_back(value_text(v));
  }
  return out;
}

bool scatter_like(ChartKind k) {
  return k == ChartKind::Scatter || k == ChartKind::ScatterLines || k == ChartKind::Bubble;
}

ChartKind effective_kind(const Chart& chart, const Series& s, std::size_t n) {
  const bool own = s.kind && *s.kind != ChartKind::Combo;
  if (chart.kind == ChartKind::Combo && !own) return n == 0 ? ChartKind::ColumnClustered : ChartKind::Line;
  return own ? *s.kind : chart.kind;
}

TrendlineData trendline_data(const Trendline& t, const Theme& theme, render::Rgba series_rgba) {
  TrendlineData d;
  d.kind = t.kind;
  d.name = t.name;
  d.forward = t.forward;
  d.backward = t.backward;
  d.intercept = t.intercept;
  d.display_equation = t.display_equation;
  d.display_r_squared = t.display_r_squared;
  d.dash = !(t.dash && *t.dash == LineDash::Solid);
  d.width = t.width;
  d.color = resolve_color(t.color, theme, series_rgba);
  return d;
}

}  // namespace

std::optional<std::pair<std::size_t, RangeRef>> parse_ref(const Workbook& wb, std::size_t default_sheet,
                                                          std::string_view text) {
  text = trim(text);
  while (!text.empty() && text.front() == '=') text.remove_prefix(1);
  text = trim(text);
  const SheetPrefix p = split_sheet_prefix(text);
  if (!p.sheet) {
    auto range = RangeRef::parse(text);
    if (!range) return std::nullopt;
    return std::pair{default_sheet, *range};
  }
  const auto index = wb.sheet_index(unquote_sheet(trim(*p.sheet)));
  if (!index) return std::nullopt;
  auto range = RangeRef::parse(p.rest);
  if (!range) return std::nullopt;
  return std::pair{*index, *range};
}

std::vector<Value> eval_list_in(const Workbook& wb, std::size_t sheet, std::string_view text, int depth) {
  std::vector<Value> out;
  collect(wb, sheet, text, depth, out, same);
  return out;
}

double to_num(const Value& v) {
  if (!v.is_number()) return missing_num;
  const double x = v.as_number();
  return std::isfinite(x) ? x : missing_num;
}

NumList nums(const Workbook& wb, std::size_t sheet, std::string_view text) {
  NumList out;
  collect(wb, sheet, text, 0, out, to_num);
  return out;
}

std::string value_text(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Empty: return {};
    case Value::Kind::Number: return number_to_text(v.as_number());
    case Value::Kind::Text: return v.as_text();
    case Value::Kind::Bool: return v.as_bool() ? "TRUE" : "FALSE";
    case Value::Kind::Error: return std::string(cell_error_text(v.as_error()));
    case Value::Kind::Array: {
      const Array& a = v.as_array();
      if (a.rows() == 0 || a.cols() == 0 || a.data().empty()) return {};
      const Value& first = a.data().front();
      return first.is_array() ? std::string() : value_text(first);
    }
  }
  return {};
}

render::Rgba series_color(const std::array<std::uint32_t, 12>& theme_colors, std::size_t n) {
  return detail::palette_color(theme_colors, n);
}

ChartData resolve(const Workbook& wb, std::size_t sheet, const Chart& chart) {
  ChartData out;
  const std::size_t count = std::min(chart.series.size(), max_chart_series);
  out.series.resize(count);
  // Values first: plain references are read from their cells together, the rest evaluated.
  std::vector<detail::PlainRef> refs;
  std::vector<NumList*> ref_lists;
  for (std::size_t n = 0; n < count; ++n) {
    if (auto ref = detail::plain_ref(wb, sheet, chart.series[n].values)) {
      refs.push_back(*ref);
      ref_lists.push_back(&out.series[n].values);
    } else {
      out.series[n].values = nums(wb, sheet, chart.series[n].values);
    }
  }
  detail::read_refs(wb, refs, ref_lists);

  bool have_categories = false;
  std::size_t longest = 0;
  for (std::size_t n = 0; n < count; ++n) {
    const Series& s = chart.series[n];
    SeriesData& d = out.series[n];
    longest = std::max(longest, d.values.size());
    d.name = series_name(wb, sheet, s.name, n);
    d.color = resolve_color(s.color, wb.theme, series_color(wb.theme.colors, n));
    // The file's colours of single points, while the series shows the data it was read with.
    const auto kept = chart.kept.against(chart);
    if (const ChartAsRead* read = kept ? kept.markup->get() : nullptr;
        read && n < read->look.point_colors.size() && n < read->chart.series.size() &&
        read->chart.series[n].values == s.values) {
      d.point_colors.reserve(read->look.point_colors[n].size());
      for (const auto& [i, c] : read->look.point_colors[n]) d.point_colors.emplace_back(i, resolve_color(c, wb.theme, d.color));
    }
    d.kind = effective_kind(chart, s, n);
    d.secondary = s.secondary;
    d.smooth = s.smooth;
    const bool wants_x = scatter_like(chart.kind) || scatter_like(d.kind);
    if (s.categories && (wants_x || !have_categories)) {
      const Evaluated cats = evaluate_text(wb, sheet, *s.categories);
      if (wants_x && std::none_of(cats.values.begin(), cats.values.end(), [](const Value& v) { return v.is_text(); })) {
        NumList xs;
        xs.reserve(cats.values.size());
        for (const Value& v : cats.values) xs.push_back(to_num(v));
        d.x_values = std::move(xs);
      }
      if (!have_categories) {
        auto labels = category_texts(wb, sheet, *s.categories, cats);
        if (!labels.empty()) {
          out.categories = std::move(labels);
          have_categories = true;
        }
      }
    }
    if (s.bubble_sizes) d.bubble_sizes = nums(wb, sheet, *s.bubble_sizes);
    const std::size_t lines = std::min(s.trendlines.size(), max_series_trendlines);
    d.trendlines.reserve(lines);
    for (std::size_t i = 0; i < lines; ++i) d.trendlines.push_back(trendline_data(s.trendlines[i], wb.theme, d.color));
    if (auto ref = parse_ref(wb, sheet, s.values); ref && ref->first < wb.sheets.size())
      d.num_fmt = style_code(wb, wb.sheet(ref->first), ref->second.start.row, ref->second.start.col);
  }
  if (!have_categories) {
    out.categories.reserve(longest);
    for (std::size_t i = 1; i <= longest; ++i) out.categories.push_back(std::to_string(i));
  }
  out.title = linked_text(wb, sheet, chart.title_link);
  out.x_title = linked_text(wb, sheet, chart.x_title_link);
  out.y_title = linked_text(wb, sheet, chart.y_title_link);
  return out;
}

}  // namespace quorvane
