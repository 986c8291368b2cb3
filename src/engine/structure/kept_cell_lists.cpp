// An XML map's single cells kept as read, carried cell by cell.
#include "engine/structure/kept_cell_lists.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/edit/edit.h"
#include "engine/structure/entries.h"
#include "formats/package/package.h"
#include "formats/package/xml.h"
#include "formats/package/xml_splice.h"
#include "model/kept_content/content.h"

namespace quorvane::structure {
namespace {

using Id = xml::Spans::Id;

// A reference through the map: its new text, the same text when it did not change, none once
// its cells are gone. Texts that are no lone reference stay as they are.
std::optional<std::string> cell_through(const std::string& text, std::string_view host, const HeldMap& map) {
  // A text without a sheet of its own ("B7") is read as standing on `host`, so that an edit of
  // that sheet can move it.
  auto ref = HeldRef::read(text, std::string(host));
  if (!ref) return text;
  const HeldRef moved = map(*ref);
  if (moved.lost()) return std::nullopt;
  // The references are compared, not their texts, so one the edit left alone keeps the spelling it
  // was read with.
  if (moved == *ref) return text;
  return moved.text();
}

// Changes gather in the splice while the ids go on pointing into the unchanged spans; no new text
// is built until `result`. The spans, the host's text, the map and `dropped` are not copied and
// must outlive the object.
class Through {
 public:
  Through(const xml::Spans& spans, std::string_view host, const HeldMap& map, std::vector<std::string>& dropped)
      : s_(spans), splice_(spans), host_(host), map_(map), dropped_(dropped) {}

  // An attribute holding one reference; false when its cells are gone.
  bool cell(Id id, std::string_view attr) {
    const auto text = s_.attr(id, attr);
    if (!text) return true;
    const auto moved = cell_through(*text, host_, map_);
    if (!moved) return false;
    // A renamed host makes the references unequal though "B7" still prints as "B7"; comparing the
    // texts keeps that from counting as a change.
    if (*moved != *text) splice_.set_attr(id, attr, xml::esc_attr(*moved));
    return true;
  }

  void single_cells() {
    const std::vector<Id> all = s_.kids(s_.root(), "singleXmlCell");
    std::size_t left = all.size();
    for (const Id c : all) {
      const std::string was = s_.attr(c, "r").value_or("");
      if (cell(c, "r")) continue;
      dropped_.push_back("the XML-mapped cell " + was);
      splice_.remove(c);
      --left;
    }
    // Of two cells, losing one leaves `left` at 1 and the list stays; losing both empties it. A
    // list that had no cells to begin with does not count as emptied.
    empty_ = !all.empty() && left == 0;
  }

  std::optional<std::string> result() const {
    // Asked before the splice, since removals are changes too: the caller would get an element
    // without cells instead of the empty text that makes it drop the part.
    if (empty_) return std::string();
    if (!splice_.changed()) return std::nullopt;
    return splice_.result();
  }

 private:
  const xml::Spans& s_;
  xml::Splice splice_;
  std::string_view host_;
  const HeldMap& map_;
  std::vector<std::string>& dropped_;
  bool empty_ = false;
};

}  // namespace

std::optional<std::string> kept_cells_through(std::string_view element, std::string_view host, const HeldMap& map,
                                              std::vector<std::string>& dropped) {
  // Markup that does not parse answers as unchanged markup does, so it stays as read.
  const auto spans = xml::Spans::parse(element);
  if (!spans || spans->size() == 0) return std::nullopt;
  Through t(*spans, host, map, dropped);
  const std::string_view kind = spans->at(spans->root()).local();
  if (kind == "singleXmlCells") t.single_cells();
  else return std::nullopt;
  return t.result();
}

}  // namespace quorvane::structure

namespace quorvane::structure::entry {
namespace {

bool single_cells_part(const KeptPart& p) {
  return iequals_ascii(p.content_type, "application/vnd.openxmlformats-officedocument.spreadsheetml.tableSingleCells+xml");
}

}  // namespace

// The kept content is shared and constant: a sheet with a changed part gets a new copy, and the
// others keep the object they have.
void follow_kept_cell_lists(Carry& c) {
  for (std::size_t i = 0; i < c.c.wb.sheets.size(); ++i) {
    const Sheet& now = c.c.wb.sheet(i);
    if (!now.kept) continue;
    const KeptContent& read = *now.kept;
    const bool single_cells = std::any_of(read.parts.begin(), read.parts.end(), single_cells_part);
    if (!single_cells) continue;
    // In this mode a deleted cell comes back lost and is dropped, not moved to the nearest
    // surviving cell.
    const HeldMap map = [&](const HeldRef& r) { return carried(r, c, OnDeleted::Error); };
    std::optional<KeptContent> next;
    std::vector<std::string> dropped;
    // An XML map's single cells live in a part of their own, which goes with the last of them.
    for (std::size_t k = 0; single_cells && k < read.parts.size(); ++k) {
      const KeptPart& part = read.parts[k];
      if (!single_cells_part(part) || !part.bytes || work::piece(part.bytes->size())) continue;
      auto moved = kept_cells_through(*part.bytes, now.name, map, dropped);
      if (!moved) continue;
      if (!next) next = read;
      // Emptied parts are erased after the loop, so `k` means the same part in `read` and in the
      // copy.
      KeptPart& out = next->parts[k];
      if (!moved->empty()) {
        out.bytes = std::make_shared<const std::string>(std::move(*moved));
        continue;
      }
      // The relationship leading to the part goes with it, or it would point at nothing; an
      // external target is no part of the package.
      std::erase_if(next->rels, [&](const KeptRel& r) {
        return !r.external && package::normalize(r.target) == package::normalize(part.name);
      });
      out.bytes.reset();
    }
    if (next) std::erase_if(next->parts, [](const KeptPart& p) { return single_cells_part(p) && !p.bytes; });
    // The sheet as it is called after the edit.
    const std::string sheet = c.kind == EditKind::RenameSheet && iequals_ascii(now.name, c.old_name) ? c.new_name : now.name;
    for (const std::string& item : dropped)
      c.c.told.push_back("sheet '" + sheet + "': " + item + " named cells the edit deleted and was dropped");
    if (!next) continue;
    if (auto sh = c.c.sheet_mut(i)) (*sh)->kept = std::make_shared<const KeptContent>(std::move(*next));
  }
}

}  // namespace quorvane::structure::entry
