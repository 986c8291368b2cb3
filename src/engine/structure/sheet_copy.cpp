// What a copy of a sheet takes along of the content its source kept from the file.
#include "engine/structure/sheet_copy.h"

#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/work_budget.h"

#include "formats/package/package.h"
#include "model/kept_content/content.h"

namespace quorvane::structure {
namespace {

// The values of every prefixed "id" attribute (r:id and its kin) in a fragment: the relationships
// it names. Taking one too many only keeps a relationship the copy does not use.
void rel_ids_in(std::string_view xml, std::set<std::string>& out) {
  // A stopped edit is dropped whole: the fragments left are passed over.
  if (work::piece(xml.size())) return;
  constexpr std::string_view key = ":id=\"";
  for (std::size_t at = xml.find(key); at != std::string_view::npos; at = xml.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    const std::size_t to = xml.find('"', from);
    if (to == std::string_view::npos) return;
    out.insert(std::string(xml.substr(from, to - from)));
  }
}

// The parts the relationships reach, and the parts those reach in turn, in the order kept.
std::vector<KeptPart> parts_reached(const std::vector<KeptRel>& rels, const std::vector<KeptPart>& parts) {
  // Each part found by its name at once, so that the walk costs what it reaches.
  std::unordered_map<std::string, std::vector<const KeptPart*>> by_name;
  for (const KeptPart& p : parts) {
    if (work::piece()) return {};
    by_name[package::normalize(p.name)].push_back(&p);
  }
  std::set<std::string> wanted;
  std::vector<std::string> todo;
  const auto want = [&](const KeptRel& r) {
    if (r.external) return;
    std::string key = package::normalize(r.target);
    if (wanted.insert(key).second) todo.push_back(std::move(key));
  };
  for (const KeptRel& r : rels) want(r);
  while (!todo.empty()) {
    const std::string key = std::move(todo.back());
    todo.pop_back();
    const auto found = by_name.find(key);
    if (found == by_name.end()) continue;
    for (const KeptPart* p : found->second)
      for (const KeptRel& r : p->rels)
        if (!work::piece()) want(r);
  }
  std::vector<KeptPart> out;
  for (const KeptPart& p : parts)
    if (!work::piece() && wanted.contains(package::normalize(p.name))) out.push_back(p);
  return out;
}

}  // namespace

std::shared_ptr<const KeptContent> kept_for_copy(const Sheet& source, std::string_view copy, std::vector<std::string>& told) {
  if (!source.kept) return nullptr;
  const KeptContent& from = *source.kept;
  KeptContent out;
  out.cells = from.cells;
  out.outline_pr = from.outline_pr;
  // The name a macro project calls the sheet by stays the source's own: two sheets of one code
  // name leave the project unable to tell them apart.
  if (from.sheet_pr_attrs) {
    std::string attrs = *from.sheet_pr_attrs;
    if (const std::size_t at = attrs.find(" codeName=\""); at != std::string::npos) {
      const std::size_t end = attrs.find('"', at + 11);
      attrs.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    }
    if (!attrs.empty()) out.sheet_pr_attrs = std::move(attrs);
  }
  out.zero_height = from.zero_height;
  // The copy's scenarios change its own cells, as the program's own scenarios copied with a sheet
  // do (the row for slots: what names the source names the copy); watches stay on the cells they
  // watched.
  out.scenarios = from.scenarios;
  // Its consolidation names the sources it named, one on the copied sheet the copy.
  out.data_consolidate = from.data_consolidate;
  out.printer_settings = from.printer_settings;

  std::set<std::string> ids;
  // The background the copy takes along (`Sheet::kept_background`, copied with the sheet) names
  // its picture here.
  if (const auto background = source.kept_background.against(source.background_pictures()))
    rel_ids_in(*background.markup, ids);
  if (out.printer_settings) ids.insert(*out.printer_settings);
  // The copy's custom views print with the printer settings the source's name.
  for (const auto* items : {&out.cells.ignored_errors, &out.cells.extension_rules, &out.cells.extensions,
                            &out.cells.validations, &out.cells.extension_validations, &out.cells.custom_views})
    for (const KeptText& x : *items) rel_ids_in(x.markup(), ids);
  // The consolidation the copy takes along names the link to another workbook's sources here.
  for (const KeptText& x : out.data_consolidate) rel_ids_in(x.markup(), ids);
  bool query_left = false;
  for (const KeptRel& r : from.rels) {
    if (ids.contains(r.id)) out.rels.push_back(r);
    // A query table of the sheet's own fills its cells from a connection: the copy's cells are
    // the query's no more.
    else if (r.rel_type.ends_with("/queryTable")) query_left = true;
  }
  out.parts = parts_reached(out.rels, from.parts);

  const auto tell = [&](bool present, std::string_view what) {
    if (present)
      told.push_back("sheet '" + std::string(copy) + "': the " + std::string(what) + " of '" + source.name +
                     "' were not copied");
  };
  tell(from.slicers != nullptr, "slicers and timelines");
  tell(query_left, "query tables");
  // Form controls and embedded objects go along with their drawing (the register's row for them,
  // kept_controls.cpp).
  const bool controls_copied = copies_controls(from);
  tell(!from.ole_objects.empty() && !controls_copied, "embedded objects");
  tell(!from.controls.empty() && !controls_copied, "form controls");
  tell(static_cast<bool>(from.header_footer_drawing), "header and footer pictures");
  tell(from.vml.has_value() && !controls_copied, "legacy drawing shapes");
  if (out.empty()) return nullptr;
  return std::make_shared<const KeptContent>(std::move(out));
}

}  // namespace quorvane::structure
