// Sheet elements the model holds nothing of, kept as read and written back at their places:
// phonetic settings, calculation settings, custom properties with their parts, the sheet's own
// sort state, smart tags and the ranges published as web pages. Those that name cells hold them
// as slots, which every edit carries.
#include <algorithm>

#include "formats/package/package.h"
#include "formats/package/xml.h"
#include "formats/package/xml_entities.h"
#include "formats/package/xml_reader.h"
#include "formats/xlsx/kept/kept_sheet.h"
#include "formats/xlsx/kept/kept_slots.h"
#include "formats/xlsx/sheets/kept_read.h"

namespace quorvane {
namespace {

// The local name of the element a piece of markup opens with.
std::string_view opening_local(std::string_view markup) {
  if (markup.empty() || markup.front() != '<') return {};
  const std::size_t end = markup.find_first_of(" \t\r\n/>", 1);
  const std::string_view qname = markup.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
  const std::size_t colon = qname.rfind(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

}  // namespace

void KeptReader::sheet_settings(read::Ctx& ctx, const Sheet& read, const std::vector<KeptRel>& rels,
                                const SheetText& text, KeptContent& dest, Known& known) {
  const std::vector<raw::NsDecl> root = raw::ns_decls(text.root_tag);
  // A sheet holds one of each: the first stands.
  const auto first = [&](std::string_view name) -> std::optional<std::string> {
    const auto all = text.all(name);
    if (all.empty()) return std::nullopt;
    return raw::self_contained(all.front(), root);
  };
  for (const std::string_view name : {"sheetCalcPr", "phoneticPr"})
    if (auto e = first(name)) dest.cells.settings.emplace_back(std::move(*e));
  if (auto e = first("sortState")) dest.cells.sort_state.push_back(kept::with_slots_of(std::move(*e), "KeptCells::sort_state"));
  if (auto e = first("smartTags")) dest.cells.smart_tags.push_back(kept::with_slots_of(std::move(*e), "KeptCells::smart_tags"));
  if (auto e = first("webPublishItems"))
    dest.cells.web_publish_items.push_back(kept::with_slots_of(std::move(*e), "KeptCells::web_publish_items"));
  // Custom properties name their values' parts by relationship: they go only with them.
  if (auto e = first("customProperties")) {
    std::vector<KeptRel> used;
    const auto walked = kept::map_rel_ids(*e, [&](std::string_view id) -> std::optional<std::string> {
      const KeptRel* r = kept::rel_by_id(rels, id);
      if (!r) return std::nullopt;
      used.push_back(*r);
      return std::string(id);
    });
    auto ok = walked ? keep(ctx, dest, used, known) : Result<void, std::string>(Err{std::string("they refer to a missing relationship")});
    if (ok) dest.cells.settings.emplace_back(std::move(*e));
    else kept::tell_reached(ctx, used, "sheet " + kept::quoted(read.name) + ": custom properties were dropped: " + ok.error(),
                            {"sheet:customProperties"});
  }
}

namespace kept {

void book_settings(read::Ctx& ctx, std::string_view wb_part, KeptContent& dest) {
  static constexpr std::string_view names[] = {"fileSharing",   "oleSize",      "smartTagPr",       "smartTagTypes",
                                               "webPublishing", "fileRecoveryPr", "webPublishObjects"};
  auto bytes = ctx.pkg.read_limited(wb_part, Package::max_part);
  if (!bytes || !*bytes) return;
  std::string storage;
  const std::string_view text = xml::to_utf8(**bytes, storage);
  xml::Reader reader(text);
  xml::Event e = reader.next();
  while (e.kind != xml::Tok::Start && e.kind != xml::Tok::Eof && e.kind != xml::Tok::Error) e = reader.next();
  if (e.kind != xml::Tok::Start) return;
  const std::vector<raw::NsDecl> root = raw::ns_decls(e.raw);
  std::vector<std::string_view> seen;
  // What does not parse keeps nothing: the reader of the workbook has said so already.
  std::vector<KeptText> found;
  const bool whole = raw::each_child(text.substr(e.offset), [&](const raw::Child& c) {
    if (std::find(std::begin(names), std::end(names), c.local) == std::end(names)) return true;
    if (std::find(seen.begin(), seen.end(), c.local) != seen.end()) return true;  // one of each: the first stands
    seen.push_back(c.local);
    // Only what names no other part: none of these does in the files written today.
    std::string entry = raw::self_contained(c.text, root);
    if (kept::map_rel_ids(entry, [](std::string_view) -> std::optional<std::string> { return std::nullopt; }))
      found.push_back(kept::with_slots_of(xml::plain_entities(entry), "KeptContent::book_settings"));
    return true;
  });
  if (whole) dest.book_settings = std::move(found);
}

}  // namespace kept

namespace write {

std::string SheetKept::as_read(std::string_view element) const {
  if (!kept_) return {};
  std::string s;
  for (const auto* list : {&kept_->cells.settings, &kept_->cells.sort_state, &kept_->cells.smart_tags,
                           &kept_->cells.web_publish_items})
    for (const KeptText& x : *list)
      if (opening_local(x.markup()) == element)
        if (const auto text = remap(x.markup(), ids_)) s += *text;
  return s;
}

}  // namespace write
}  // namespace quorvane
