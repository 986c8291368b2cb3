// The worksheet elements that live partly in other parts (embedded objects, controls, background
// picture, printer settings) and the VML drawing that holds their shapes, kept while reading.
#include <algorithm>

#include "formats/package/utf8.h"
#include "formats/package/xml.h"
#include "formats/package/xml_entities.h"
#include "formats/xlsx/comments/kept_vml.h"
#include "formats/xlsx/kept/kept_anchors.h"
#include "formats/xlsx/sheets/kept_read.h"

namespace quorvane {
namespace {

// 512 MiB (512 * 1024 * 1024), the most that is read of one worksheet part.
constexpr std::uint64_t max_sheet_part = 536'870'912;

// A prefixed namespace declaration of the worksheet root. The value is kept raw, as it stood
// between its quotes, because `push_fragment` writes it back unchanged.
struct NsDecl {
  std::string prefix;
  std::string value;
};

// One kept element. For an AlternateContent wrapper, `name` is that of the element inside it,
// while `text` is still the whole wrapper.
struct Fragment {
  std::string name;
  std::string text;
};

struct Scan {
  std::vector<NsDecl> decls;
  std::vector<Fragment> fragments;
  // A relationship id, not a part name; `rel_by_id` resolves it later. The same holds for
  // `page_setup`.
  std::optional<std::string> legacy_drawing;
  std::optional<std::string> page_setup;
  // The first entity a kept element referred to: a save could not declare it.
  std::optional<std::string> entity;
};

std::string_view local_name(std::string_view qname) {
  const std::size_t colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

}  // namespace

namespace kept {

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The pointer points into `rels`, so it is good only while that vector is unchanged. Null means
// that no relationship has the id.
const KeptRel* rel_by_id(const std::vector<KeptRel>& rels, std::string_view id) {
  for (const KeptRel& r : rels)
    if (r.id == id) return &r;
  return nullptr;
}

// Makes the element self-contained (the root's namespace declarations it lacks are added to its
// start tag) and adds it when it is the first of its name.
void push_fragment(Scan& scan, std::string_view text, std::string_view name) {
  std::string element(text);
  const std::size_t gt = element.find('>');
  // Only the start tag is searched for declarations, since one made on a nested element would not
  // cover the outer one.
  const std::string_view start_tag = std::string_view(element).substr(0, gt == std::string::npos ? element.size() : gt);
  std::string added;
  for (const NsDecl& d : scan.decls)
    if (start_tag.find("xmlns:" + d.prefix + "=") == std::string_view::npos)
      added += " xmlns:" + d.prefix + "=\"" + d.value + "\"";
  if (!added.empty()) {
    // Finds the end of the element's name, where attributes may be inserted. In `<controls>` the
    // loop stops at index 9, the '>', giving `<controls xmlns:r="...">`. Stopping at '/' as well
    // keeps an empty element such as `<picture/>` well formed.
    std::size_t end = 1;
    while (end < element.size() && !xml::is_xml_space(element[end]) && element[end] != '/' && element[end] != '>') ++end;
    element.insert(end, added);
  }
  std::string fname;
  // A wrapper is judged by the first element inside its Choice. One that does not parse, or has no
  // filled Choice, is left out without a message. Parsing comes after the declarations are added,
  // so the tree is built from the self-contained text.
  if (name == "AlternateContent") {
    auto tree = xml::parse(element);
    if (!tree) return;
    const El* choice = tree->child("Choice");
    if (!choice || choice->children.empty()) return;
    fname = choice->children.front().name;
  } else {
    fname = std::string(name);
  }
  if (fname != "oleObjects" && fname != "controls" && fname != "picture") return;
  // At most one fragment per name is held, so a bare `controls` element and a wrapped one compete
  // and the earlier in the sheet stays.
  for (const Fragment& f : scan.fragments)
    if (f.name == fname) return;
  // Entities in every kept element are turned into plain text, but only the first one found is
  // remembered, for a single warning per sheet.
  if (auto entity = xml::foreign_entity(element)) {
    if (!scan.entity) scan.entity = std::move(entity);
    element = xml::plain_entities(element);
  }
  scan.fragments.push_back(Fragment{std::move(fname), std::move(element)});
}

}  // namespace kept

namespace {

// One pass over the worksheet's top-level elements; false when the XML is damaged.
bool scan_sheet(std::string_view text, Scan& scan) {
  xml::Reader reader(text);
  bool in_root = false;
  for (;;) {
    xml::Event e = reader.next();
    if (e.kind == xml::Tok::Error) return false;
    if (e.kind == xml::Tok::Eof) return true;
    if (!in_root) {
      if (e.kind == xml::Tok::Empty) return true;
      if (e.kind != xml::Tok::Start) continue;
      in_root = true;
      xml::AttrScan attrs(e.body);
      xml::RawAttr a;
      for (auto step = attrs.next(a); step != xml::AttrScan::Step::Done; step = attrs.next(a)) {
        if (step != xml::AttrScan::Step::Attr || !a.qname.starts_with("xmlns:")) continue;
        // `push_fragment` puts the value between double quotes, so a double quote inside it would
        // end the attribute early.
        if (a.value.find('"') != std::string_view::npos) continue;
        scan.decls.push_back(NsDecl{std::string(a.qname.substr(6)), std::string(a.value)});
      }
      continue;
    }
    // The loop below consumes the end tags of the children, so an end tag seen here closes the
    // root.
    if (e.kind == xml::Tok::End) return true;
    const std::string_view name = local_name(e.name);
    if (e.kind == xml::Tok::Empty) {
      if (name == "picture") kept::push_fragment(scan, e.raw, name);
      else if (name == "pageSetup") scan.page_setup = kept::rel_id_attr(e.body);
      else if (name == "legacyDrawing") scan.legacy_drawing = kept::rel_id_attr(e.body);
      continue;
    }
    if (e.kind != xml::Tok::Start) continue;
    if (name == "pageSetup") scan.page_setup = kept::rel_id_attr(e.body);
    else if (name == "legacyDrawing") scan.legacy_drawing = kept::rel_id_attr(e.body);
    const std::size_t begin = e.offset;
    std::size_t depth = 1;
    std::size_t end = 0;
    // Walks to the end tag that matches the child's start tag. For `<a><b/><c></c></a>` the depth
    // goes 1, 2, 1, 0, as the empty `b` does not count. `end` is then the offset just past the
    // closing tag, so the slice taken below covers the whole element.
    while (depth > 0) {
      const xml::Event inner = reader.next();
      if (inner.kind == xml::Tok::Error) return false;
      // Text that runs out inside an element ends the scan without an error: the fragments already
      // gathered stay and the unfinished one is not added.
      if (inner.kind == xml::Tok::Eof) return true;
      if (inner.kind == xml::Tok::Start) ++depth;
      else if (inner.kind == xml::Tok::End && --depth == 0) end = inner.offset + inner.raw.size();
    }
    const bool wanted = name == "picture" || name == "controls" || name == "oleObjects" || name == "AlternateContent";
    if (wanted && end - begin <= KeptReader::max_fragment) kept::push_fragment(scan, text.substr(begin, end - begin), name);
  }
}

// The relationships of the sheet that a kept element's text names.
std::vector<KeptRel> fragment_rels(std::string_view text, const std::vector<KeptRel>& rels) {
  std::vector<KeptRel> used;
  // The walk is used only to visit the ids; each is handed back as it was and the rewritten text
  // is ignored. Ids without a relationship are skipped, and an id used twice is listed twice.
  kept::map_rel_ids(text, [&](std::string_view id) -> std::optional<std::string> {
    if (const KeptRel* r = kept::rel_by_id(rels, id)) used.push_back(*r);
    return std::string(id);
  });
  return used;
}

}  // namespace

// Reads the sheet once into a Scan, then settles printer settings, the VML drawing and the
// fragments in that order. The drawing has to come before the fragments, because its failure
// removes the controls and objects that depend on it. An unreadable sheet gives a warning and
// leaves `dest` and `background` untouched.
void KeptReader::sheet_elements(read::Ctx& ctx, std::string_view part, std::string_view sheet_name,
                                const std::vector<KeptRel>& rels, KeptContent& dest,
                                std::optional<std::string>& background, Known& known) {
  const std::string sheet_q = "sheet " + kept::quoted(sheet_name) + ": ";
  const std::string unreadable = sheet_q + "controls and embedded objects could not be read and were dropped";
  auto bytes = scan_package(ctx).read_limited(part, max_sheet_part);
  if (!bytes || !*bytes) {
    ctx.warn(unreadable);
    return;
  }
  // Declared out here so that text converted into it lives as long as the `text` view.
  std::string storage;
  const std::string_view text = xml::to_utf8(**bytes, storage);
  Scan scan;
  if (xlsx_detail::utf8_first_fault(text) || !scan_sheet(text, scan)) {
    ctx.warn(unreadable);
    return;
  }

  if (scan.entity)
    ctx.warn(sheet_q + "controls and embedded objects refer to the XML entity " + xml::entity_ref(*scan.entity) +
             ", which a saved part cannot declare; it is kept as that text");

  if (scan.page_setup)
    if (const KeptRel* r = kept::rel_by_id(rels, *scan.page_setup); r && kept::is_kind(*r, {"printerSettings"})) {
      if (auto ok = keep(ctx, dest, {*r}, known)) dest.printer_settings = r->id;
      else ctx.report.drop("rel:printerSettings", sheet_q + "printer settings were dropped: " + ok.error());
    }

  // A background picture needs no shape in the VML drawing, so it neither calls for the drawing
  // nor is lost with it.
  const bool needs_vml = std::any_of(scan.fragments.begin(), scan.fragments.end(),
                                     [](const Fragment& f) { return f.name != "picture"; });
  // A drawing may hold shapes that live in the VML alone (buttons bound to macros, lines): keep
  // it for them too, so a save does not lose them. Notes-only drawings keep nothing.
  const bool vml_only = !needs_vml && scan.legacy_drawing.has_value();
  std::optional<KeptPart> vml;
  if (needs_vml || vml_only) {
    // While this is true, a failure is not reported, since a drawing that holds only notes loses
    // nothing here.
    bool silent = vml_only;  // until the drawing is known to hold shapes of its own
    auto read_vml = [&]() -> Result<void, std::string> {
      const KeptRel* r = scan.legacy_drawing ? kept::rel_by_id(rels, *scan.legacy_drawing) : nullptr;
      if (!r || r->external) return Err{std::string("the sheet has no VML drawing")};
      if (byte_budget_ == 0) return Err{std::string("it is too large")};
      if (kept::unusable_name(r->target)) return Err{std::string("a part has an unusable name")};
      auto data = ctx.pkg.read_limited(r->target, std::min(byte_budget_, max_vml));
      if (!data) {
        if (data.error().kind == IoError::TooLarge) return Err{std::string("it is too large")};
        return Err{data.error().text()};
      }
      if (!*data) return Err{r->target + " is missing"};
      const std::uint64_t size = (*data)->size();
      // The budget is unsigned, so it stops at 0 instead of wrapping: 100 less 30 leaves 70, and
      // 100 less 100 leaves 0. It is charged as soon as the bytes are read, even if a later check
      // refuses the drawing.
      byte_budget_ = byte_budget_ > size ? byte_budget_ - size : 0;
      if (xlsx_detail::utf8_first_fault(**data)) return Err{std::string("the VML drawing is not UTF-8")};
      std::string stripped = kept::strip_notes(**data);
      if (vml_only) {
        // Only shapes that say what they are count; a note drawn other than as v:shape would
        // come back twice, so such a drawing is left to the note writer.
        if (stripped.find("ObjectType=\"") == std::string::npos ||
            stripped.find("ObjectType=\"Note\"") != std::string::npos)
          return Err{std::string()};
        silent = false;
      }
      // Checks the bytes as read, not the stripped text. From here on a failure is reported, even
      // for a drawing without controls or objects.
      if (auto why = kept::entity_fault(r->target, **data)) return Err{std::move(*why)};
      auto own = keep_vml_closure(ctx, dest, r->target, known);
      if (!own) return Err{std::move(own).error()};
      vml = KeptPart{r->target, std::string(kept::ct_vml), std::move(*own),
                          std::make_shared<const std::string>(std::move(stripped))};
      return {};
    };
    if (auto ok = read_vml(); !ok) {
      // The objects' elements go, with the parts they and their drawing reach.
      if (!silent) {
        std::vector<KeptRel> gone;
        for (const Fragment& f : scan.fragments)
          if (f.name != "picture")
            for (KeptRel& r : fragment_rels(f.text, rels)) gone.push_back(std::move(r));
        if (const KeptRel* r = scan.legacy_drawing ? kept::rel_by_id(rels, *scan.legacy_drawing) : nullptr)
          gone.push_back(*r);
        kept::tell_reached(ctx, gone, sheet_q + "controls and embedded objects were dropped: " + ok.error(),
                           {"sheet:controls", "sheet:oleObjects", "sheet:AlternateContent"});
      }
      // Without their shapes the controls and objects are not kept; only the picture goes on to
      // the loop below.
      std::erase_if(scan.fragments, [](const Fragment& f) { return f.name != "picture"; });
    }
  }

  for (const Fragment& f : scan.fragments) {
    // Gathers the ids first and resolves them afterwards. One id without a relationship refuses
    // the whole element, unlike `fragment_rels`, which passes over it.
    auto keep_fragment = [&]() -> Result<void, std::string> {
      std::vector<std::string> ids;
      const auto walked = kept::map_rel_ids(f.text, [&](std::string_view id) -> std::optional<std::string> {
        ids.emplace_back(id);
        return std::string(id);
      });
      if (!walked) return Err{std::string("its XML is damaged")};
      std::vector<KeptRel> used;
      for (const std::string& id : ids) {
        const KeptRel* r = kept::rel_by_id(rels, id);
        if (!r) return Err{std::string("it refers to a missing relationship")};
        used.push_back(*r);
      }
      return keep(ctx, dest, used, known);
    };
    if (auto ok = keep_fragment()) {
      // The picture goes to the caller's `background`, not to `dest`. The others replace their
      // list with one entry, which is enough because `push_fragment` lets each name in once.
      if (f.name == "picture") background = f.text;
      else (f.name == "oleObjects" ? dest.ole_objects : dest.controls).assign(1, KeptText(f.text));
    } else {
      const std::string element = "sheet:" + f.name;
      kept::tell_reached(ctx, fragment_rels(f.text, rels), sheet_q + f.name + " were dropped: " + ok.error(), {element});
    }
  }

  // The drawing is stored only if some control or object was kept, or if it was read for its own
  // shapes.
  const bool shown = !dest.controls.empty() || !dest.ole_objects.empty();
  if (shown || (vml_only && vml)) {
    ctx.warn(sheet_q + "embedded objects and form controls are not shown; they are kept for saving");
    dest.vml = std::move(vml);
  }
  // Has to come last: it pairs the drawing's anchors with the controls and objects, so all of them
  // must already be in `dest`.
  kept::hold_control_slots(dest);
}

}  // namespace quorvane
