// What a save did not write back, by kind of content: the package read and the package written
// are each counted by the kinds of their relationships ("rel:"), the top-level elements of their
// workbook and worksheet parts that carry content ("book:", "sheet:"), their extension groups by
// URI ("ext:"), the formulas of what-if data tables ("cell:dataTable") and the blocks of
// alternative content in their drawings ("drawing:AlternateContent"). A kind the written
// package holds fewer of is dropped; it is told when a warning of the open named it (see
// `Dropped` of the formats), untold otherwise. The parts are scanned as text, one at a time, and a
// worksheet's cells are skipped unparsed: a sheet of millions of cells costs one search through
// its bytes.
#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "cli/check_diffs.h"
#include "cli/check_package.h"
#include "core/cell_ref.h"
#include "core/text.h"
#include "formats/package/package.h"
#include "formats/package/io_error.h"
#include "formats/package/utf8.h"
#include "formats/package/xml.h"
#include "formats/package/xml_reader.h"

namespace quorvane::check {
namespace {

using Counts = std::map<std::string, u64>;

// A relationship type's kind, as the readers' warnings name it.
std::string rel_kind(std::string_view type) { return dropped_rel_kind(type).substr(4); }

// Flags whose absence means true, so that true says nothing.
bool true_by_default(std::string_view local) {
  return local == "gridLinesSet" || local == "scaleWithDoc" || local == "alignWithMargins" ||
         local == "summaryBelow" || local == "summaryRight" || local == "showOutlineSymbols" ||
         local == "showHorizontalScroll" || local == "showVerticalScroll" || local == "showSheetTabs" ||
         local == "autoFilterDateGrouping";
}

// Flags of the page setup that a save writes from the model whichever way they are set (or, for
// gridLinesSet, a mark of the saving application): neither value is content of its own.
bool page_flag(std::string_view local) {
  return local == "gridLinesSet" || local == "scaleWithDoc" || local == "alignWithMargins";
}

// Whether a tag's attributes say anything: a value other than one a reader assumes when the
// attribute is absent (the empty text, 0 and false; true for the flags true by default), beside
// namespace declarations. Writers that spell out their defaults write no content by them.
bool has_attributes(std::string_view body) {
  xml::AttrScan scan(body);
  for (xml::RawAttr a;;) {
    const auto step = scan.next(a);
    if (step == xml::AttrScan::Step::Done) return false;
    if (step != xml::AttrScan::Step::Attr || xml::NsScope::declared_prefix(a.qname)) continue;
    const std::string_view local = xml::local_name(a.qname);
    const std::string_view v = a.value;
    if (true_by_default(local)) {
      // false is the one value that says something
      if ((v == "0" || v == "false") && !page_flag(local)) return true;
      continue;
    }
    if (v.empty() || v == "0" || v == "false") continue;
    if (v == "visible" && (local == "visibility" || local == "state")) continue;  // the default state
    return true;
  }
}

// Whether a sheet's protection element protects anything: its flags say what a protected sheet
// allows, and say nothing while the sheet is not protected.
bool protects(std::string_view body) {
  xml::AttrScan scan(body);
  for (xml::RawAttr a; scan.next(a) != xml::AttrScan::Step::Done;) {
    const std::string_view local = xml::local_name(a.qname);
    if (local == "sheet" && (a.value == "1" || a.value == "true")) return true;
    if (local == "password" || local == "hashValue") return !a.value.empty();
  }
  return false;
}

bool blank(std::string_view text) {
  for (const char c : text)
    if (!xml::is_xml_space(c)) return false;
  return true;
}

// Formulas of what-if data tables among a worksheet's cells, found by their type attribute.
u64 data_tables(std::string_view cells) {
  u64 n = 0;
  for (std::size_t at = cells.find("dataTable"); at != std::string_view::npos; at = cells.find("dataTable", at + 9))
    if (at >= 3 && cells.substr(at - 3, 2) == "t=" && (cells[at - 1] == '"' || cells[at - 1] == '\'')) ++n;
  return n;
}

// Marks of the application that saved a file rather than content: which application and build
// (fileVersion), its revision and document ids (revisionPtr), the folder the file was saved in
// (absPath, the one choice of an alternate-content block). A save here is another application,
// and says nothing of the others.
bool application_mark(std::string_view local) {
  return local == "fileVersion" || local == "revisionPtr" || local == "absPath" || local == "functionGroups";
}

// Elements that only name parts by relationship: the parts are compared by their relationships.
bool names_part(std::string_view local) {
  return local == "drawing" || local == "legacyDrawing" || local == "tableParts";
}

// Whether a worksheet's cells name cell metadata (a dynamic array's "cm", a rich value's "vm").
bool names_metadata(std::string_view cells) {
  for (const std::string_view attr : {" cm=", " vm="})
    if (cells.find(attr) != std::string_view::npos) return true;
  return false;
}

// A hyperlink element of a worksheet: the cell it starts at, the relationship it names, the place
// in the workbook it names and whether it shows a screen tip.
struct Link {
  std::string cell;
  std::string id;
  std::string location;
  bool tip = false;
};

// What a worksheet part says beside the counts of its elements.
struct SheetFacts {
  std::string header_footer;              // the relationship id its legacyDrawingHF names
  std::unordered_set<std::string> named;  // every relationship id its elements name
  std::vector<Link> links;
};

// A range's first cell as A1 ("$a$3:B4" gives "A3"), or the text as written when it is none.
std::string first_cell(std::string_view ref) {
  if (const auto range = RangeRef::parse(ref)) return range->start.a1();
  return std::string(ref);
}

// Whether a merge's range covers more than one cell: a merge of one cell merges nothing.
bool merges_cells(std::string_view ref) {
  const auto range = RangeRef::parse(ref);
  return range && range->start != range->end;
}

// The relationship id a tag names (a prefixed "id" attribute, the relationships namespace's).
std::optional<std::string_view> named_id(std::string_view body) {
  xml::AttrScan scan(body);
  for (xml::RawAttr a; scan.next(a) != xml::AttrScan::Step::Done;)
    if (xml::local_name(a.qname) == "id" && a.qname.find(':') != std::string_view::npos &&
        !xml::NsScope::declared_prefix(a.qname))
      return a.value;
  return std::nullopt;
}

std::optional<std::string_view> attr_of(std::string_view body, std::string_view local) {
  xml::AttrScan scan(body);
  for (xml::RawAttr a; scan.next(a) != xml::AttrScan::Step::Done;)
    if (xml::local_name(a.qname) == local && a.qname.find(':') == std::string_view::npos) return a.value;
  return std::nullopt;
}

// The top-level elements of a workbook or worksheet part, under `prefix`, and the URIs of the
// extension groups of its extension list. With `content_only` an element counts only when it
// carries content (attributes, children or text): an empty element in the package read says
// nothing a reader would miss, while the package written counts every element it holds; merges
// say only what their merges of more than one cell say. The cells of a worksheet are skipped as
// text. `facts` takes what the part's elements name: relationship ids, links, the header and
// footer pictures' drawing (legacyDrawingHF).
void count_part(std::string_view bytes, std::string_view prefix, bool content_only, Counts& out,
                bool* metadata_named = nullptr, SheetFacts* facts = nullptr) {
  std::string storage;
  const std::string_view text = xml::to_utf8(bytes, storage);
  xml::Reader reader(text);
  std::size_t depth = 0;
  std::string open;      // the top-level element being read
  bool content = false;  // whether it carries any
  bool in_ext_list = false;
  bool mark = false;     // it is (or holds only) a mark of the application that saved the file
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Eof || e.kind == xml::Tok::Error) return;
    if (e.kind == xml::Tok::Start || e.kind == xml::Tok::Empty) {
      const std::string_view local = xml::local_name(e.name);
      if (depth == 1) {
        if (local == "sheetData" && e.kind == xml::Tok::Start) {
          const std::string close = "</" + std::string(e.name) + ">";
          const std::size_t end = text.find(close, reader.pos());
          const std::string_view cells = text.substr(reader.pos(), end == std::string_view::npos ? text.npos : end - reader.pos());
          if (const u64 n = data_tables(cells)) out["cell:dataTable"] += n;
          if (metadata_named && names_metadata(cells)) *metadata_named = true;
          if (end == std::string_view::npos) return;
          reader.seek(end + close.size());
          continue;
        }
        if (facts && local == "legacyDrawingHF")
          if (const auto id = named_id(e.body)) facts->header_footer = *id;
        const bool said = local == "sheetProtection" ? protects(e.body)
                          : local == "mergeCells"    ? false
                                                     : has_attributes(e.body);
        if (e.kind == xml::Tok::Empty) {
          if ((!content_only || said) && !application_mark(local) && !names_part(local))
            ++out[std::string(prefix) + std::string(local)];
          if (facts)
            if (const auto id = named_id(e.body)) facts->named.emplace(*id);
          continue;
        }
        open = local;
        content = !content_only || said;
        in_ext_list = local == "extLst";
        mark = application_mark(local) || names_part(local);
      } else if (depth > 1) {
        // A child says what its attributes or its own children say; a merge, what its range says.
        if (open == "mergeCells") {
          if (!content_only || (depth == 2 && merges_cells(attr_of(e.body, "ref").value_or("")))) content = true;
        } else if (!content_only || has_attributes(e.body)) {
          content = true;
        }
        if (depth == 3 && open == "AlternateContent" && application_mark(local)) mark = true;
        if (facts && depth == 2 && open == "hyperlinks" && local == "hyperlink") {
          std::string_view location = attr_of(e.body, "location").value_or("");
          facts->links.push_back(Link{first_cell(attr_of(e.body, "ref").value_or("")),
                                      std::string(named_id(e.body).value_or("")), std::string(location),
                                      attr_of(e.body, "tooltip").has_value()});
        }
        if (in_ext_list && depth == 2 && local == "ext") {
          std::string uri = "no uri";
          xml::AttrScan scan(e.body);
          for (xml::RawAttr a; scan.next(a) != xml::AttrScan::Step::Done;)
            if (xml::local_name(a.qname) == "uri") uri = a.value;
          // A group the reader takes into the model is written again from it, in whatever form.
          if (!xml::is_read_extension(uri)) ++out["ext:" + uri];
        }
      }
      if (facts && depth >= 1)
        if (const auto id = named_id(e.body)) facts->named.emplace(*id);
      if (e.kind == xml::Tok::Start) ++depth;
    } else if (e.kind == xml::Tok::End) {
      if (depth == 0) continue;
      --depth;
      // An extension list is counted by its groups, not as an element of its own.
      if (depth == 1 && content && !in_ext_list && !mark) ++out[std::string(prefix) + open];
      if (depth == 1) in_ext_list = false;
    } else if (depth > 1 && (e.kind == xml::Tok::Text || e.kind == xml::Tok::CData || e.kind == xml::Tok::Ref)) {
      if (open != "mergeCells" && (e.kind != xml::Tok::Text || !blank(e.body))) content = true;
    }
  }
}

// Whether the entry of a part holds more than the check reads of one part.
bool too_large(const ZipReader& zip, std::string_view part) {
  const std::string key = part_key(part);
  for (std::size_t i = 0; i < zip.size(); ++i)
    if (part_key(zip.entry(i).name) == key && zip.entry(i).usize > max_part_bytes) return true;
  return false;
}

// Kinds whose content a save writes in another form, so that fewer of them is no loss: the used
// range, which a save computes from the cells; the calculation chain, an order of work that the
// next calculation rebuilds.
bool kept_elsewhere(std::string_view kind) {
  return kind == "sheet:dimension" || kind == "rel:calcChain";
}

// Whether a drawing part places anything: a drawing without anchors shows nothing, and a save
// writes no drawing for it.
bool places_anything(const ZipReader& zip, std::span<const std::string> names, std::string_view part) {
  auto text = read_listed(zip, names, part);
  if (!text) return false;
  xml::Reader reader(*text);
  std::size_t depth = 0;
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Eof || e.kind == xml::Tok::Error) return false;
    if (e.kind == xml::Tok::Start || e.kind == xml::Tok::Empty) {
      const std::string_view local = xml::local_name(e.name);
      if (depth == 1 && (local.ends_with("Anchor") || local == "AlternateContent")) return true;
      if (e.kind == xml::Tok::Start) ++depth;
    } else if (e.kind == xml::Tok::End && depth > 0) {
      --depth;
    }
  }
}

// The blocks of alternative content in a drawing part (an object offered in two forms, one for
// the readers that know the first): a save that writes only the second loses the first without
// changing the number of objects.
u64 alternate_blocks(const ZipReader& zip, std::span<const std::string> names, std::string_view part) {
  auto text = read_listed(zip, names, part);
  if (!text) return 0;
  xml::Reader reader(*text);
  u64 n = 0;
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Eof || e.kind == xml::Tok::Error) return n;
    if ((e.kind == xml::Tok::Start || e.kind == xml::Tok::Empty) && xml::local_name(e.name) == "AlternateContent") ++n;
  }
}

// Whether a small XML part holds nothing: a root element without children, text or attributes
// that say anything (an empty person list, a string table of no strings). Such a part tells a
// reader nothing, and a save that leaves it out loses nothing. Larger parts, and parts that are
// not XML by name or by content (pictures, printer settings, binary projects), carry content.
bool says_nothing(const ZipReader& zip, std::span<const std::string> names, std::string_view part,
                  const std::unordered_map<std::string, std::size_t>& entries) {
  constexpr std::uint64_t small_part = 4096;
  const auto at = entries.find(part_key(part));
  if (at == entries.end() || zip.entry(at->second).usize > small_part || !at->first.ends_with(".xml")) return false;
  auto text = read_listed(zip, names, part);
  if (!text) return false;
  xml::Reader reader(*text);
  std::size_t depth = 0;
  for (;;) {
    const xml::Event e = reader.next();
    // No root element at all (an empty part, a printer's settings): not XML, and what it holds
    // is its own.
    if (e.kind == xml::Tok::Error || e.kind == xml::Tok::Eof) return false;
    if (depth == 0 && e.kind == xml::Tok::Text && !blank(e.body)) return false;
    if (e.kind == xml::Tok::Start || e.kind == xml::Tok::Empty) {
      if (depth > 0 || has_attributes(e.body)) return false;
      if (e.kind == xml::Tok::Empty) return true;
      ++depth;
    } else if (e.kind == xml::Tok::End) {
      return true;
    } else if (depth > 0 && (e.kind == xml::Tok::CData || e.kind == xml::Tok::Ref ||
                             (e.kind == xml::Tok::Text && !blank(e.body)))) {
      return false;
    }
  }
}

// A link to a place in the workbook: its sheet, its first cell and the place.
using Place = std::tuple<std::string, std::string, std::string>;

struct PackageCounts {
  bool package = false;  // the bytes opened as a package with a workbook part
  Counts book;           // relationships, the workbook part and every sheet compared
  std::map<std::string, Counts> sheets;  // by sheet name; none for a part too large to read whole
  // Read: the links whose relationship leads to a place in the workbook ("#Sheet2!B3"), which a
  // save writes as the place itself. Written: the links that name a place and no relationship.
  std::set<Place> places;
};

// The kinds of a worksheet's relationships that only an element of the sheet reaches (by its
// relationship id): one that no element names leads a reader nowhere, and holds nothing.
bool reached_by_element(std::string_view kind) {
  for (const std::string_view k : {"hyperlink", "drawing", "printerSettings", "image", "table", "control", "ctrlProp",
                                   "oleObject", "package", "customProperty"})
    if (kind == k) return true;
  return false;
}

// A link's target or place as a reader takes it: blanks around it and leading "#" dropped.
std::string_view place_text(std::string_view t) {
  t = trim(t);
  while (!t.empty() && t.front() == '#') t.remove_prefix(1);
  return t;
}

// The relationships of a part as written (targets unresolved), by id.
std::map<std::string, Attrs> raw_relations(const ZipReader& zip, std::span<const std::string> names,
                                           std::string_view part) {
  std::map<std::string, Attrs> out;
  auto bytes = read_listed(zip, names, package::rels_part_name(part));
  if (!bytes) return out;
  auto els = xml_elements(*bytes);
  if (!els) return out;
  for (XmlElement& r : *els)
    if (r.name == "Relationship") out.emplace(std::string(attr(r.attrs, "Id").value_or("")), std::move(r.attrs));
  return out;
}

// A worksheet's links, once its relationships are known: the places they lead to (see
// PackageCounts::places), and, read, whether any leads anywhere or shows a screen tip: a list of
// links to nowhere holds nothing.
void weigh_links(const ZipReader& zip, std::span<const std::string> names, const ListedSheet& sheet,
                 const SheetFacts& facts, bool content_only, Counts& counts, std::set<Place>& places) {
  if (facts.links.empty()) return;
  const std::map<std::string, Attrs> rels = raw_relations(zip, names, sheet.part);
  bool holds = false;
  for (const Link& link : facts.links) {
    const std::string_view location = place_text(link.location);
    const auto rel = link.id.empty() ? rels.end() : rels.find(link.id);
    if (rel == rels.end()) {
      if (!content_only && !location.empty()) places.emplace(sheet.name, link.cell, location);
      holds = holds || !location.empty() || link.tip;
      continue;
    }
    const std::string_view written = attr(rel->second, "Target").value_or("");
    const std::string_view target = place_text(written);
    if (content_only && trim(written).starts_with('#') && !target.empty())
      places.emplace(sheet.name, link.cell,
                     std::string(target) + (location.empty() ? "" : "#") + std::string(location));
    holds = holds || !target.empty() || !location.empty() || link.tip;
  }
  if (content_only && !holds) counts.erase("sheet:hyperlinks");
}

// The source part of a relationships part ("a/_rels/b.xml.rels" relates "a/b.xml"), by its key.
std::string rels_source(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  const std::size_t slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  if (folder.ends_with("_rels/")) folder.resize(folder.size() - 6);
  if (ascii_lower(file).ends_with(".rels")) file.resize(file.size() - 5);
  return part_key(folder + file);
}

// The header and footer pictures' drawings of a package's sheets: the relationships their
// elements name (source part's key and id) and the parts they lead to. The element
// (sheet:legacyDrawingHF) stands for a drawing and the pictures it shows, a kind of its own: a
// save that loses them loses no note's or control's drawing.
struct HeaderFooterDrawings {
  std::set<std::pair<std::string, std::string>> rels;
  std::set<std::string> parts;

  void add(const ZipReader& zip, std::span<const std::string> names, const std::string& sheet_part,
           const std::string& id) {
    if (id.empty()) return;
    const Relations own = relations(zip, names, sheet_part);
    const auto r = own.find(id);
    if (r == own.end()) return;
    rels.emplace(part_key(sheet_part), id);
    parts.insert(part_key(r->second.second));
  }
};

PackageCounts counts_of(std::string_view bytes, bool content_only) {
  PackageCounts out;
  auto zip = open_zip(bytes);
  if (!zip) return out;
  const std::vector<std::string> names = zip_names(*zip);
  const std::string main_part = main_part_name(*zip, names);
  auto book = read_listed(*zip, names, main_part);
  if (!book) return out;
  auto book_els = xml_elements(*book);
  // A binary workbook's package holds other kinds of parts altogether: nothing compares.
  if (!book_els || book_els->empty() || book_els->front().name != "workbook") return out;
  out.package = true;
  count_part(*book, "book:", content_only, out.book);
  const Relations book_rels = relations(*zip, names, main_part);
  bool metadata_named = false;
  HeaderFooterDrawings header_footer;
  std::map<std::string, SheetFacts> facts;  // by the worksheet part's key
  // The drawings of each sheet, by their part's key: a save writes one drawing a sheet, holding the
  // objects of every drawing the sheet named (the sheet's elements and objects are compared apart).
  std::map<std::string, std::string> drawing_owner;
  for (const ListedSheet& sheet : listed_worksheets(*zip, names, *book_els, book_rels)) {
    for (const auto& [id, rel] : relations(*zip, names, sheet.part))
      if (rel.first == "drawing") drawing_owner.emplace(part_key(rel.second), part_key(sheet.part));
    // A part cut off at the reading limit would lose the elements after its cells.
    if (too_large(*zip, sheet.part)) {
      metadata_named = true;  // its cells unread, they may name metadata
      continue;
    }
    auto text = read_listed(*zip, names, sheet.part);
    if (!text) continue;
    SheetFacts& own = facts[part_key(sheet.part)];
    Counts& counts = out.sheets[sheet.name];
    count_part(*text, "sheet:", content_only, counts, &metadata_named, &own);
    header_footer.add(*zip, names, sheet.part, own.header_footer);
    weigh_links(*zip, names, sheet, own, content_only, counts, out.places);
  }
  // A chart sheet's header and footer pictures count as a worksheet's do, its other elements not.
  for (const XmlElement& e : *book_els) {
    if (e.name != "sheet") continue;
    const auto rel = book_rels.find(std::string(attr(e.attrs, "id").value_or("")));
    if (rel == book_rels.end() || rel->second.first != "chartsheet" || too_large(*zip, rel->second.second)) continue;
    auto text = read_listed(*zip, names, rel->second.second);
    if (!text) continue;
    Counts elements;
    SheetFacts own;
    count_part(*text, "sheet:", content_only, elements, nullptr, &own);
    // Listed whether it has them or not: a sheet is compared only when both packages list it.
    Counts& counts = out.sheets[std::string(attr(e.attrs, "name").value_or(""))];
    if (const auto hf = elements.find("sheet:legacyDrawingHF"); hf != elements.end())
      counts["sheet:legacyDrawingHF"] += hf->second;
    header_footer.add(*zip, names, rel->second.second, own.header_footer);
  }
  // A relationship to a part the package lacks leads to nothing: only those reaching content count.
  std::unordered_map<std::string, std::size_t> entries;  // part key -> entry index
  for (std::size_t i = 0; i < zip->size(); ++i) entries.emplace(part_key(zip->entry(i).name), i);
  // The pictures of one sheet's drawings, by their bytes: one drawing in a save, whose pictures of
  // one image share one relationship.
  std::map<std::string, std::set<std::pair<std::uint64_t, std::uint32_t>>> sheet_images;
  std::set<std::string> sheets_drawn;  // the sheets whose drawing was counted
  for (const std::string& name : names) {
    if (!ascii_lower(name).ends_with(".rels")) continue;
    const std::string source = rels_source(name);
    // A header and footer drawing's pictures are counted with it.
    if (header_footer.parts.contains(source)) continue;
    auto rels = read_listed(*zip, names, name);
    if (!rels) continue;
    auto els = xml_elements(*rels);
    if (!els) continue;
    // "a/_rels/b.xml.rels" relates the part "a/b.xml", whose folder its targets start from.
    std::string base = name;
    std::replace(base.begin(), base.end(), '\\', '/');
    base.resize(base.rfind('/') + 1);
    if (base.ends_with("_rels/")) base.resize(base.size() - 6);
    // The pictures of one part by their bytes (size and checksum): pictures of one image share one
    // relationship in a save, which loses nothing.
    std::set<std::pair<std::uint64_t, std::uint32_t>> own_images;
    const auto owner = drawing_owner.find(source);
    std::set<std::pair<std::uint64_t, std::uint32_t>>& images =
        owner == drawing_owner.end() ? own_images : sheet_images[owner->second];
    const auto sheet = facts.find(source);
    for (const XmlElement& r : *els) {
      if (r.name != "Relationship") continue;
      // One without an id or a target can be named by no part and leads nowhere.
      if (attr(r.attrs, "Id").value_or("").empty() || !attr(r.attrs, "Target")) continue;
      // The drawing of a sheet's header and footer pictures counts as its element.
      if (header_footer.rels.contains({source, std::string(attr(r.attrs, "Id").value_or(""))})) continue;
      const std::string kind = rel_kind(attr(r.attrs, "Type").value_or(""));
      // What no element of its sheet names, and a link that leads nowhere, hold nothing.
      if (content_only && sheet != facts.end()) {
        if (reached_by_element(kind) && !sheet->second.named.contains(std::string(attr(r.attrs, "Id").value_or(""))))
          continue;
        if (kind == "hyperlink" && place_text(attr(r.attrs, "Target").value_or("")).empty()) continue;
      }
      // A hyperlink's target is an address (a place in the workbook among them), never a part.
      if (kind != "hyperlink" && !iequals_ascii(attr(r.attrs, "TargetMode").value_or(""), "External")) {
        const std::string target = resolve_target(base, attr(r.attrs, "Target").value_or(""));
        const auto entry = entries.find(part_key(target));
        if (entry == entries.end()) continue;
        if (kind == "drawing" && !places_anything(*zip, names, target)) continue;
        if (kind == "drawing")
          if (const u64 n = alternate_blocks(*zip, names, target)) out.book["drawing:AlternateContent"] += n;
        // A sheet's second drawing is its first's: its objects go into the one drawing a save writes.
        if (kind == "drawing" && drawing_owner.contains(part_key(target)) && !sheets_drawn.insert(source).second)
          continue;
        // A sheet is content however little it holds: the workbook shows its tab.
        if (content_only && !kind.ends_with("sheet") && !kind.ends_with("Sheet") &&
            says_nothing(*zip, names, target, entries))
          continue;
        const ZipEntry& z = zip->entry(entry->second);
        if (kind == "image" && !images.emplace(z.usize, z.crc).second) continue;
      }
      ++out.book["rel:" + kind];
    }
  }
  // Cell metadata no cell names (a dynamic array's mark left after the array went) says nothing:
  // a save writes the metadata its cells need.
  if (content_only && !metadata_named) out.book.erase("rel:sheetMetadata");
  return out;
}

}  // namespace

std::vector<DroppedKind> dropped_kinds(std::string_view source, std::string_view written,
                                       const std::set<std::string>& told) {
  std::vector<DroppedKind> out;
  PackageCounts read = counts_of(source, true);
  if (!read.package) return out;
  PackageCounts back = counts_of(written, false);
  // Sheets are compared by name when both sides read whole; a sheet lost is another category's.
  for (const auto& [name, counts] : read.sheets) {
    const auto it = back.sheets.find(name);
    if (it == back.sheets.end()) continue;
    for (const auto& [kind, n] : counts) read.book[kind] = sat_add(read.book[kind], n);
    for (const auto& [kind, n] : it->second) back.book[kind] = sat_add(back.book[kind], n);
  }
  // A link's relationship to a place in the workbook that the save wrote as the place is kept.
  u64 placed = 0;
  for (const Place& p : read.places) placed += back.places.count(p);
  if (placed != 0) back.book["rel:hyperlink"] = sat_add(back.book["rel:hyperlink"], placed);
  for (const auto& [kind, n] : read.book) {
    const auto it = back.book.find(kind);
    const u64 m = it == back.book.end() ? 0 : it->second;
    if (m < n && !kept_elsewhere(kind)) out.push_back(DroppedKind{kind, n, m, told.count(kind) > 0});
  }
  return out;
}

Category untold_category(const std::vector<DroppedKind>& dropped, u64 max_report) {
  Diffs d{"untold", 0, {}, max_report};
  for (const DroppedKind& k : dropped)
    if (!k.told) d.push_with([&] { return k.kind + ": " + std::to_string(k.read) + " → " + std::to_string(k.written); });
  return std::move(d).done();
}

}  // namespace quorvane::check
