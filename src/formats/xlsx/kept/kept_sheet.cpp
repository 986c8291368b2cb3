// A worksheet's kept content on writing, and its note drawing, merged with a kept VML drawing.
#include "formats/xlsx/kept/kept_sheet.h"

#include <algorithm>
#include <set>
#include <utility>

#include "formats/package/ooxml_names.h"
#include "formats/package/package.h"
#include "formats/package/utf8.h"
#include "formats/xlsx/comments/kept_vml.h"
#include "formats/xlsx/sheets/kept_read.h"

namespace quorvane::write {
namespace {

constexpr std::size_t notes_per_block = 1023;

std::optional<std::size_t> last_xml_end(std::string_view k) {
  const std::size_t at = k.rfind("</xml>");
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

std::string join_blocks(const std::vector<std::uint32_t>& blocks, std::string_view sep_first) {
  std::string s;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0 || !sep_first.empty()) s += ',';
    s += std::to_string(blocks[i]);
  }
  return s;
}

constexpr std::uint32_t last_block = UINT32_MAX / 2;

// The blocks of shape ids taken so far in this save: at first those of every kept drawing of the
// workbook, whose shapes keep their numbers.
std::set<std::uint32_t>& taken_blocks(const SheetOut& so) {
  KeptOut& k = so.out.kept;
  if (k.vml_blocks_found) return k.vml_blocks;
  k.vml_blocks_found = true;
  for (const auto& s : so.book.sheets)
    if (s->kept && s->kept->vml && s->kept->vml->bytes)
      for (const std::uint64_t n : kept::shape_numbers(*s->kept->vml->bytes))
        k.vml_blocks.insert(static_cast<std::uint32_t>(std::min<std::uint64_t>(n / 1024, last_block)));
  return k.vml_blocks;
}

// The blocks a sheet's notes need: `first` when no drawing of the workbook holds it, else the next
// free one; then blocks that no sheet of this save takes as its own, so a sheet with many notes
// never reaches into the next sheet's numbers. Each is taken for this save, and none is a block a
// kept drawing's shapes use.
std::vector<std::uint32_t> note_blocks(const SheetOut& so, std::uint32_t first) {
  const std::size_t n = so.sheet.comments.size();
  const std::size_t needed = n == 0 ? 1 : (n + notes_per_block - 1) / notes_per_block;
  std::set<std::uint32_t>& taken = taken_blocks(so);
  const auto free_from = [&](std::uint32_t b) {
    while (taken.contains(b) && b < last_block) ++b;
    taken.insert(b);
    return b;
  };
  std::vector<std::uint32_t> blocks{free_from(std::max<std::uint32_t>(first, 1))};
  if (needed > 1) {
    std::uint32_t with_notes = 0;
    for (const auto& s : so.book.sheets)
      if (!s->comments.empty()) ++with_notes;
    std::uint32_t& last = so.out.kept.note_blocks;
    last = std::max({last, with_notes, blocks.front()});
    while (blocks.size() < needed) {
      last = free_from(std::min(last + 1, last_block));
      blocks.push_back(last);
    }
  }
  so.out.kept.note_blocks = std::max(so.out.kept.note_blocks, blocks.front());
  return blocks;
}

// The style of a note's box drawn anew, from the shape it was read with when that shape gave no
// anchor: readers then place and size the box by the style alone, so its place and size are the
// shape's own, with this drawing's stacking and visibility. None when there is no such shape, or
// the note has left the cell it was read in.
std::optional<std::string> style_without_anchor(const CellRef& at_cell, const Comment& c, std::size_t z, bool visible) {
  const auto read = c.kept_shape.against(NotePlace{at_cell, c.visible});
  if (!read || !(read.snapshot->cell == at_cell)) return std::nullopt;
  const std::string& shape = read.markup->shape;
  const std::size_t gt = shape.find('>');
  if (shape.empty() || gt == std::string::npos || shape.find("<x:Anchor") != std::string::npos) return std::nullopt;
  const std::size_t at = shape.find(" style=\"");
  if (at == std::string::npos || at > gt) return std::nullopt;
  const std::size_t from = at + 8;
  const std::size_t to = shape.find('"', from);
  if (to == std::string::npos || to > gt) return std::nullopt;
  std::string out;
  std::size_t start = from;
  while (start < to) {
    std::size_t end = shape.find(';', start);
    if (end == std::string::npos || end > to) end = to;
    const std::string_view part = std::string_view(shape).substr(start, end - start);
    const std::string_view key = part.substr(0, part.find(':'));
    if (!part.empty() && key != "z-index" && key != "visibility") out.append(part).append(";");
    start = end + 1;
  }
  if (out.find("width:") == std::string::npos || out.find("height:") == std::string::npos) return std::nullopt;
  return out + "z-index:" + std::to_string(z) + ";visibility:" + (visible ? "visible" : "hidden");
}

// The key that tells two relationships to one target apart from others.
std::string rel_key(const KeptRel& r) {
  return r.rel_type + '\n' + (r.external ? "external:" + r.target : package::normalize(r.target));
}

}  // namespace

std::map<CellRef, IdMap> note_fills(SheetOut& so, std::vector<KeptRel>& rels, Renames& renames) {
  std::map<CellRef, IdMap> out;
  std::set<std::string> used;
  std::map<std::string, std::string> by_key;
  for (const KeptRel& r : rels) {
    used.insert(r.id);
    by_key.try_emplace(rel_key(r), r.id);
  }
  // The parts first, once each: a part the kept drawing brings already is not written twice.
  std::vector<KeptPart> parts;
  for (const auto& [at, c] : so.sheet.comments)
    if (const NoteShape* read = note_as_read(at, c))
      for (const KeptPart& p : read->parts) {
        const std::string key = package::normalize(p.name);
        if (!renames.contains(key) &&
            std::none_of(parts.begin(), parts.end(), [&](const KeptPart& q) { return package::normalize(q.name) == key; }))
          parts.push_back(p);
      }
  renames.merge(write_parts(so.out, parts));
  std::uint32_t fresh = 0;
  for (const auto& [at, c] : so.sheet.comments) {
    const NoteShape* read = note_as_read(at, c);
    if (!read || read->rels.empty()) continue;
    IdMap& ids = out[at];
    for (const KeptRel& r : read->rels) {
      auto [known, added] = by_key.try_emplace(rel_key(r));
      if (added) {
        std::string id = r.id;
        while (!used.insert(id).second) id = "rId" + std::to_string(++fresh);
        known->second = id;
        rels.push_back(KeptRel{id, r.rel_type, r.target, r.external});
      }
      ids[r.id] = known->second;
    }
  }
  return out;
}

std::uint64_t note_shape_number(const std::vector<std::uint32_t>& blocks, std::size_t k) {
  const std::size_t b = std::min(k / notes_per_block, blocks.size() - 1);
  return static_cast<std::uint64_t>(blocks[b]) * 1024 + (k - b * notes_per_block) + 1;
}

const NoteShape* note_as_read(const CellRef& at, const Comment& c) {
  const NoteShape* read = c.kept_shape.against(NotePlace{at, c.visible}).holding();
  if (!read || read->shape.empty()) return nullptr;
  if (read->shape.find(" type=\"#") != std::string::npos && read->shape.find(" type=\"#_x0000_t202\"") == std::string::npos)
    return nullptr;
  return read;
}

std::string note_vml(const std::map<CellRef, Comment>& comments, const std::vector<std::uint32_t>& blocks,
                     const std::map<CellRef, IdMap>& fill_ids) {
  std::string s = "<xml xmlns:v=\"" + std::string(names::ns_vml) + "\" xmlns:o=\"" + std::string(names::ns_vml_office) +
                  "\" xmlns:x=\"" + std::string(names::ns_vml_excel) +
                  "\"><o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"";
  s += join_blocks(blocks, {});
  s += "\"/></o:shapelayout><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
       "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" "
       "o:connecttype=\"rect\"/></v:shapetype>";
  std::size_t k = 0;
  for (const auto& [at, c] : comments) {
    // A note still in its cell, shown or hidden as read, keeps the box it was drawn with.
    if (const NoteShape* read = note_as_read(at, c)) {
      std::string shape = kept::with_shape_number(read->shape, note_shape_number(blocks, k));
      if (const auto ids = fill_ids.find(at); ids != fill_ids.end()) shape = kept::with_rel_ids(shape, ids->second);
      s += shape;
      ++k;
      continue;
    }
    const std::string row = std::to_string(at.row);
    const std::string col = std::to_string(at.col);
    // A box the file placed by its style alone keeps that place and size.
    const std::optional<std::string> styled = style_without_anchor(at, c, k + 1, c.visible);
    const std::string style =
        styled ? *styled
               : "position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:108pt;height:59.25pt;z-index:" +
                     std::to_string(k + 1) + ";visibility:" + (c.visible ? "visible" : "hidden");
    const std::string anchor =
        styled ? std::string()
               : "<x:Anchor>" + std::to_string(static_cast<std::uint64_t>(at.col) + 1) + ", 15, " + row + ", 2, " +
                     std::to_string(static_cast<std::uint64_t>(at.col) + 3) + ", 15, " +
                     std::to_string(static_cast<std::uint64_t>(at.row) + 4) + ", 16</x:Anchor>";
    s += "<v:shape id=\"_x0000_s" + std::to_string(note_shape_number(blocks, k)) + "\" type=\"#_x0000_t202\" style=\"" +
         style +
         "\" fillcolor=\"#ffffe1\" o:insetmode=\"auto\"><v:fill color2=\"#ffffe1\"/><v:shadow on=\"t\" "
         "color=\"black\" obscured=\"t\"/><v:path o:connecttype=\"none\"/><v:textbox "
         "style=\"mso-direction-alt:auto\"><div style=\"text-align:left\"></div></v:textbox><x:ClientData "
         "ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/>" +
         anchor + "<x:AutoFill>False</x:AutoFill><x:Row>" + row + "</x:Row><x:Column>" + col + "</x:Column>" +
         (c.visible ? "<x:Visible/>" : "") + "</x:ClientData></v:shape>";
    ++k;
  }
  s += "</xml>";
  return s;
}

namespace {

// The relationship ids an element names.
std::set<std::string> ids_in(std::string_view element) {
  std::set<std::string> out;
  kept::map_rel_ids(element, [&](std::string_view id) -> std::optional<std::string> {
    out.emplace(id);
    return std::string(id);
  });
  return out;
}

// The parts reachable from the targets given, through the parts' own relationships.
std::set<std::string> reached(const std::vector<KeptPart>& parts, std::vector<std::string> targets) {
  std::set<std::string> seen;
  while (!targets.empty()) {
    std::string name = package::normalize(targets.back());
    targets.pop_back();
    if (!seen.insert(name).second) continue;
    for (const KeptPart& p : parts)
      if (package::normalize(p.name) == name)
        for (const KeptRel& r : p.rels)
          if (!r.external) targets.push_back(r.target);
  }
  return seen;
}

}  // namespace

SheetKept SheetKept::write(SheetOut& so) {
  SheetKept k;
  const Sheet& sh = so.sheet;
  if (!sh.kept) return k;
  k.kept_ = sh.kept;
  // Elements whose kept items no longer hold are not written: the background once the sheet has a
  // background picture of its own or a command cleared it, the header and footer pictures once no
  // header or footer names one.
  if (const auto* bg = sh.kept_background.against(sh.background_pictures()).holding()) k.background_ = *bg;
  if (const auto* hf = k.kept_->header_footer_drawing.against(sh.print.has_picture_code()).holding())
    k.header_footer_ = *hf;
  // The relationships only those elements name (pictures and the pictures' drawing) go when they
  // go, with the parts only they reach.
  std::set<std::string> named;
  for (const std::optional<std::string>* e : {&k.background_, &k.header_footer_})
    if (*e) named.merge(ids_in(**e));
  for (const std::vector<KeptText>* list : {&k.kept_->ole_objects, &k.kept_->controls})
    for (const KeptText& e : *list) named.merge(ids_in(e.markup()));
  for (const KeptText& e : k.kept_->cells.extensions) named.merge(ids_in(e.markup()));
  if (k.kept_->printer_settings) named.insert(*k.kept_->printer_settings);
  std::set<std::string> unused;
  for (const KeptRel& r : k.kept_->rels)
    if (kept::is_kind(r, {"image", "vmlDrawing"}) && !named.contains(r.id)) unused.insert(r.id);
  if (unused.empty()) {
    k.renames_ = write_parts(so.out, k.kept_->parts);
    k.ids_ = attach(so.rels, k.kept_->rels, k.renames_);
    return k;
  }
  std::vector<KeptRel> rels;
  std::vector<std::string> kept_targets, dropped_targets;
  for (const KeptRel& r : k.kept_->rels) {
    if (!unused.contains(r.id)) rels.push_back(r);
    if (!r.external) (unused.contains(r.id) ? dropped_targets : kept_targets).push_back(r.target);
  }
  if (k.kept_->vml)
    for (const KeptRel& r : k.kept_->vml->rels)
      if (!r.external) kept_targets.push_back(r.target);
  const std::set<std::string> still = reached(k.kept_->parts, std::move(kept_targets));
  const std::set<std::string> gone = reached(k.kept_->parts, std::move(dropped_targets));
  std::vector<KeptPart> parts;
  for (const KeptPart& p : k.kept_->parts) {
    const std::string name = package::normalize(p.name);
    if (!gone.contains(name) || still.contains(name)) parts.push_back(p);
  }
  k.renames_ = write_parts(so.out, parts);
  k.ids_ = attach(so.rels, rels, k.renames_);
  return k;
}

std::optional<std::string> SheetKept::page_setup_id() const {
  if (!kept_ || !kept_->printer_settings) return std::nullopt;
  const auto it = ids_.find(*kept_->printer_settings);
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

std::string SheetKept::elements() const {
  if (!kept_) return {};
  std::string s;
  for (const auto* element : {&header_footer_, &background_})
    if (*element)
      if (const auto text = remap(**element, ids_)) s += *text;
  for (const std::vector<KeptText>* list : {&kept_->ole_objects, &kept_->controls})
    for (const KeptText& e : *list)
      if (const auto text = remap(e.markup(), ids_)) s += *text;
  return s;
}

std::string SheetKept::ignored_errors() const {
  if (!kept_) return {};
  std::string s;
  for (const KeptText& x : kept_->cells.ignored_errors)
    if (const auto text = remap(x.markup(), ids_)) s += *text;
  return s;
}

std::string SheetKept::consolidation() const {
  if (!kept_) return {};
  std::string s;
  for (const KeptText& x : kept_->data_consolidate)
    if (const auto text = remap(x.markup(), ids_)) s += *text;
  return s;
}

std::string SheetKept::custom_views() const {
  if (!kept_) return {};
  std::string s;
  for (const KeptText& x : kept_->cells.custom_views)
    if (const auto text = remap(x.markup(), ids_)) s += *text;
  return s;
}

std::string SheetKept::extensions() const {
  if (!kept_) return {};
  std::string s;
  for (const KeptText& x : kept_->cells.extensions)
    if (const auto text = remap(x.markup(), ids_)) s += *text;
  return s;
}

void SheetKept::write_vml_rels(const Renames& renames, const std::vector<KeptRel>& rels,
                               std::string_view vml_name, BookOut& out) {
  if (rels.empty()) return;
  out.part(package::rels_part_name(vml_name), std::nullopt, part_rels_xml(rels, renames));
}

std::optional<std::string> SheetKept::lone_vml(SheetOut& so) {
  if (!kept_ || !kept_->vml) return std::nullopt;
  const KeptPart& vml = *kept_->vml;
  if (kept::unusable_name(vml.name)) return std::nullopt;
  const std::string name = so.out.kept.claim(vml.name);
  so.out.part(name, kept::ct_vml, vml.bytes ? *vml.bytes : std::string());
  write_vml_rels(renames_, vml.rels, name, so.out);
  return so.rels.add("vmlDrawing", "/" + name);
}

std::optional<std::uint32_t> SheetKept::merge_block() const {
  if (!kept_ || !kept_->vml || !kept_->vml->bytes) return std::nullopt;
  const std::string_view k = *kept_->vml->bytes;
  if (!last_xml_end(k)) return std::nullopt;
  std::uint64_t top = 0;
  for (const std::uint64_t n : kept::shape_numbers(k)) top = std::max(top, n);
  const std::uint64_t b = top / 1024 + 1;
  // Shape numbers of up to 18 digits give blocks beyond 32 bits; such a drawing keeps its shapes
  // and the notes take the last representable block rather than a wrapped one.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(b, UINT32_MAX / 2));
}

std::string SheetKept::notes_vml(std::string_view notes, const std::vector<std::uint32_t>& blocks) const {
  if (!kept_ || !kept_->vml) return std::string(notes);
  std::string k = xlsx_detail::lossy(kept_->vml->bytes ? std::string_view(*kept_->vml->bytes) : std::string_view());
  const auto end = last_xml_end(k);
  if (!end) return std::string(notes);
  // The note shapes are written under "v", "o" and "x": the kept drawing declares them on its
  // root, or, where it binds one of them to another namespace, each shape declares them itself.
  const kept::VmlNames names = kept::VmlNames::of(k);
  const auto declared = kept::declaring_usual_prefixes(k);
  const std::size_t added = declared ? declared->size() - k.size() : 0;
  if (declared) k = *declared;
  const auto placed = [&](std::string_view element) {
    std::string el(element);
    if (declared) return el;
    const std::size_t at = el.find_first_of(" \t\r\n/>", 1);
    if (at != std::string::npos)
      el.insert(at, " xmlns:v=\"" + std::string(names::ns_vml) + "\" xmlns:o=\"" + std::string(names::ns_vml_office) +
                        "\" xmlns:x=\"" + std::string(names::ns_vml_excel) + "\"");
    return el;
  };
  std::string insert;
  if (k.find("id=\"_x0000_t202\"") == std::string::npos) {
    const std::size_t a = notes.find("<v:shapetype");
    if (a != std::string_view::npos) {
      const std::size_t b = notes.find("</v:shapetype>", a);
      if (b != std::string_view::npos) insert += placed(notes.substr(a, b + 14 - a));
    }
  }
  std::size_t j = 0;
  for (const auto& [b, e] : kept::note_spans(notes)) {
    const std::string_view shape = notes.substr(b, e - b);
    const std::size_t id = shape.find("id=\"_x0000_s");
    const std::size_t close = id == std::string_view::npos ? id : shape.find('"', id + 4);
    if (close == std::string_view::npos) {
      insert += placed(shape);
    } else {
      insert += placed(std::string(shape.substr(0, id)) + "id=\"_x0000_s" +
                       std::to_string(note_shape_number(blocks, j)) + "\"" + std::string(shape.substr(close + 1)));
    }
    ++j;
  }
  std::string head = k.substr(0, *end + added);
  // The drawing's id map, under whatever prefix the drawing gives the Office namespace.
  std::size_t idmap = std::string::npos;
  for (const std::string& p : names.o)
    idmap = std::min(idmap, head.find("<" + (p.empty() ? std::string() : p + ":") + "idmap"));
  // It lists the blocks the kept shapes use and the notes' blocks, each once: a block the file
  // listed for the notes it held may be another drawing's now.
  if (idmap != std::string::npos)
    if (const std::size_t data = head.find("data=\"", idmap); data != std::string::npos)
      if (const std::size_t quote = head.find('"', data + 6); quote != std::string::npos) {
        std::set<std::uint32_t> used(blocks.begin(), blocks.end());
        for (const std::uint64_t n : kept::shape_numbers(k))
          used.insert(static_cast<std::uint32_t>(std::min<std::uint64_t>(n / 1024, last_block)));
        head.replace(data + 6, quote - data - 6, join_blocks(std::vector<std::uint32_t>(used.begin(), used.end()), {}));
      }
  return head + insert + k.substr(*end + added);
}

std::string SheetKept::note_drawing(SheetOut& so, std::uint32_t k) {
  const std::string n = std::to_string(k);
  const std::string name = "xl/drawings/vmlDrawing" + n + ".vml";
  so.out.default_type("vml", kept::ct_vml);
  const auto merge = merge_block();
  const std::vector<std::uint32_t> blocks = note_blocks(so, merge.value_or(k));
  // The drawing's relationships: the kept drawing's, ids as read, then those of the pictures
  // filling notes drawn as read, each under an id the drawing leaves free.
  std::vector<KeptRel> rels = kept_ && kept_->vml ? kept_->vml->rels : std::vector<KeptRel>{};
  Renames renames = renames_;
  const std::map<CellRef, IdMap> fill_ids = note_fills(so, rels, renames);
  std::string text = note_vml(so.sheet.comments, blocks, fill_ids);
  if (kept_ && kept_->vml) text = notes_vml(text, blocks);
  write_vml_rels(renames, rels, name, so.out);
  so.out.part(name, std::nullopt, std::move(text));
  so.rels.add("comments", "../comments" + n + ".xml");
  return so.rels.add("vmlDrawing", "../drawings/vmlDrawing" + n + ".vml");
}

}  // namespace quorvane::write
