// The classic chart part reader: a c:chartSpace tree into the simplified model chart.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/text.h"
#include "formats/xlsx/cells/fmla.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/charts/chart_part.h"
#include "formats/xlsx/styles/dml_color.h"

namespace quorvane {
namespace chart {
namespace {

// An unsigned decimal with an optional "+", not trimmed, at most `max`.
std::optional<std::uint32_t> strict_uint(std::string_view s, std::uint32_t max) {
  // The limit is checked after each digit, so the 64-bit sum cannot overflow however long the text
  // is: with a limit of 255, "256" fails at its third digit, while "+7" gives 7 and "007" does
  // too. An empty text, a lone "+", a minus sign or a space gives none.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + std::uint64_t(c - '0');
    if (v > max) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// A missing element and a missing attribute both come back as none, so callers that must tell them
// apart look at the element themselves. The view points into the tree and is good only while the
// tree lives.
std::optional<std::string_view> val_of(const El* el) { return el ? el->attr("val") : std::nullopt; }

// The model keeps chart formulas without the leading "=", so " =Sheet1!A1 " becomes "Sheet1!A1"
// unless a rename applies. The sign has to go before the rename lookup, which is given the bare
// formula.
std::string ref_text(std::string_view f) {
  f = trim(f);
  if (!f.empty() && f.front() == '=') f.remove_prefix(1);
  // A table renamed as the file was read is named by its new name here too.
  if (auto renamed = fmla::from_file_renamed(f)) return std::move(*renamed);
  return std::string(f);
}

// Builds an array-constant text from the cached points, such as {1,2,3} for numbers and {"a","b"}
// for text. Inner quotes are doubled, so a"b is kept as "a""b"; text_literal_items in the writer
// undoes exactly this.
std::optional<std::string> literal(const El& lit, bool text) {
  std::string out = "{";
  bool first = true;
  for (const El& p : lit.kids("pt")) {
    const El* v = p.child("v");
    if (!v) continue;
    if (!first) out += ',';
    first = false;
    if (!text) {
      out += v->text;
      continue;
    }
    out += '"';
    for (const char c : v->text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    out += '"';
  }
  return out + "}";
}

// Labels count as shown only when showVal is present and says so; a missing element or value reads
// as off.
bool shows_value(const El* labels) {
  const auto v = val_of(labels ? labels->child("showVal") : nullptr);
  return v && (*v == "true" || *v == "1");
}

// The places are tried in order: the shape's own fill, its line, then the marker. Line series
// carry their colour on the line and marker-only scatter series on the marker, which is also where
// series_format puts it. A fill or line colour that cannot be read falls through to the next
// place.
std::optional<Color> series_color(const El& ser) {
  const El* sp = ser.child("spPr");
  if (sp) {
    if (const El* f = sp->child("solidFill"))
      if (auto c = dml_color(*f)) return c;
    if (const El* f = sp->path({"ln", "solidFill"}))
      if (auto c = dml_color(*f)) return c;
  }
  if (const El* f = ser.path({"marker", "spPr", "solidFill"})) return dml_color(*f);
  return std::nullopt;
}

// The colours a series' data points carry of their own (c:dPt), ascending by point; a point's
// colour is found as a series' is. A part may hold many: past this count the rest are left out.
constexpr std::size_t max_point_colors = 100'000;

std::vector<std::pair<std::uint32_t, Color>> point_colors(const El& ser) {
  std::vector<std::pair<std::uint32_t, Color>> out;
  for (const El& pt : ser.kids("dPt")) {
    // The limit counts colours kept, not points seen, and applies in file order before the sort
    // below.
    if (out.size() == max_point_colors) break;
    const auto idx = val_of(pt.child("idx"));
    const auto at = idx ? strict_uint(*idx, 0xFFFFFFFFu) : std::nullopt;
    // A point without a readable index cannot be placed, so it is dropped rather than taken as
    // point 0.
    if (!at) continue;
    if (auto c = series_color(pt)) out.emplace_back(static_cast<std::uint32_t>(*at), *c);
  }
  // The stable sort keeps file order between entries that repeat a point's index.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// Reads one series of any plot group. The group index matters only for the last step: series of
// the first group are left without a kind here, and read_groups fills it in once it knows that the
// chart is a combo.
Series read_series(const El& ser, std::size_t group, ChartKind kind, bool secondary) {
  Series s;
  if (const El* tx = ser.child("tx")) {
    const El* ref = tx->child("strRef");
    const El* f = ref ? ref->child("f") : nullptr;
    if (f)
      s.name = ref_text(f->text);
    else if (const El* v = tx->child("v"))
      s.name = v->text;
  }
  s.color = series_color(ser);
  // Scatter and bubble series name their data xVal and yVal where the others use cat and val; both
  // pairs land in the same two model fields, and series_xml picks the element names again by plot
  // family.
  s.categories = data_ref(ser.child("cat"));
  if (!s.categories) s.categories = data_ref(ser.child("xVal"));
  auto values = data_ref(ser.child("val"));
  if (!values) values = data_ref(ser.child("yVal"));
  // Values are not optional in the model, so a series without any gets an empty text, which
  // num_data writes as a literal of no points.
  s.values = values.value_or("");
  s.bubble_sizes = data_ref(ser.child("bubbleSize"));
  if (const auto sm = val_of(ser.child("smooth"))) s.smooth = strict_uint(*sm, 255).value_or(0) != 0;
  for (const El& t : ser.kids("trendline"))
    if (auto tl = read_trendline(t)) s.trendlines.push_back(std::move(*tl));
  if (group > 0) {
    s.kind = kind;
    s.secondary = secondary;
  }
  return s;
}

// A floating-point attribute value, trimmed; none when it does not read or is not finite.
std::optional<double> finite_val(const El* el) {
  const auto v = val_of(el);
  if (!v) return std::nullopt;
  const auto x = xml::parse_f64(*v);
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

}  // namespace

// References are looked for before literals, and a reference element without a formula does not
// end the search. Cached values beside a formula are not read: the writer fills its caches from
// the workbook's cells.
std::optional<std::string> data_ref(const El* el) {
  if (!el || el->children.empty()) return std::nullopt;
  for (const std::string_view name : {"numRef", "strRef", "multiLvlStrRef"}) {
    const El* r = el->child(name);
    if (!r) continue;
    if (const El* f = r->child("f")) return ref_text(f->text);
  }
  if (const El* lit = el->child("numLit")) return literal(*lit, false);
  if (const El* lit = el->child("strLit")) return literal(*lit, true);
  return std::nullopt;
}

// Paragraphs are joined by line feeds and the runs inside one are run together, which title_xml
// reverses by making a paragraph of each line. Run formatting is dropped. Text that comes out
// wholly empty is none, not an empty string.
std::optional<std::string> rich_text(const El& rich) {
  std::string out;
  bool first = true;
  for (const El& p : rich.kids("p")) {
    if (!first) out += '\n';
    first = false;
    for (const El& r : p.kids("r"))
      if (const El* t = r.child("t")) out += t->text;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Gives the text a title shows. Typed text comes first; for a linked title it is the cached text,
// then an empty string if the cache holds no text, then the formula itself if there is no cache.
// The link is read separately by title_link, so a linked title yields both.
std::optional<std::string> rich_title(const El& title) {
  const El* tx = title.child("tx");
  if (!tx) return std::nullopt;
  if (const El* rich = tx->child("rich")) return rich_text(*rich);
  const El* ref = tx->child("strRef");
  if (ref && !ref->children.empty()) {
    if (const El* v = ref->path({"strCache", "pt", "v"})) return v->text;
    // A cache of no text: the cell showed nothing.
    if (ref->child("strCache")) return std::string();
    if (const El* f = ref->child("f")) return std::string(trim(f->text));
  }
  return std::nullopt;
}

// A title typed by hand has no formula here and gives none, as does a formula that is blank once
// trimmed.
std::optional<std::string> title_link(const El& title) {
  const El* f = title.path({"tx", "strRef", "f"});
  if (!f) return std::nullopt;
  std::string link = ref_text(f->text);
  if (link.empty()) return std::nullopt;
  return link;
}

// A missing type reads as linear, while an unknown type gives none, so that read_series leaves the
// trendline out instead of showing a wrong curve.
std::optional<Trendline> read_trendline(const El& el) {
  Trendline t;
  const auto type = val_of(el.child("trendlineType"));
  if (!type || *type == "linear") {
    t.kind = TrendlineKind::Linear{};
  } else if (*type == "exp") {
    t.kind = TrendlineKind::Exponential{};
  } else if (*type == "log") {
    t.kind = TrendlineKind::Logarithmic{};
  } else if (*type == "poly") {
    const auto v = val_of(el.child("order"));
    const auto n = v ? strict_uint(trim(*v), 255) : std::nullopt;
    // The order is kept within 2 to 6: a file's 1 becomes 2 and 9 becomes 6, and a missing or
    // unreadable one gives 2. The clamp also makes the narrowing to eight bits lossless.
    t.kind = TrendlineKind::Polynomial{static_cast<std::uint8_t>(n ? std::clamp<std::uint32_t>(*n, 2, 6) : 2)};
  } else if (*type == "power") {
    t.kind = TrendlineKind::Power{};
  } else if (*type == "movingAvg") {
    const auto v = val_of(el.child("period"));
    const auto n = v ? strict_uint(trim(*v), 0xFFFFFFFFu) : std::nullopt;
    t.kind = TrendlineKind::MovingAverage{n ? std::clamp<std::uint32_t>(*n, 2, 255) : 2};
  } else {
    return std::nullopt;
  }
  if (const El* n = el.child("name")) t.name = n->text;
  // Negative, missing and non-finite distances all become 0, the value for which trendline_xml
  // writes no element.
  t.forward = std::max(0.0, finite_val(el.child("forward")).value_or(0));
  t.backward = std::max(0.0, finite_val(el.child("backward")).value_or(0));
  t.intercept = finite_val(el.child("intercept"));
  // An element without a value means true; when the element itself is missing the trendline's
  // default stands.
  if (const El* e = el.child("dispEq")) t.display_equation = e->attr_bool("val").value_or(true);
  if (const El* e = el.child("dispRSqr")) t.display_r_squared = e->attr_bool("val").value_or(true);
  if (const El* ln = el.path({"spPr", "ln"})) {
    if (const El* f = ln->child("solidFill")) t.color = dml_color(*f);
    if (const auto w = ln->attr_f64("w")) {
      // Line widths are stored in units of 1/12700 point, so 28575 reads as 2.25 points. The upper
      // bound is tested before the cast because converting a double beyond the range of float is
      // undefined.
      const double pts = *w / 12700.0;
      if (std::isfinite(pts) && pts >= 0 && pts <= std::numeric_limits<float>::max()) t.width = static_cast<float>(pts);
    }
    // The position in this table is cast straight to LineDash, and dash_names in the writer is
    // indexed by the same value, so both tables must keep the enum's order. An unknown dash name
    // leaves the dash unset.
    constexpr std::string_view dashes[] = {"solid",        "dot",     "dash",   "lgDash",     "dashDot",      "lgDashDot",
                                           "lgDashDotDot", "sysDash", "sysDot", "sysDashDot", "sysDashDotDot"};
    if (const auto d = val_of(ln->child("prstDash")))
      for (std::size_t i = 0; i < std::size(dashes); ++i)
        if (*d == dashes[i]) t.dash = static_cast<LineDash>(i);
  }
  return t;
}

// Ids are kept as text in file order, because read_groups only compares whole lists to see whether
// two groups share their axes.
std::vector<std::string> axis_ids(const El& group) {
  std::vector<std::string> out;
  for (const El& a : group.kids("axId"))
    if (const auto v = a.attr("val")) out.emplace_back(*v);
  return out;
}

// Maps a plot group element to the nearest model kind; 3-D forms fall in with their flat ones.
// Children of the plot area that are not known groups, such as axes, give none, which is how
// plot_groups sifts them out.
std::optional<ChartKind> classify_group(const El& el) {
  const auto grouping = val_of(el.child("grouping"));
  const bool stacked = grouping && *grouping == "stacked";
  const bool percent = grouping && *grouping == "percentStacked";
  const std::string_view n = el.name;
  if (n == "barChart" || n == "bar3DChart") {
    const auto dir = val_of(el.child("barDir"));
    if (dir && *dir == "bar")
      return stacked ? ChartKind::BarStacked : percent ? ChartKind::BarStacked100 : ChartKind::BarClustered;
    return stacked ? ChartKind::ColumnStacked : percent ? ChartKind::ColumnStacked100 : ChartKind::ColumnClustered;
  }
  if (n == "lineChart" || n == "line3DChart") {
    if (stacked || percent) return ChartKind::LineStacked;
    // A marker flag that is off settles it. Otherwise the series decide: only when there is at
    // least one and every one has the symbol "none" is this a plain line. The writer sets the flag
    // for all line groups and marks plain lines by that symbol, so this check is what brings them
    // back as Line.
    const auto m = val_of(el.child("marker"));
    if (m && *m != "true" && *m != "1") return ChartKind::Line;
    bool any = false;
    bool all_none = true;
    for (const El& s : el.kids("ser")) {
      any = true;
      const auto sym = val_of(s.path({"marker", "symbol"}));
      if (!sym || *sym != "none") all_none = false;
    }
    return any && all_none ? ChartKind::Line : ChartKind::LineMarkers;
  }
  if (n == "pieChart" || n == "pie3DChart" || n == "ofPieChart") return ChartKind::Pie;
  if (n == "doughnutChart") return ChartKind::Doughnut;
  if (n == "areaChart" || n == "area3DChart") return stacked || percent ? ChartKind::AreaStacked : ChartKind::Area;
  if (n == "scatterChart") {
    // Any style other than "marker" leaves the choice to the series: points without lines need
    // every series to have its line set to no fill. One visible line, or a group without series,
    // makes it ScatterLines.
    const auto style = val_of(el.child("scatterStyle"));
    if (style && *style == "marker") return ChartKind::Scatter;
    bool any = false;
    for (const El& s : el.kids("ser")) {
      any = true;
      const El* ln = s.path({"spPr", "ln"});
      if (!ln || !ln->child("noFill")) return ChartKind::ScatterLines;
    }
    return any ? ChartKind::Scatter : ChartKind::ScatterLines;
  }
  if (n == "bubbleChart") return ChartKind::Bubble;
  if (n == "radarChart") return ChartKind::Radar;
  if (n == "stockChart") return ChartKind::Stock;
  return std::nullopt;
}

}  // namespace chart

namespace chart {

// Finds the axes whose titles become the model's x and y titles. Scatter and bubble plots have two
// value axes, told apart by position, the first match on each side winning. For the rest x is the
// category or date axis wherever it is drawn, so a horizontal bar chart keeps its category title
// as x although that axis stands at the left.
std::pair<const El*, const El*> title_axes(const El& plot, ChartKind first) {
  const El* x_axis = nullptr;
  const El* y_axis = nullptr;
  if (first == ChartKind::Scatter || first == ChartKind::ScatterLines || first == ChartKind::Bubble) {
    for (const El& a : plot.kids("valAx")) {
      const auto p = val_of(a.child("axPos"));
      if (!x_axis && p && (*p == "b" || *p == "t")) x_axis = &a;
      if (!y_axis && p && (*p == "l" || *p == "r")) y_axis = &a;
    }
  } else {
    x_axis = plot.child("catAx");
    if (!x_axis) x_axis = plot.child("dateAx");
    y_axis = plot.child("valAx");
  }
  return {x_axis, y_axis};
}

// The result keeps the file's order, which fixes the order of the model's series. It holds
// pointers into the tree, so the tree must outlive it. Surfaces stand in only when no other group
// was found; beside a known group they are left out.
std::vector<std::pair<const El*, ChartKind>> plot_groups(const El& plot, bool stand_ins) {
  std::vector<std::pair<const El*, ChartKind>> groups;
  for (const El& e : plot.children)
    if (const auto k = classify_group(e)) groups.emplace_back(&e, *k);
  if (groups.empty() && stand_ins)
    for (const El& e : plot.children)
      if (e.name == "surfaceChart" || e.name == "surface3DChart") groups.emplace_back(&e, ChartKind::Line);
  return groups;
}

namespace {

// Builds the whole model chart from the tree. The first plot group sets the tone: its axes count
// as the primary ones and its kind decides where titles are looked for and, when it is the only
// group, the chart's kind.
std::optional<Chart> read_groups(const El& root, bool stand_ins) {
  const El* ch = root.child("chart");
  const El* plot = ch ? ch->child("plotArea") : nullptr;
  if (!plot) return std::nullopt;
  const std::vector<std::pair<const El*, ChartKind>> groups = plot_groups(*plot, stand_ins);
  if (groups.empty()) return std::nullopt;

  Chart c;
  std::size_t first_group_series = 0;
  const std::vector<std::string> first_ids = axis_ids(*groups.front().first);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const El& group = *groups[g].first;
    // A later group is secondary when its list of axis ids differs from the first group's: after a
    // first group on 1 and 2, one on 3 and 4 is secondary and another on 1 and 2 is not.
    const bool secondary = g > 0 && axis_ids(group) != first_ids;
    // The model has one label switch for the chart, so a single group or series that shows values
    // turns it on.
    if (shows_value(group.child("dLbls"))) c.data_labels = true;
    for (const El& ser : group.kids("ser")) {
      if (shows_value(ser.child("dLbls"))) c.data_labels = true;
      c.series.push_back(read_series(ser, g, groups[g].second, secondary));
    }
    // Remembers where the first group's series end, for the combo step further down.
    if (g == 0) first_group_series = c.series.size();
  }

  std::vector<const El*> val_axes;
  for (const El& a : plot->kids("valAx")) val_axes.push_back(&a);
  const ChartKind first = groups.front().second;
  const auto [x_axis, y_axis] = title_axes(*plot, first);

  c.kind = groups.size() == 1 ? first : ChartKind::Combo;
  // In a combo every series must name its group: a first-group series left without a kind would
  // be placed by its position when written, and a second bar series would turn into a line.
  if (c.kind == ChartKind::Combo)
    for (std::size_t i = 0; i < first_group_series; ++i) c.series[i].kind = first;
  c.legend = LegendPos::None;
  if (const El* legend = ch->child("legend")) {
    // Right is the fallback for a legend without a position or with one the model lacks, such as
    // the two-letter "tr".
    c.legend = LegendPos::Right;
    const auto p = val_of(legend->child("legendPos"));
    if (p && p->size() == 1) {
      if (*p == "b") c.legend = LegendPos::Bottom;
      if (*p == "t") c.legend = LegendPos::Top;
      if (*p == "l") c.legend = LegendPos::Left;
    }
  }
  if (const El* t = ch->child("title")) {
    c.title = rich_title(*t);
    c.title_link = title_link(*t);
  }
  c.gridlines = false;
  for (const El* a : val_axes)
    if (a->child("majorGridlines")) c.gridlines = true;
  // A chart that names no style, or one that does not read as a number, gets 2.
  c.style = 2;
  if (const auto s = val_of(root.child("style")))
    if (const auto n = strict_uint(*s, 0xFFFFFFFFu)) c.style = *n;
  if (x_axis)
    if (const El* t = x_axis->child("title")) {
      c.x_title = rich_title(*t);
      c.x_title_link = title_link(*t);
    }
  if (y_axis)
    if (const El* t = y_axis->child("title")) {
      c.y_title = rich_title(*t);
      c.y_title_link = title_link(*t);
    }
  if (const El* name = root.path({"pivotSource", "name"})) {
    const std::string_view p = trim(name->text);
    if (!p.empty()) c.pivot = std::string(p);
  }
  return c;
}

}  // namespace
}  // namespace chart

std::optional<Chart> read_chart(const El& root) { return chart::read_groups(root, false); }

ChartLook read_chart_look(const El& root) {
  ChartLook look;
  const El* ch = root.child("chart");
  // Without a chart element there is nothing to look at, and the look's defaults are returned; a
  // missing plot area below still keeps the title flag already read.
  if (!ch) return look;
  // A boolean element without a value says true.
  if (const El* deleted = ch->child("autoTitleDeleted")) {
    const auto v = deleted->attr("val");
    look.auto_title_deleted = !v || *v == "1" || *v == "true";
  }
  const El* plot = ch->child("plotArea");
  if (!plot) return look;
  // The series in the order the chart's reader takes them, plot group by plot group.
  for (const auto& [group, kind] : chart::plot_groups(*plot, true))
    for (const El& ser : group->kids("ser")) look.point_colors.push_back(chart::point_colors(ser));
  // There is one list per series, empty where no point has its own colour, so a position in it
  // matches the series' position in the model. That holds for read_kept_chart as well, since
  // surfaces are let in here too.
  return look;
}

std::optional<Chart> read_kept_chart(const El& root) { return chart::read_groups(root, true); }

}  // namespace quorvane
