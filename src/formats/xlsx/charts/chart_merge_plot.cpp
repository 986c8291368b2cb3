// The plot area of a changed chart over its part as read. While the chart keeps its kind and its
// series, each series element is brought to the model where it changed; otherwise the groups and
// axes are laid out anew, each taking over the group, series or axis read in its place.
#include <algorithm>

#include "formats/xlsx/charts/chart_merge.h"

namespace quorvane::chart::merge {
namespace {

using xml::Spans;

// Flat and 3-D spellings fold into one family, and surface charts count as Area. A name not listed
// gives nullopt, which makes read_groups fail and merge_plot return false before it has changed
// anything.
std::optional<GroupFamily> family_of(std::string_view group) {
  if (group == "barChart" || group == "bar3DChart") return GroupFamily::Bar;
  if (group == "lineChart" || group == "line3DChart") return GroupFamily::Line;
  if (group == "pieChart" || group == "pie3DChart" || group == "ofPieChart") return GroupFamily::Pie;
  if (group == "doughnutChart") return GroupFamily::Doughnut;
  if (group == "areaChart" || group == "area3DChart" || group == "surfaceChart" || group == "surface3DChart")
    return GroupFamily::Area;
  if (group == "scatterChart") return GroupFamily::Scatter;
  if (group == "bubbleChart") return GroupFamily::Bubble;
  if (group == "radarChart") return GroupFamily::Radar;
  if (group == "stockChart") return GroupFamily::Stock;
  return std::nullopt;
}

// Not a full inverse of family_of: each family gives back only its flat element, so bar3DChart
// maps to Bar but Bar maps to barChart. pairable relies on this to turn away 3-D, surface and
// ofPie groups when the plot is laid out anew.
std::string_view element_of(GroupFamily f) {
  switch (f) {
    case GroupFamily::Bar: return "barChart";
    case GroupFamily::Line: return "lineChart";
    case GroupFamily::Pie: return "pieChart";
    case GroupFamily::Doughnut: return "doughnutChart";
    case GroupFamily::Area: return "areaChart";
    case GroupFamily::Scatter: return "scatterChart";
    case GroupFamily::Bubble: return "bubbleChart";
    case GroupFamily::Radar: return "radarChart";
    case GroupFamily::Stock: return "stockChart";
  }
  return {};
}

// One plot group as read, with the places of its series in the chart's list.
struct ReadGroup {
  // Span id of the group element, valid for both x.t and x.splice.
  Id id = 0;
  ChartKind kind = ChartKind::ColumnClustered;
  GroupFamily family = GroupFamily::Bar;
  // Span ids of its ser elements; sers[k] stands for then.series[first + k].
  std::vector<Id> sers;
  std::size_t first = 0;  // the chart's place of its first series
};

// Lists the groups of the part as read and numbers their series straight through, group after
// group. Gives nullopt when a group has no span or no known family, or when the series don't add
// up.
std::optional<std::vector<ReadGroup>> read_groups(const Ctx& x) {
  std::vector<ReadGroup> out;
  std::size_t n = 0;
  for (const auto& [el, kind] : plot_groups(*x.el[x.plot], true)) {
    ReadGroup g;
    const auto id = x.span_of(el);
    const auto family = family_of(el->name);
    if (!id || !family) return std::nullopt;
    g.id = *id;
    g.kind = kind;
    g.family = *family;
    g.sers = x.t.kids(*id, "ser");
    // The running count is each group's start: with groups of 2 and 3 series, first is 0 and then
    // 2, and n ends at 5.
    g.first = n;
    n += g.sers.size();
    out.push_back(std::move(g));
  }
  // Every later lookup goes from a ser element to then.series by place. If the counts differ, an
  // element could be patched from the wrong series or an index could run past the end, so the
  // merge gives up here.
  if (n != x.then.series.size()) return std::nullopt;
  return out;
}

// Where a series' colour is drawn: its fill, its line, or its markers (a line hidden, or points alone).
enum class Paint { Fill, Line, Marker };

// Line and radar series are judged by the part itself: a noFill in their line means only the
// markers show. Scatter series are judged by the group's kind alone, whatever their line says.
Paint paint_of(GroupFamily family, ChartKind kind, const Spans& t, std::optional<Id> line) {
  switch (family) {
    case GroupFamily::Line:
    case GroupFamily::Radar:
      return line && t.child(*line, "noFill") ? Paint::Marker : Paint::Line;
    case GroupFamily::Scatter: return kind == ChartKind::ScatterLines ? Paint::Line : Paint::Marker;
    default: return Paint::Fill;
  }
}

// The fill of `holder` (a shape's or a line's properties) made `fill`: in place of the fill it had.
void set_fill(const Spans& t, xml::Splice& sp, Id holder, std::span<const std::string_view> order,
              const std::string& fill) {
  // solidFill is not in this list because recolor has already replaced one where it stood and
  // doesn't come here for that holder. The old fill must be replaced, not joined, since a shape or
  // line holds a single fill.
  for (const std::string_view f : {"noFill", "gradFill", "blipFill", "pattFill", "grpFill"})
    if (const auto old = t.child(holder, f)) {
      sp.replace(*old, fill);
      return;
    }
  sp.insert(holder, order, "solidFill", fill);
}

// Works in two steps: first every solidFill already present on the shape, its line and its marker
// takes the new colour, then the place this kind is drawn from gets one if it had none. The edits
// go into the splice of `p`, so the caller still has to call p.text().
void recolor(const Ctx& x, Piece& p, GroupFamily family, ChartKind kind, const std::optional<Color>& color) {
  const Spans& t = *p.spans;
  xml::Splice& sp = *p.splice;
  const Id ser = t.root();
  const auto c = color_text(x.book, color);
  const std::string fill = c ? "<a:solidFill>" + *c + "</a:solidFill>" : std::string();
  const auto shape = t.child(ser, "spPr");
  const auto line = shape ? t.child(*shape, "ln") : std::nullopt;
  const auto marker = t.child(ser, "marker");
  const auto marker_shape = marker ? t.child(*marker, "spPr") : std::nullopt;
  // Every place a reader takes the series' colour from follows it.
  bool done[3] = {false, false, false};
  // The order matters: done[0], done[1] and done[2] below answer for shape, line and marker.
  const std::optional<Id> holders[3] = {shape, line, marker_shape};
  for (int i = 0; i < 3; ++i)
    if (holders[i])
      if (const auto f = t.child(*holders[i], "solidFill")) {
        if (c) sp.replace(*f, fill);
        else sp.remove(*f);
        done[i] = true;
      }
  // Without a colour the solid fills are gone by now and nothing is put in their place, so other
  // fills such as gradients stay.
  if (!c) return;
  // And the place its kind is drawn from has it.
  switch (paint_of(family, kind, t, line)) {
    case Paint::Fill:
      // The return must wait for done[0] in particular: a bar whose outline alone had a solidFill
      // sets done[1], yet its body still needs the fill.
      if (done[0]) return;
      if (shape) set_fill(t, sp, *shape, shape_order, fill);
      else sp.insert(ser, ser_order, "spPr", "<c:spPr>" + fill + "</c:spPr>");
      return;
    case Paint::Line: {
      if (done[1]) return;
      // Used only where the series has no line element at all; an existing one keeps its width,
      // cap and dash and just has its fill set.
      const std::string fresh = "<a:ln w=\"28575\" cap=\"rnd\">" + fill + "<a:round/></a:ln>";
      if (line) set_fill(t, sp, *line, line_order, fill);
      else if (shape) sp.insert(*shape, shape_order, "ln", fresh);
      else sp.insert(ser, ser_order, "spPr", "<c:spPr>" + fresh + "</c:spPr>");
      return;
    }
    case Paint::Marker:
      if (done[2]) return;
      if (marker_shape) set_fill(t, sp, *marker_shape, shape_order, fill);
      else if (marker) sp.insert(*marker, marker_order, "spPr", "<c:spPr>" + fill + "</c:spPr>");
      else
        sp.insert(ser, ser_order, "marker",
                  "<c:marker><c:symbol val=\"circle\"/><c:size val=\"5\"/><c:spPr>" + fill + "</c:spPr></c:marker>");
      return;
  }
}

// A series element as read brought to the series now: what changed is written anew, the rest
// (points' colours, labels, markers, error bars, extensions) stays.
std::optional<std::string> patched_ser(const Ctx& x, std::string_view source, GroupFamily family, ChartKind kind,
                                       const Series& now, const Series& then, std::optional<std::size_t> position) {
  // The series is taken apart on its own, so the ids in `t` belong to this text and not to x.t.
  // Each field is compared between `now` and `then`, and only differing ones are edited; a series
  // with no differences and no new position gets no edits. Gives nullopt if the text can't be
  // parsed.
  Piece p(source);
  if (!p.ok()) return std::nullopt;
  const Spans& t = *p.spans;
  xml::Splice& sp = *p.splice;
  const Id ser = t.root();
  // Covers four cases: old and fresh replaces, old with empty fresh removes, no old with fresh
  // inserts at its place in ser_order, and neither does nothing.
  const auto put = [&](std::string_view local, std::optional<Id> old, std::string fresh) {
    if (old) {
      if (fresh.empty()) sp.remove(*old);
      else sp.replace(*old, std::move(fresh));
    } else if (!fresh.empty()) {
      sp.insert(ser, ser_order, local, std::move(fresh));
    }
  };
  const auto set_val = [&](std::string_view local, const std::string& v) {
    if (const auto old = t.child(ser, local)) sp.set_attr(*old, "val", v);
    else sp.insert(ser, ser_order, local, val_tag(local, v));
  };
  // Given only when the plot is laid out anew, where a series may have moved. A kept plot passes
  // nullopt, and the numbers in the part stay as they are.
  if (position) {
    set_val("idx", std::to_string(*position));
    set_val("order", std::to_string(*position));
  }
  if (now.name != then.name) put("tx", t.child(ser, "tx"), now.name ? name_xml(*now.name, x.book, x.sheet) : "");
  const bool pairs = family == GroupFamily::Scatter || family == GroupFamily::Bubble;
  // The data may sit under either name, so both are looked up; otherwise the new element could be
  // inserted beside the old one instead of replacing it.
  const auto either = [&](std::string_view a, std::string_view b) {
    const auto found = t.child(ser, a);
    return found ? found : t.child(ser, b);
  };
  if (now.categories != then.categories) {
    std::string fresh;
    if (now.categories)
      fresh = pairs ? num_data("xVal", *now.categories, x.book, x.sheet)
                    : category_data("cat", *now.categories, x.book, x.sheet);
    put(pairs ? "xVal" : "cat", either("cat", "xVal"), std::move(fresh));
  }
  if (now.values != then.values)
    put(pairs ? "yVal" : "val", either("val", "yVal"), num_data(pairs ? "yVal" : "val", now.values, x.book, x.sheet));
  if (family == GroupFamily::Bubble && now.bubble_sizes != then.bubble_sizes)
    put("bubbleSize", t.child(ser, "bubbleSize"),
        num_data("bubbleSize", now.bubble_sizes ? *now.bubble_sizes : now.values, x.book, x.sheet));
  if (now.color != then.color) recolor(x, p, family, kind, now.color);
  if ((family == GroupFamily::Line || family == GroupFamily::Scatter) && now.smooth != then.smooth)
    set_val("smooth", now.smooth ? "1" : "0");
  const bool trends = family != GroupFamily::Pie && family != GroupFamily::Doughnut && family != GroupFamily::Radar;
  // All trendlines are removed and put back in the model's order. One that is equal at the same
  // place goes back as its source text: with A, B read and A, C now, A keeps its formatting and C
  // is written anew. The source can still be read after the removal because the splice doesn't
  // alter `t`.
  if (trends && now.trendlines != then.trendlines) {
    const std::vector<Id> old = t.kids(ser, "trendline");
    // Trendlines unchanged keep their formatting, while the file's line up with the model's.
    const bool aligned = old.size() == then.trendlines.size();
    for (const Id o : old) sp.remove(o);
    for (std::size_t i = 0; i < now.trendlines.size(); ++i) {
      const bool same = aligned && i < old.size() && then.trendlines[i] == now.trendlines[i];
      sp.insert(ser, ser_order, "trendline", same ? std::string(t.source(old[i])) : trendline_xml(now.trendlines[i], x.book));
    }
  }
  // Only switching labels off reaches into a series, because its own dLbls would otherwise go on
  // showing them over the group's setting. Switching them on is left to the group's dLbls.
  if (x.now.data_labels != x.then.data_labels && !x.now.data_labels)
    if (const auto labels = t.child(ser, "dLbls")) sp.replace(*labels, labels_showing(t.source(*labels), false));
  return p.text();
}

bool labels_changed(const Ctx& x) { return x.now.data_labels != x.then.data_labels; }

// ---- The plot kept: groups and series in place ----

bool keep_plot(Ctx& x, const std::vector<ReadGroup>& groups) {
  // Elements and series are paired purely by place, which holds because read_groups checked the
  // count against `then` and merge_plot checked that `now` has as many. Two series swapped in the
  // model therefore stay in their elements and exchange data.
  for (const ReadGroup& g : groups) {
    for (std::size_t k = 0; k < g.sers.size(); ++k) {
      const std::size_t i = g.first + k;
      const Series& now = x.now.series[i];
      const Series& then = x.then.series[i];
      // A series equal to its old self must still be visited when the labels changed, since
      // patched_ser may have to switch off its own dLbls.
      if (now == then && !labels_changed(x)) continue;
      const auto text = patched_ser(x, x.t.source(g.sers[k]), g.family, g.kind, now, then, std::nullopt);
      if (!text) return false;
      // Leaves the part untouched where patching came to the same text, as for a label change on a
      // series without dLbls.
      if (*text != x.t.source(g.sers[k])) x.splice.replace(g.sers[k], *text);
    }
    if (!labels_changed(x)) continue;
    if (const auto labels = x.t.child(g.id, "dLbls"))
      x.splice.replace(*labels, labels_showing(x.t.source(*labels), x.now.data_labels));
    else
      x.splice.insert(g.id, group_order, "dLbls", labels_xml(x.now.data_labels));
  }
  // front() needs at least one group, which merge_plot has made sure of.
  const El& plot = *x.el[x.plot];
  const auto [x_axis, y_axis] = title_axes(plot, groups.front().kind);
  patch_axes(x, x_axis, y_axis);
  return true;
}

// ---- The plot laid out anew ----

// For each series now, the series read whose place it takes: the one with the same data, else
// the one at its place.
std::vector<std::optional<std::size_t>> match_series(const Chart& now, const Chart& then) {
  // Exact matches are made for all series before any falls back to its place; in a single pass a
  // changed series could take an element that a later one matches exactly. With A, B, C read and
  // A, C now, they get 0 and 2, and B is left over. With A, B read and N, A, B now, N gets nothing
  // because place 0 is used, so it is written anew.
  std::vector<std::optional<std::size_t>> out(now.series.size());
  std::vector<bool> used(then.series.size(), false);
  const auto same_data = [](const Series& a, const Series& b) {
    return a.values == b.values && a.categories == b.categories && a.name == b.name;
  };
  for (std::size_t i = 0; i < now.series.size(); ++i)
    for (std::size_t q = 0; q < then.series.size(); ++q)
      if (!used[q] && same_data(now.series[i], then.series[q])) {
        out[i] = q;
        used[q] = true;
        break;
      }
  for (std::size_t i = 0; i < now.series.size(); ++i)
    if (!out[i] && i < then.series.size() && !used[i]) {
      out[i] = i;
      used[i] = true;
    }
  return out;
}

// The element name must be the very one the model would write, as paired_group keeps the tag read.
// For line and scatter groups the name isn't enough: having markers or lines must agree too,
// because that shows in parts of the group and its series that are kept as read.
bool pairable(const PlotGroup& g, const El& read, ChartKind kind) {
  if (read.name != element_of(g.family)) return false;
  if (g.family == GroupFamily::Line) return (kind == ChartKind::LineMarkers) == g.markers;
  if (g.family == GroupFamily::Scatter) return (kind == ChartKind::ScatterLines) == g.flag;
  return true;
}

// A group read given the model's group: its kind where the kind changed, the model's series
// (taking over the series read in their places), the model's axes, and the rest as read.
std::optional<std::string> paired_group(const Ctx& x, const ReadGroup& read, const GroupOut& g,
                                        const std::string& fresh,
                                        const std::vector<std::optional<std::size_t>>& matched) {
  // The group is assembled from loose pieces, each tagged with its rank in group_order, then
  // sorted and wrapped in the tag as read. The model's text is parsed twice: spans to copy its
  // children, elements to classify its kind.
  Piece model(fresh);
  const auto model_el = xml::parse(fresh);
  if (!model.ok() || !model_el) return std::nullopt;
  const bool same_kind = classify_group(*model_el) == read.kind;
  const Spans& m = *model.spans;
  std::vector<std::pair<std::size_t, std::string>> pieces;
  const auto add = [&](std::string_view local, std::string text) {
    pieces.emplace_back(xml::rank_in(group_order, local), std::move(text));
  };
  // Axis ids always come from the model, as the axes are renumbered with it. The other three come
  // from it only when the kind changed, and then those read are dropped even if the model has
  // none, so an old overlap can't linger.
  const auto from_model = [&](std::string_view local) {
    return local == "axId" || (!same_kind && (local == "barDir" || local == "grouping" || local == "overlap"));
  };
  for (const Id k : m.at(m.root()).kids)
    if (from_model(m.at(k).local())) add(m.at(k).local(), std::string(m.source(k)));
  bool labels = false;
  for (const Id k : x.t.at(read.id).kids) {
    const std::string_view local = x.t.at(k).local();
    if (local == "ser" || from_model(local)) continue;
    if (local == "dLbls") {
      labels = true;
      add(local, labels_changed(x) ? labels_showing(x.t.source(k), x.now.data_labels) : std::string(x.t.source(k)));
      continue;
    }
    add(local, std::string(x.t.source(k)));
  }
  // A group that had no dLbls gets one only if the setting changed.
  if (!labels && labels_changed(x)) add("dLbls", labels_xml(x.now.data_labels));
  for (const auto& [pos, s] : g.series) {
    std::optional<std::string> text;
    // The match may lie in another group, whose series element can't be reused here. With first =
    // 2 and three series, places 2 to 4 are accepted, and place 3 is sers[1].
    if (const auto q = matched[pos]; q && *q >= read.first && *q < read.first + read.sers.size())
      text = patched_ser(x, x.t.source(read.sers[*q - read.first]), read.family, read.kind, *s, x.then.series[*q], pos);
    add("ser", text ? std::move(*text) : series_xml(pos, *s, g.shape, x.book, x.sheet));
  }
  // The sort must be stable: all ser pieces share one rank and have to stay in the model's order.
  std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto& span = x.t.at(read.id);
  std::string out = "<" + std::string(span.qname);
  if (!span.attrs.empty()) out += " " + std::string(span.attrs);
  out += ">";
  for (auto& [rank, text] : pieces) out += text;
  return out + "</" + std::string(span.qname) + ">";
}

// An axis read given the model's axis: its ids, its place, and what the chart changed of it.
std::string paired_axis(const Ctx& x, Id axis, const AxisSpec& spec, int role) {
  // Starts from the axis as read, so number format, scaling and text formatting survive. An axis
  // that can't be taken apart, or put together again, is written wholly from the spec.
  Piece p(x.t.source(axis));
  if (!p.ok()) return axis_xml(spec);
  const Spans& t = *p.spans;
  xml::Splice& sp = *p.splice;
  const Id a = t.root();
  const auto set_val = [&](std::string_view local, const std::string& v) {
    if (const auto old = t.child(a, local)) sp.set_attr(*old, "val", v);
    else sp.insert(a, axis_order, local, val_tag(local, v));
  };
  // The ids must follow the spec, since the groups written beside it refer to the model's ids and
  // the two axes name each other.
  set_val("axId", std::to_string(spec.id));
  set_val("axPos", std::string(spec.position));
  set_val("crossAx", std::to_string(spec.cross_id));
  if (spec.crosses_max) {
    // crosses and crossesAt exclude each other, so an existing crossesAt is replaced instead of
    // having crosses added next to it.
    if (const auto at = t.child(a, "crossesAt")) sp.replace(*at, val_tag("crosses", "max"));
    else set_val("crosses", "max");
  }
  // Only roles 0 and 1, the X and Y axes, have titles in the model. For other axes these pointers
  // are null and the title read stays.
  const std::optional<std::string>* now_title = role == 0 ? &x.now.x_title : role == 1 ? &x.now.y_title : nullptr;
  const std::optional<std::string>* then_title = role == 0 ? &x.then.x_title : role == 1 ? &x.then.y_title : nullptr;
  const std::optional<std::string>* now_link = role == 0 ? &x.now.x_title_link : role == 1 ? &x.now.y_title_link : nullptr;
  const std::optional<std::string>* then_link = role == 0 ? &x.then.x_title_link : role == 1 ? &x.then.y_title_link : nullptr;
  // The link counts as well as the text: a title newly tied to a cell is rewritten even if it
  // reads the same.
  if (now_title && (*now_title != *then_title || *now_link != *then_link)) {
    const auto old = t.child(a, "title");
    if (!*now_title) {
      if (old) sp.remove(*old);
    } else if (old) {
      sp.replace(*old, retitled(x, t.source(*old), **now_title, *now_link));
    } else {
      sp.insert(a, axis_order, "title", retitled(x, {}, **now_title, *now_link));
    }
  }
  if (!spec.category && x.now.gridlines != x.then.gridlines) {
    const auto old = t.child(a, "majorGridlines");
    if (!x.now.gridlines && old) sp.remove(*old);
    if (x.now.gridlines && spec.gridlines && !old) sp.insert(a, axis_order, "majorGridlines", "<c:majorGridlines/>");
  }
  return p.text().value_or(axis_xml(spec));
}

// serAx is listed so that rebuild_plot clears it away; no spec there fits one, so it is never
// carried over.
bool is_axis(std::string_view name) {
  return name == "catAx" || name == "valAx" || name == "dateAx" || name == "serAx";
}

// Builds all groups and axes as one text, then puts it into the plot area in a single replacement.
// Groups come first and axes after them, the order the chart schema asks for.
bool rebuild_plot(Ctx& x, const std::vector<ReadGroup>& groups) {
  const PlotOut plot = plot_layout(x.book, x.sheet, x.now);
  const auto matched = match_series(x.now, x.then);
  std::vector<bool> taken(groups.size(), false);
  std::string text;
  for (const GroupOut& g : plot.groups) {
    const std::string fresh = group_xml(g.shape, g.series, x.now.data_labels, g.first_axis, g.second_axis, x.book, x.sheet);
    std::optional<std::string> merged;
    for (std::size_t r = 0; r < groups.size() && !merged; ++r) {
      if (taken[r] || !pairable(g.shape, *x.el[groups[r].id], groups[r].kind)) continue;
      // Marked before merging, so a group read is tried once at most. If paired_group fails, the
      // search goes on to the next group, and `fresh` is the last resort.
      taken[r] = true;
      merged = paired_group(x, groups[r], g, fresh, matched);
    }
    text += merged ? *merged : fresh;
  }
  // Axes take over the axes read in their roles: the X and Y axes, then the others in turn.
  const El& plot_el = *x.el[x.plot];
  const auto [x_axis, y_axis] = title_axes(plot_el, groups.empty() ? x.then.kind : groups.front().kind);
  std::vector<Id> others;
  for (const Id k : x.t.at(x.plot).kids)
    if (is_axis(x.t.at(k).local()) && x.el[k] != x_axis && x.el[k] != y_axis) others.push_back(k);
  // A date axis may serve as a category axis. A wrong type is refused because paired_axis keeps
  // the element's name: a valAx can't become the catAx that a change from scatter to column needs.
  const auto fits = [&](const AxisSpec& spec, std::optional<Id> id) {
    if (!id) return false;
    const std::string_view n = x.t.at(*id).local();
    return spec.category ? (n == "catAx" || n == "dateAx") : n == "valAx";
  };
  for (std::size_t k = 0; k < plot.axes.size(); ++k) {
    const AxisSpec& spec = plot.axes[k];
    std::optional<Id> read;
    if (k == 0) read = x.span_of(x_axis);
    else if (k == 1) read = x.span_of(y_axis);
    if (k >= 2 || !fits(spec, read)) {
      read.reset();
      if (k >= 2)
        for (auto it = others.begin(); it != others.end(); ++it)
          if (fits(spec, *it)) {
            read = *it;
            // Erased so that no two specs share one axis; the loop must end here, as erasing
            // invalidates the iterator.
            others.erase(it);
            break;
          }
    }
    text += read ? paired_axis(x, *read, spec, static_cast<int>(k)) : axis_xml(spec);
  }
  // The groups and axes read give way to these, where the first of them stood.
  bool first = true;
  // The first group or axis met becomes the whole new text and the rest are removed. Other
  // children, such as layout and the plot area's own spPr, keep their places around it.
  for (const Id k : x.t.at(x.plot).kids) {
    const std::string_view n = x.t.at(k).local();
    if (!is_axis(n) && !(n.size() > 5 && n.ends_with("Chart"))) continue;
    if (first) x.splice.replace(k, text);
    else x.splice.remove(k);
    first = false;
  }
  // False when there was no group or axis to replace, in which case the text was never placed.
  return !first;
}

}  // namespace

// Chooses between the two ways. Changes of data, name, colour, trendlines or labels keep the plot;
// a different chart kind, number of series, series kind or secondary-axis setting lays it out
// anew. False means the part's series couldn't be lined up with the chart or an edit failed.
bool merge_plot(Ctx& x) {
  const auto groups = read_groups(x);
  if (!groups || groups->empty()) return false;
  bool same = x.now.kind == x.then.kind && x.now.series.size() == x.then.series.size();
  // `same` guards the loop, so series are compared only once both lists are known to be equally
  // long.
  for (std::size_t i = 0; same && i < x.now.series.size(); ++i)
    same = x.now.series[i].kind == x.then.series[i].kind && x.now.series[i].secondary == x.then.series[i].secondary;
  return same ? keep_plot(x, *groups) : rebuild_plot(x, *groups);
}

}  // namespace quorvane::chart::merge
