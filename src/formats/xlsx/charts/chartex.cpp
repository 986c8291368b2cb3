// Extended chart parts (cx:chartSpace) with their style and colour-style parts, both ways.
// Their data references name hidden workbook names, collected here and written by the workbook.
#include <array>
#include <cstdio>

#include "core/text.h"
#include "formats/package/ooxml_names.h"
#include "formats/xlsx/cells/fmla.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/charts/chart_part.h"
#include "formats/xlsx/styles/dml_color.h"

namespace quorvane {
namespace chart {
namespace {

// Converts between the model's Chart and cx:chartSpace XML, and supplies the fixed style and
// colour-style parts. Writing puts every data block first and then the series, which point back to
// the blocks by dataId; reading collects the blocks into a table and joins each series to its
// block by the same id. The ex_kinds table drives both directions. Formulas never go into the
// written XML directly: each is appended to the caller's names list and the XML carries only its
// index, so that list must keep its order until its names are written.
constexpr std::string_view decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Limits how many cells of a series are looked at for fills of their own; points beyond it keep
// the series fill.
constexpr std::size_t max_point_colors = 10'000;

struct ExKind {
  ChartKind kind;
  std::string_view layout;
  std::string_view dim;
  std::string_view gap;  // empty: no axes
  // Consulted only when gap is not empty, so a funnel gets a category axis alone.
  bool value_axis;
};

// Histogram must stay first, because ex_kind falls back to row 0. The layout strings are matched
// exactly when reading, so each must be unique.
constexpr std::array<ExKind, 6> ex_kinds = {{
    {ChartKind::Histogram, "clusteredColumn", "val", "0", true},
    {ChartKind::Waterfall, "waterfall", "val", "0.5", true},
    {ChartKind::Funnel, "funnel", "val", "0.06", false},
    {ChartKind::Treemap, "treemap", "size", "", false},
    {ChartKind::Sunburst, "sunburst", "size", "", false},
    {ChartKind::BoxWhisker, "boxWhisker", "val", "1", true},
}};

const ExKind& ex_kind(ChartKind k) {
  for (const ExKind& e : ex_kinds)
    if (e.kind == k) return e;
  return ex_kinds[0];  // a classic kind given here is written as a histogram's shape
}

// Cycles through six theme accents from a zero-based number: 0 gives accent1, 5 gives accent6 and
// 6 gives accent1 again.
std::string accent(std::size_t n) { return "<a:schemeClr val=\"accent" + std::to_string(n % 6 + 1) + "\"/>"; }

// The digits argument is a minimum width: a larger value prints longer rather than being cut. The
// buffer has room for the 16 digits of a full 64-bit value.
std::string hex(std::uint64_t v, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(v));
  return buf;
}

std::string point_fill(std::size_t j, std::size_t accent_n) {
  return "<cx:dataPt idx=\"" + std::to_string(j) + "\"><cx:spPr><a:solidFill>" + accent(accent_n) +
         "</a:solidFill></cx:spPr></cx:dataPt>";
}

std::string tx_title(const std::optional<std::string>& t) {
  if (!t || t->empty()) return {};
  return "<cx:title><cx:tx><cx:txData><cx:v>" + xml::esc(*t) + "</cx:v></cx:txData></cx:tx></cx:title>";
}

// A name that resolves to a range is written as a formula, with its first cell's displayed text as
// the cached value, which stays empty if the cells give none. Any other name is written as literal
// text and adds nothing to names.
std::string series_name(const Workbook& book, std::size_t sheet, const std::string& name,
                        std::vector<std::string>& names) {
  if (ref_range(book, sheet, name)) {
    std::string cached;
    if (const auto values = ref_values(book, sheet, name); values && !values->empty())
      cached = values->front().display();
    const std::string f = f_xml(book, sheet, name, names);
    return "<cx:tx><cx:txData>" + f + "<cx:v>" + xml::esc(cached) + "</cx:v></cx:txData></cx:tx>";
  }
  std::string_view text = name;
  const std::string_view t = trim(text);
  // One enclosing pair of quotes is removed, so "Sales" in quotes becomes plain Sales; the size
  // test keeps a lone quote from counting as a pair. Unquoted text keeps its outer spaces, since
  // the trimmed copy serves only this test.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') text = t.substr(1, t.size() - 2);
  return "<cx:tx><cx:txData><cx:v>" + xml::esc(text) + "</cx:v></cx:txData></cx:tx>";
}

constexpr std::string_view gridlines_xml =
    "<cx:majorGridlines><cx:spPr><a:ln w=\"9525\"><a:solidFill><a:schemeClr val=\"tx1\"><a:lumMod val=\"25000\"/>"
    "<a:lumOff val=\"75000\"/></a:schemeClr></a:solidFill></a:ln></cx:spPr></cx:majorGridlines>";

// Having no match matters to the caller: read_chartex then gives up the whole chart rather than
// guess a kind.
std::optional<ChartKind> kind_of_layout(std::string_view layout) {
  for (const ExKind& e : ex_kinds)
    if (e.layout == layout) return e.kind;
  return std::nullopt;
}

struct DataEntry {
  std::string id;
  std::optional<std::string> categories;
  std::optional<std::string> values;
};

// The first element in document order whose type is among those wanted decides the result,
// whatever the order of types. If that element has no formula the answer is empty, and later
// elements are not tried.
std::optional<std::string> dim_formula(const El& data, std::string_view dim, std::initializer_list<std::string_view> types) {
  for (const El& d : data.kids(dim)) {
    const auto t = d.attr("type");
    if (!t) continue;
    for (const std::string_view want : types)
      if (*t == want) return formula(d);
  }
  return std::nullopt;
}

}  // namespace

std::string f_xml(const Workbook& book, std::size_t sheet, std::string_view text, std::vector<std::string>& names) {
  // The index is taken before the append, so the first formula becomes _xlchart.v1.0. Repeated
  // formulas are not merged; each call adds an entry.
  const std::size_t n = names.size();
  names.emplace_back(text);
  const auto r = ref_range(book, sheet, text);
  // Only a range one row high and several columns wide is marked as a row: A1:D1 is, while A1,
  // A1:A5 and A1:D3 are not.
  const bool row = r && r->second.start.row == r->second.end.row && r->second.end.col > r->second.start.col;
  return std::string("<cx:f") + (row ? " dir=\"row\"" : "") + ">_xlchart.v1." + std::to_string(n) + "</cx:f>";
}

// The colour is a finished XML element, such as accent() returns, and is inserted without
// escaping.
std::string fill_xml(std::string_view color, bool outline) {
  std::string out = "<cx:spPr><a:solidFill>" + std::string(color) + "</a:solidFill>";
  if (outline) out += "<a:ln w=\"9525\"><a:solidFill>" + std::string(color) + "</a:solidFill></a:ln>";
  return out + "</cx:spPr>";
}

std::optional<std::string> formula(const El& el) {
  const El* f = el.child("f");
  if (!f) return std::nullopt;
  return fmla::from_file(trim(f->text));  // drops one leading "="
}

// A formula wins over the cached value beside it, so a linked name or title stays linked; it is
// returned without its leading "=". Rich text is used only when there is no txData.
std::optional<std::string> text(const El& tx) {
  if (const El* data = tx.child("txData")) {
    if (data->children.empty()) return std::nullopt;
    if (const El* f = data->child("f")) {
      std::string_view t = trim(f->text);
      if (!t.empty() && t.front() == '=') t.remove_prefix(1);
      return std::string(t);
    }
    if (const El* v = data->child("v")) return v->text;
    return std::nullopt;
  }
  if (const El* rich = tx.child("rich")) return rich_text(*rich);
  return std::nullopt;
}

}  // namespace chart

// Formulas are numbered in the order they are written: categories and values series by series,
// then the series names. Two series with categories and linked names take 0 and 1, then 2 and 3,
// and their names take 4 and 5.
std::string write_chartex(const Workbook& book, std::size_t sheet, const Chart& c, std::vector<std::string>& names) {
  using namespace chart;
  const ExKind& k = ex_kind(c.kind);
  std::string out = std::string(decl) + "<cx:chartSpace xmlns:a=\"" + std::string(names::ns_drawing_main) + "\" xmlns:r=\"" +
                    std::string(names::ns_rel) + "\" xmlns:cx=\"" + std::string(names::ns_cx) + "\"><cx:chartData>";
  for (std::size_t i = 0; i < c.series.size(); ++i) {
    const Series& s = c.series[i];
    out += "<cx:data id=\"" + std::to_string(i) + "\">";
    // A histogram groups its values into bins, so it has no use for a category dimension.
    if (c.kind != ChartKind::Histogram && s.categories)
      out += "<cx:strDim type=\"cat\">" + f_xml(book, sheet, *s.categories, names) + "</cx:strDim>";
    out += "<cx:numDim type=\"" + std::string(k.dim) + "\">" + f_xml(book, sheet, s.values, names) + "</cx:numDim>";
    out += "</cx:data>";
  }
  out += "</cx:chartData><cx:chart>";
  if (c.title && !c.title->empty())
    out += "<cx:title pos=\"t\" align=\"ctr\" overlay=\"0\"><cx:tx><cx:txData><cx:v>" + xml::esc(*c.title) +
           "</cx:v></cx:txData></cx:tx></cx:title>";
  out += "<cx:plotArea><cx:plotAreaRegion>";
  for (std::size_t i = 0; i < c.series.size(); ++i) {
    const Series& s = c.series[i];
    // The last group of the id needs 12 hex digits: 8 from the chart id and 4 from the series
    // index. Chart id 10 with series 1 gives 0000000A0001, so ids are unique as long as both
    // numbers fit their widths.
    out += "<cx:series layoutId=\"" + std::string(k.layout) + "\" uniqueId=\"{00000000-0000-0000-0000-" +
           hex(c.id, 8) + hex(i, 4) + "}\">";
    if (s.name) out += series_name(book, sheet, *s.name, names);
    // Without a colour of its own, series i takes accent i + 1. read_chartex recognises this
    // default, so the two must change together.
    out += fill_xml(color_text(book, s.color).value_or(accent(i)), c.kind == ChartKind::BoxWhisker);
    // A waterfall marks its negative points with the accent after the series' default: for 5, -3,
    // 2 in the first series, only point 1 gets an entry, in accent2. A treemap or sunburst gives
    // each point its own accent, unless the series has a colour, which then covers all of them. If
    // the values cannot be read, no point entries are written.
    if (c.kind == ChartKind::Waterfall || ((c.kind == ChartKind::Treemap || c.kind == ChartKind::Sunburst) && !s.color)) {
      if (const auto values = ref_values(book, sheet, s.values)) {
        const std::size_t n = std::min(values->size(), max_point_colors);
        for (std::size_t j = 0; j < n; ++j) {
          if (c.kind != ChartKind::Waterfall)
            out += point_fill(j, j);
          else if ((*values)[j].is_number() && (*values)[j].as_number() < 0)
            out += point_fill(j, i + 1);
        }
      }
    }
    if (c.data_labels)
      out += "<cx:dataLabels><cx:visibility seriesName=\"0\" categoryName=\"0\" value=\"1\"/></cx:dataLabels>";
    // Must equal the id given to this series' cx:data block above, as it is the only link between
    // the two.
    out += "<cx:dataId val=\"" + std::to_string(i) + "\"/>";
    if (c.kind == ChartKind::Histogram) out += "<cx:layoutPr><cx:binning intervalClosed=\"r\"/></cx:layoutPr>";
    if (c.kind == ChartKind::Treemap) out += "<cx:layoutPr><cx:parentLabelLayout val=\"overlapping\"/></cx:layoutPr>";
    if (c.kind == ChartKind::BoxWhisker)
      out += "<cx:layoutPr><cx:visibility meanLine=\"0\" meanMarker=\"1\" nonoutliers=\"0\" outliers=\"1\"/>"
             "<cx:statistics quartileMethod=\"exclusive\"/></cx:layoutPr>";
    out += "</cx:series>";
  }
  out += "</cx:plotAreaRegion>";
  // Treemap and sunburst have no axes, so their axis titles and gridlines are not written. Ids 0
  // and 1 are what read_chartex uses to tell the x title from the y title.
  if (!k.gap.empty()) {
    out += "<cx:axis id=\"0\"><cx:catScaling gapWidth=\"" + std::string(k.gap) + "\"/>" + tx_title(c.x_title) +
           "<cx:tickLabels/></cx:axis>";
    if (k.value_axis)
      out += "<cx:axis id=\"1\"><cx:valScaling/>" + tx_title(c.y_title) +
             (c.gridlines ? std::string(gridlines_xml) : "") + "<cx:tickLabels/></cx:axis>";
  }
  out += "</cx:plotArea>";
  if (c.legend != LegendPos::None) {
    // Indexed by the numeric value of LegendPos, so the order here must follow the enum; slot 0
    // stands for None, which the condition above excludes.
    constexpr std::string_view pos[] = {"", "b", "t", "l", "r"};
    out += "<cx:legend pos=\"" + std::string(pos[static_cast<std::size_t>(c.legend)]) + "\" align=\"ctr\" overlay=\"0\"/>";
  }
  return out +
         "</cx:chart><cx:spPr><a:solidFill><a:schemeClr val=\"bg1\"/></a:solidFill><a:ln w=\"9525\"><a:solidFill>"
         "<a:schemeClr val=\"tx1\"><a:lumMod val=\"25000\"/><a:lumOff val=\"75000\"/></a:schemeClr></a:solidFill>"
         "</a:ln></cx:spPr></cx:chartSpace>";
}

std::string style_xml() {
  constexpr std::string_view entries[] = {
      "axisTitle",    "categoryAxis",   "chartArea",     "dataLabel",      "dataLabelCallout", "dataPoint",
      "dataPoint3D",  "dataPointLine",  "dataPointMarker", "dataPointMarkerLayout", "dataPointWireframe",
      "dataTable",    "downBar",        "dropLine",      "errorBar",       "floor",            "gridlineMajor",
      "gridlineMinor", "hiLoLine",      "leaderLine",    "legend",         "plotArea",         "plotArea3D",
      "seriesAxis",   "seriesLine",     "title",         "trendline",      "trendlineLabel",   "upBar",
      "valueAxis",    "wall"};
  std::string out = std::string(chart::decl) + "<cs:chartStyle xmlns:cs=\"" + std::string(names::ns_chart_style) +
                    "\" xmlns:a=\"" + std::string(names::ns_drawing_main) + "\" id=\"201\">";
  for (const std::string_view name : entries) {
    const std::string n(name);
    // This entry carries its marker symbol and size as attributes and takes none of the reference
    // children the others share.
    if (name == "dataPointMarkerLayout") {
      out += "<cs:dataPointMarkerLayout symbol=\"circle\" size=\"5\"/>";
      continue;
    }
    out += "<cs:" + n + "><cs:lnRef idx=\"0\"/><cs:fillRef idx=\"0\"/><cs:effectRef idx=\"0\"/>"
           "<cs:fontRef idx=\"minor\"><a:schemeClr val=\"tx1\"/></cs:fontRef></cs:" + n + ">";
  }
  return out + "</cs:chartStyle>";
}

// Lists the same six accents, in the same order, that accent() cycles through for series and
// points.
std::string colors_xml() {
  std::string out = std::string(chart::decl) + "<cs:colorStyle xmlns:cs=\"" + std::string(names::ns_chart_style) +
                    "\" xmlns:a=\"" + std::string(names::ns_drawing_main) + "\" meth=\"cycle\" id=\"10\">";
  for (int i = 1; i <= 6; ++i) out += "<a:schemeClr val=\"accent" + std::to_string(i) + "\"/>";
  return out + "<cs:variation/></cs:colorStyle>";
}

// Returns nothing when there is no plot area region, when a series has a missing or unknown
// layout, or when no series is left; other absent pieces fall back to defaults.
std::optional<Chart> read_chartex(const El& root) {
  using namespace chart;
  std::vector<DataEntry> table;
  if (const El* cd = root.child("chartData")) {
    for (const El& d : cd->kids("data")) {
      DataEntry e;
      e.id = std::string(d.attr("id").value_or(""));
      e.categories = dim_formula(d, "strDim", {"cat", "x"});
      // Categories may be numbers, such as years, and are then held in a numeric dimension.
      if (!e.categories) e.categories = dim_formula(d, "numDim", {"cat", "x"});
      e.values = dim_formula(d, "numDim", {"val", "y", "size"});
      table.push_back(std::move(e));
    }
  }
  const El* ch = root.child("chart");
  const El* plot = ch ? ch->child("plotArea") : nullptr;
  const El* region = plot ? plot->child("plotAreaRegion") : nullptr;
  // Past this point ch and plot are known to be non-null, which the legend, title and axis code
  // below relies on.
  if (!region) return std::nullopt;

  Chart c;
  c.data_labels = false;
  bool kind_set = false;
  for (const El& ser : region->kids("series")) {
    const auto layout = ser.attr("layoutId");
    // Must come before the layout lookup: ex_kinds has no row for this line, so it would otherwise
    // cause the whole chart to be refused.
    if (layout && *layout == "paretoLine") continue;
    const auto kind = layout ? kind_of_layout(*layout) : std::nullopt;
    if (!kind) return std::nullopt;
    // The first series kept sets the kind for the whole chart; later ones need only a known
    // layout.
    if (!kind_set) c.kind = *kind;
    kind_set = true;
    Series s;
    if (const auto id = ser.child_val("dataId"))
      for (const DataEntry& e : table)
        if (e.id == *id) {
          s.values = e.values.value_or("");
          s.categories = e.categories;
          break;
        }
    if (const El* vis = ser.path({"dataLabels", "visibility"}))
      if (vis->attr_bool("value").value_or(false)) c.data_labels = true;
    if (const El* tx = ser.child("tx")) s.name = text(*tx);
    if (const El* f = ser.path({"spPr", "solidFill"})) {
      s.color = dml_color(*f);
      // Theme colours 4 to 9 match accent1 to accent6. The count of series kept so far is this
      // one's index, so series 0 compares with 4 and series 6 with 4 again. A match is the
      // automatic colour and is cleared, so the series stays automatic instead of gaining a fixed
      // colour.
      const auto n = static_cast<std::uint8_t>(4 + c.series.size() % 6);
      if (s.color == Color::theme(n, 0)) s.color.reset();
    }
    c.series.push_back(std::move(s));
  }
  if (c.series.empty()) return std::nullopt;

  c.legend = LegendPos::None;
  if (const El* legend = ch->child("legend")) {
    const auto p = legend->attr("pos").value_or("");
    // A missing or unrecognised position counts as right.
    c.legend = p == "b" ? LegendPos::Bottom : p == "t" ? LegendPos::Top : p == "l" ? LegendPos::Left : LegendPos::Right;
  }
  if (const El* tx = ch->path({"title", "tx"})) c.title = text(*tx);
  c.gridlines = false;
  // Only the first axis with each id supplies a title, even if it has none; a later axis with the
  // same id is passed over. Gridlines are taken from any axis.
  bool x_done = false, y_done = false;
  for (const El& axis : plot->kids("axis")) {
    if (axis.child("majorGridlines")) c.gridlines = true;
    const auto id = axis.attr("id");
    const El* tx = axis.path({"title", "tx"});
    if (id && *id == "0" && !x_done) {
      x_done = true;
      if (tx) c.x_title = text(*tx);
    } else if (id && *id == "1" && !y_done) {
      y_done = true;
      if (tx) c.y_title = text(*tx);
    }
  }
  c.style = 2;
  return c;
}

}  // namespace quorvane
