// The round trip's count of what each sheet shows beside its cells (tables, drawing objects, slicers
// and timelines, and the shapes that show those), in the package read and in the package written: a
// feature that opening dropped (a part lost to a relationship id used twice, a drawing too large
// to read) is written by no save, so it shows here even though the model compares equal.
#include <map>

#include "cli/check_diffs.h"
#include "cli/check_package.h"
#include "core/text.h"
#include "formats/package/package.h"
#include "formats/package/xml_reader.h"
#include "formula/printer.h"

namespace quorvane::check {
namespace {

// What one sheet shows beside its cells, counted from its relationships and the parts they lead to.
struct SheetShows {
  u64 tables = 0;
  // The anchors of its drawings (each an object, or the alternatives of one), over every drawing
  // part: a save writes one drawing, into which a second drawing element's objects go.
  u64 drawn = 0;
  u64 slicers = 0;       // slicer and timeline elements of the sheet's slicer and timeline parts
  u64 slicer_shapes = 0;  // drawing anchors showing a slicer or a timeline
};

// Every start tag of a part, by its local name, scanned without building anything: a drawing may
// be large.
template <class F>
void each_start_tag(std::string_view text, F&& f) {
  xml::Reader reader(text);
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Eof || e.kind == xml::Tok::Error) return;
    if (e.kind == xml::Tok::Start || e.kind == xml::Tok::Empty) f(local_name(e.name), e);
  }
}

// Whether a tag's `uri` attribute names the drawing of a slicer or a timeline.
bool shows_slicer(const xml::Event& tag) {
  xml::AttrScan scan(tag.body);
  for (xml::RawAttr a;;) {
    const auto step = scan.next(a);
    if (step == xml::AttrScan::Step::Done) return false;
    if (step == xml::AttrScan::Step::Attr && local_name(a.qname) == "uri")
      return a.value.ends_with("/slicer") || a.value.ends_with("/timeslicer");
  }
}

// The children of a drawing's root that place something: its anchors, and alternative content,
// which holds the alternatives of one anchor.
u64 anchors(std::string_view text) {
  xml::Reader reader(text);
  u64 n = 0;
  std::size_t depth = 0;
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Eof || e.kind == xml::Tok::Error) return n;
    if (e.kind == xml::Tok::Start || e.kind == xml::Tok::Empty) {
      const std::string_view local = local_name(e.name);
      if (depth == 1 && (local == "twoCellAnchor" || local == "oneCellAnchor" || local == "absoluteAnchor" ||
                         local == "AlternateContent"))
        ++n;
      if (e.kind == xml::Tok::Start) ++depth;
    } else if (e.kind == xml::Tok::End && depth > 0) {
      --depth;
    }
  }
}

std::map<std::string, SheetShows> shown_by_sheet(std::string_view bytes) {
  std::map<std::string, SheetShows> out;
  auto zip = open_zip(bytes);
  if (!zip) return out;
  const std::vector<std::string> names = zip_names(*zip);
  const std::string main_part = main_part_name(*zip, names);
  auto book = read_listed(*zip, names, main_part);
  if (!book) return out;
  auto book_els = xml_elements(*book);
  if (!book_els) return out;
  const Relations book_rels = relations(*zip, names, main_part);
  for (const ListedSheet& sheet : listed_worksheets(*zip, names, *book_els, book_rels)) {
    const std::string& part = sheet.part;
    SheetShows& s = out[sheet.name];
    // Every relationship element counts, so that two of one id are two.
    auto rels_bytes = read_listed(*zip, names, package::rels_part_name(part));
    if (!rels_bytes) continue;
    auto rels = xml_elements(*rels_bytes);
    if (!rels) continue;
    const std::string base = package::split_dir(part).first;
    for (const XmlElement& r : *rels) {
      if (r.name != "Relationship" || iequals_ascii(attr(r.attrs, "TargetMode").value_or(""), "External")) continue;
      const std::string_view type = attr(r.attrs, "Type").value_or("");
      const std::string_view kind = type.substr(type.rfind('/') + 1);
      const std::string target = resolve_target(base, attr(r.attrs, "Target").value_or(""));
      if (kind == "table") {
        ++s.tables;
      } else if (kind == "drawing") {
        auto text = read_listed(*zip, names, target);
        if (!text) continue;
        each_start_tag(*text, [&](std::string_view local, const xml::Event& tag) {
          if (local == "graphicData" && shows_slicer(tag)) ++s.slicer_shapes;
        });
        s.drawn += anchors(*text);
      } else if (kind == "slicer" || kind == "timeline") {
        if (auto text = read_listed(*zip, names, target))
          each_start_tag(*text, [&](std::string_view local, const xml::Event&) { s.slicers += local == kind; });
      }
    }
  }
  return out;
}

}  // namespace

Category diff_dropped(std::string_view source, std::string_view written, u64 max_report) {
  Diffs d{"sheetParts", 0, {}, max_report};
  const std::map<std::string, SheetShows> read = shown_by_sheet(source);
  const std::map<std::string, SheetShows> back = shown_by_sheet(written);
  for (const auto& entry : read) {
    // Named, not bound: the lambda below takes `name`.
    const std::string& name = entry.first;
    const SheetShows& a = entry.second;
    const auto it = back.find(name);
    if (it == back.end()) continue;  // a sheet lost is the "sheets" category's difference
    const SheetShows& b = it->second;
    const auto count = [&](const char* what, u64 x, u64 y) {
      if (x != y)
        d.push_with([&] { return quote_sheet(name) + ": " + what + " " + std::to_string(x) + " → " + std::to_string(y); });
    };
    count("tables", a.tables, b.tables);
    count("drawing objects", a.drawn, b.drawn);
    count("slicers and timelines", a.slicers, b.slicers);
    count("slicer and timeline shapes", a.slicer_shapes, b.slicer_shapes);
  }
  return std::move(d).done();
}

}  // namespace quorvane::check
