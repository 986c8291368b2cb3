// What a Strict package's save does not keep: its parts are not kept (their names differ from the
// ones this program writes), so its one warning tells each kind of what goes.
#include <set>

#include "formats/package/xml.h"
#include "formats/xlsx/sheets/kept_read.h"

namespace quorvane {
namespace {

constexpr std::string_view strict_text =
    "unmodelled content of a Strict Open XML workbook (custom XML, links, controls…) is not kept on save";
// Extension groups one sheet tells of: a sheet of thousands of entries tells no more.
constexpr std::size_t max_strict_entries = 64;

}  // namespace

void KeptReader::note_strict_sheet(const std::vector<KeptRel>& rels, const SheetText& text) {
  bool objects = false;
  for (const KeptRel& r : rels) {
    if (!kept::is_kind(r, {"queryTable", "tableSingleCells", "oleObject", "ctrlProp", "control", "image", "package",
                           "printerSettings", "customProperty"}))
      continue;
    strict_rels_.push_back(r);
    if (kept::is_kind(r, {"oleObject", "ctrlProp", "control", "package"})) objects = true;
    if (kept::is_kind(r, {"image"})) strict_kinds_.emplace_back("sheet:picture");
  }
  // The elements that place controls and embedded objects go with their parts, alternate
  // content wrapping them among them.
  if (objects)
    for (const char* kind : {"sheet:controls", "sheet:oleObjects", "sheet:AlternateContent"}) strict_kinds_.emplace_back(kind);
  // Extension entries are kept with the sheet's parts.
  std::size_t told = 0;
  for (const std::string_view list : text.all("extLst"))
    for (const raw::Child& ext : raw::children(list)) {
      if (ext.local != "ext" || told >= max_strict_entries) continue;
      const std::string_view uri = raw::attr(ext.start_tag, "uri").value_or("");
      if (xml::is_read_extension(uri)) continue;
      strict_kinds_.push_back("ext:" + std::string(uri.empty() ? "no uri" : uri));
      ++told;
    }
}

void KeptReader::tell_strict(read::Ctx& ctx, std::string_view wb_part, const El& wb_root) {
  // What a transitional package's keeping would have kept, with everything it reaches.
  std::vector<KeptRel> lost = strict_rels_;
  std::vector<std::string> kinds = strict_kinds_;
  if (auto pkg_rels = kept::raw_rels(ctx.pkg, ""))
    for (const KeptRel& r : *pkg_rels)
      if (kept::is_kind(r, {"custom-properties", "extensibility", "webextensiontaskpanes", "classificationlabels",
                            "thumbnail", "customXml"}))
        lost.push_back(r);
  if (auto book_rels = kept::raw_rels(ctx.pkg, wb_part))
    for (const KeptRel& r : *book_rels) {
      if (!kept::is_kind(r, {"customXml", "connections", "externalLink"}) && !kept::foreign_book_part(r)) continue;
      lost.push_back(r);
      if (kept::is_kind(r, {"externalLink"}) && wb_root.child("externalReferences"))
        kinds.emplace_back("book:externalReferences");
    }
  for (std::string& k : kept::reached_kinds(ctx.pkg, lost)) kinds.push_back(std::move(k));
  // One warning, worded as always; each kind of what goes is told beside it, so that `check`
  // counts it as told.
  std::set<std::string> unique(kinds.begin(), kinds.end());
  const std::string text(strict_text);
  ctx.warn(text);
  for (const std::string& k : unique) ctx.report.drop(k, text);
}

}  // namespace quorvane
