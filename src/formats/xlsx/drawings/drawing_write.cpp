// Writing a sheet's pictures, chart frames and shapes as a SpreadsheetML drawing part.
#include "formats/xlsx/drawings/drawing_part.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "core/num.h"
#include "core/work_budget.h"
#include "formats/package/ooxml_names.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/charts/chart_part.h"
#include "formats/xlsx/sheets/sheet_io.h"

namespace quorvane::drawing {
namespace {


// Rounded half away from zero; negative and NaN give 0, huge values the largest count.
std::int64_t to_emu(double value, double per_unit) {
  // The test is written as !(v > 0) so that NaN, which fails every comparison, takes the 0 path
  // together with zero and negatives. Past it the value is positive, and the saturating cast
  // catches products beyond the 64-bit range, infinity included.
  const double v = value * per_unit;
  if (!(v > 0)) return 0;
  return saturating_cast<std::int64_t>(std::round(v));
}

std::string emu(double px) { return std::to_string(to_emu(px, emu_per_px)); }

// Anchor lengths that are not finite count as 0, so no marker is computed from NaN.
double finite_or_0(float v) { return std::isfinite(v) ? static_cast<double>(v) : 0.0; }

// The offset stays 0,0 because the anchor's markers carry the position; just the size is repeated
// here. The prefix differs by owner: a graphic frame holds xdr:xfrm, while the spPr of a picture
// or shape holds a:xfrm.
std::string xfrm(std::string_view prefix, const Anchor& a) {
  std::string s = "<" + std::string(prefix) + ":xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"";
  s += emu(finite_or_0(a.width));
  s += "\" cy=\"";
  s += emu(finite_or_0(a.height));
  s += "\"/></" + std::string(prefix) + ":xfrm>";
  return s;
}

// The name, title and hidden flag an object's cNvPr carries beside its id and name.
std::string title_and_hidden(std::string_view title, bool hidden) {
  // Each attribute brings its own leading space, so the result can follow a closing quote directly
  // and is empty when there is nothing to say.
  std::string s;
  if (!title.empty()) s += " title=\"" + xml::esc_attr(title) + "\"";
  if (hidden) s += " hidden=\"1\"";
  return s;
}

// Builds a picture from the model alone, for when write_drawing has no usable element as read. The
// index i counts objects of all kinds in drawing order, so an unnamed picture standing third is
// called "Picture 3" even if it is the first picture.
void picture_xml(const Obj::Picture& p, std::uint32_t id, std::size_t i, std::string& s) {
  const Image& img = *p.image;
  const std::string name = img.name.empty() ? "Picture " + std::to_string(i + 1) : img.name;
  s += "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + xml::esc_attr(name) +
       "\" descr=\"" + xml::esc_attr(img.alt) + "\"" + title_and_hidden(img.title, img.hidden) + "/>";
  s += "<xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"";
  s += xml::esc_attr(p.rid);
  s += "\"/>";
  // The schema fixes the order inside blipFill: blip, then srcRect, then stretch. The crop
  // therefore has to be added between the two.
  if (img.crop) s += src_rect("a", *img.crop);
  s += "<a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr>";
  s += xfrm("a", p.image->anchor);
  s += "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>";
}

// Leaves xdr:graphicFrame open after its xfrm; chart_xml adds the graphic and the closing tag, in
// both of its branches.
std::string frame_head(const Chart& c, std::uint32_t id, std::size_t i) {
  // A frame read from a file keeps its alternative text, title and the rest; its name and hidden
  // flag are the chart's.
  // A frame read without a name keeps the name it was written with (an empty one, say).
  std::string name = c.name.empty() ? "Chart " + std::to_string(i + 1) : c.name;
  // The frame's attributes are used whenever markup is there, without asking whether the snapshot
  // still holds, so editing a chart does not lose its alternative text.
  const auto read = c.kept.against(c);
  const ChartAsRead* frame = read ? read.markup->get() : nullptr;
  // The model's name comes first, then the one the frame was read with, then the numbered default.
  // A frame read with name="" is thus written with name="" again and not as "Chart 3".
  if (c.name.empty() && frame)
    for (const auto& [attr, value] : frame->frame)
      if (attr == "name") name = value;
  std::string props = " name=\"" + xml::esc_attr(name) + "\"";
  // Tracks whether the loop already wrote the flag. An attribute may appear once in an element, so
  // the fallback below adds hidden="1" just for a hidden chart whose frame had no such attribute.
  bool hidden_written = false;
  if (frame)
    for (const auto& [attr, value] : frame->frame) {
      if (attr == "name") continue;
      // A chart still hidden keeps the spelling it was read with, such as "true"; one shown since
      // then loses the attribute.
      if (attr == "hidden") {
        hidden_written = c.hidden;
        if (c.hidden) props += " hidden=\"" + xml::esc_attr(value) + "\"";
        continue;
      }
      // The attribute name goes out unescaped. read_frame stores only names without a colon and
      // leaves out id, so nothing here needs a prefix declared or repeats the id written below.
      props += " " + attr + "=\"" + xml::esc_attr(value) + "\"";
    }
  if (c.hidden && !hidden_written) props += " hidden=\"1\"";
  return "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"" + std::to_string(id) + "\"" + props +
         "/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>" + xfrm("xdr", c.anchor);
}

// Classic kinds are a bare frame. Extended kinds are wrapped in alternative content: the frame in
// the Choice, and a plain text shape of the same size in the Fallback for readers that do not know
// the required namespace.
void chart_xml(const Obj::ChartFrame& f, std::uint32_t id, std::size_t i, std::string& s) {
  const Chart& c = *f.chart;
  if (!is_extended(c.kind)) {
    s += frame_head(c, id, i);
    s += "<a:graphic><a:graphicData uri=\"" + std::string(names::ns_chart) + "\"><c:chart r:id=\"" + xml::esc_attr(f.rid) +
         "\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
    return;
  }
  // Requires names a prefix, not a URI, so the same prefix has to be declared on the Choice
  // itself. Both are built from this one string to keep them in step.
  const bool funnel = c.kind == ChartKind::Funnel;
  const std::string prefix = funnel ? "cx2" : "cx1";
  s += "<mc:AlternateContent xmlns:mc=\"" + std::string(names::ns_markup_compat) + "\"><mc:Choice xmlns:" + prefix + "=\"" +
       std::string(funnel ? names::ns_cx2 : names::ns_cx1) + "\" Requires=\"" + prefix + "\">";
  s += frame_head(c, id, i);
  s += "<a:graphic><a:graphicData uri=\"" + std::string(names::ns_cx) + "\"><cx:chart xmlns:cx=\"" + std::string(names::ns_cx) +
       "\" r:id=\"" + xml::esc_attr(f.rid) + "\"/></a:graphicData></a:graphic></xdr:graphicFrame></mc:Choice>";
  s += "<mc:Fallback><xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"0\" name=\"\"/><xdr:cNvSpPr>"
       "<a:spLocks noTextEdit=\"1\"/></xdr:cNvSpPr></xdr:nvSpPr><xdr:spPr>";
  s += xfrm("a", c.anchor);
  s += "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr><xdr:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r>"
       "<a:rPr lang=\"en-US\"/><a:t>This chart type can't be shown by this application.</a:t></a:r></a:p>"
       "</xdr:txBody></xdr:sp></mc:Fallback></mc:AlternateContent>";
}

// Line and arrow share one preset; shape_xml tells them apart by the arrowhead. Text boxes fall to
// "rect" and are marked by the txBox attribute instead.
std::string_view preset_of(ShapeKind k) {
  switch (k) {
    case ShapeKind::RoundedRectangle: return "roundRect";
    case ShapeKind::Ellipse: return "ellipse";
    case ShapeKind::Triangle: return "triangle";
    case ShapeKind::Line:
    case ShapeKind::Arrow: return "line";
    default: return "rect";
  }
}

// Writes one paragraph per line of text, all with the same paragraph and run properties, since the
// model holds one format for the whole shape. The caller leaves the body out when the text is
// empty.
void text_body_xml(const Shape& sh, const Theme& theme, std::string& s) {
  const ShapeFormat& f = sh.format;
  s += "<xdr:txBody><a:bodyPr wrap=\"square\" rtlCol=\"0\"";
  if (f.anchor) {
    s += *f.anchor == ShapeTextAnchor::Middle   ? " anchor=\"ctr\""
         : *f.anchor == ShapeTextAnchor::Bottom ? " anchor=\"b\""
                                                : " anchor=\"t\"";
  } else if (sh.kind == ShapeKind::TextBox) {
    // A text box with no anchor set is pinned to the top explicitly; other shapes get no
    // attribute, which leaves the choice to the reader's default.
    s += " anchor=\"t\"";
  }
  s += "/><a:lstStyle/>";
  std::string ppr;
  if (f.align) {
    ppr = *f.align == ShapeTextAlign::Center  ? "<a:pPr algn=\"ctr\"/>"
          : *f.align == ShapeTextAlign::Right ? "<a:pPr algn=\"r\"/>"
                                              : "<a:pPr algn=\"l\"/>";
  }
  std::string attrs;
  if (f.font_size && std::isfinite(*f.font_size)) {
    // The file counts font sizes in hundredths of a point: 10.5 becomes 1050. The clamp keeps the
    // result between 100 and 400000, and a size that is not finite was already left out by the
    // test above.
    const double pt = std::clamp(static_cast<double>(*f.font_size), 1.0, 4000.0);
    attrs += " sz=\"" + std::to_string(std::llround(pt * 100.0)) + "\"";
  }
  if (f.bold) attrs += " b=\"1\"";
  if (f.italic) attrs += " i=\"1\"";
  // Child elements of the run properties, appended in the order the schema demands: outline, fill,
  // then latin font. Swapping these blocks would give invalid markup.
  std::string kids;
  if (f.text_outline) {
    if (const auto c = srgb(f.text_outline->first, theme)) {
      const float w = f.text_outline->second;
      // A width that is not finite becomes 0 here, because std::clamp would pass NaN through.
      const double pt = std::isfinite(w) ? std::clamp(static_cast<double>(w), 0.0, 100.0) : 0.0;
      kids += "<a:ln w=\"" + std::to_string(to_emu(pt, emu_per_pt)) + "\"><a:solidFill>" + *c + "</a:solidFill></a:ln>";
    }
  }
  if (f.text_color) {
    if (const auto c = srgb(*f.text_color, theme)) kids += "<a:solidFill>" + *c + "</a:solidFill>";
  }
  if (f.font) kids += "<a:latin typeface=\"" + xml::esc_attr(*f.font) + "\"/>";
  // Splits on line feeds and keeps empty lines: "a\n\nb" gives three paragraphs, and "a\n" gives
  // two, the second empty. The loop ends after the piece that has no line feed behind it.
  std::string_view rest = sh.text;
  while (true) {
    const auto lf = rest.find('\n');
    const std::string_view line = rest.substr(0, lf);
    s += "<a:p>" + ppr;
    // A paragraph without text has no run to hang properties on, so size, bold and italic go on
    // its end mark, which lets a blank line keep the height of the font size.
    if (line.empty()) {
      s += "<a:endParaRPr lang=\"en-US\"" + attrs + "/>";
    } else {
      s += "<a:r><a:rPr lang=\"en-US\"" + attrs;
      s += kids.empty() ? "/>" : ">" + kids + "</a:rPr>";
      s += "<a:t>" + xml::esc(line) + "</a:t></a:r>";
    }
    s += "</a:p>";
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
  s += "</xdr:txBody>";
}

// A shape's element as read, under this drawing's id for it.
bool shape_as_read(std::string_view element, std::uint32_t id, std::string& s) {
  // Each failing path returns before s is touched, so the caller can fall back to shape_xml
  // without undoing anything.
  const auto t = xml::Spans::parse(element);
  if (!t) return false;
  for (xml::Spans::Id k = 0; k < t->size(); ++k)
    if (t->at(k).local() == "cNvPr") {
      // The first cNvPr in the element is taken as the shape's own, and the search ends there.
      // Only its id is changed; all other markup goes out as it was.
      xml::Splice splice(*t);
      splice.set_attr(k, "id", std::to_string(id));
      auto text = splice.result();
      if (!text) return false;
      s += *text;
      return true;
    }
  return false;
}

// Builds a shape from the model alone, used when there is no element as read or it could not be
// given its new id.
void shape_xml(const Shape& sh, const Theme& theme, std::uint32_t id, std::size_t i, std::string& s) {
  const std::string name = sh.name.empty() ? "Shape " + std::to_string(i + 1) : sh.name;
  s += "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"" +
       xml::esc_attr(name) + "\"" + title_and_hidden({}, sh.hidden) + "/><xdr:cNvSpPr";
  if (sh.kind == ShapeKind::TextBox) s += " txBox=\"1\"";
  s += "/></xdr:nvSpPr><xdr:spPr>";
  s += xfrm("a", sh.anchor);
  s += "<a:prstGeom prst=\"" + std::string(preset_of(sh.kind)) + "\"><a:avLst/></a:prstGeom>";
  if (const auto fill = srgb(sh.fill, theme)) s += "<a:solidFill>" + *fill + "</a:solidFill>";
  const bool arrow = sh.kind == ShapeKind::Arrow;
  // Three cases: no_line writes an explicit noFill, a resolvable colour writes a line of that
  // colour, and otherwise no a:ln is written at all, except for arrows.
  if (sh.format.no_line) {
    s += "<a:ln><a:noFill/></a:ln>";
  } else if (const auto line = srgb(sh.line, theme)) {
    s += "<a:ln w=\"9525\"><a:solidFill>" + *line + "</a:solidFill>";
    if (arrow) s += "<a:tailEnd type=\"triangle\"/>";
    s += "</a:ln>";
  } else if (arrow) {
    // An arrow without a usable line colour still needs an a:ln, since the arrowhead is a property
    // of the line; it gets a black one.
    s += "<a:ln w=\"9525\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill><a:tailEnd type=\"triangle\"/></a:ln>";
  }
  s += "</xdr:spPr>";
  if (!sh.text.empty()) text_body_xml(sh, theme, s);
  s += "</xdr:sp>";
}

// Must not be called with a KeptItem: the last std::get would throw std::bad_variant_access.
// write_drawing deals with kept items before it gets here, as their markup has its own anchor.
const Anchor& anchor_of(const Obj& o) {
  if (const auto* p = std::get_if<Obj::Picture>(&o.v)) return p->image->anchor;
  if (const auto* c = std::get_if<Obj::ChartFrame>(&o.v)) return c->chart->anchor;
  return std::get<Obj::ShapeItem>(o.v).shape->anchor;
}

// The ids objects kept as read give themselves (a control's shape is found by its id).
std::set<std::uint32_t> kept_ids(std::span<const Obj> objects) {
  std::set<std::uint32_t> out;
  for (const Obj& o : objects) {
    const auto* k = std::get_if<Obj::KeptItem>(&o.v);
    if (!k) continue;
    const auto t = xml::Spans::parse(k->xml);
    if (!t) continue;
    // Looks at elements of every depth, so the ids of shapes nested in a group are reserved as
    // well. Items that do not parse, and ids that are not unsigned numbers, reserve nothing.
    for (xml::Spans::Id id = 0; id < t->size(); ++id)
      if (t->at(id).local() == "cNvPr")
        if (const auto v = t->attr(id, "id"))
          if (const auto n = xml::parse_u32(*v)) out.insert(*n);
  }
  return out;
}

// The element an object is written as read from, if any.
const std::optional<std::string>* element_of(const Obj& o) {
  // Null means the kind of object has no such element (charts, kept items). A pointer to an empty
  // optional means the kind can have one but this object does not, so callers test both.
  if (const auto* p = std::get_if<Obj::Picture>(&o.v)) return &p->element;
  if (const auto* sh = std::get_if<Obj::ShapeItem>(&o.v)) return &sh->element;
  return nullptr;
}

// The drawing id of each object: kept objects keep theirs, elements written as read theirs where
// no object before took it (a connector names the shapes it joins by their ids), every other
// object the next id free.
std::vector<std::uint32_t> drawing_ids(std::span<const Obj> objects) {
  // Own ids are settled for all objects before any new one is given out; otherwise a new id could
  // take a number that a later element still claims. With 2 used by a kept object, pictures A and
  // B both claiming 5, and then a chart, A keeps 5, B gets 3 and the chart gets 4.
  std::set<std::uint32_t> taken = kept_ids(objects);
  std::vector<std::optional<std::uint32_t>> own(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (const auto* e = element_of(objects[i]); e && *e)
      if (const auto id = element_id(**e); id && *id != 0 && taken.insert(*id).second) own[i] = id;
  // Entries of kept items stay 0; write_drawing copies those items whole and does not read their
  // entry.
  std::vector<std::uint32_t> out(objects.size(), 0);
  std::uint32_t next = 2;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (std::holds_alternative<Obj::KeptItem>(objects[i].v)) continue;
    if (own[i]) {
      out[i] = *own[i];
      continue;
    }
    while (taken.contains(next)) ++next;
    // The number is not added to taken; moving next past it is enough to prevent a repeat.
    out[i] = next++;
  }
  return out;
}

}  // namespace

// chart_parts uses this to pick the part and relationship type, chart_xml to pick the frame that
// refers to them. Both have to ask the same function, or a frame would name a part of the wrong
// kind.
bool is_extended(ChartKind kind) {
  switch (kind) {
    case ChartKind::Histogram:
    case ChartKind::Waterfall:
    case ChartKind::Funnel:
    case ChartKind::Treemap:
    case ChartKind::Sunburst:
    case ChartKind::BoxWhisker: return true;
    default: return false;
  }
}

// An empty result means the colour does not resolve, and callers then leave out the whole fill or
// line. The leading # is cut off: "#FF8000" is written as FF8000.
std::optional<std::string> srgb(const Color& color, const Theme& theme) {
  const auto hex = color.hex(theme);  // "#RRGGBB"; a theme index past the list resolves to black
  if (!hex) return std::nullopt;
  return "<a:srgbClr val=\"" + hex->substr(1) + "\"/>";
}

// Turns a cell, offset and size into two cell markers by way of sheet pixels. With columns 64 px
// wide, an anchor in column 1 with dx 10 and width 100 runs from 74 to 174; that ends in column 2,
// which starts at 128, so the end offset is 46. read_anchor does the reverse and gets 174 - 74 =
// 100.
std::pair<MarkerText, MarkerText> anchor_markers(const Sheet& sheet, const Anchor& a) {
  const double dx = finite_or_0(a.dx);
  const double dy = finite_or_0(a.dy);
  const double w = std::max(finite_or_0(a.width), 0.0);
  const double h = std::max(finite_or_0(a.height), 0.0);
  const double x0 = sheet.col_left(a.cell.col) + dx;
  const double y0 = sheet.row_top(a.cell.row) + dy;
  const double x1 = x0 + w;
  const double y1 = y0 + h;
  const std::uint32_t end_col = sheet.col_at(x1);
  const std::uint32_t end_row = sheet.row_at(y1);
  return {MarkerText{std::to_string(a.cell.col), emu(dx), std::to_string(a.cell.row), emu(dy)},
          MarkerText{std::to_string(end_col), emu(x1 - sheet.col_left(end_col)), std::to_string(end_row),
                     emu(y1 - sheet.row_top(end_row))}};
}

// All anchors are written in the two-cell form, whatever form they were read from; the mode
// survives in editAs, where no attribute means move and size, as read_anchor takes it. The second
// value is the closing tag, because the caller writes the object and clientData in between.
std::pair<std::string, std::string_view> anchor_open(const Sheet& sheet, const Anchor& a) {
  const auto [from, to] = anchor_markers(sheet, a);
  std::string s = "<xdr:twoCellAnchor";
  if (a.mode == AnchorMode::MoveOnly) s += " editAs=\"oneCell\"";
  else if (a.mode == AnchorMode::Absolute) s += " editAs=\"absolute\"";
  s += "><xdr:from><xdr:col>" + from.col + "</xdr:col><xdr:colOff>" + from.col_off + "</xdr:colOff><xdr:row>" +
       from.row + "</xdr:row><xdr:rowOff>" + from.row_off + "</xdr:rowOff></xdr:from><xdr:to><xdr:col>" + to.col +
       "</xdr:col><xdr:colOff>" + to.col_off + "</xdr:colOff><xdr:row>" + to.row + "</xdr:row><xdr:rowOff>" +
       to.row_off + "</xdr:rowOff></xdr:to>";
  return {std::move(s), "</xdr:twoCellAnchor>"};
}

// The four fixed prefixes come first and the first binding of a prefix wins, so a kept element
// cannot rebind xdr, a, r or c for the markup written here. Default namespaces (empty prefix) are
// passed over too. Elements that needed either get a declaration of their own in
// write_sheet_drawing.
std::vector<std::pair<std::string, std::string>> root_bindings(std::span<const std::pair<std::string, std::string>> namespaces) {
  std::vector<std::pair<std::string, std::string>> out = {{"xdr", std::string(names::ns_spreadsheet_drawing)},
                                                          {"a", std::string(names::ns_drawing_main)},
                                                          {"r", std::string(names::ns_rel)},
                                                          {"c", std::string(names::ns_chart)}};
  for (const auto& n : namespaces)
    if (!n.first.empty() && std::none_of(out.begin(), out.end(), [&](const auto& o) { return o.first == n.first; }))
      out.push_back(n);
  return out;
}

// The order of objects is the stacking order in the file, so the caller has to sort them first.
// The namespaces must be the list that declared_for_root worked against, or kept elements could
// use prefixes the root does not bind.
std::string write_drawing(const Sheet& sheet, const Theme& theme, std::span<const Obj> objects,
                          std::span<const std::pair<std::string, std::string>> namespaces) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<xdr:wsDr";
  // The values as written: kept markup brings them from its part escaped already.
  for (const auto& [prefix, uri] : root_bindings(namespaces)) s += " xmlns:" + prefix + "=\"" + uri + "\"";
  s += ">";
  const std::vector<std::uint32_t> ids = drawing_ids(objects);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Obj& o = objects[i];
    if (const auto* k = std::get_if<Obj::KeptItem>(&o.v)) {
      // A kept item is a complete anchor, or alternative content around one, so it gets no anchor,
      // id or clientData from here.
      s += k->xml;
      continue;
    }
    const std::uint32_t id = ids[i];
    auto [open, close] = anchor_open(sheet, anchor_of(o));
    s += open;
    if (const auto* p = std::get_if<Obj::Picture>(&o.v)) {
      const auto read = p->image->kept.against(*p->image);
      // The element as read is used only if both it and its snapshot are there. picture_as_read
      // gets the current image as well as the snapshot, and when it gives nothing the picture is
      // built from the model.
      const auto element = p->element && read ? picture_as_read(*p->element, id, *p->image, *read.snapshot) : std::nullopt;
      if (element) s += *element;
      else picture_xml(*p, id, i, s);
    } else if (const auto* c = std::get_if<Obj::ChartFrame>(&o.v)) {
      chart_xml(*c, id, i, s);
    } else {
      const auto& item = std::get<Obj::ShapeItem>(o.v);
      if (!item.element || !shape_as_read(*item.element, id, s)) shape_xml(*item.shape, theme, id, i, s);
    }
    s += "<xdr:clientData/>";
    s += close;
  }
  s += "</xdr:wsDr>";
  return s;
}

// The declared type, compared in lower case, decides first; the leading bytes are consulted only
// when the table does not know it, as with application/octet-stream from mime_of. If neither
// matches, the answer is png, so there is always an extension.
std::string image_ext(std::string_view mime, std::span<const std::uint8_t> bytes) {
  std::string m;
  for (char ch : mime) m += (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch;
  struct Row {
    std::string_view mime, ext;
  };
  static constexpr Row table[] = {
      {"image/png", "png"},   {"image/jpeg", "jpeg"}, {"image/jpg", "jpeg"},  {"image/gif", "gif"},
      {"image/bmp", "bmp"},   {"image/tiff", "tiff"}, {"image/webp", "webp"}, {"image/x-emf", "emf"},
      {"image/x-wmf", "wmf"}, {"image/svg+xml", "svg"},
  };
  for (const Row& r : table) {
    if (r.mime == m) return std::string(r.ext);
  }
  if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 0x50 && bytes[2] == 0x4E && bytes[3] == 0x47) return "png";
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return "jpeg";
  if (bytes.size() >= 4 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8') return "gif";
  return "png";
}

// Expects the spellings image_ext returns: "jpeg" and "tiff" are known here, whereas "jpg" or
// "tif" would fall through to image/png. A format added to one function has to be added to the
// other.
std::string_view image_content_type(std::string_view ext) {
  if (ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "bmp") return "image/bmp";
  if (ext == "tiff") return "image/tiff";
  if (ext == "webp") return "image/webp";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "emf") return "image/x-emf";
  if (ext == "wmf") return "image/x-wmf";
  return "image/png";
}

}  // namespace quorvane::drawing

namespace quorvane::drawing {
namespace {

constexpr std::string_view ct_drawing = "application/vnd.openxmlformats-officedocument.drawing+xml";
constexpr std::string_view ct_chart = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
constexpr std::string_view ct_chartex = "application/vnd.ms-office.chartex+xml";
constexpr std::string_view ct_chart_style = names::ct_chart_style;
constexpr std::string_view ct_chart_colors = names::ct_chart_colors;

// The chart's part, and for extended kinds its style and colour parts; the drawing's relationship id.
std::string chart_parts(write::SheetOut& so, const Chart& chart, write::Rels& drawing_rels) {
  // Classic and extended charts draw on one counter, so a number also names at most one set of
  // style and colour parts: chart1.xml may be followed by chartEx2.xml with style2.xml.
  const std::string c = std::to_string(++so.out.charts);
  if (!is_extended(chart.kind)) {
    // A chart read from a part goes back as that part, changed where the chart changed.
    const auto found = chart.kept.against(chart);
    // A classic chart hands over its markup even when it has changed, along with found.holds to
    // say so; kept_text then returns either the part's text or null, and null means writing from
    // the model.
    const ChartAsRead* read = found ? found.markup->get() : nullptr;
    auto kept = read ? chart::kept_text(so.book, so.index, chart, *read, found.holds) : nullptr;
    if (kept) {
      chart::write_kept(so.out, *read, "xl/charts/chart" + c + ".xml", ct_chart, std::move(kept));
    } else {
      so.out.part("xl/charts/chart" + c + ".xml", ct_chart, write_chart(so.book, so.index, chart));
      // Written from the model, the chart keeps the style and colour parts it was read with.
      if (read) chart::write_looks(so.out, *read, "xl/charts/chart" + c + ".xml");
    }
    return drawing_rels.add("chart", "../charts/chart" + c + ".xml");
  }
  const auto found = chart.kept.against(chart);
  // Extended charts are stricter: kept_chartex is not given the current chart, so a changed one
  // could not show its changes and is written from the model instead.
  const ChartAsRead* read = found.holds ? found.markup->get() : nullptr;
  if (auto kept = read ? chart::kept_chartex(*read, so.out.chartex_names) : nullptr) {
    chart::write_kept(so.out, *read, "xl/charts/chartEx" + c + ".xml", ct_chartex, std::move(kept));
    return drawing_rels.add_uri(names::rel_chartex, "../charts/chartEx" + c + ".xml");
  }
  so.out.part("xl/charts/chartEx" + c + ".xml", ct_chartex,
              write_chartex(so.book, so.index, chart, so.out.chartex_names));
  so.out.part("xl/charts/style" + c + ".xml", ct_chart_style, style_xml());
  so.out.part("xl/charts/colors" + c + ".xml", ct_chart_colors, colors_xml());
  // The style and colour parts hang off the chart's part, not the drawing, so they need a
  // relationship part of their own. Its targets are bare file names because all of them lie in
  // xl/charts.
  write::Rels own;
  own.add_uri(names::rel_chart_style, "style" + c + ".xml");
  own.add_uri(names::rel_chart_colors, "colors" + c + ".xml");
  so.out.part("xl/charts/_rels/chartEx" + c + ".xml.rels", std::nullopt, own.xml());
  return drawing_rels.add_uri(names::rel_chartex, "../charts/chartEx" + c + ".xml");
}

}  // namespace

// Works in stages that depend on their order: collect objects by kind while writing their media
// and chart parts, settle the root's namespaces, patch the kept elements, sort by stacking place,
// then write the drawing. The sheet's own markup in s gains just the reference at the end.
void write_sheet_drawing(write::SheetOut& so, std::string& s) {
  const Sheet& sheet = so.sheet;
  // Returning before the counter moves means a sheet with nothing to draw uses up no drawing
  // number and gets no drawing element.
  if (sheet.images.empty() && sheet.charts.empty() && sheet.shapes.empty() && sheet.kept_drawing.empty() &&
      so.kept_anchors.empty())
    return;
  const std::string n = std::to_string(++so.out.drawings);
  write::Rels rels;
  // The objects of each list, with the places they had in the drawing read.
  std::vector<Obj> lists[4];
  std::vector<std::uint32_t> places[4];
  // Keeps lists and places parallel, since stacking_order answers with a list and an index into
  // it. List 0 holds pictures, 1 charts, 2 shapes and 3 kept objects. The reference returned is
  // good only until the next add to the same list, so callers fill it at once.
  const auto add = [&](std::size_t list, std::uint32_t place) -> Obj& {
    places[list].push_back(place);
    return lists[list].emplace_back();
  };
  // Elements kept as read bring the namespaces the drawing declared for them.
  std::vector<std::pair<std::string, std::string>> namespaces;
  // Each object's element kept as read, with what it was read with, for the declarations the root
  // written cannot make for it.
  std::vector<std::pair<std::pair<std::size_t, std::size_t>, const DrawnAsRead*>> kept_elements;
  const auto declare = [&](const DrawnAsRead& d) {
    for (const auto& n : d.namespaces)
      if (std::find(namespaces.begin(), namespaces.end(), n) == namespaces.end()) namespaces.push_back(n);
    // The position 0,0 is a placeholder: the object is not in its list yet. The caller overwrites
    // it right after declare, before add, while the list's size is still the index the object will
    // get.
    kept_elements.emplace_back(std::pair(std::size_t{0}, std::size_t{0}), &d);
  };
  // Pictures of one image (the same bytes, however the file reached them) share one media part,
  // and within this drawing one relationship to it.
  std::map<std::string, std::string> image_rids;
  for (const Image& img : sheet.images) {
    const auto bytes = img.bytes();
    if (bytes.empty()) continue;  // nothing to store: the picture cannot be shown
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string part;
    if (auto written = so.out.media_parts.find(content)) {
      part = std::move(*written);
    } else {
      const std::string m = std::to_string(++so.out.media);
      const std::string ext = image_ext(img.mime, bytes);
      // The media part below is written with no content type of its own, so its extension has to
      // be registered with a default one.
      so.out.default_type(ext, image_content_type(ext));
      part = "xl/media/image" + m + "." + ext;
      so.out.part(part, std::nullopt, std::string(content));
      so.out.media_parts.add(part, content, img.data);
    }
    auto [known, fresh] = image_rids.try_emplace(part);
    // Targets are relative to xl/drawings: "xl/media/image1.png" becomes "../media/image1.png". A
    // part outside xl/ is named from the package root with a leading slash.
    if (fresh) known->second = rels.add("image", part.starts_with("xl/") ? "../" + part.substr(3) : "/" + part);
    std::string rid = known->second;
    // A picture read goes back as its element was written, naming the bytes just stored.
    std::optional<std::string> element;
    if (const auto read = img.kept.against(img); read && !read.markup->element.xml.empty()) {
      const PictureMarkup& m = *read.markup;
      // Pairs the relationship id the markup was read with and the one just made, as ids are
      // numbered anew in this drawing. Without a result, element stays empty and the picture is
      // written from the model.
      element = place_drawn(so.out, rels, m.element, m.element.xml.markup(), {{m.embed, rid}});
      if (element) declare(m.element);
    }
    if (element) kept_elements.back().first = {0, lists[0].size()};
    add(0, img.stack).v.emplace<Obj::Picture>(Obj::Picture{&img, std::move(rid), std::move(element)});
  }
  for (const Chart& chart : sheet.charts) {
    // Each chart's parts are pieces of the save (write::Out::part): a stopped save makes no more.
    if (work::stopped()) break;
    std::string rid = chart_parts(so, chart, rels);
    add(1, chart.stack).v.emplace<Obj::ChartFrame>(Obj::ChartFrame{&chart, std::move(rid)});
  }
  for (const Shape& shape : sheet.shapes) {
    std::optional<std::string> element;
    if (const DrawnAsRead* markup = shape.kept.against(shape).holding(); markup && !markup->xml.empty()) {
      element = place_drawn(so.out, rels, *markup, markup->xml.markup());
      if (element) declare(*markup);
    }
    if (element) kept_elements.back().first = {2, lists[2].size()};
    add(2, shape.stack).v.emplace<Obj::ShapeItem>(Obj::ShapeItem{&shape, std::move(element)});
  }
  for (const KeptDrawingObject& kept : sheet.kept_drawing) {
    if (kept.element.xml.empty()) continue;
    auto text = place_drawn(so.out, rels, kept.element, reanchored(sheet, kept));
    // Unlike pictures and shapes, a kept object has no model form to fall back on, so one that
    // cannot be placed is left out of the drawing.
    if (!text) continue;
    declare(kept.element);
    kept_elements.back().first = {3, lists[3].size()};
    add(3, kept.stack).v.emplace<Obj::KeptItem>(Obj::KeptItem{std::move(*text)});
  }
  // A kept element names its elements by the prefixes (and the default namespace) its drawing's
  // root bound: where the root written binds one otherwise, or not at all, the element declares it.
  const auto root = root_bindings(namespaces);
  for (const auto& [at, d] : kept_elements) {
    Obj& o = lists[at.first][at.second];
    std::string* text = nullptr;
    if (auto* p = std::get_if<Obj::Picture>(&o.v); p && p->element) text = &*p->element;
    else if (auto* sh = std::get_if<Obj::ShapeItem>(&o.v); sh && sh->element) text = &*sh->element;
    else if (auto* k = std::get_if<Obj::KeptItem>(&o.v)) text = &k->xml;
    // Has to happen before the objects are moved out of the lists, since the recorded positions
    // refer to lists and not to the sorted order.
    if (text) *text = declared_for_root(*text, *d, root);
  }
  std::vector<Obj> objects;
  // From here on the entries in lists are moved from; only objects may be used.
  for (const Stacked& at : stacking_order(places)) objects.push_back(std::move(lists[at.list][at.index]));
  std::string text = write_drawing(sheet, so.book.theme, objects, namespaces);
  // Shapes kept as read (slicers, timelines) go after the model's own.
  if (const std::size_t end = text.rfind("</xdr:wsDr>"); end != std::string::npos) text.insert(end, so.kept_anchors);
  so.out.part("xl/drawings/drawing" + n + ".xml", ct_drawing, std::move(text));
  // The relationship part is left out when nothing in the drawing refers to another part, as with
  // shapes built from the model alone.
  if (!rels.empty()) so.out.part("xl/drawings/_rels/drawing" + n + ".xml.rels", std::nullopt, rels.xml());
  // Adds the drawing to the sheet's relationships, not the drawing's own, and appends the element
  // where s now ends, so the caller must call this at the place in the worksheet where the schema
  // allows it.
  s += "<drawing r:id=\"" + so.rels.add("drawing", "../drawings/drawing" + n + ".xml") + "\"/>";
}

}  // namespace quorvane::drawing
