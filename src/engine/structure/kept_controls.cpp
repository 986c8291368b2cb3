// The register's row for form controls and embedded objects kept as read: their anchors (in the
// `controls` and `oleObjects` elements and in the VML drawing's `x:Anchor`) follow whole lines
// inserted and deleted, and the cells a control is linked to (its properties part's `fmlaLink`,
// `fmlaRange` and `fmlaTxbx`, the VML's `x:FmlaLink` and `x:FmlaRange`) follow every edit as a
// formula does. A copied sheet takes its controls and objects along.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/edit/edit.h"
#include "engine/structure/entries.h"
#include "engine/structure/kept_refs.h"
#include "engine/structure/sheet_copy.h"
#include "formats/package/package.h"
#include "formats/package/xml.h"
#include "formats/package/xml_splice.h"
#include "formats/xlsx/kept/kept_slots.h"
#include "model/kept_content/content.h"
#include "model/sheet_weight.h"

namespace quorvane::structure {
namespace {

constexpr std::string_view ct_control_props = "application/vnd.ms-excel.controlproperties+xml";

std::optional<std::int64_t> control_number(std::string_view text) {
  text = trim(text);
  std::int64_t v = 0;
  const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || at != text.data() + text.size()) return std::nullopt;
  return v;
}

// A zero-based line index through lines inserted or deleted: those after the edit move, one in
// deleted lines lands on the line that took their place.
std::int64_t line_through(std::int64_t v, const LineEdit& e) {
  const std::int64_t at = e.at;
  const std::int64_t count = e.count;
  const std::int64_t limit = (e.cols() ? Sheet::col_limit : Sheet::row_limit) - 1;
  if (e.inserting()) return v >= at ? std::min(v + count, limit) : v;
  if (v >= at + count) return v - count;
  return v >= at ? at : v;
}

// How an anchor follows lines inserted and deleted, as its `moveWithCells` and `sizeWithCells`
// say: both corners with their lines (moved and sized), the top-left corner with its line and the
// size kept (moved only: most controls), or not at all (neither: the object stays where it is).
enum class AnchorFollows : std::uint8_t { MoveAndSize, Move, Stay };

AnchorFollows anchor_follows(const xml::Spans& s, xml::Spans::Id anchor) {
  const auto on = [&](std::string_view attr) {
    const auto v = s.attr(anchor, attr);
    return v && (*v == "1" || *v == "true");
  };
  if (on("sizeWithCells")) return AnchorFollows::MoveAndSize;
  return on("moveWithCells") ? AnchorFollows::Move : AnchorFollows::Stay;
}

// The two corners' lines (zero-based) through the line edit as the anchor follows.
std::pair<std::int64_t, std::int64_t> corners_through(std::int64_t from, std::int64_t to, const LineEdit& e,
                                                      AnchorFollows how) {
  switch (how) {
    case AnchorFollows::MoveAndSize:
      return {line_through(from, e), line_through(to, e)};
    case AnchorFollows::Move: {
      const std::int64_t limit = (e.cols() ? Sheet::col_limit : Sheet::row_limit) - 1;
      const std::int64_t moved = line_through(from, e);
      return {moved, std::min(limit, moved + std::max<std::int64_t>(0, to - from))};
    }
    case AnchorFollows::Stay:
      break;
  }
  return {from, to};
}

// The anchors of a `controls` or `oleObjects` element (`anchor` > `from`, `to` > `col`, `row`)
// through the line edit, each as it follows; none when nothing changed or the element cannot be
// taken apart. `follows` gets how each shape (by its `shapeId`) follows, for its VML twin.
std::optional<std::string> element_anchors_through(std::string_view element, const LineEdit& e,
                                                   std::map<std::uint64_t, AnchorFollows>& follows) {
  const auto spans = xml::Spans::parse(element);
  if (!spans) return std::nullopt;
  xml::Splice splice(*spans);
  const std::string_view line = e.cols() ? "col" : "row";
  // The shape each anchor stands for: the nearest element above it naming one.
  std::vector<std::optional<std::uint64_t>> shape_of(spans->size());
  for (xml::Spans::Id id = 0; id < spans->size(); ++id) {
    if (const auto n = spans->number(id, "shapeId")) shape_of[id] = n;
    for (const xml::Spans::Id k : spans->at(id).kids)
      if (!shape_of[k]) shape_of[k] = shape_of[id];
  }
  for (xml::Spans::Id id = 0; id < spans->size(); ++id) {
    if (spans->at(id).local() != "anchor") continue;
    const AnchorFollows how = anchor_follows(*spans, id);
    if (shape_of[id]) follows[*shape_of[id]] = how;
    const auto corner_line = [&](std::string_view corner) -> std::optional<xml::Spans::Id> {
      const auto c = spans->child(id, corner);
      if (!c) return std::nullopt;
      return spans->child(*c, line);
    };
    const auto from = corner_line("from");
    const auto to = corner_line("to");
    const auto from_v = from ? control_number(spans->text_of(*from)) : std::nullopt;
    const auto to_v = to ? control_number(spans->text_of(*to)) : std::nullopt;
    if (!from_v) continue;
    const auto [f, t] = corners_through(*from_v, to_v.value_or(*from_v), e, how);
    if (f != *from_v) splice.replace_inner(*from, std::to_string(f));
    if (to_v && t != *to_v) splice.replace_inner(*to, std::to_string(t));
  }
  if (!splice.changed()) return std::nullopt;
  return splice.result();
}

// Each text between `<qname>` and `</qname>` through `f`; whether any changed.
bool each_element_text(std::string& text, std::string_view qname, const std::function<std::optional<std::string>(std::string_view)>& f) {
  const std::string open = "<" + std::string(qname) + ">";
  const std::string close = "</" + std::string(qname) + ">";
  bool changed = false;
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const std::size_t from = at + open.size();
    const std::size_t to = text.find(close, from);
    if (to == std::string::npos) break;
    auto next = f(std::string_view(text).substr(from, to - from));
    if (!next) continue;
    text.replace(from, to - from, *next);
    changed = true;
  }
  return changed;
}

// The shape number of the VML shape whose start tag comes last before `at` ("_x0000_s1025").
std::optional<std::uint64_t> vml_shape_before(std::string_view vml, std::size_t at) {
  const std::size_t open = vml.rfind(":shape ", at);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = vml.find('>', open);
  constexpr std::string_view key = "id=\"_x0000_s";
  const std::size_t id = vml.find(key, open);
  if (id == std::string_view::npos || id > close) return std::nullopt;
  const std::size_t from = id + key.size();
  const std::size_t to = vml.find('"', from);
  if (to == std::string_view::npos) return std::nullopt;
  const auto n = control_number(vml.substr(from, to - from));
  if (!n || *n < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*n);
}

// The VML drawing's anchors ("left column, its offset, top row, its offset, right column, its
// offset, bottom row, its offset") through the line edit: a control's or object's as its anchor in
// the sheet follows (`follows`, by shape number), any other moved and sized.
bool vml_anchors_through(std::string& vml, const LineEdit& e, const std::map<std::uint64_t, AnchorFollows>& follows) {
  static constexpr std::string_view open = "<x:Anchor>";
  bool any = false;
  for (std::size_t at = vml.find(open); at != std::string::npos; at = vml.find(open, at + 1)) {
    const std::size_t from = at + open.size();
    const std::size_t end = vml.find("</x:Anchor>", from);
    if (end == std::string::npos) break;
    const std::string_view text = std::string_view(vml).substr(from, end - from);
    std::vector<std::int64_t> n;
    bool readable = true;
    for (std::size_t start = 0; start <= text.size() && readable;) {
      const std::size_t comma = std::min(text.find(',', start), text.size());
      const auto v = control_number(text.substr(start, comma - start));
      if (!v) readable = false;
      else n.push_back(*v);
      start = comma + 1;
    }
    if (!readable || n.size() != 8) continue;
    AnchorFollows how = AnchorFollows::MoveAndSize;
    if (const auto shape = vml_shape_before(vml, at))
      if (const auto f = follows.find(*shape); f != follows.end()) how = f->second;
    const std::size_t first = e.cols() ? 0 : 2;
    const auto [f, t] = corners_through(n[first], n[first + 4], e, how);
    if (f == n[first] && t == n[first + 4]) continue;
    n[first] = f;
    n[first + 4] = t;
    std::string out;
    for (std::size_t i = 0; i < n.size(); ++i) out += (i ? ", " : "") + std::to_string(n[i]);
    vml.replace(from, end - from, out);
    any = true;
  }
  return any;
}

// The VML drawing's links to cells (`x:FmlaLink`, `x:FmlaRange`, `x:FmlaTxbx`) through `f`.
bool vml_links_through(std::string& vml, const ExprMap& f) {
  bool changed = false;
  for (const std::string_view qname : {"x:FmlaLink", "x:FmlaRange", "x:FmlaTxbx"})
    changed |= each_element_text(vml, qname, [&](std::string_view text) -> std::optional<std::string> {
      std::string plain = kept::slot_plain(text);
      auto moved = remap_text(plain, f);
      if (!moved) return std::nullopt;
      return xml::esc(*moved);
    });
  return changed;
}

// A control's properties part with its links to cells through `f`.
bool control_props_through(KeptPart& part, const ExprMap& f) {
  if (!part.bytes || !iequals_ascii(part.content_type, ct_control_props)) return false;
  std::string text = *part.bytes;
  bool changed = false;
  for (const std::string_view attr : {"fmlaLink", "fmlaRange", "fmlaTxbx"})
    if (auto moved = formula_attrs_through(text, attr, f)) {
      text = std::move(*moved);
      changed = true;
    }
  if (changed) part.bytes = std::make_shared<const std::string>(std::move(text));
  return changed;
}

bool holds_controls(const KeptContent& p) { return p.controls || p.ole_objects || p.vml; }

// The shape numbers a VML drawing gives its shapes ("_x0000_s1025"), each with where its digits lie.
std::vector<std::pair<std::size_t, std::uint64_t>> shape_numbers(std::string_view vml) {
  std::vector<std::pair<std::size_t, std::uint64_t>> out;
  constexpr std::string_view key = "_x0000_s";
  for (std::size_t at = vml.find(key); at != std::string_view::npos; at = vml.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    std::size_t to = from;
    while (to < vml.size() && to - from < 10 && vml[to] >= '0' && vml[to] <= '9') ++to;
    if (to == from) continue;
    std::uint64_t n = 0;
    std::from_chars(vml.data() + from, vml.data() + to, n);
    out.emplace_back(from, n);
  }
  return out;
}

constexpr std::uint64_t shapes_per_block = 1024;

// A copy's controls under shape numbers of their own: the blocks of numbers its drawing used move
// past every block the workbook's kept drawings use, in the drawing (its shapes and its idmap), in
// the `shapeId` of each control and object, and in the stand-ins the copy's drawing keeps for them
// (`compatExt spid`), which name the legacy shape they stand for.
void renumber_shapes(KeptContent& p, std::uint64_t first_free_block, Sheet& sheet) {
  if (!p.vml || !p.vml->bytes) return;
  std::string vml = *p.vml->bytes;
  const auto numbers = shape_numbers(vml);
  std::vector<std::uint64_t> blocks;
  for (const auto& [at, n] : numbers) blocks.push_back(n / shapes_per_block);
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  if (blocks.empty()) return;
  const auto renumbered = [&](std::uint64_t n) {
    const auto b = static_cast<std::uint64_t>(std::lower_bound(blocks.begin(), blocks.end(), n / shapes_per_block) - blocks.begin());
    return (first_free_block + b) * shapes_per_block + n % shapes_per_block;
  };
  for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
    const std::string digits = std::to_string(it->second);
    vml.replace(it->first, digits.size(), std::to_string(renumbered(it->second)));
  }
  // The blocks the drawing says it uses.
  if (const std::size_t idmap = vml.find("idmap"); idmap != std::string::npos)
    if (const std::size_t data = vml.find("data=\"", idmap); data != std::string::npos && data < vml.find('>', idmap)) {
      const std::size_t from = data + 6;
      const std::size_t to = vml.find('"', from);
      std::string list;
      for (std::size_t i = 0; i < blocks.size(); ++i) list += (i ? "," : "") + std::to_string(first_free_block + i);
      if (to != std::string::npos) vml.replace(from, to - from, list);
    }
  p.vml->bytes = std::make_shared<const std::string>(std::move(vml));
  for (std::optional<std::string>* element : {&p.controls, &p.ole_objects}) {
    if (!*element) continue;
    std::string& x = **element;
    constexpr std::string_view key = "shapeId=\"";
    for (std::size_t at = x.find(key); at != std::string::npos; at = x.find(key, at + 1)) {
      const std::size_t from = at + key.size();
      const std::size_t to = x.find('"', from);
      if (to == std::string::npos) break;
      const auto n = control_number(std::string_view(x).substr(from, to - from));
      if (!n || *n < 0) continue;
      x.replace(from, to - from, std::to_string(renumbered(static_cast<std::uint64_t>(*n))));
    }
  }
  // Only numbers of the moved blocks: the drawing's own shapes number themselves apart.
  const auto stand_ins = [&](DrawnAsRead& element) {
    if (element.xml.empty()) return true;
    std::string xml(element.xml.markup());
    bool changed = false;
    const auto found = shape_numbers(xml);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
      if (!std::binary_search(blocks.begin(), blocks.end(), it->second / shapes_per_block)) continue;
      xml.replace(it->first, std::to_string(it->second).size(), std::to_string(renumbered(it->second)));
      changed = true;
    }
    // Shape numbers are no slots: the element's slots are found again in the renumbered markup.
    if (changed) element.xml = kept::with_slots_of(std::move(xml), "DrawnAsRead::xml");
    return true;
  };
  for (KeptDrawingObject& object : sheet.kept_drawing) stand_ins(object.element);
  for (Shape& shape : sheet.shapes)
    if (shape.kept) shape.kept = shape.kept.rewritten([&](ShapeInElement&, DrawnAsRead& element) { return stand_ins(element); });
}

// The relationship ids a fragment names (r:id and its kin).
std::vector<std::string> rel_ids_in(std::string_view xml) {
  std::vector<std::string> out;
  constexpr std::string_view key = ":id=\"";
  for (std::size_t at = xml.find(key); at != std::string_view::npos; at = xml.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    const std::size_t to = xml.find('"', from);
    if (to == std::string_view::npos) break;
    out.emplace_back(xml.substr(from, to - from));
  }
  return out;
}

}  // namespace

bool copies_controls(const KeptContent& p) { return (p.controls || p.ole_objects) && p.vml; }

namespace entry {

void move_kept_controls(Moving& m) {
  if (!m.lines || !m.sheet.kept || !holds_controls(*m.sheet.kept)) return;
  KeptContent next = *m.sheet.kept;
  bool changed = false;
  std::map<std::uint64_t, AnchorFollows> follows;
  for (std::optional<std::string>* element : {&next.controls, &next.ole_objects})
    if (*element && !work::piece((*element)->size()))
      if (auto moved = element_anchors_through(**element, *m.lines, follows)) {
        **element = std::move(*moved);
        changed = true;
      }
  if (next.vml && next.vml->bytes && !work::piece(next.vml->bytes->size())) {
    std::string vml = *next.vml->bytes;
    if (vml_anchors_through(vml, *m.lines, follows)) {
      next.vml->bytes = std::make_shared<const std::string>(std::move(vml));
      changed = true;
    }
  }
  if (changed) m.sheet.kept = std::make_shared<const KeptContent>(std::move(next));
}

void follow_kept_controls(Carry& c) {
  if (!c.map) return;
  for (std::size_t i = 0; i < c.c.wb.sheets.size(); ++i) {
    const Sheet& now = c.c.wb.sheet(i);
    if (!now.kept || !holds_controls(*now.kept)) continue;
    const ExprMap f = [&](Expr e) { return c.map(std::move(e), now.name); };
    KeptContent next = *now.kept;
    bool changed = false;
    for (KeptPart& part : next.parts) {
      if (work::piece()) return;
      changed |= control_props_through(part, f);
    }
    if (next.vml && next.vml->bytes) {
      std::string vml = *next.vml->bytes;
      if (vml_links_through(vml, f)) {
        next.vml->bytes = std::make_shared<const std::string>(std::move(vml));
        changed = true;
      }
    }
    if (!changed) continue;
    if (auto sh = c.c.sheet_mut(i)) (*sh)->kept = std::make_shared<const KeptContent>(std::move(next));
  }
}

void copy_kept_controls(Copying& c) {
  const Sheet& source = c.c.wb.sheet(c.source);
  if (!source.kept || !copies_controls(*source.kept)) return;
  const KeptContent& from = *source.kept;
  auto copy = c.c.sheet_mut(c.copy);
  if (!copy) return;
  // What the copy keeps is copied again to change: weighed first.
  if ((*copy)->kept && !work::room_for(kept_content_bytes(*(*copy)->kept))) return;
  KeptContent next = (*copy)->kept ? *(*copy)->kept : KeptContent{};
  next.controls = from.controls;
  next.ole_objects = from.ole_objects;
  next.vml = from.vml;
  // The relationships the controls and objects name (an object's embedding and its picture), and
  // the parts those and the drawing reach.
  std::vector<std::string> wanted;
  for (const std::optional<std::string>* element : {&from.controls, &from.ole_objects}) {
    if (!*element) continue;
    for (const std::string& id : rel_ids_in(**element))
      for (const KeptRel& r : from.rels)
        if (r.id == id && std::none_of(next.rels.begin(), next.rels.end(), [&](const KeptRel& q) { return q.id == id; })) {
          next.rels.push_back(r);
          if (!r.external) wanted.push_back(package::normalize(r.target));
        }
  }
  for (const KeptRel& r : from.vml->rels)
    if (!r.external) wanted.push_back(package::normalize(r.target));
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    if (work::piece()) return;
    for (const KeptPart& part : from.parts) {
      if (package::normalize(part.name) != wanted[k]) continue;
      if (std::none_of(next.parts.begin(), next.parts.end(), [&](const KeptPart& q) { return package::normalize(q.name) == wanted[k]; })) {
        next.parts.push_back(part);
        for (const KeptRel& r : part.rels)
          if (!r.external) wanted.push_back(package::normalize(r.target));
      }
    }
  }
  // The copy's shapes take numbers past every kept drawing's.
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < c.c.wb.sheets.size(); ++i) {
    const Sheet& sh = c.c.wb.sheet(i);
    if (sh.kept && sh.kept->vml && sh.kept->vml->bytes)
      for (const auto& [at, n] : shape_numbers(*sh.kept->vml->bytes)) last = std::max(last, n);
  }
  renumber_shapes(next, last / shapes_per_block + 1, **copy);
  (*copy)->kept = std::make_shared<const KeptContent>(std::move(next));
}

}  // namespace entry
}  // namespace quorvane::structure
