// Kept markup with slots, and the declarations of the fields of the types kept items are made of.
#include "model/kept/slots.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>
#include <utility>

#include "model/kept/codec.h"

namespace quorvane {

// Rewrites pieces of markup through the byte offsets of their slots, and declares which references
// the markup-holding fields carry. Plain values pass through edited_plain, which escapes them for
// their place, and then reach edited; values already escaped go to edited directly. There all
// changes are worked out against the old markup, spliced in one pass, and used to shift the
// offsets of the slots that remain. A body is shared and constant, so an edit builds a new one or
// returns the item with the same body. Both values and lost match slots() by index, and either may
// be shorter.
KeptText::KeptText(std::string markup, std::vector<KeptSlot> slots)
    : body_(std::make_shared<const Body>(Body{std::move(markup), std::move(slots)})) {}

// The result points at the markup but shares ownership of the whole body, so the bytes stay valid
// after this item is gone, and the slots stay in memory with them. An item without a body gives a
// new empty string, so callers never get null.
std::shared_ptr<const std::string> KeptText::shared_markup() const {
  if (!body_) return std::make_shared<const std::string>();
  return std::shared_ptr<const std::string>(body_, &body_->markup);
}

// The empty span for lost ends the removal loop in edited at once, so only values change.
KeptText KeptText::with_values(std::span<const std::optional<std::string>> values) const { return edited(values, {}); }

std::string KeptText::plain(const KeptSlot& slot) const { return codec::plain(value(slot)); }

KeptText KeptText::with_plain(std::span<const std::optional<std::string>> values) const {
  return edited_plain(values, {});
}

// Compares in plain form but edits in written form. If the slot holds "&#65;1" and the new value
// is "A1", the two are equal once decoded, so the entry stays unset and the file's spelling
// survives. For "B&1" the entry becomes "B&amp;1" before edited sees it.
KeptText KeptText::edited_plain(std::span<const std::optional<std::string>> values, std::span<const bool> lost) const {
  if (!body_) return *this;
  const std::string_view text = body_->markup;
  const std::vector<KeptSlot>& slots = body_->slots;
  // Entries start unset, which edited takes as "leave this slot", so values beyond the last slot
  // have no effect.
  std::vector<std::optional<std::string>> written(values.size());
  for (std::size_t i = 0; i < values.size() && i < slots.size(); ++i)
    // A value the slot already holds leaves it as read, whatever entities the file chose.
    if (values[i] && *values[i] != plain(slots[i]))
      written[i] = codec::written(*values[i], codec::quote_at(text, slots[i].at));
  return edited(written, lost);
}

// Works in four steps whose order matters: merge the elements to remove, add the value changes
// outside them, splice the text from left to right, then rebuild the slots with shifted offsets.
// Slot values must not overlap one another, since the splice relies on changes that are sorted and
// disjoint. Values must already be escaped, as they are copied in unchanged.
KeptText KeptText::edited(std::span<const std::optional<std::string>> values, std::span<const bool> lost) const {
  if (!body_) return *this;
  const std::string_view was = body_->markup;
  const std::vector<KeptSlot>& slots = body_->slots;
  // The edits, by where they start: elements taken away, then values replaced outside them.
  struct Change {
    // Offset and size count bytes of the markup as it was, for every change, so no change has to
    // allow for another.
    std::size_t at;
    std::size_t size;
    // Empty for a removal; otherwise a view into the caller's values, which is read only during
    // the call.
    std::string_view text;
  };
  // A lost slot with no drop range adds nothing here, so it stays in the result unless another
  // removal covers it.
  std::vector<Change> removed;
  for (std::size_t i = 0; i < slots.size() && i < lost.size(); ++i)
    if (lost[i] && slots[i].drop_size > 0) removed.push_back({slots[i].drop_at, slots[i].drop_size, {}});
  std::sort(removed.begin(), removed.end(), [](const Change& x, const Change& y) { return x.at < y.at; });
  // Joins overlapping ranges, since two lost slots may name the same element or nested ones. A
  // range at 10 of size 20 and one at 15 of size 30 become one at 10 of size 35; a nested one at
  // 15 of size 5 leaves the first at 20. Ranges that only touch stay separate, which the splice
  // handles. The merge looks only at the last range kept, so it needs the sort above.
  std::vector<Change> merged;
  for (const Change& r : removed)
    if (!merged.empty() && r.at < merged.back().at + merged.back().size)
      merged.back().size = std::max(merged.back().size, r.at + r.size - merged.back().at);
    else
      merged.push_back(r);
  // The end is exclusive: a slot starting right after a removed element survives.
  const auto inside_removed = [&](std::size_t at) {
    for (const Change& r : merged)
      if (at >= r.at && at < r.at + r.size) return true;
    return false;
  };
  // Starts from the removals and skips new values inside them. Such a value would overlap its
  // removal, and the splice would then compute a negative gap, which wraps in an unsigned size.
  std::vector<Change> changes = merged;
  for (std::size_t i = 0; i < slots.size() && i < values.size(); ++i)
    if (values[i] && !inside_removed(slots[i].at) && *values[i] != was.substr(slots[i].at, slots[i].size))
      changes.push_back({slots[i].at, slots[i].size, *values[i]});
  // Returning the same body keeps the item shared when nothing differs, as when each value given
  // equals the one written.
  if (changes.empty()) return *this;
  std::sort(changes.begin(), changes.end(), [](const Change& x, const Change& y) { return x.at < y.at; });
  // Where a position of the markup as it was stands in the new one.
  const auto moved = [&](std::size_t pos) {
    // Signed, because a removal or a shorter value moves later positions back. Replacing 2 bytes
    // at 10 with 5 takes position 20 to 23, while removing 8 bytes there takes it to 12.
    std::int64_t shift = 0;
    for (const Change& c : changes)
      if (c.at < pos && c.at + c.size <= pos) shift += static_cast<std::int64_t>(c.text.size()) - static_cast<std::int64_t>(c.size);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(pos) + shift);
  };
  Body next;
  // Marks the end of the old text already handled: each turn copies the untouched gap before a
  // change, then its new text, and skips what it replaces. The append after the loop brings over
  // the tail.
  std::size_t from = 0;
  for (const Change& c : changes) {
    next.markup.append(was.substr(from, c.at - from));
    next.markup.append(c.text);
    from = c.at + c.size;
  }
  next.markup.append(was.substr(from));
  for (const KeptSlot& slot : slots) {
    // A slot inside a removed element has no place in the new markup, even if its own entry in
    // lost is false.
    if (inside_removed(slot.at)) continue;
    KeptSlot s = slot;
    // A slot's own change starts at the slot, so it does not shift it. This holds for an empty
    // slot too, where a test on the end of the change alone would count the inserted text and push
    // the slot past its own value.
    s.at = moved(slot.at);
    // The index comes from the element's address, so the loop must bind by reference; a copy would
    // give a meaningless distance.
    const std::size_t i = static_cast<std::size_t>(&slot - slots.data());
    // The new size is the length of the escaped value, the bytes actually in the markup.
    if (i < values.size() && values[i]) s.size = static_cast<std::uint32_t>(values[i]->size());
    if (slot.drop_size > 0) {
      // Start and end are moved separately so that the size takes in changes within the element.
      // For an element from 40 to 100 whose slot at 60 grows from 4 bytes to 7, the start stays at
      // 40 and the end becomes 103, so the size goes from 60 to 63.
      s.drop_at = moved(slot.drop_at);
      s.drop_size = moved(slot.drop_at + slot.drop_size) - s.drop_at;
    }
    next.slots.push_back(s);
  }
  KeptText out;
  out.body_ = std::make_shared<const Body>(std::move(next));
  return out;
}

namespace {

// These shared reasons fill the "without" of rows that need no slots of their own.
constexpr std::string_view no_cells = "names no cells";
constexpr std::string_view parts_as_read =
    "package parts and relationships copied byte for byte; a part whose references must follow edits is read "
    "into a field with slots instead";

// The types a kept item or kept content is made of, opened field by field as kept content's own
// fields are (model/kept_content/decls.cpp): a field added to one says what it names, or why it names nothing, before anything builds
// on it.
constexpr std::string_view snapshot =
    "the model's value when the file was read, compared with the model's now; the row covering the field that "
    "holds the item carries the model's value and rewrites the snapshot with it";
constexpr std::string_view relationship = "a relationship or part as read: names parts, not cells";
constexpr std::string_view by_owner_row = "rewritten with its owner by the register's row covering the field holding it";

// The slots of markup kept beside a feature of the model, carried by the rows for linked text of
// shapes and sparkline groups as read (engine/structure/kept_refs.cpp).
// A shape's text linked to a cell, written as a formula: "#REF!" once its cell is deleted, as a
// formula's reference reads. The anchor's rows and columns move with the object (`carried_elsewhere`).
constexpr SlotRule drawn_slots[] = {{.name = "textlink", .kind = SlotKind::Formula, .loss = SlotLoss::Error}};
// A sparkline group's own formula, its date axis (the group's `xm:f`, beside its sparklines' list).
// Each sparkline's source and cell are the model's, written from it once they change
// (`carried_elsewhere`).
constexpr std::string_view ns_xm = "http://schemas.microsoft.com/office/excel/2006/main";
// The namespace makes this a rule for elements rather than attributes, and "within" limits it to
// an "f" held directly by the group. An "f" inside one of its sparklines has another parent and is
// not taken as a slot.
constexpr SlotRule sparkline_group_slots[] = {
    {.name = "f", .ns = ns_xm, .kind = SlotKind::Formula, .loss = SlotLoss::Error, .within = "sparklineGroup"}};

// A row gives either rules, when its markup holds slots, or a reason in "without". Names in
// "carried_elsewhere" are references that the markup may hold but no slot follows, so a row with
// rules can have them too, as the sparkline group's does. The "element" and "list" members stay at
// their defaults here, because these fields belong to the types items are made of and not to a
// list in the kept content. Fields are named by text, so renaming a member does not update its
// row.
constexpr KeptSlotDecl type_decls[] = {
    {.field = "AutoFilterSnapshot::range", .without = snapshot},
    {.field = "AutoFilterSnapshot::criteria", .without = snapshot},
    {.field = "AutoFilterMarkup::sort_state",
     .without = "the filter's sort as read: its ranges move with the filter, by the AutoFilter's row (refs_moved)",
     .carried_elsewhere = "ref"},
    {.field = "AutoFilterMarkup::sort_dxfs", .without = no_cells},
    {.field = "AutoFilterMarkup::criterion_attrs", .without = no_cells},
    {.field = "CfSnapshot::rule", .without = snapshot},
    {.field = "CfSnapshot::anchor", .without = snapshot},
    {.field = "CfMarkup::xml",
     .without = "the rule as read: its formulas follow its first cell with the rule, by the row for conditional "
                "formats (carry_kept_rule)",
     .carried_elsewhere = "val <formula>"},
    {.field = "CfMarkup::extension",
     .without = "the rule's extension as read, carried with the rule as its markup is",
     .carried_elsewhere = "<f> <sqref>"},
    {.field = "ChartInPart::chart", .without = snapshot},
    {.field = "ChartAsRead::chart", .without = snapshot},
    {.field = "ChartAsRead::part",
     .without = "the chart's part as read: its series' formulas are rewritten by the row for charts",
     .carried_elsewhere = "<f>"},
    {.field = "ChartAsRead::reached", .without = relationship},
    {.field = "ChartAsRead::frame", .without = no_cells},
    {.field = "ChartAsRead::names", .without = no_cells},
    {.field = "ChartAsRead::look", .without = no_cells},
    {.field = "ChartAsRead::looks", .without = "a chart's style and colour parts: they name no cells"},
    {.field = "ChartAsRead::look_rels", .without = relationship},
    {.field = "NotePlace::cell", .without = snapshot},
    {.field = "NotePlace::visible", .without = snapshot},
    {.field = "NoteShape::shape",
     .without = "the note's box as read: its cell and anchor move with the note, by the row for notes (note_moved)",
     .carried_elsewhere = "<Row> <Column> <Anchor>"},
    {.field = "NoteShape::rels", .without = relationship},
    {.field = "NoteShape::parts", .without = relationship},
    {.field = "NoteText::author", .without = snapshot},
    {.field = "NoteText::text", .without = snapshot},
    {.field = "PageFields::orientation", .without = snapshot},
    {.field = "PageFields::paper", .without = snapshot},
    {.field = "PageFields::scale", .without = snapshot},
    {.field = "PageFields::fit_to", .without = snapshot},
    {.field = "PageSetupMarkup::paper_code", .without = no_cells},
    {.field = "PageSetupMarkup::attrs", .without = no_cells},
    {.field = "PictureMarkup::element", .without = by_owner_row},
    {.field = "PictureMarkup::embed", .without = relationship},
    {.field = "PivotMarkup::parts",
     .without = "the PivotTable's parts as read: its place and source follow by the row for PivotTables",
     .carried_elsewhere = "ref"},
    {.field = "PivotMarkup::source_digest", .without = no_cells},
    {.field = "PivotMarkup::refreshed", .without = no_cells},
    {.field = "ShapeInElement::shape", .without = snapshot},
    {.field = "SheetViewMarkup::view",
     .without = "the sheet's first view as read, while the model's view is the one read; the row for views "
                "carries the model's",
     .carried_elsewhere = "sqref activeCell topLeftCell"},
    {.field = "SheetViewMarkup::split_pane", .without = no_cells},
    {.field = "SparklineGroupAsRead::xml", .rules = sparkline_group_slots,
     .carried_elsewhere = "<f> <sqref>"},
    {.field = "SparklineGroupAsRead::members", .without = snapshot},
    {.field = "SparklineLook::kind", .without = snapshot},
    {.field = "SparklineLook::color", .without = snapshot},
    {.field = "SparklineLook::markers", .without = snapshot},
    {.field = "TableMarkup::xml",
     .without = "the table's part as read: its range and formulas are rewritten by the row for tables",
     .carried_elsewhere = "ref <calculatedColumnFormula> <totalsRowFormula>"},
    {.field = "TableMarkup::dxfs", .without = no_cells},
    {.field = "TableMarkup::sorted", .without = no_cells},
    {.field = "DrawnAsRead::xml", .rules = drawn_slots, .carried_elsewhere = "<row> <col>"},
    {.field = "DrawnAsRead::rels", .without = relationship},
    {.field = "DrawnAsRead::parts", .without = relationship},
    {.field = "DrawnAsRead::namespaces", .without = no_cells},
    {.field = "PivotParts::definition",
     .without = "a PivotTable the model cannot hold, as read: the row for PivotTables kept as read moves it",
     .carried_elsewhere = "ref"},
    {.field = "PivotParts::cache", .without = "its cache's source is carried by the row for PivotTables kept as read",
     .carried_elsewhere = "ref sheet"},
    {.field = "PivotParts::num_fmts", .without = no_cells},
    {.field = "TableQueryRef::query",
     .without = "the query a table is filled from: names a connection and the table's columns, which the row for "
                "tables keeps in step"},
    {.field = "PivotParts::dxfs", .without = no_cells},
    {.field = "KeptRichError::row",
     .without = "the place of the cell an error's details were read with: written while the cell there holds the "
                "formula and the error read, so an edit that moves the cell leaves them (the error goes alone)"},
    {.field = "KeptRichError::col", .without = "as the row"},
    {.field = "KeptRichError::error_type", .without = no_cells},
    {.field = "KeptRichError::formula",
     .without = "the formula the cell held, compared with the cell's at its place: never written"},
    {.field = "KeptRichError::value", .without = no_cells},
    {.field = "KeptRel::id", .without = relationship},
    {.field = "KeptRel::rel_type", .without = relationship},
    {.field = "KeptRel::target", .without = relationship},
    {.field = "KeptRel::external", .without = relationship},
    {.field = "KeptPart::name", .without = relationship},
    {.field = "KeptPart::content_type", .without = relationship},
    {.field = "KeptPart::rels", .without = relationship},
    {.field = "KeptPart::bytes", .without = parts_as_read, .carried_elsewhere = "ref sqref r f fmlaLink fmlaRange"},
    {.field = "KeptPart::text",
     .without = "the body of a part that names cells, its slots found by the rules of the field holding the part "
                "(KeptContent::vml, KeptContent::parts) and carried by that field's row"},
    {.field = "KeptSlicers::caches",
     .without = "slicer caches name tables and PivotTables by name and id, which their rows keep"},
    {.field = "KeptSlicers::parts", .without = "slicer and timeline parts name their caches, not cells"},
    {.field = "KeptSlicers::shapes", .without = "slicer shapes follow as floating objects"},
    {.field = "KeptBookViews::element",
     .without = "the workbook's custom views name sheets by id, which a save gives anew (sheet_id)"},
    {.field = "KeptBookViews::sheets", .without = no_cells},
    {.field = "KeptTableStyles::element", .without = no_cells},
    {.field = "KeptTableStyles::dxfs", .without = no_cells},
    {.field = "KeptWindow::attrs", .without = no_cells},
    {.field = "KeptWindow::first_sheet", .without = no_cells},
    {.field = "KeptWindow::active_tab", .without = no_cells},
};

}  // namespace

// The span views a constant array that lives as long as the program, so callers may keep it.
std::span<const KeptSlotDecl> kept_type_decls() { return type_decls; }

}  // namespace quorvane
