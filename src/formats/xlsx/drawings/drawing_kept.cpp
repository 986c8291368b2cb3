// Drawing elements kept as written: a shape's element, a chart frame's properties, and whole
// objects the model cannot hold, with the relationships they name, read and written back.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "core/text.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/xml_reader.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/drawings/drawing_part.h"
#include "formats/xlsx/sheets/book_io.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/sheets/kept_write.h"
#include "formats/xlsx/sheets/sheet_text.h"

namespace quorvane::drawing {
namespace {

// Parts an element of a drawing may reach that a save makes for the model's own objects.
constexpr std::string_view drawing_own_parts[] = {"chart", "chartStyle", "chartColorStyle", "chartUserShapes"};

// The relationship ids of an element passed through `map`, with the declarations the drawing's
// root made for it in force (the element names its relationships by a prefix bound there).
std::optional<std::string> map_ids(std::string_view xml, const DrawnAsRead& d, const kept::IdMap& map) {
  std::string wrapped = "<w";
  bool rel_bound = false;
  for (const auto& [prefix, uri] : d.namespaces) {
    wrapped += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
    wrapped += uri + "\"";
    rel_bound = rel_bound || (prefix == "r" && uri == names::ns_rel);
  }
  if (!rel_bound && std::none_of(d.namespaces.begin(), d.namespaces.end(), [](const auto& n) { return n.first == "r"; }))
    wrapped += " xmlns:r=\"" + std::string(names::ns_rel) + "\"";
  wrapped += ">";
  wrapped += xml;
  wrapped += "</w>";
  auto out = kept::map_rel_ids(wrapped, map);
  if (!out) return std::nullopt;
  const std::size_t start = out->find('>');
  if (start == std::string::npos || out->size() < start + 1 + 4) return std::nullopt;
  return out->substr(start + 1, out->size() - start - 1 - 4);
}

// Whether an attribute's prefix stands for the relationships namespace in the drawing: as its root
// declares it, or "r" where the root binds no "r" (as map_ids reads it).
bool names_relationship(std::string_view qname, const DrawnAsRead& d) {
  const std::size_t colon = qname.find(':');
  if (colon == std::string_view::npos || qname.starts_with("xmlns")) return false;
  const std::string_view prefix = qname.substr(0, colon);
  for (const auto& [p, uri] : d.namespaces)
    if (p == prefix) return uri == names::ns_rel || uri == names::ns_rel_strict;
  return prefix == "r";
}

// The element without the attributes naming the relationships `lost` (a picture whose target the
// package lacks, such as "NULL"): what else it says stays as written. None when it cannot be taken
// apart.
std::optional<std::string> without_relationships(std::string_view text, const std::set<std::string>& lost,
                                                 const DrawnAsRead& d) {
  const auto t = xml::Spans::parse(text);
  if (!t) return std::nullopt;
  xml::Splice splice(*t);
  for (xml::Spans::Id id = 0; id < t->size(); ++id) {
    const xml::Spans::Span& e = t->at(id);
    std::string start = "<" + std::string(e.qname);
    bool dropped = false;
    xml::AttrScan scan(e.attrs);
    for (xml::RawAttr a;;) {
      const auto step = scan.next(a);
      if (step == xml::AttrScan::Step::Done) break;
      if (step == xml::AttrScan::Step::Malformed) return std::nullopt;
      if (names_relationship(a.qname, d) && lost.contains(std::string(a.value))) {
        dropped = true;
        continue;
      }
      start += " " + std::string(a.qname) + "=\"";
      // A value written between single quotes may hold a double quote.
      for (const char c : a.value) start += c == '"' ? std::string("&quot;") : std::string(1, c);
      start += '"';
    }
    if (!dropped) continue;
    if (e.empty) splice.replace(id, start + "/>");
    else splice.replace(id, start + ">" + std::string(text.substr(e.tag_end, e.end - e.tag_end)));
  }
  return splice.result();
}

// A diagram's data part names the drawing a reader shows of the diagram (`dataModelExt`'s
// `relId`) by an id of the relationships of the drawing part that holds the diagram, not its own.
// Each place of such an id in the data part's text: where its value stands, and its length.
std::vector<std::pair<std::size_t, std::size_t>> diagram_drawing_ids(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  xml::Reader reader(text);
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Eof || e.kind == xml::Tok::Error) return out;
    if ((e.kind != xml::Tok::Start && e.kind != xml::Tok::Empty) || xml::local_name(e.name) != "dataModelExt") continue;
    xml::AttrScan scan(e.body);
    for (xml::RawAttr a; scan.next(a) != xml::AttrScan::Step::Done;)
      if (a.qname == "relId")
        out.emplace_back(static_cast<std::size_t>(a.value.data() - text.data()), a.value.size());
  }
}

bool is_diagram_data(const KeptPart& p) { return p.content_type.ends_with("diagramData+xml"); }

}  // namespace

std::optional<Source> source_of(read::Import& imp, std::string_view part, const El& root) {
  auto bytes = imp.ctx.pkg.read_limited(part, Package::max_part);
  if (!bytes || !*bytes) return std::nullopt;
  // What is kept as written would carry the references to the entities the part declares, and
  // not the declaration: nothing of such a part is kept as written, and the model's objects are
  // written as the model holds them.
  if (auto why = kept::entity_fault(part, **bytes)) {
    imp.ctx.warn("drawing " + std::string(part) + " is saved as read into the model, not as it came: " + *why);
    return std::nullopt;
  }
  auto rels = kept::raw_rels(imp.ctx.pkg, part);
  if (!rels) return std::nullopt;
  Source s;
  s.part = std::string(part);
  s.text = std::make_shared<const std::string>(std::move(**bytes));
  s.spans = xml::Spans::parse(*s.text);
  if (!s.spans) return std::nullopt;
  auto els = xml::elements_of(*s.spans, root);
  if (!els) return std::nullopt;
  for (xml::Spans::Id id = 0; id < els->size(); ++id) s.ids.emplace((*els)[id], id);
  s.namespaces = xml::root_declarations(*s.spans);
  s.rels = std::move(*rels);
  return s;
}

std::optional<DrawnAsRead> drawn(read::Import& imp, const Source& src, const El& el,
                                 std::span<const std::string_view> supplied) {
  const auto id = src.ids.find(&el);
  if (id == src.ids.end()) return std::nullopt;
  DrawnAsRead d;
  // The prefixes it uses may be declared by any element around it (an anchor binding its own
  // prefix for the drawing namespace), not only by the root.
  d.namespaces = xml::declarations_around(*src.spans, id->second);
  std::string_view text = src.spans->source(id->second);
  std::set<std::string> named;
  if (!map_ids(text, d, [&](std::string_view rid) -> std::optional<std::string> {
        if (std::find(supplied.begin(), supplied.end(), rid) == supplied.end()) named.emplace(rid);
        return std::string(rid);
      }))
    return std::nullopt;
  // A diagram goes with the drawing of it its data part names by one of this part's relationships.
  for (const KeptRel& r : src.rels) {
    if (!named.contains(r.id) || !kept::is_kind(r, {"diagramData"}) || kept::no_part(r)) continue;
    auto data = imp.ctx.pkg.read_limited(r.target, Package::max_part);
    if (!data || !*data) continue;
    std::string storage;
    const std::string_view text = xml::to_utf8(**data, storage);
    for (const auto& [at, size] : diagram_drawing_ids(text)) {
      const std::string id(text.substr(at, size));
      if (kept::rel_by_id(src.rels, id)) named.insert(id);
    }
  }
  // A relationship to a part the package lacks (a picture's "NULL") leads nowhere a save could
  // lead: the element is kept without naming it, and the import says which part is missing.
  std::set<std::string> lost;
  for (const KeptRel& r : src.rels) {
    if (!named.contains(r.id)) continue;
    if (kept::no_part(r) || imp.ctx.pkg.has(r.target)) {
      d.rels.push_back(r);
      continue;
    }
    lost.insert(r.id);
    imp.ctx.warn((kept::is_kind(r, {"image"}) ? "missing picture " : "missing part ") + r.target);
  }
  if (d.rels.size() + lost.size() != named.size()) return std::nullopt;  // it names a relationship the drawing lacks
  std::optional<std::string> stripped;
  if (!lost.empty()) {
    stripped = without_relationships(text, lost, d);
    if (!stripped) return std::nullopt;
    text = *stripped;
  }
  auto parts = chart::keep_reached(imp, src.part, d.rels, drawing_own_parts);
  if (!parts) return std::nullopt;
  d.parts = std::move(*parts);
  d.xml = KeptText(std::string(text));  // its slots found once the sheet is read (kept::find_feature_slots)
  return d;
}

std::optional<std::string> place_drawn(BookOut& out, write::Rels& rels, const DrawnAsRead& d, std::string_view text,
                                       const std::map<std::string, std::string>& given) {
  if (d.rels.empty() && given.empty()) return std::string(text);
  const write::Renames renames = write::write_parts(out, d.parts);
  write::IdMap ids = write::attach(rels, d.rels, renames);
  for (const auto& [from, to] : given) ids.insert_or_assign(from, to);
  // A diagram's data part names the drawing of it by this drawing's id, which the save gave anew.
  for (const KeptPart& p : d.parts) {
    if (!is_diagram_data(p)) continue;
    const auto name = renames.find(package::normalize(p.name));
    if (name == renames.end()) continue;
    for (auto& [written, bytes] : out.parts) {
      if (written != name->second) continue;
      std::string storage;
      if (xml::to_utf8(bytes, storage).data() != bytes.data()) continue;  // another encoding: left as read
      const std::string text = bytes;
      std::string patched;
      std::size_t from = 0;
      for (const auto& [at, size] : diagram_drawing_ids(text)) {
        const auto to = ids.find(text.substr(at, size));
        if (to == ids.end()) continue;
        patched.append(text, from, at - from).append(to->second);
        from = at + size;
      }
      if (from > 0) bytes = patched.append(text, from, std::string::npos);
    }
  }
  return map_ids(text, d, [&](std::string_view rid) -> std::optional<std::string> {
    const auto it = ids.find(std::string(rid));
    if (it == ids.end()) return std::nullopt;
    return it->second;
  });
}

std::string picture_name(const Image& image) {
  return image.name.empty() ? "Picture " + std::to_string(image.id) : image.name;
}

std::string src_rect(const std::string& prefix, const Crop& crop) {
  std::string s = "<" + (prefix.empty() ? std::string() : prefix + ":") + "srcRect";
  const auto edge = [&](std::string_view name, std::int32_t v) {
    if (v != 0) s += " " + std::string(name) + "=\"" + std::to_string(v) + "\"";
  };
  edge("l", crop.left);
  edge("t", crop.top);
  edge("r", crop.right);
  edge("b", crop.bottom);
  return s + "/>";
}

std::optional<std::uint32_t> element_id(std::string_view element) {
  const auto t = xml::Spans::parse(element);
  if (!t) return std::nullopt;
  for (xml::Spans::Id k = 0; k < t->size(); ++k)
    if (t->at(k).local() == "cNvPr") {
      const auto v = t->attr(k, "id");
      return v ? xml::parse_u32(*v) : std::nullopt;
    }
  return std::nullopt;
}

std::optional<std::string> picture_as_read(std::string_view element, std::uint32_t id, const Image& now,
                                           const Image& read) {
  const auto t = xml::Spans::parse(element);
  if (!t) return std::nullopt;
  xml::Splice splice(*t);
  const auto nv = t->child(t->root(), "nvPicPr");
  const auto props = nv ? t->child(*nv, "cNvPr") : std::nullopt;
  if (!props) return std::nullopt;
  splice.set_attr(*props, "id", std::to_string(id));
  if (now.alt != read.alt) splice.set_attr(*props, "descr", xml::esc_attr(now.alt));
  if (now.name != read.name) splice.set_attr(*props, "name", xml::esc_attr(picture_name(now)));
  if (now.title != read.title) splice.set_attr(*props, "title", xml::esc_attr(now.title));
  if (now.hidden != read.hidden) splice.set_attr(*props, "hidden", now.hidden ? "1" : "0");
  if (now.crop != read.crop) {
    const auto fill = t->child(t->root(), "blipFill");
    const auto blip = fill ? t->child(*fill, "blip") : std::nullopt;
    if (!blip) return std::nullopt;
    const auto old = t->child(*fill, "srcRect");
    const std::string rect = now.crop ? src_rect(std::string(t->at(*blip).prefix()), *now.crop) : std::string();
    if (old) {
      splice.replace(*old, rect);
    } else if (now.crop) {
      static constexpr std::string_view order[] = {"blip", "srcRect", "tile", "stretch"};
      splice.insert(*fill, order, "srcRect", rect);
    }
  }
  // The size a reader takes from the anchor is repeated in the shape's own frame.
  if (now.anchor.width != read.anchor.width || now.anchor.height != read.anchor.height) {
    const auto pr = t->child(t->root(), "spPr");
    const auto frame = pr ? t->child(*pr, "xfrm") : std::nullopt;
    if (const auto ext = frame ? t->child(*frame, "ext") : std::nullopt) {
      const auto emu = [](float px) {
        const double v = std::isfinite(px) && px > 0 ? std::round(static_cast<double>(px) * emu_per_px) : 0.0;
        return std::to_string(static_cast<std::int64_t>(std::min(v, 9.0e15)));
      };
      splice.set_attr(*ext, "cx", emu(now.anchor.width));
      splice.set_attr(*ext, "cy", emu(now.anchor.height));
    }
  }
  return splice.result();
}

namespace {

using Id = xml::Spans::Id;

// A marker's column and row as written; none when one is missing or not a number.
std::optional<std::pair<std::int64_t, std::int64_t>> cell_of(const xml::Spans& t, Id marker) {
  const auto col = t.child(marker, "col");
  const auto row = t.child(marker, "row");
  if (!col || !row) return std::nullopt;
  const auto c = xml::parse_i64(quorvane::trim(t.text_of(*col)));
  const auto r = xml::parse_i64(quorvane::trim(t.text_of(*row)));
  if (!c || !r) return std::nullopt;
  return std::pair(*c, *r);
}

// The marker set to `m`, in the names it was written with: each child's content replaced, or, for
// a marker lacking one, the whole marker written anew under its own prefix.
void set_marker(xml::Splice& splice, const xml::Spans& t, Id marker, const MarkerText& m) {
  const std::pair<std::string_view, const std::string*> parts[] = {
      {"col", &m.col}, {"colOff", &m.col_off}, {"row", &m.row}, {"rowOff", &m.row_off}};
  std::vector<std::pair<Id, const std::string*>> found;
  for (const auto& [local, value] : parts)
    if (const auto k = t.child(marker, local)) found.emplace_back(*k, value);
  if (found.size() == std::size(parts)) {
    for (const auto& [k, value] : found) splice.replace_inner(k, *value);
    return;
  }
  const std::string_view qname = t.at(marker).qname;
  const std::string p = t.at(marker).prefix().empty() ? std::string() : std::string(t.at(marker).prefix()) + ":";
  std::string text = "<" + std::string(qname) + std::string(t.at(marker).attrs) + ">";
  for (const auto& [local, value] : parts) text += "<" + p + std::string(local) + ">" + *value + "</" + p + std::string(local) + ">";
  splice.replace(marker, text + "</" + std::string(qname) + ">");
}

// A marker shifted by whole columns and rows, its offsets as written.
MarkerText shifted(const xml::Spans& t, Id marker, std::int64_t cols, std::int64_t rows) {
  const auto cell = cell_of(t, marker).value_or(std::pair<std::int64_t, std::int64_t>{0, 0});
  const auto text_or = [&](std::string_view local, std::string fallback) {
    const auto k = t.child(marker, local);
    return k ? std::string(quorvane::trim(t.text_of(*k))) : fallback;
  };
  return MarkerText{std::to_string(std::clamp<std::int64_t>(cell.first + cols, 0, 16'383)), text_or("colOff", "0"),
                    std::to_string(std::clamp<std::int64_t>(cell.second + rows, 0, 1'048'575)), text_or("rowOff", "0")};
}

}  // namespace

std::string declared_for_root(std::string text, const DrawnAsRead& d,
                              std::span<const std::pair<std::string, std::string>> root) {
  std::vector<raw::NsDecl> scope;
  for (const auto& n : d.namespaces) {
    const auto bound = std::find_if(root.begin(), root.end(), [&](const auto& r) { return r.first == n.first; });
    if (bound != root.end() && bound->second == n.second) continue;
    scope.push_back(raw::NsDecl{n.first, n.second});  // as written, escaped
  }
  if (scope.empty()) return text;
  return raw::self_contained(text, scope);
}

std::string reanchored(const Sheet& sheet, const KeptDrawingObject& kept) {
  const std::string_view text = kept.element.xml.markup();
  if (kept.anchor == kept.placed) return std::string(text);
  const auto t = xml::Spans::parse(text);
  if (!t) return std::string(text);
  // The anchor is the element itself, or one in each alternative it offers: the first is the one
  // read, and the others are its twins (a fallback for readers without the first's features),
  // which move as it does.
  const auto is_anchor = [&](Id id) { return t->at(id).local().ends_with("Anchor"); };
  std::vector<Id> anchors;
  if (is_anchor(t->root())) {
    anchors.push_back(t->root());
  } else {
    for (const Id branch : t->at(t->root()).kids)
      for (const Id k : t->at(branch).kids)
        if (is_anchor(k)) {
          anchors.push_back(k);
          break;
        }
  }
  if (anchors.empty()) return std::string(text);
  const auto from = t->child(anchors.front(), "from");
  const auto to = t->child(anchors.front(), "to");
  if (!from) return std::string(text);
  const auto [now_from, now_to] = anchor_markers(sheet, kept.anchor);
  xml::Splice splice(*t);
  set_marker(splice, *t, *from, now_from);
  if (to) set_marker(splice, *t, *to, now_to);
  // How far each marker of the first moved, in whole columns and rows.
  const auto moved = [&](std::optional<Id> marker, const MarkerText& now) -> std::pair<std::int64_t, std::int64_t> {
    const auto was = marker ? cell_of(*t, *marker) : std::nullopt;
    if (!was) return {0, 0};
    return {xml::parse_i64(now.col).value_or(0) - was->first, xml::parse_i64(now.row).value_or(0) - was->second};
  };
  const auto from_moved = moved(from, now_from);
  const auto to_moved = to ? moved(to, now_to) : from_moved;
  for (std::size_t i = 1; i < anchors.size(); ++i) {
    const auto twin_from = t->child(anchors[i], "from");
    const auto twin_to = t->child(anchors[i], "to");
    // A twin standing where the first stood stands where it stands now; another moves as far.
    if (twin_from)
      set_marker(splice, *t, *twin_from,
                 t->inner(*twin_from) == t->inner(*from) ? now_from
                                                         : shifted(*t, *twin_from, from_moved.first, from_moved.second));
    if (twin_to)
      set_marker(splice, *t, *twin_to,
                 to && t->inner(*twin_to) == t->inner(*to) ? now_to
                                                            : shifted(*t, *twin_to, to_moved.first, to_moved.second));
  }
  return splice.result().value_or(std::string(text));
}

}  // namespace quorvane::drawing
