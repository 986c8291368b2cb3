// Kept parts go back under their own names where those cannot clash, and under new ones otherwise.
#include "formats/xlsx/sheets/kept_write.h"

#include <algorithm>

#include "core/text.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/package.h"
#include "formats/package/xml.h"
#include "formats/xlsx/sheets/book_io.h"
#include "formats/xlsx/sheets/kept_read.h"

namespace quorvane::write {
namespace {

// Folders and names that the writer never produces itself, so a kept part may keep its name.
constexpr std::string_view own_name_prefixes[] = {
    "customxml/",        "docprops/custom.xml", "customui/",      "xl/externallinks/",
    "xl/connections.xml", "xl/querytables/",    "xl/ctrlprops/",  "xl/embeddings/",
    "xl/activex/",       "xl/webextensions/",   "xl/printersettings/", "xl/xmlmaps.xml",
    // The VBA project's signatures, beside the project the writer names itself.
    "xl/vbaprojectsignature",
    // Another producer's cell pictures: readers may look for the part by this name.
    "xl/cellimages.xml",
    // The workbook's data model, which the writer never makes, under the name its readers expect.
    "xl/model/",
};

std::string rels_name_of(std::string_view part) { return package::rels_part_name(part); }

// A kept image that reaches nothing: one part may serve it and every picture of the same bytes.
bool shares_media(const KeptPart& p) {
  // The null check on the bytes comes first because write_parts dereferences them for every part
  // accepted here. A part with relationships stays separate even when its bytes match another's,
  // since its relationships belong to it alone.
  return p.bytes && p.rels.empty() && starts_with_ascii_ci(p.content_type, "image/");
}

}  // namespace

// Names are compared in lower case, so two that differ only in case count as a clash, while the
// name returned keeps the case of `wanted`.
std::string KeptOut::claim(std::string_view wanted) {
  const std::string low = ascii_lower(wanted);
  std::string base = "kept";
  const auto [folder, file] = package::split_dir(wanted);
  const std::size_t dot = file.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
  const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
  const bool own = std::any_of(std::begin(own_name_prefixes), std::end(own_name_prefixes),
                               [&](std::string_view p) { return low.starts_with(p); });
  // A name under a listed prefix comes back unchanged if it is free. If "xl/embeddings/a.bin" is
  // taken and the counter is 0, the result is "xl/embeddings/a_1.bin". Other names lose their
  // stem: "xl/media/image3.png" would become "xl/media/kept1.png".
  if (own) {
    if (used.insert(low).second) return std::string(wanted);
    base = stem + "_";
  }
  // The counter runs on across all claims of the save, and a candidate already in `used` just
  // moves on to the next number.
  for (;;) {
    ++counter;
    const std::string name = base + std::to_string(counter) + ext;
    std::string candidate = folder.empty() ? name : folder + "/" + name;
    if (used.insert(ascii_lower(candidate)).second) return candidate;
  }
}

// Works in two passes: every part gets its final name before any is written, because a part's
// relationships may point to one later in the list.
Renames write_parts(BookOut& out, const std::vector<KeptPart>& parts) {
  Renames renames;
  std::set<std::string> shared;  // images whose bytes a part written before holds
  for (const KeptPart& p : parts) {
    if (kept::unusable_name(p.name)) continue;
    const std::string norm = package::normalize(p.name);
    // Of two parts with the same normalised name, the first wins; the second pass keeps to this
    // through `written`.
    if (renames.contains(norm)) continue;
    if (shares_media(p))
      if (auto written = out.media_parts.find(*p.bytes)) {
        renames.emplace(norm, std::move(*written));
        // Marked so that the second pass does not write the same bytes again under the name they
        // already have.
        shared.insert(norm);
        continue;
      }
    renames.emplace(norm, out.kept.claim(p.name));
    if (shares_media(p)) out.media_parts.add(renames.at(norm), *p.bytes, p.bytes);
  }
  std::set<std::string> written;
  for (const KeptPart& p : parts) {
    const std::string norm = package::normalize(p.name);
    const auto it = renames.find(norm);
    if (it == renames.end() || shared.contains(norm) || !written.insert(it->second).second) continue;
    // A part without bytes is still written, as an empty one, so relationships to it keep a
    // target.
    out.part(it->second, p.content_type, p.bytes ? *p.bytes : std::string());
    if (!p.rels.empty()) out.part(rels_name_of(it->second), std::nullopt, part_rels_xml(p.rels, renames));
  }
  return renames;
}

// Ids stay as read, unlike in attach, because the part's own bytes are written unchanged and may
// refer to them.
std::string part_rels_xml(const std::vector<KeptRel>& rels, const Renames& renames) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"";
  s += names::ns_package_rels;
  s += "\">";
  for (const KeptRel& r : rels) {
    const auto target = rel_target(r, renames);
    if (!target) continue;
    s += "<Relationship Id=\"" + xml::esc_attr(r.id) + "\" Type=\"" + xml::esc_attr(r.rel_type) + "\" Target=\"" +
         xml::esc_attr(*target) + "\"";
    if (r.external) s += " TargetMode=\"External\"";
    s += "/>";
  }
  s += "</Relationships>";
  return s;
}

// The leading slash makes the target absolute within the package, so it holds whatever folder the
// owning part is in. None means the target was not written, and callers then leave the
// relationship out.
std::optional<std::string> rel_target(const KeptRel& rel, const Renames& renames) {
  if (kept::no_part(rel)) return rel.target;
  const auto it = renames.find(package::normalize(rel.target));
  if (it == renames.end()) return std::nullopt;
  return "/" + it->second;
}

// The owner numbers the relationships anew, so markup that names the old ids must go through remap
// with the returned map.
IdMap attach(Rels& owner, const std::vector<KeptRel>& rels, const Renames& renames) {
  IdMap ids;
  for (const KeptRel& r : rels) {
    const auto target = rel_target(r, renames);
    if (!target) continue;
    ids[r.id] = owner.add_raw(r.rel_type, *target, r.external);
  }
  return ids;
}

std::optional<std::string> remap(std::string_view text, const IdMap& ids) {
  return kept::map_rel_ids(text, [&](std::string_view id) -> std::optional<std::string> {
    const auto it = ids.find(std::string(id));
    if (it == ids.end()) return std::nullopt;
    return it->second;
  });
}

// The order matters: parts settle the renames, renames give the relationships their targets, and
// only then are the new ids known for the text.
KeptBookText write_workbook(const KeptContent* kept, Rels& wb_rels, BookOut& out) {
  if (!kept) return {};
  const Renames renames = write_parts(out, kept->parts);
  const IdMap ids = attach(wb_rels, kept->rels, renames);
  for (const KeptRel& r : kept->package_rels)
    if (const auto target = rel_target(r, renames)) out.kept.package_rels.push_back({r.rel_type, *target, r.external});
  KeptBookText text;
  if (kept->external_references)
    if (const auto x = remap(*kept->external_references, ids)) text.after_sheets = *x;
  for (const std::string& e : kept->book_extensions)
    if (const auto x = remap(e, ids)) text.extensions += *x;
  // The styles part has its own relationships, so its entries need their own id map.
  const IdMap styles_ids = attach(text.styles_rels, kept->styles_rels, renames);
  for (const std::string& e : kept->styles_extensions)
    if (const auto x = remap(e, styles_ids)) text.styles_extensions += *x;
  return text;
}

// Must run after write_workbook, which fills the pending list; the list is emptied so that a
// second call adds nothing.
void write_package_rels(Rels& pkg_rels, BookOut& out) {
  auto pending = std::move(out.kept.package_rels);
  out.kept.package_rels.clear();
  for (const auto& p : pending) pkg_rels.add_raw(p.type, p.target, p.external);
}

}  // namespace quorvane::write
