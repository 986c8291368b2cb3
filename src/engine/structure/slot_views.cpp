// A sheet's custom views kept as read, through an edit of its cells.
#include "engine/structure/slot_views.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/edit/edit.h"
#include "engine/structure/held_refs.h"
#include "formats/package/xml.h"
#include "formats/package/xml_splice.h"
#include "formats/xlsx/kept/kept_slots.h"

namespace quorvane::structure {
namespace {

constexpr std::string_view views_field = "KeptCells::custom_views";

// Whether the slot is the value of that attribute (its name and "=" stand just before it).
bool is_attr(const KeptText& item, const KeptSlot& slot, std::string_view name) {
  const std::string_view before = item.markup().substr(0, slot.at);
  if (before.size() < name.size() + 3) return false;
  const std::string_view tail = before.substr(before.size() - name.size() - 3);
  return tail.substr(1, name.size()) == name && tail[name.size() + 1] == '=' &&
         (tail.front() == ' ' || tail.front() == '\t' || tail.front() == '\n' || tail.front() == '\r');
}

// Whether a break stands in a `rowBreaks` list (else a `colBreaks` one): the nearer of the two
// names before it is its list's start tag.
bool in_row_breaks(const KeptText& item, const KeptSlot& slot) {
  const std::string_view before = item.markup().substr(0, slot.at);
  const std::size_t rows = before.rfind("rowBreaks");
  const std::size_t cols = before.rfind("colBreaks");
  if (rows == std::string_view::npos) return false;
  return cols == std::string_view::npos || rows > cols;
}

// The line a break stands after through the edit; none once the edit deleted it.
std::optional<std::uint32_t> break_line_through(std::uint32_t line, bool rows, const Edit& edit) {
  const auto m = map_range(rows ? RangeRef::rows(line, line) : RangeRef::cols(line, line), edit);
  if (!m) return std::nullopt;
  return rows ? m->start.row : m->start.col;
}

// Each of a list of ranges onto the nearest surviving cells, so that none is emptied; a word that
// is no range stays as written.
std::optional<std::string> nearest_ranges(std::string_view written, const Edit& edit) {
  std::string out;
  bool changed = false;
  std::size_t words = 0;
  for (std::size_t start = 0; start <= written.size();) {
    std::size_t end = written.find(' ', start);
    if (end == std::string_view::npos) end = written.size();
    const std::string_view word = written.substr(start, end - start);
    start = end + 1;
    if (word.empty()) {
      changed = true;
      continue;
    }
    if (words++) out += ' ';
    const auto r = RangeRef::parse(word);
    const auto m = r ? nearest_through(*r, edit) : std::nullopt;
    const std::string now = m ? m->a1() : std::string(word);
    if (now != word) changed = true;
    out += now;
  }
  if (!changed) return std::nullopt;
  return out;
}

// The markup without the breaks whose lines the edit deleted, as the sheet's own breaks go: the
// lists' counts kept true, an emptied list gone.
std::string deleted_breaks_gone(std::string_view markup, const Edit& edit) {
  const auto spans = xml::Spans::parse(markup);
  if (!spans) return std::string(markup);
  xml::Splice splice(*spans);
  for (xml::Spans::Id list = 0; list < spans->size(); ++list) {
    const std::string_view local = spans->at(list).local();
    if (local != "rowBreaks" && local != "colBreaks") continue;
    const bool rows = local == "rowBreaks";
    const std::vector<xml::Spans::Id> brks = spans->kids(list, "brk");
    std::vector<xml::Spans::Id> gone;
    for (const xml::Spans::Id b : brks) {
      const auto id = spans->attr(b, "id");
      const auto line = id ? xml::parse_u32(*id) : std::nullopt;
      if (line && !break_line_through(*line, rows, edit)) gone.push_back(b);
    }
    if (gone.empty()) continue;
    if (gone.size() == brks.size()) {
      splice.remove(list);
      continue;
    }
    for (const xml::Spans::Id b : gone) splice.remove(b);
    const std::string left = std::to_string(brks.size() - gone.size());
    for (std::string_view count : {"count", "manualBreakCount"})
      if (spans->attr(list, count)) splice.set_attr(list, count, left);
  }
  if (!splice.changed()) return std::string(markup);
  return splice.result().value_or(std::string(markup));
}

}  // namespace

bool is_view_list(const KeptText& item) {
  const std::string_view m = item.markup();
  const std::size_t end = m.find_first_of(" \t\r\n/>", 1);
  std::string_view qname = m.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
  if (const std::size_t colon = qname.rfind(':'); colon != std::string_view::npos) qname.remove_prefix(colon + 1);
  return !m.empty() && m.front() == '<' && qname == "customSheetViews";
}

std::optional<KeptText> views_carried(const KeptText& item, std::string_view host, const Carry& carry) {
  // The views stand on their sheet's cells: only an edit of those cells moves them.
  if (!carry.cells_edit() || !carry.moved_own(host)) return item;
  const Edit& edit = *carry.edit;
  const auto slots = item.slots();
  // A break whose line went takes its element away first; the rest then follow as they are.
  for (const KeptSlot& slot : slots) {
    if (slot.kind != SlotKind::BreakLine) continue;
    const auto line = xml::parse_u32(item.value(slot));
    if (line && !break_line_through(*line, in_row_breaks(item, slot), edit)) {
      const KeptText left = kept::with_slots_of(deleted_breaks_gone(item.markup(), edit), views_field);
      if (left.markup() == item.markup()) break;  // markup the splice cannot read stays
      return views_carried(left, host, carry);
    }
  }
  std::vector<std::optional<std::string>> values(slots.size());
  bool changed = false;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const KeptSlot& slot = slots[i];
    const std::string_view written = item.value(slot);
    if (slot.kind == SlotKind::BreakLine) {
      const auto line = xml::parse_u32(written);
      const auto now = line ? break_line_through(*line, in_row_breaks(item, slot), edit) : std::nullopt;
      if (now && *now != *line) values[i] = std::to_string(*now);
    } else if (slot.kind == SlotKind::Ranges && (is_attr(item, slot, "activeCell") || is_attr(item, slot, "topLeftCell"))) {
      // The view's active cell and the pane's top-left cell: one cell each.
      const auto cell = CellRef::parse(written);
      if (!cell) continue;
      const auto m = nearest_through(RangeRef::cell(*cell), edit);
      if (!m) return std::nullopt;
      if (m->start != *cell) values[i] = m->start.a1();
    } else if (slot.kind == SlotKind::Ranges) {
      values[i] = nearest_ranges(written, edit);
    }
    if (values[i]) changed = true;
  }
  return changed ? item.with_values(values) : item;
}

}  // namespace quorvane::structure
