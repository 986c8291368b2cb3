// Lists of cells kept as read, carried item by item.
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
#include "model/sheet_weight.h"

namespace quorvane::structure {
namespace {

using Id = xml::Spans::Id;

// A reference through the map: its new text, the same text when it did not change, none once
// its cells are gone. Texts that are no lone reference stay as they are.
std::optional<std::string> cell_through(const std::string& text, std::string_view host, const HeldMap& map) {
  auto ref = HeldRef::read(text, std::string(host));
  if (!ref) return text;
  const HeldRef moved = map(*ref);
  if (moved.lost()) return std::nullopt;
  if (moved == *ref) return text;
  return moved.text();
}

// A list of ranges ("A1 B2:C3") through the map: what survives of it; none when nothing does.
std::optional<std::string> sqref_through(const std::string& text, std::string_view host, const HeldMap& map) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at)
      if (auto moved = cell_through(text.substr(at, end - at), host, map)) {
        if (!out.empty()) out += ' ';
        out += *moved;
      }
    at = end + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Whether the element names its source through a relationship (another workbook's cells).
bool external(const xml::Spans& s, Id id) {
  return s.attr(id, "id").has_value();
}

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
    if (*moved != *text) splice_.set_attr(id, attr, xml::esc_attr(*moved));
    return true;
  }

  void scenarios() {
    const Id root = s_.root();
    if (const auto sq = s_.attr(root, "sqref")) {
      // The cells selected when the list was last shown: what survives of them.
      const auto moved = sqref_through(*sq, host_, map_);
      if (!moved) splice_.set_attr(root, "sqref", "A1");
      else if (*moved != *sq) splice_.set_attr(root, "sqref", xml::esc_attr(*moved));
    }
    const std::vector<Id> all = s_.kids(root, "scenario");
    std::vector<bool> gone(all.size(), false);
    std::size_t left = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      bool lost = false;
      for (const Id in : s_.kids(all[i], "inputCells")) lost |= !cell(in, "r");
      if (!lost) {
        ++left;
        continue;
      }
      gone[i] = true;
      dropped_.push_back("the scenario '" + s_.attr(all[i], "name").value_or("") + "'");
      splice_.remove(all[i]);
    }
    if (left == all.size()) return;
    if (left == 0) {
      empty_ = true;
      return;
    }
    // The scenario shown and the one last chosen are counted among those left.
    for (const char* attr : {"current", "show"}) {
      const auto at = s_.number(root, attr);
      if (!at || *at >= all.size()) continue;
      if (gone[*at]) {
        splice_.set_attr(root, attr, "0");
        continue;
      }
      std::uint64_t before = 0;
      for (std::size_t i = 0; i < *at; ++i) before += gone[i] ? 1 : 0;
      if (before) splice_.set_attr(root, attr, std::to_string(*at - before));
    }
  }

  void watches() {
    const std::vector<Id> all = s_.kids(s_.root(), "cellWatch");
    std::size_t left = all.size();
    for (const Id w : all) {
      const std::string was = s_.attr(w, "r").value_or("");
      if (cell(w, "r")) continue;
      dropped_.push_back("the watched cell " + was);
      splice_.remove(w);
      --left;
    }
    empty_ = !all.empty() && left == 0;
  }

  void consolidation() {
    const auto list = s_.child(s_.root(), "dataRefs");
    if (!list) return;
    const std::vector<Id> all = s_.kids(*list, "dataRef");
    std::size_t left = all.size();
    for (const Id d : all) {
      const auto ref = s_.attr(d, "ref");
      if (!ref || external(s_, d)) continue;
      const auto range = RangeRef::parse(*ref);
      if (!range) continue;
      const auto sheet = s_.attr(d, "sheet");
      const HeldRef held = HeldRef::at(sheet.value_or(std::string(host_)), *range);
      const HeldRef moved = map_(held);
      if (moved.lost()) {
        dropped_.push_back("the consolidation source " + (sheet ? *sheet + "!" : std::string()) + *ref);
        splice_.remove(d);
        --left;
        continue;
      }
      if (moved == held) continue;
      if (const auto r = moved.range(); r && !(*r == *range)) splice_.set_attr(d, "ref", r->a1());
      if (sheet && moved.host != *sheet) splice_.set_attr(d, "sheet", xml::esc_attr(moved.host));
    }
    if (left == all.size()) return;
    // A consolidation left without a source consolidates nothing: it goes whole.
    if (left == 0) empty_ = true;
    else splice_.set_attr(*list, "count", std::to_string(left));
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
    empty_ = !all.empty() && left == 0;
  }

  std::optional<std::string> result() const {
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
  const auto spans = xml::Spans::parse(element);
  if (!spans || spans->size() == 0) return std::nullopt;
  Through t(*spans, host, map, dropped);
  const std::string_view kind = spans->at(spans->root()).local();
  if (kind == "scenarios") t.scenarios();
  else if (kind == "cellWatches") t.watches();
  else if (kind == "dataConsolidate") t.consolidation();
  else if (kind == "singleXmlCells") t.single_cells();
  else return std::nullopt;
  return t.result();
}

}  // namespace quorvane::structure

namespace quorvane::structure::entry {
namespace {

using ListField = std::optional<std::string> KeptContent::*;

bool single_cells_part(const KeptPart& p) {
  return iequals_ascii(p.content_type, "application/vnd.openxmlformats-officedocument.spreadsheetml.tableSingleCells+xml");
}
constexpr ListField cell_lists[] = {&KeptContent::data_consolidate};

}  // namespace

void follow_kept_cell_lists(Carry& c) {
  for (std::size_t i = 0; i < c.c.wb.sheets.size(); ++i) {
    const Sheet& now = c.c.wb.sheet(i);
    if (!now.kept) continue;
    const KeptContent& read = *now.kept;
    const bool single_cells = std::any_of(read.parts.begin(), read.parts.end(), single_cells_part);
    if (!read.data_consolidate && !single_cells) continue;
    const HeldMap map = [&](const HeldRef& r) { return carried(r, c, OnDeleted::Error); };
    std::optional<KeptContent> next;
    std::vector<std::string> dropped;
    for (const ListField list : cell_lists) {
      if (!(read.*list) || work::piece((read.*list)->size())) continue;
      auto moved = kept_cells_through(*(read.*list), now.name, map, dropped);
      if (!moved) continue;
      if (!next) next = read;
      if (moved->empty()) (*next.*list).reset();
      else *next.*list = std::move(*moved);
    }
    // An XML map's single cells live in a part of their own, which goes with the last of them.
    for (std::size_t k = 0; single_cells && k < read.parts.size(); ++k) {
      const KeptPart& part = read.parts[k];
      if (!single_cells_part(part) || !part.bytes || work::piece(part.bytes->size())) continue;
      auto moved = kept_cells_through(*part.bytes, now.name, map, dropped);
      if (!moved) continue;
      if (!next) next = read;
      KeptPart& out = next->parts[k];
      if (!moved->empty()) {
        out.bytes = std::make_shared<const std::string>(std::move(*moved));
        continue;
      }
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

void copy_kept_cell_lists(Copying& c) {
  // The copy's consolidation names the sources it named; watches stay on the cells they watched.
  const Sheet& source = c.c.wb.sheet(c.source);
  if (!source.kept || !source.kept->data_consolidate) return;
  auto copy = c.c.sheet_mut(c.copy);
  if (!copy) return;
  // What the copy keeps is copied again to change: weighed first.
  if ((*copy)->kept && !work::room_for(kept_content_bytes(*(*copy)->kept))) return;
  KeptContent next = (*copy)->kept ? *(*copy)->kept : KeptContent{};
  next.data_consolidate = source.kept->data_consolidate;
  // A source on the copied sheet is one on the copy, as the copy's formulas name it.
  if (next.data_consolidate) {
    std::vector<std::string> dropped;
    const HeldMap map = [&](const HeldRef& r) { return copied(r, c); };
    if (auto moved = kept_cells_through(*next.data_consolidate, c.copy_name, map, dropped); moved && !moved->empty())
      next.data_consolidate = std::move(*moved);
  }
  (*copy)->kept = std::make_shared<const KeptContent>(std::move(next));
}

}  // namespace quorvane::structure::entry
