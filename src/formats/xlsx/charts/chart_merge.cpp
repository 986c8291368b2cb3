// A changed chart written over its part as read: what the chart holds is written where it changed,
// and everything else the part held (formatting, layout, hidden axes, number formats, extensions)
// stays as it was written.
#include "formats/xlsx/charts/chart_merge.h"

#include <algorithm>

#include "core/text.h"
#include "formats/package/ooxml_names.h"
#include "formats/xlsx/charts/chart_part.h"

namespace quorvane::chart {
namespace merge {

// These lists give the order of an element's children. The insert calls below pass one with the
// parent and the new child's name, so that the child lands where the chart schema's fixed sequence
// wants it; appended at the end it could make the part invalid. AlternateContent stands just
// before style because a style may come wrapped in one, which patch_space treats as the style
// itself.
const std::vector<std::string_view> space_order = {
    "date1904", "lang", "roundedCorners", "AlternateContent", "style", "clrMapOvr", "pivotSource", "protection",
    "chart", "spPr", "txPr", "externalData", "printSettings", "userShapes", "extLst"};
const std::vector<std::string_view> chart_order = {
    "title", "autoTitleDeleted", "pivotFmts", "view3D", "floor", "sideWall", "backWall", "plotArea", "legend",
    "plotVisOnly", "dispBlanksAs", "showDLblsOverMax", "extLst"};
const std::vector<std::string_view> title_order = {"tx", "layout", "overlay", "spPr", "txPr", "extLst"};
const std::vector<std::string_view> legend_order = {"legendPos", "legendEntry", "layout", "overlay",
                                                    "spPr", "txPr", "extLst"};
// The children of every kind of plot group in one order that each kind's own order follows.
const std::vector<std::string_view> group_order = {
    "barDir", "ofPieType", "scatterStyle", "radarStyle", "wireframe", "grouping", "varyColors", "ser", "bandFmts",
    "dLbls", "dropLines", "hiLowLines", "upDownBars", "marker", "smooth", "gapWidth", "gapDepth", "shape",
    "overlap", "splitType", "splitPos", "custSplit", "secondPieSize", "serLines", "firstSliceAng", "holeSize",
    "bubble3D", "bubbleScale", "showNegBubbles", "sizeRepresents", "axId", "extLst"};
// The same for every kind of series.
const std::vector<std::string_view> ser_order = {
    "idx", "order", "tx", "spPr", "explosion", "invertIfNegative", "pictureOptions", "marker", "dPt", "dLbls",
    "trendline", "errBars", "cat", "xVal", "val", "yVal", "bubbleSize", "shape", "smooth", "bubble3D", "extLst"};
// And for every kind of axis.
const std::vector<std::string_view> axis_order = {
    "axId", "scaling", "delete", "axPos", "majorGridlines", "minorGridlines", "title", "numFmt", "majorTickMark",
    "minorTickMark", "tickLblPos", "spPr", "txPr", "crossAx", "crosses", "crossesAt", "crossBetween", "auto",
    "lblAlgn", "lblOffset", "baseTimeUnit", "majorUnit", "majorTimeUnit", "minorUnit", "minorTimeUnit",
    "tickLblSkip", "tickMarkSkip", "noMultiLvlLbl", "dispUnits", "extLst"};
// The per-point dLbl elements come ahead of the settings for the whole group, so a showVal added
// by labels_showing goes after them and before the separator and leader lines.
const std::vector<std::string_view> labels_order = {
    "dLbl", "delete", "numFmt", "spPr", "txPr", "dLblPos", "showLegendKey", "showVal", "showCatName", "showSerName",
    "showPercent", "showBubbleSize", "separator", "showLeaderLines", "leaderLines", "extLst"};
const std::vector<std::string_view> shape_order = {
    "xfrm", "custGeom", "prstGeom", "noFill", "solidFill", "gradFill", "blipFill", "pattFill", "grpFill", "ln",
    "effectLst", "effectDag", "scene3d", "sp3d", "extLst"};
const std::vector<std::string_view> line_order = {"noFill", "solidFill", "gradFill", "pattFill", "prstDash",
                                                  "custDash", "round", "bevel", "miter", "headEnd", "tailEnd",
                                                  "extLst"};
const std::vector<std::string_view> marker_order = {"symbol", "size", "spPr", "extLst"};

// The value goes in unescaped, which suits numbers and fixed words; free text has to pass through
// xml::esc first. For example, the name "style" with "2" gives a c:style element whose val is 2.
std::string val_tag(std::string_view name, std::string_view v) {
  return "<c:" + std::string(name) + " val=\"" + std::string(v) + "\"/>";
}

// Finds the id by comparing addresses along the list that pairs each span id with its element. The
// pointer must therefore come from the same parsed tree as that list; an equal element of another
// tree is not found. A null pointer, such as an absent axis, gives none.
std::optional<Id> Ctx::span_of(const El* e) const {
  if (!e) return std::nullopt;
  for (Id id = 0; id < el.size(); ++id)
    if (el[id] == e) return id;
  return std::nullopt;
}

// An untouched piece gives back its source text, so none means failure only: the piece could not
// be taken apart, or the splice had no result. Callers then fall back to freshly written markup.
std::optional<std::string> Piece::text() const {
  if (!splice) return std::nullopt;
  if (!splice->changed()) return std::string(spans->text());
  return splice->result();
}

namespace {


// What a merge writes uses the prefixes c, a and r: each must name its usual namespace, declared
// on the root (added there when missing) and nowhere below it.
bool prefixes_ready(const xml::Spans& t, xml::Splice& splice) {
  for (const auto& [prefix, uri] : {std::pair{"c", names::ns_chart}, std::pair{"a", names::ns_drawing_main}, std::pair{"r", names::ns_rel}}) {
    // A prefix bound again further down could mean another namespace at the very place a fragment
    // is put, so the merge is given up.
    if (t.redeclared_below_root(prefix)) return false;
    const auto declared = t.root_namespace(prefix);
    // Adding a missing declaration is harmless to the rest of the part, but a prefix already bound
    // to a different namespace cannot be taken over: the elements using it would change meaning.
    if (!declared) splice.set_attr(t.root(), "xmlns:" + std::string(prefix), std::string(uri));
    else if (*declared != uri) return false;
  }
  return true;
}

// Paragraphs of `text`, one per line, each in the paragraph and run properties given.
std::string paragraphs(std::string_view text, std::string_view ppr, std::string_view rpr) {
  std::string out;
  std::size_t start = 0;
  // The line is written before the test for a further line feed, so even an empty text gives one
  // paragraph. "A\nB" gives two, and "A\n" gives A followed by an empty one.
  for (;;) {
    const std::size_t lf = text.find('\n', start);
    const std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    out += "<a:p>" + std::string(ppr) + "<a:r>" + std::string(rpr) + "<a:t>" + xml::esc(line) + "</a:t></a:r></a:p>";
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return out;
}

// A rich text body: the body and list properties of `model` (a rich or txPr element, if any) and
// the paragraph and run properties of its first paragraph and run.
std::string rich_body(const xml::Spans* t, std::optional<Id> model, std::string_view text) {
  // Defaults for a title with no model, or for whatever the model lacks. The run properties stay
  // empty then, which leaves the look of the text to the paragraph's default run properties.
  std::string body = "<a:bodyPr/>", list = "<a:lstStyle/>", ppr = "<a:pPr><a:defRPr/></a:pPr>", rpr;
  if (t && model) {
    if (const auto b = t->child(*model, "bodyPr")) body = t->source(*b);
    if (const auto l = t->child(*model, "lstStyle")) list = t->source(*l);
    // Paragraph properties come from the first paragraph alone, even when it has none. Run
    // properties come from the first run that has any, in whichever paragraph. New text thus gets
    // one look throughout, and mixed formatting inside the old title is not carried over.
    bool first = true;
    for (const Id p : t->kids(*model, "p")) {
      if (first)
        if (const auto pp = t->child(p, "pPr")) ppr = t->source(*pp);
      first = false;
      for (const Id r : t->kids(p, "r"))
        if (const auto rp = t->child(r, "rPr"); rp && rpr.empty()) rpr = t->source(*rp);
    }
  }
  return "<c:tx><c:rich>" + body + list + paragraphs(text, ppr, rpr) + "</c:rich></c:tx>";
}

}  // namespace

// Replaces only the title's text element, so its layout, overlay and shape properties stay. A
// title linked to a cell loses the link here, since the reference sits in the element replaced.
std::string titled(std::string_view source, std::string_view text) {
  Piece p(source);
  if (!p.ok()) return title_xml(text);
  const xml::Spans& t = *p.spans;
  const auto tx = t.child(t.root(), "tx");
  std::optional<Id> model;
  if (tx) model = t.child(*tx, "rich");
  // A linked title has no rich body to copy from; its formatting is in txPr, which serves as the
  // model instead.
  if (!model) model = t.child(t.root(), "txPr");
  const std::string fresh = rich_body(&t, model, text);
  if (tx) p.splice->replace(*tx, fresh);
  else p.splice->insert(t.root(), title_order, "tx", fresh);
  return p.text().value_or(title_xml(text));
}

// Gives the whole markup of a title, with an empty source meaning there was none. Without a link
// the text goes through titled or title_xml. With a link, an existing title has only its text
// element swapped for the reference and its cached text, and a missing one is written whole. The
// old title is edited as a piece of its own, and the caller puts the result in place of the
// complete element.
std::string retitled(const Ctx& x, std::string_view title_source, std::string_view text,
                     const std::optional<std::string>& link) {
  if (!link) return title_source.empty() ? title_xml(text) : titled(title_source, text);
  const std::string fresh = linked_title_xml(*link, text, x.book, x.sheet);
  if (title_source.empty()) return fresh;
  Piece p(title_source);
  if (!p.ok()) return fresh;
  const xml::Spans& t = *p.spans;
  const std::string tx = linked_title_tx(*link, text, x.book, x.sheet);
  if (const auto old = t.child(t.root(), "tx")) p.splice->replace(*old, tx);
  else p.splice->insert(t.root(), title_order, "tx", tx);
  return p.text().value_or(fresh);
}

// Only showVal is changed, so category names, percentages, number format and labels of single
// points stay as they were, also when values are switched off.
std::string labels_showing(std::string_view source, bool on) {
  Piece p(source);
  if (!p.ok()) return labels_xml(on);
  const xml::Spans& t = *p.spans;
  // Labels switched off as a whole hold nothing else worth keeping.
  if (t.child(t.root(), "delete")) return labels_xml(on);
  if (const auto v = t.child(t.root(), "showVal")) p.splice->set_attr(*v, "val", on ? "1" : "0");
  else p.splice->insert(t.root(), labels_order, "showVal", val_tag("showVal", on ? "1" : "0"));
  return p.text().value_or(labels_xml(on));
}

// Writes axis titles and gridlines, each only where the chart now differs from the chart as read.
// Either axis may be null, and its title is then left alone.
void patch_axes(Ctx& x, const El* x_axis, const El* y_axis) {
  const auto set_title = [&](const El* axis, const std::optional<std::string>& want, const std::optional<std::string>& link) {
    const auto id = x.span_of(axis);
    if (!id) return;
    const auto old = x.t.child(*id, "title");
    // No wanted title removes the element, while a wanted but empty one is still written as a
    // title.
    if (!want) {
      if (old) x.splice.remove(*old);
    } else if (old) {
      x.splice.replace(*old, retitled(x, x.t.source(*old), *want, link));
    } else {
      x.splice.insert(*id, axis_order, "title", retitled(x, {}, *want, link));
    }
  };
  // The link is compared as well as the text: pointing a title at another cell that shows the same
  // text must still be written.
  if (x.now.x_title != x.then.x_title || x.now.x_title_link != x.then.x_title_link)
    set_title(x_axis, x.now.x_title, x.now.x_title_link);
  if (x.now.y_title != x.then.y_title || x.now.y_title_link != x.then.y_title_link)
    set_title(y_axis, x.now.y_title, x.now.y_title_link);
  if (x.now.gridlines == x.then.gridlines) return;
  if (x.now.gridlines) {
    // Gridlines belong to a value axis. The Y axis is preferred because a scatter chart has two
    // value axes and the first in the file may be the X axis; when the Y axis is null or of
    // another kind, the plot area's first value axis is taken. If there is none, nothing is added.
    const El* target = y_axis && y_axis->name == "valAx" ? y_axis : x.el[x.plot]->child("valAx");
    if (const auto id = x.span_of(target)) x.splice.insert(*id, axis_order, "majorGridlines", "<c:majorGridlines/>");
    return;
  }
  // The model has one flag for the chart, so switching it off clears the major gridlines of every
  // value axis. Minor gridlines stay.
  for (const Id a : x.t.kids(x.plot, "valAx"))
    if (const auto g = x.t.child(a, "majorGridlines")) x.splice.remove(*g);
}

namespace {

void patch_space(Ctx& x) {
  const Id root = x.t.root();
  if (x.now.style != x.then.style) {
    // This program's style 1 is drawn in the accents, as the file format's style 2 is.
    const std::uint32_t style = x.now.style == 1 ? 2 : x.now.style;
    // The file format allows styles 1 to 48. Any other number leaves the tag empty, so an old
    // style is replaced by nothing, that is removed, and none is added: 48 is written, 0 or 49 is
    // not.
    const bool writable = style >= 1 && style <= 48;
    const std::string tag = writable ? val_tag("style", std::to_string(style)) : std::string();
    // A plain style element is taken first, else the first AlternateContent whose source mentions
    // a style. That one is replaced whole, since a style left inside it would compete with the new
    // one.
    std::optional<Id> old = x.t.child(root, "style");
    for (const Id alt : x.t.kids(root, "AlternateContent"))
      if (!old && x.t.source(alt).find("style") != std::string_view::npos) old = alt;
    if (old) x.splice.replace(*old, tag);
    else if (writable) x.splice.insert(root, space_order, "style", tag);
  }
  if (x.now.pivot != x.then.pivot) {
    // A blank name counts as no PivotTable and removes the source element.
    const std::string_view name = x.now.pivot ? trim(*x.now.pivot) : std::string_view();
    const auto old = x.t.child(root, "pivotSource");
    const auto old_name = old ? x.t.child(*old, "name") : std::nullopt;
    if (name.empty()) {
      if (old) x.splice.remove(*old);
    } else if (old_name) {
      // Changing the name alone keeps the format id beside it; only a source without a name is
      // written anew, with format id 0.
      x.splice.replace_inner(*old_name, xml::esc(name));
    } else {
      const std::string fresh = "<c:pivotSource><c:name>" + xml::esc(name) + "</c:name><c:fmtId val=\"0\"/></c:pivotSource>";
      if (old) x.splice.replace(*old, fresh);
      else x.splice.insert(root, space_order, "pivotSource", fresh);
    }
  }
}

void patch_chart(Ctx& x) {
  // A title linked to a cell shows whatever the cell holds, even when it held nothing when read.
  const bool shown = x.now.title && (!x.now.title->empty() || x.now.title_link);
  // A shown title implies that the optional holds a value, so it can be dereferenced below.
  if (x.now.title != x.then.title || x.now.title_link != x.then.title_link) {
    const auto old = x.t.child(x.chart, "title");
    const auto deleted = x.t.child(x.chart, "autoTitleDeleted");
    // With no title, autoTitleDeleted has to be 1, or a spreadsheet program may make a title up
    // from the name of a single series. With a title it goes back to 0.
    const std::string_view flag = shown ? "0" : "1";
    if (shown) {
      if (old) x.splice.replace(*old, retitled(x, x.t.source(*old), *x.now.title, x.now.title_link));
      else x.splice.insert(x.chart, chart_order, "title", retitled(x, {}, *x.now.title, x.now.title_link));
    } else if (old) {
      x.splice.remove(*old);
    }
    if (deleted) x.splice.set_attr(*deleted, "val", std::string(flag));
    else x.splice.insert(x.chart, chart_order, "autoTitleDeleted", val_tag("autoTitleDeleted", flag));
  }
  if (x.now.legend != x.then.legend) {
    // Indexed by the value of LegendPos, so the table must follow the order of that enum. The
    // empty first entry is a placeholder for no legend, which is handled before the position is
    // used.
    constexpr std::string_view pos[] = {"", "b", "t", "l", "r"};
    const std::string_view p = pos[static_cast<std::size_t>(x.now.legend)];
    const auto old = x.t.child(x.chart, "legend");
    if (x.now.legend == LegendPos::None) {
      if (old) x.splice.remove(*old);
    } else if (!old) {
      x.splice.insert(x.chart, chart_order, "legend",
                      "<c:legend>" + val_tag("legendPos", p) + "<c:overlay val=\"0\"/></c:legend>");
    } else if (const auto lp = x.t.child(*old, "legendPos")) {
      // Changing the attribute in place keeps the legend's layout, removed entries and text
      // formatting.
      x.splice.set_attr(*lp, "val", std::string(p));
    } else {
      x.splice.insert(*old, legend_order, "legendPos", val_tag("legendPos", p));
    }
  }
}

}  // namespace
}  // namespace merge

// Parses the same text twice, as spans for editing and as a tree for reading, and pairs the two.
// The patches collect their edits in one splice, which is applied at the end; each reads the part
// as it was and does not see the edits of those before it. Any failure gives none, and the
// collected edits are dropped with the splice.
std::optional<std::string> merged_chart(const Workbook& book, std::size_t sheet, const Chart& now,
                                        const ChartAsRead& read) {
  using namespace merge;
  if (!read.part || !read.part->bytes) return std::nullopt;
  const std::string_view text = *read.part->bytes;
  const auto spans = xml::Spans::parse(text);
  const auto root = xml::parse(text);
  if (!spans || !root) return std::nullopt;
  xml::Splice splice(*spans);
  Ctx x{book, sheet, now, read.chart, *spans, {}, splice};
  auto els = xml::elements_of(*spans, *root);
  // Checked before any patch runs, because the fragments they insert rely on these prefixes.
  if (!els || !prefixes_ready(*spans, splice)) return std::nullopt;
  // Has to be filled before the patches run, as span_of searches this list.
  x.el = std::move(*els);
  const auto chart = spans->child(spans->root(), "chart");
  const auto plot = chart ? spans->child(*chart, "plotArea") : std::nullopt;
  if (!plot) return std::nullopt;
  x.chart = *chart;
  x.plot = *plot;
  patch_space(x);
  patch_chart(x);
  if (!merge_plot(x)) return std::nullopt;
  auto out = splice.result();
  if (!out) return std::nullopt;
  // Done last, on the merged text, so that the caches follow references the merge has just
  // changed. None here means that nothing needed remaking or the text could not be taken apart,
  // and the merged text then stands as it is.
  if (auto fresh = refreshed_caches(book, sheet, *out)) return fresh;
  return out;
}

}  // namespace quorvane::chart
