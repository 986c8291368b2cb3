// The classic chart part writer: one model chart as a c:chartSpace text with cached data.
#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "formats/package/ooxml_names.h"
#include "formats/xlsx/cells/fmla.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/charts/chart_part.h"
#include "numfmt/format_cache.h"

namespace quorvane {
namespace chart {
namespace {


// The value goes in unescaped, so it must be a number or a fixed word, never text from the
// workbook.
std::string val_el(std::string_view name, std::string_view v) {
  return "<c:" + std::string(name) + " val=\"" + std::string(v) + "\"/>";
}

// Items of an array-constant text: braces stripped at both ends, split at "," and ";".
std::vector<std::string_view> literal_items(std::string_view t) {
  while (!t.empty() && (t.front() == '{' || t.front() == '}')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == '{' || t.back() == '}')) t.remove_suffix(1);
  // The items are views into the caller's text and must not outlive it. Rows and columns are
  // flattened: {1,2;3} gives 1, 2 and 3.
  std::vector<std::string_view> items;
  std::size_t start = 0;
  // Runs one step past the end so that the last item, which no separator follows, is added as
  // well.
  for (std::size_t i = 0; i <= t.size(); ++i) {
    if (i == t.size() || t[i] == ',' || t[i] == ';') {
      items.push_back(t.substr(start, i - start));
      start = i + 1;
    }
  }
  return items;
}

// Text items of an array constant. Separators inside double quotes belong to the item, and a
// doubled quote inside an item stands for one, so a text literal read from a file comes back
// unchanged.
std::vector<std::string> text_literal_items(std::string_view t) {
  while (!t.empty() && (t.front() == '{' || t.front() == '}')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == '{' || t.back() == '}')) t.remove_suffix(1);
  // Starts with one open item; each separator outside quotes opens another, and other characters,
  // quotes included, go to the last one.
  std::vector<std::string> raw(1);
  bool quoted = false;
  for (const char c : t) {
    // A doubled quote flips this twice and leaves it as it was, so "a"",b" stays one item: the
    // comma is still inside.
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ',' || c == ';')) {
      raw.emplace_back();
      continue;
    }
    raw.back() += c;
  }
  std::vector<std::string> items;
  for (const std::string& r : raw) {
    std::string_view v = trim(r);
    std::string item;
    // Only an item quoted at both ends has its doubled quotes undone: "a""b" becomes a"b. Other
    // items merely lose stray quotes at either end.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
      v = v.substr(1, v.size() - 2);
      for (std::size_t i = 0; i < v.size(); ++i) {
        item += v[i];
        if (v[i] == '"' && i + 1 < v.size() && v[i + 1] == '"') ++i;
      }
    } else {
      while (!v.empty() && v.front() == '"') v.remove_prefix(1);
      while (!v.empty() && v.back() == '"') v.remove_suffix(1);
      item = v;
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Takes a value that is already number text or escaped; escaping here would spoil text the callers
// have escaped.
std::string pt(std::size_t i, std::string_view v) {
  return "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>" + std::string(v) + "</c:v></c:pt>";
}

// The colour is the finished element from color_text, not a bare hex value, and so goes in as it
// is.
std::string fill(std::string_view c) { return "<c:spPr><a:solidFill>" + std::string(c) + "</a:solidFill></c:spPr>"; }
// The width is in units of 1/12700 point: 28575 is 2.25 points.
std::string line(std::string_view c) {
  return "<c:spPr><a:ln w=\"28575\" cap=\"rnd\"><a:solidFill>" + std::string(c) +
         "</a:solidFill><a:round/></a:ln></c:spPr>";
}
// A line with no fill is how a scatter series is drawn as points alone, and classify_group looks
// for it to tell Scatter from ScatterLines.
constexpr std::string_view hidden_line = "<c:spPr><a:ln w=\"19050\"><a:noFill/></a:ln></c:spPr>";
constexpr std::string_view no_marker = "<c:marker><c:symbol val=\"none\"/></c:marker>";

// Gives the shape, invert and marker elements of a series in the order the format's schema wants
// them, before trendlines and data. Without a colour most families leave the shape out, so the
// application picks one; scatter points and stock series still need their line hidden.
std::string series_format(const std::optional<std::string>& c, const PlotGroup& g) {
  switch (g.family) {
    case GroupFamily::Bar:
    case GroupFamily::Bubble:
      return (c ? fill(*c) : "") + "<c:invertIfNegative val=\"0\"/>";
    case GroupFamily::Line:
      // A plain line must say that it has no markers, because group_xml turns the group's marker
      // flag on for every line chart.
      return (c ? line(*c) : "") + (g.markers ? "" : std::string(no_marker));
    case GroupFamily::Pie:
    case GroupFamily::Doughnut:
    case GroupFamily::Area:
      return c ? fill(*c) : "";
    case GroupFamily::Scatter:
      // The flag means connecting lines here: the line is drawn and markers are off. Without it
      // the line is hidden and the marker carries the colour, where series_color finds it again.
      if (g.flag) return (c ? line(*c) : "") + std::string(no_marker);
      if (!c) return std::string(hidden_line);
      return std::string(hidden_line) + "<c:marker><c:symbol val=\"circle\"/><c:size val=\"5\"/>" + fill(*c) +
             "</c:marker>";
    case GroupFamily::Radar:
      return c ? line(*c) : "";
    case GroupFamily::Stock:
      return (c ? fill(*c) : std::string(hidden_line)) + std::string(no_marker);
  }
  return {};
}

// Indexed by the numeric value of LineDash and kept in the same order as the table in
// read_trendline.
constexpr std::string_view dash_names[] = {"solid",   "dot",    "dash",       "lgDash",     "dashDot",      "lgDashDot",
                                           "lgDashDotDot", "sysDash", "sysDot", "sysDashDot", "sysDashDotDot"};

}  // namespace

// One block serves all groups: only the value flag varies, and the others are written as off so
// that no application default shows through.
std::string labels_xml(bool on) {
  return std::string("<c:dLbls><c:showLegendKey val=\"0\"/><c:showVal val=\"") + (on ? "1" : "0") +
         "\"/><c:showCatName val=\"0\"/><c:showSerName val=\"0\"/><c:showPercent val=\"0\"/>"
         "<c:showBubbleSize val=\"0\"/></c:dLbls>";
}

namespace {

// Pairs the plot group a kind is drawn as with the axes it needs: none, category and value, the
// same two with their sides exchanged, or two value axes.
struct KindShape {
  PlotGroup group;
  enum class Axes : std::uint8_t { None, CatVal, Swapped, ValVal } axes;
};

// The group's first flag depends on the family: horizontal for bars, stacked for lines and areas,
// connecting lines for scatter. The second turns markers on and matters for lines alone. The
// grouping word is used by bars only.
KindShape shape_of(ChartKind k, std::size_t series_count) {
  using F = GroupFamily;
  using A = KindShape::Axes;
  switch (k) {
    case ChartKind::ColumnStacked: return {{F::Bar, false, false, "stacked"}, A::CatVal};
    case ChartKind::ColumnStacked100: return {{F::Bar, false, false, "percentStacked"}, A::CatVal};
    case ChartKind::BarClustered: return {{F::Bar, true, false, "clustered"}, A::Swapped};
    case ChartKind::BarStacked: return {{F::Bar, true, false, "stacked"}, A::Swapped};
    case ChartKind::BarStacked100: return {{F::Bar, true, false, "percentStacked"}, A::Swapped};
    case ChartKind::Line: return {{F::Line, false, false}, A::CatVal};
    case ChartKind::LineMarkers: return {{F::Line, false, true}, A::CatVal};
    case ChartKind::LineStacked: return {{F::Line, true, false}, A::CatVal};
    case ChartKind::Pie: return {{F::Pie}, A::None};
    case ChartKind::Doughnut: return {{F::Doughnut}, A::None};
    case ChartKind::Area: return {{F::Area, false}, A::CatVal};
    case ChartKind::AreaStacked: return {{F::Area, true}, A::CatVal};
    case ChartKind::Scatter: return {{F::Scatter, false}, A::ValVal};
    case ChartKind::ScatterLines: return {{F::Scatter, true}, A::ValVal};
    case ChartKind::Bubble: return {{F::Bubble}, A::ValVal};
    case ChartKind::Radar: return {{F::Radar}, A::CatVal};
    case ChartKind::Stock:
      // The format's stock group takes three or four series; with any other count the chart is
      // drawn as plain lines, which stay valid.
      if (series_count == 3 || series_count == 4) return {{F::Stock}, A::CatVal};
      return {{F::Line, false, false}, A::CatVal};
    default:  // ColumnClustered; the extended kinds are written elsewhere
      return {{F::Bar, false, false, "clustered"}, A::CatVal};
  }
}

// The plot group a series of a combo is drawn in: its own kind where a combo can hold it
// (columns and bars, lines, areas), else a line. A series that leaves the kind to the chart is
// a column when it comes first and a line after it.
PlotGroup combo_shape(const SeriesAt& at) {
  using F = GroupFamily;
  // The count passed on to shape_of below can be 0 because only the stock kind looks at it, and
  // stock never gets there: it falls to the default and becomes a line, like pies and scatters.
  const std::optional<ChartKind> k = at.second->kind;
  if (!k || *k == ChartKind::Combo) return at.first == 0 && !at.second->secondary ? PlotGroup{} : PlotGroup{F::Line, false, false};
  switch (*k) {
    case ChartKind::ColumnClustered:
    case ChartKind::ColumnStacked:
    case ChartKind::ColumnStacked100:
    case ChartKind::BarClustered:
    case ChartKind::BarStacked:
    case ChartKind::BarStacked100:
    case ChartKind::LineMarkers:
    case ChartKind::LineStacked:
    case ChartKind::Area:
    case ChartKind::AreaStacked: return shape_of(*k, 0).group;
    default: return {F::Line, false, false};
  }
}

// All four fields must agree, so stacked and clustered columns of a combo end up in separate
// groups even on the same axes.
bool same_group(const PlotGroup& a, const PlotGroup& b) {
  return a.family == b.family && a.flag == b.flag && a.markers == b.markers && a.grouping == b.grouping;
}

// Leaves both the data element and the reference element open, so that a cache can follow the
// formula; every caller has to close the two itself, inner one first.
std::string data_f(std::string_view tag, std::string_view ref_el, std::string_view t) {
  return "<c:" + std::string(tag) + "><c:" + std::string(ref_el) + "><c:f>" + xml::esc(fmla::text_to_file(t)) +
         "</c:f>";
}

}  // namespace

// Writes one of three forms: a literal of no points for an empty text, a literal for an array
// constant, or a reference with a cache. When the cells cannot be resolved or are too many, the
// reference goes out without a cache.
std::string num_data(std::string_view tag, std::string_view text, const Workbook& book, std::size_t sheet) {
  const std::string_view t = trim(text);
  const std::string open = "<c:" + std::string(tag) + ">";
  const std::string close = "</c:" + std::string(tag) + ">";
  if (t.empty()) return open + "<c:numLit><c:ptCount val=\"0\"/></c:numLit>" + close;
  if (t.front() == '{') {
    const auto items = literal_items(t);
    std::string out = open + "<c:numLit><c:formatCode>General</c:formatCode><c:ptCount val=\"" +
                      std::to_string(items.size()) + "\"/>";
    // An item that is no number is left out but still uses up its index, so {1,x,3} has a count of
    // 3 and points 0 and 2.
    for (std::size_t i = 0; i < items.size(); ++i)
      if (const auto x = xml::parse_f64(trim(items[i]))) out += pt(i, xml::num(*x));
    return out + "</c:numLit>" + close;
  }
  std::string out = data_f(tag, "numRef", t);
  if (const auto values = ref_values(book, sheet, t)) {
    // The count covers every cell while only numbers get a point. Three cells holding 5, a text
    // and 7 give a count of 3 with points 0 and 2, and the gap keeps 7 in its place.
    out += "<c:numCache><c:formatCode>General</c:formatCode><c:ptCount val=\"" + std::to_string(values->size()) +
           "\"/>";
    for (std::size_t i = 0; i < values->size(); ++i)
      if ((*values)[i].is_number()) out += pt(i, xml::num((*values)[i].as_number()));
    out += "</c:numCache>";
  }
  return out + "</c:numRef>" + close;
}

// The text counterpart of num_data, used for names, linked titles and the categories that
// category_data passes on. Empty cells get no point but count towards the total, so later points
// keep their index.
std::string str_data(std::string_view tag, std::string_view text, const Workbook& book, std::size_t sheet) {
  const std::string_view t = trim(text);
  const std::string close = "</c:" + std::string(tag) + ">";
  if (!t.empty() && t.front() == '{') {
    const auto items = text_literal_items(t);
    std::string out = "<c:" + std::string(tag) + "><c:strLit><c:ptCount val=\"" + std::to_string(items.size()) + "\"/>";
    for (std::size_t i = 0; i < items.size(); ++i) out += pt(i, xml::esc(items[i]));
    return out + "</c:strLit>" + close;
  }
  std::string out = data_f(tag, "strRef", t);
  if (const auto values = ref_values(book, sheet, t)) {
    out += "<c:strCache><c:ptCount val=\"" + std::to_string(values->size()) + "\"/>";
    for (std::size_t i = 0; i < values->size(); ++i)
      if (!(*values)[i].is_empty()) out += pt(i, xml::esc((*values)[i].display()));
    out += "</c:strCache>";
  }
  return out + "</c:strRef>" + close;
}

// Answers whether categories can be written as dates: each cell that is not empty must hold a
// number, and the first of them must have a date format, whose code is returned. One text among
// the dates gives none, and so do cells that are all empty.
std::optional<std::string> category_date_format(std::string_view text, const Workbook& book, std::size_t sheet) {
  const std::string_view t = trim(text);
  const auto found = t.empty() || t.front() == '{' ? std::nullopt : cache_cells(book, sheet, t);
  if (!found) return std::nullopt;
  const Sheet& sh = book.sheet(found->first);
  const RangeRef& r = found->second;
  std::optional<std::string> code;
  for (std::uint32_t row = r.start.row; row <= r.end.row; ++row)
    for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) {
      const Value v = sh.value(row, col);
      if (v.is_empty()) continue;
      if (!v.is_number()) return std::nullopt;
      // The first filled cell's format speaks for the whole range; formats of later cells are not
      // compared.
      if (!code) code = book.styles.get(sh.style_id(row, col)).num_fmt.text();
    }
  if (!code || !cached_number_format(*code).is_date()) return std::nullopt;
  return code;
}

// Chooses between dates as numbers and labels as text. Literals and references that cannot be
// resolved go to str_data, which writes the literal or the bare formula.
std::string category_data(std::string_view tag, std::string_view text, const Workbook& book, std::size_t sheet) {
  const std::string_view t = trim(text);
  const auto found = t.empty() || t.front() == '{' ? std::nullopt : cache_cells(book, sheet, t);
  if (!found) return str_data(tag, text, book, sheet);
  const Sheet& sh = book.sheet(found->first);
  const RangeRef& r = found->second;
  const std::size_t count = std::size_t(r.end.row - r.start.row + 1) * std::size_t(r.end.col - r.start.col + 1);
  // Counts each cell of the rectangle, not each point written, so that category indexes line up
  // with the cell positions num_data uses for values. It is shared by the two branches, of which
  // only one runs.
  std::size_t i = 0;
  // Numbers shown as dates stay numbers, so that readers can lay a date axis out; other readers
  // take their labels from the format code the cache gives.
  if (const auto date_code = category_date_format(t, book, sheet)) {
    std::string out = data_f(tag, "numRef", t) + "<c:numCache><c:formatCode>" + xml::esc(*date_code) +
                      "</c:formatCode><c:ptCount val=\"" + std::to_string(count) + "\"/>";
    for (std::uint32_t row = r.start.row; row <= r.end.row; ++row)
      for (std::uint32_t col = r.start.col; col <= r.end.col; ++col, ++i)
        if (const Value v = sh.value(row, col); v.is_number()) out += pt(i, xml::num(v.as_number()));
    return out + "</c:numCache></c:numRef></c:" + std::string(tag) + ">";
  }
  std::string out = data_f(tag, "strRef", t) + "<c:strCache><c:ptCount val=\"" + std::to_string(count) + "\"/>";
  for (std::uint32_t row = r.start.row; row <= r.end.row; ++row)
    for (std::uint32_t col = r.start.col; col <= r.end.col; ++col, ++i) {
      // The cache takes the text as the cell shows it, number format applied, unlike str_data,
      // which uses the value's plain display.
      const Value v = sh.value(row, col);
      if (!v.is_empty()) out += pt(i, xml::esc(shown_text(book, sh, row, col, v)));
    }
  return out + "</c:strCache></c:strRef></c:" + std::string(tag) + ">";
}

// Walks the six theme colours from index 4 and changes the tint after each round: series 0 gets
// colour 4 untinted, series 7 gets colour 5 with tint 400, and series 36 starts over with what
// series 0 has.
Color automatic_color(std::size_t n) {
  static constexpr std::int16_t tints[6] = {0, 400, -250, 600, -500, 200};
  return Color::theme(static_cast<std::uint8_t>(4 + n % 6), tints[(n / 6) % 6]);
}

// Each line of the text becomes a paragraph of one run, so "Sales" and "2024" split by a line feed
// give two. An empty text still gives one paragraph, because the loop ends only after writing the
// last piece.
std::string title_xml(std::string_view text) {
  std::string out = "<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/>";
  std::size_t start = 0;
  while (true) {
    const std::size_t lf = text.find('\n', start);
    const std::string_view piece = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    out += "<a:p><a:pPr><a:defRPr/></a:pPr><a:r><a:t>" + xml::esc(piece) + "</a:t></a:r></a:p>";
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return out + "</c:rich></c:tx><c:overlay val=\"0\"/></c:title>";
}

std::string linked_title_tx(std::string_view link, std::string_view text, const Workbook& book, std::size_t sheet) {
  // A link whose cells can be read gets a cache of their current values, and the stored text is
  // ignored.
  if (ref_values(book, sheet, trim(link))) return str_data("tx", link, book, sheet);
  // Cells the workbook cannot read (a sheet it lacks): the text last shown stands as the cache.
  return data_f("tx", "strRef", trim(link)) + "<c:strCache><c:ptCount val=\"1\"/>" + pt(0, xml::esc(text)) +
         "</c:strCache></c:strRef></c:tx>";
}

std::string linked_title_xml(std::string_view link, std::string_view text, const Workbook& book, std::size_t sheet) {
  return "<c:title>" + linked_title_tx(link, text, book, sheet) + "<c:overlay val=\"0\"/></c:title>";
}

// The stored text is a mere fallback when there is a link; see linked_title_tx.
std::string chart_title_xml(std::string_view text, const std::optional<std::string>& link, const Workbook& book,
                            std::size_t sheet) {
  return link ? linked_title_xml(*link, text, book, sheet) : title_xml(text);
}

// The children follow the schema's fixed sequence, from id and scaling to the crossing settings,
// so a new one must go in at its own place and not at the end.
std::string axis_xml(const AxisSpec& a) {
  const std::string e = a.category ? "catAx" : "valAx";
  std::string out = "<c:" + e + ">" + val_el("axId", std::to_string(a.id)) +
                    "<c:scaling><c:orientation val=\"minMax\"/></c:scaling>" + val_el("delete", a.deleted ? "1" : "0") +
                    val_el("axPos", a.position);
  if (a.gridlines) out += "<c:majorGridlines/>";
  // Ready markup, made for linked titles, replaces the plain form, but only when the axis has a
  // title at all.
  if (a.title) out += a.title_markup.empty() ? title_xml(*a.title) : a.title_markup;
  // The axis points at its partner by id, so the two specs must name each other. Crossing at the
  // maximum is what puts the secondary value axis on the far side.
  out += "<c:numFmt formatCode=\"" + xml::esc_attr(a.format) + "\" sourceLinked=\"1\"/><c:majorTickMark val=\"out\"/>"
         "<c:minorTickMark val=\"none\"/><c:tickLblPos val=\"nextTo\"/>" +
         val_el("crossAx", std::to_string(a.cross_id)) + val_el("crosses", a.crosses_max ? "max" : "autoZero");
  if (a.category)
    out += "<c:auto val=\"1\"/><c:lblAlgn val=\"ctr\"/><c:lblOffset val=\"100\"/><c:noMultiLvlLbl val=\"0\"/></c:catAx>";
  else
    out += "<c:crossBetween val=\"between\"/></c:valAx>";
  return out;
}

std::string trendline_xml(const Trendline& t, const Workbook& book) {
  std::string out = "<c:trendline>";
  if (t.name) out += "<c:name>" + xml::esc(*t.name) + "</c:name>";
  const auto c = color_text(book, t.color);
  // The line element is written when any one of the three is set, so a trendline with no look of
  // its own leaves it to the application.
  if (c || t.width || t.dash) {
    out += "<c:spPr><a:ln";
    if (t.width && std::isfinite(*t.width)) {
      // Points go back to 1/12700 units: 2.25 becomes 28575. Clamping holds the result between 0
      // and 20116800, which is 1584 points, and makes the cast to an integer well defined.
      const double emu = std::clamp(std::round(double(*t.width) * 12700.0), 0.0, 20116800.0);
      out += " w=\"" + std::to_string(static_cast<std::int64_t>(emu)) + "\"";
    }
    out += " cap=\"rnd\">";
    if (c) out += "<a:solidFill>" + *c + "</a:solidFill>";
    if (t.dash) out += "<a:prstDash val=\"" + std::string(dash_names[static_cast<std::size_t>(*t.dash)]) + "\"/>";
    out += "</a:ln></c:spPr>";
  }
  const auto& v = t.kind.variant();
  // Indexed by the position of the alternative in the variant, so the words must stay in the order
  // in which its kinds are declared.
  constexpr std::string_view types[] = {"linear", "exp", "log", "poly", "power", "movingAvg"};
  out += val_el("trendlineType", types[v.index()]);
  if (const auto* p = std::get_if<TrendlineKind::Polynomial>(&v)) out += val_el("order", std::to_string(p->order_in_use()));
  if (const auto* m = std::get_if<TrendlineKind::MovingAverage>(&v))
    out += val_el("period", std::to_string(m->period_in_use()));
  // Zero is what the reader assumes when the element is missing, so leaving it out loses nothing;
  // infinities and NaN have no valid number text.
  if (std::isfinite(t.forward) && t.forward > 0) out += val_el("forward", xml::num(t.forward));
  if (std::isfinite(t.backward) && t.backward > 0) out += val_el("backward", xml::num(t.backward));
  if (t.intercept && std::isfinite(*t.intercept)) out += val_el("intercept", xml::num(*t.intercept));
  out += val_el("dispRSqr", t.display_r_squared ? "1" : "0") + val_el("dispEq", t.display_equation ? "1" : "0");
  // The label element belongs to the equation and R-squared text and is needed only if one of them
  // is shown.
  if (t.display_equation || t.display_r_squared)
    out += "<c:trendlineLbl><c:numFmt formatCode=\"General\" sourceLinked=\"0\"/></c:trendlineLbl>";
  return out + "</c:trendline>";
}

std::string name_xml(std::string_view name, const Workbook& book, std::size_t sheet) {
  // Only what chart resolution reads as a reference is written as one: a bare address such as
  // Q1 or FY2024 is shown as written, so it stays a literal name.
  const std::string_view trimmed = trim(name);
  // A leading "=" makes a reference of anything, while without one the name needs both a "!" and a
  // clean parse as one reference. So Sheet1!$B$1 is a reference, and "Wow! 20% up" stays a name.
  const bool reference = (!trimmed.empty() && trimmed.front() == '=') ||
                         (trimmed.find('!') != std::string_view::npos && is_single_ref(trimmed));
  if (reference) {
    std::string_view ref = trimmed;
    if (ref.front() == '=') ref.remove_prefix(1);
    return str_data("tx", ref, book, sheet);
  }
  // A name held in quotes, as in a formula's text constant, is written without them. Other names
  // go out untrimmed, as they were given.
  if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"')
    name = trimmed.substr(1, trimmed.size() - 2);
  return "<c:tx><c:v>" + xml::esc(name) + "</c:v></c:tx>";
}

// Parts are written in schema order: name, format, trendlines, then data. The position is the
// series' place in the whole chart and not in its group, which keeps idx and order unique across
// the groups of a combo.
std::string series_xml(std::size_t position, const Series& s, const PlotGroup& g, const Workbook& book,
                       std::size_t sheet) {
  const std::string pos = std::to_string(position);
  std::string out = "<c:ser>" + val_el("idx", pos) + val_el("order", pos);
  if (s.name) out += name_xml(*s.name, book, sheet);
  out += series_format(color_text(book, s.color), g);
  // The format has no trendlines in pie, doughnut and radar series, so any the model holds are
  // left out there.
  if (g.family != GroupFamily::Pie && g.family != GroupFamily::Doughnut && g.family != GroupFamily::Radar)
    for (const Trendline& t : s.trendlines) out += trendline_xml(t, book);
  if (g.family == GroupFamily::Scatter || g.family == GroupFamily::Bubble) {
    if (s.categories) out += num_data("xVal", *s.categories, book, sheet);
    out += num_data("yVal", s.values, book, sheet);
    // A bubble chart without sizes of its own uses the values, so that bubbles grow with their
    // height.
    if (g.family == GroupFamily::Bubble)
      out += num_data("bubbleSize", s.bubble_sizes ? *s.bubble_sizes : s.values, book, sheet) +
             "<c:bubble3D val=\"0\"/>";
    else
      out += val_el("smooth", s.smooth ? "1" : "0");
  } else {
    if (s.categories) out += category_data("cat", *s.categories, book, sheet);
    out += num_data("val", s.values, book, sheet);
    if (g.family == GroupFamily::Line) out += val_el("smooth", s.smooth ? "1" : "0");
  }
  return out + "</c:ser>";
}

// Axis ids are the link to the axes that plot_layout lists; pie and doughnut groups have no axes
// and ignore them. Inside each group the order of children is the schema's: settings, series,
// labels, extras, axis ids.
std::string group_xml(const PlotGroup& g, const std::vector<SeriesAt>& series, bool data_labels,
                      std::uint32_t first_axis, std::uint32_t second_axis, const Workbook& book, std::size_t sheet) {
  std::string ser;
  for (const auto& [pos, s] : series) ser += series_xml(pos, *s, g, book, sheet);
  const std::string labels = labels_xml(data_labels);
  const std::string axes = val_el("axId", std::to_string(first_axis)) + val_el("axId", std::to_string(second_axis));
  const std::string vary0 = "<c:varyColors val=\"0\"/>";
  switch (g.family) {
    case GroupFamily::Bar: {
      // Stacked bars need full overlap; without it the parts of a stack are drawn side by side,
      // each shifted from the one below.
      const std::string overlap = g.grouping == "clustered" ? "" : "<c:overlap val=\"100\"/>";
      return "<c:barChart>" + val_el("barDir", g.flag ? "bar" : "col") + val_el("grouping", g.grouping) + vary0 + ser +
             labels + "<c:gapWidth val=\"150\"/>" + overlap + axes + "</c:barChart>";
    }
    case GroupFamily::Line:
      // The marker flag is on even for plain lines, whose series each switch their own markers off
      // in series_format.
      return "<c:lineChart>" + val_el("grouping", g.flag ? "stacked" : "standard") + vary0 + ser + labels +
             "<c:marker val=\"1\"/>" + axes + "</c:lineChart>";
    case GroupFamily::Pie:
      // Varying colours gives every slice its own colour, where the other families want one colour
      // per series.
      return "<c:pieChart><c:varyColors val=\"1\"/>" + ser + labels + "<c:firstSliceAng val=\"0\"/></c:pieChart>";
    case GroupFamily::Doughnut:
      return "<c:doughnutChart><c:varyColors val=\"1\"/>" + ser + labels +
             "<c:firstSliceAng val=\"0\"/><c:holeSize val=\"50\"/></c:doughnutChart>";
    case GroupFamily::Area:
      return "<c:areaChart>" + val_el("grouping", g.flag ? "stacked" : "standard") + vary0 + ser + labels + axes +
             "</c:areaChart>";
    case GroupFamily::Scatter:
      // The style word is the same for both scatter kinds; whether lines show is decided series by
      // series in series_format.
      return "<c:scatterChart><c:scatterStyle val=\"lineMarker\"/>" + vary0 + ser + labels + axes + "</c:scatterChart>";
    case GroupFamily::Bubble:
      return "<c:bubbleChart>" + vary0 + ser + labels + "<c:bubbleScale val=\"100\"/><c:showNegBubbles val=\"0\"/>" +
             axes + "</c:bubbleChart>";
    case GroupFamily::Radar:
      return "<c:radarChart><c:radarStyle val=\"marker\"/>" + vary0 + ser + labels + axes + "</c:radarChart>";
    case GroupFamily::Stock:
      return "<c:stockChart>" + ser + labels + "<c:hiLowLines/>" + axes + "</c:stockChart>";
  }
  return {};
}

// Decides groups and axes without writing any markup except linked titles. The result points into
// the chart's series, so the chart must outlive it.
PlotOut plot_layout(const Workbook& book, std::size_t sheet, const Chart& c) {
  PlotOut plot;
  std::vector<SeriesAt> all;
  // Pairs each series with its index in the chart before any grouping, since that index is written
  // as its idx and order.
  for (std::size_t i = 0; i < c.series.size(); ++i) all.emplace_back(i, &c.series[i]);
  AxisSpec cat{c.x_title, "b", 1, 2, true, false, false, false};
  if (c.x_title && c.x_title_link) cat.title_markup = linked_title_xml(*c.x_title_link, *c.x_title, book, sheet);
  // Dates on the category axis carry their format there too: readers that take the axis's own
  // format rather than the cells' then label it with dates.
  if (!c.series.empty() && c.series.front().categories)
    if (auto code = category_date_format(*c.series.front().categories, book, sheet)) cat.format = std::move(*code);
  // The category axis has id 1 and the value axis id 2, each naming the other as the one it
  // crosses; the secondary pair uses 3 and 4 in the same way.
  AxisSpec val{c.y_title, "l", 2, 1, false, false, c.gridlines, false};
  if (c.y_title && c.y_title_link) val.title_markup = linked_title_xml(*c.y_title_link, *c.y_title, book, sheet);
  if (c.kind == ChartKind::Combo) {
    // One plot group per kind of series, on the primary axes or the secondary ones, so that each
    // series keeps its kind; bar groups come first, the others in the order their series come.
    std::vector<GroupOut> groups;
    for (const auto& at : all) {
      const PlotGroup shape = combo_shape(at);
      const bool secondary = at.second->secondary;
      // The first id also marks the side: 1 stands for primary and 3 for secondary in the tests
      // below.
      const std::uint32_t first = secondary ? 3 : 1;
      auto it = std::find_if(groups.begin(), groups.end(), [&](const GroupOut& g) {
        return g.first_axis == first && same_group(g.shape, shape);
      });
      if (it == groups.end()) it = groups.insert(groups.end(), GroupOut{shape, {}, first, first + 1});
      it->series.push_back(at);
    }
    // The first pass puts primary groups ahead of secondary ones and the second moves primary bars
    // to the very front, both keeping the order otherwise. A primary line, a secondary column and
    // a primary column end up as column, line, secondary column. The reader takes the first
    // group's axes as primary, so a secondary group must not come before a primary one.
    std::stable_partition(groups.begin(), groups.end(), [](const GroupOut& g) { return g.first_axis == 1; });
    std::stable_partition(groups.begin(), groups.end(),
                          [](const GroupOut& g) { return g.first_axis == 1 && g.shape.family == GroupFamily::Bar; });
    // A combo without series still gets one empty group, as a plot area with axes needs a group to
    // use them.
    if (groups.empty()) groups.push_back(GroupOut{PlotGroup{}, {}, 1, 2});
    plot.axes = {cat, val};
    // The secondary pair is added only when a group uses it. Its category axis is marked deleted,
    // so it exists for the crossing but is not drawn twice, and its value axis stands at the
    // right.
    if (std::any_of(groups.begin(), groups.end(), [](const GroupOut& g) { return g.first_axis == 3; })) {
      plot.axes.push_back({std::nullopt, "b", 3, 4, true, true, false, false});
      plot.axes.push_back({std::nullopt, "r", 4, 3, false, false, false, true});
    }
    plot.groups = std::move(groups);
    return plot;
  }
  const KindShape shape = shape_of(c.kind, c.series.size());
  plot.groups.push_back(GroupOut{shape.group, std::move(all), 1, 2});
  switch (shape.axes) {
    case KindShape::Axes::None: break;
    case KindShape::Axes::CatVal: plot.axes = {cat, val}; break;
    case KindShape::Axes::Swapped: {
      // Horizontal bars only exchange the sides. Ids, titles and gridlines stay with their axis,
      // so the category title remains the model's x title.
      AxisSpec sc = cat, sv = val;
      sc.position = "l";
      sv.position = "b";
      plot.axes = {sc, sv};
      break;
    }
    case KindShape::Axes::ValVal: {
      // Both axes start as copies of the value axis, since neither is a category axis here. The x
      // axis then takes id 1 and the x title, and drops the gridlines, which stay with y.
      AxisSpec x = val, y = val;
      x.title = c.x_title;
      x.title_markup = cat.title_markup;
      x.position = "b";
      x.id = 1;
      x.cross_id = 2;
      x.gridlines = false;
      plot.axes = {x, y};
      break;
    }
  }
  return plot;
}

}  // namespace chart

std::string write_chart(const Workbook& book, std::size_t sheet, const Chart& chart_in) {
  using namespace chart;
  // Writes the root, then the pieces in the schema's order: rounded corners, style, pivot source,
  // chart.
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<c:chartSpace xmlns:c=\"" +
                    std::string(names::ns_chart) + "\" xmlns:a=\"" + std::string(names::ns_drawing_main) + "\" xmlns:r=\"" + std::string(names::ns_rel) +
                    "\"><c:roundedCorners val=\"0\"/>";
  // A style read from a file goes back as it was. This program's own look (its style 1, the
  // default, and the others of its gallery) draws the theme's accents: in the file format style 1
  // is the grey one, so the default is written as the colourful style 2, and each series without a
  // colour of its own gets the one drawn for it. Pie and doughnut slices take theirs from the style.
  const auto read = chart_in.kept.against(chart_in);
  const bool from_file = read && (*read.markup)->chart.style == chart_in.style;
  // The defaults are filled in on a copy, so the caller's chart does not gain colours it never
  // had.
  Chart own = chart_in;
  if (!from_file) {
    if (own.style == 1) own.style = 2;
    if (own.kind != ChartKind::Pie && own.kind != ChartKind::Doughnut)
      for (std::size_t n = 0; n < own.series.size(); ++n)
        if (!own.series[n].color) own.series[n].color = automatic_color(n);
  }
  // The plot layout below holds pointers into whichever chart this refers to; both live until the
  // function returns.
  const Chart& c = from_file ? chart_in : own;
  // The format allows styles 1 to 48. The reader takes any 32-bit number, so one outside that
  // range is left out here.
  if (c.style >= 1 && c.style <= 48) out += val_el("style", std::to_string(c.style));
  if (c.pivot) {
    const std::string_view p = trim(*c.pivot);
    if (!p.empty()) out += "<c:pivotSource><c:name>" + xml::esc(p) + "</c:name><c:fmtId val=\"0\"/></c:pivotSource>";
  }
  // A chart without a title is told that its automatic title was deleted; otherwise an application
  // may show the name of a lone series as one.
  out += "<c:chart>";
  // A title linked to a cell stays, whatever the cell held when read: it shows what it holds now.
  if (c.title && (!c.title->empty() || c.title_link))
    out += chart_title_xml(*c.title, c.title_link, book, sheet) + "<c:autoTitleDeleted val=\"0\"/>";
  else
    out += "<c:autoTitleDeleted val=\"1\"/>";
  out += "<c:plotArea><c:layout/>";

  const PlotOut plot = plot_layout(book, sheet, c);
  // Groups come before the axes they refer to, as the schema requires, and carry the same ids.
  for (const GroupOut& g : plot.groups)
    out += group_xml(g.shape, g.series, c.data_labels, g.first_axis, g.second_axis, book, sheet);
  for (const AxisSpec& a : plot.axes) out += axis_xml(a);
  out += "</c:plotArea>";
  if (c.legend != LegendPos::None) {
    // Indexed by the numeric value of LegendPos, so the letters must follow the enum's order; the
    // empty first entry stands for no legend, which the test above has already ruled out.
    constexpr std::string_view pos[] = {"", "b", "t", "l", "r"};
    out += "<c:legend>" + val_el("legendPos", pos[static_cast<std::size_t>(c.legend)]) +
           "<c:overlay val=\"0\"/></c:legend>";
  }
  // Cells in hidden rows and columns are not plotted, and empty cells leave a gap, which suits
  // caches that skip the points of empty cells.
  return out + "<c:plotVisOnly val=\"1\"/><c:dispBlanksAs val=\"gap\"/></c:chart></c:chartSpace>";
}

}  // namespace quorvane
